#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# desktopentry_test.sh DESKTOP_FILE ICON_SVG PNG...
# The desktop entry passes desktop-file-validate without a word, starts imfencoder with
# one file, declares only the IAGA-2002 type, names the icon that is installed, and every
# rendered icon is a PNG of its size.
set -uo pipefail
entry=$1
svg=$2
shift 2
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}
report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate says: $report"
value() { sed -n "s/^$1=//p" "$entry"; }
[ "$(value Exec)" = "imfencoder %f" ] || fail "Exec is '$(value Exec)'"
[ "$(value Icon)" = "$(basename "$svg" .svg)" ] || fail "Icon '$(value Icon)' is not the installed icon $(basename "$svg" .svg)"
# Only what the window opens of its own kind: plain text stays with the user's editor.
[ "$(value MimeType)" = "text/x-iaga2002;" ] || fail "MimeType is '$(value MimeType)', not only text/x-iaga2002"
grep -q '<svg' "$svg" || fail "$svg is no SVG"
for png in "$@"; do
  size=$(basename "$(dirname "$png")") # e.g. 48x48
  # The PNG header: signature, then the IHDR chunk with width and height as 32-bit big-endian numbers.
  header=$(od -An -tx1 -N24 "$png" | tr -d ' \n')
  [ "${header:0:16}" = "89504e470d0a1a0a" ] || { fail "$png is no PNG"; continue; }
  width=$((16#${header:32:8}))
  height=$((16#${header:40:8}))
  [ "${width}x${height}" = "$size" ] || fail "$png is ${width}x${height}, not $size"
done
[ $# -gt 0 ] || fail "no PNG icon given"
[ $failed -eq 0 ] && echo "desktop entry and $# icons hold"
exit $failed
