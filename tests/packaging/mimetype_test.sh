#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# mimetype_test.sh MIME_XML DESKTOP_FILE IAGA_SEC IAGA_MIN LINE_FORMAT_FILE
# The shared-mime-info file, compiled with update-mime-database beside the system's database,
# makes IAGA-2002 files text/x-iaga2002 by name (*.sec, *.min) and, without one, by their
# Format record; plain text and the line format stay text/plain; the desktop entry declares
# only types that the file defines. Without the file, nothing is text/x-iaga2002.
set -uo pipefail
xml=$1
entry=$2
sec=$3
min=$4
lines=$5
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

mkdir -p "$tmp/data/mime/packages" "$tmp/none" "$tmp/files"
cp "$xml" "$tmp/data/mime/packages/imfencoder.xml"
report=$(XDG_DATA_HOME=$tmp/data update-mime-database "$tmp/data/mime" 2>&1) || fail "update-mime-database: $report"
[ -z "$report" ] || fail "update-mime-database says: $report"

# The types as a file manager sees them (GIO), with the file's database as the user's own.
TypeOf() { # DATA_HOME FILE
  XDG_DATA_HOME=$1 XDG_DATA_DIRS=/usr/share gio info -a standard::content-type "$2" |
    sed -n 's/^ *standard::content-type: //p'
}
files=$tmp/files
cp "$sec" "$files/day.sec"
cp "$min" "$files/day.min"
# The Format record alone tells one without a telling name; another format's record does not.
head -c 2000 "$sec" >"$files/iaga-without-extension"
sed '1s/IAGA-2002/IMFV1.22 /' "$files/iaga-without-extension" >"$files/other-format"
cp "$lines" "$files/line-format.txt"
head -c 2000 "$lines" >"$files/line-format"
printf 'Format IAGA-2002 in a sentence\n' >"$files/note.txt"

while read -r name want; do
  got=$(TypeOf "$tmp/data" "$files/$name")
  [ "$got" = "$want" ] || fail "$name is $got, not $want"
  # The system's database alone does not know the type: the file makes it.
  [ "$(TypeOf "$tmp/none" "$files/$name")" != text/x-iaga2002 ] || fail "$name is text/x-iaga2002 without the file"
done <<EOF
day.sec text/x-iaga2002
day.min text/x-iaga2002
iaga-without-extension text/x-iaga2002
other-format text/plain
line-format.txt text/plain
line-format text/plain
note.txt text/plain
EOF

defined=$(grep -o '<mime-type type="[^"]*"' "$xml" | sed 's/.*type="//; s/"$//')
declared=$(sed -n 's/^MimeType=//p' "$entry" | tr ';' '\n' | sed '/^$/d')
[ -n "$declared" ] || fail "the desktop entry declares no type"
for type in $declared; do
  grep -qxF "$type" <<<"$defined" || fail "the desktop entry declares $type, which $xml does not define"
done

[ $failed -eq 0 ] && echo "the IAGA-2002 type holds: $(echo $declared)"
exit $failed
