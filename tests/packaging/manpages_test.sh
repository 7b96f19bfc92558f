#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# manpages_test.sh MANDIR PROGRAM...
# Every option that PROGRAM --help lists (and every value of a {a,b,c} choice) appears
# in its manual page MANDIR/PROGRAM.1, and every page renders without a warning.
# --help must answer without a display: the window's too.
set -uo pipefail
mandir=$1
shift
failed=0
for program in "$@"; do
  name=$(basename "$program")
  page=$mandir/$name.1
  if [ ! -f "$page" ]; then
    echo "FAIL: no manual page $page for $name"
    failed=1
    continue
  fi
  warnings=$(groff -man -Tascii -ww -z "$page" 2>&1)
  if [ -n "$warnings" ]; then
    echo "FAIL: $page: groff warns:"
    echo "$warnings"
    failed=1
  fi
  # Wide lines and no hyphenation, so no option is broken across lines.
  text=$(groff -man -Tascii -rLL=300n -rHY=0 -P-cbou "$page")
  if ! help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --help); then
    echo "FAIL: $name --help did not answer"
    failed=1
    continue
  fi
  # Option lines start with blanks and a dash; the option part ends at two blanks.
  options=$(printf '%s\n' "$help" | grep -E '^ +-' | sed -E 's/^ +//; s/  .*//')
  names=$(printf '%s\n' "$options" | grep -oE '(^|[ ,])--?[A-Za-z][A-Za-z0-9-]*' | sed -E 's/^[ ,]//' | sort -u)
  choices=$(printf '%s\n' "$options" | grep -oE '\{[^}]*\}' | tr -d '{}' | tr ',' '\n' | sort -u)
  if [ -z "$names" ]; then
    echo "FAIL: no option found in $name --help"
    failed=1
  fi
  for word in $names $choices; do
    # A here-string, not a pipe: grep -q stops at the first match, which would fail the writer under pipefail.
    if ! grep -qE -- "(^|[^A-Za-z0-9-])${word}([^A-Za-z0-9-]|\$)" <<<"$text"; then
      echo "FAIL: $name --help lists $word, its page $page does not"
      failed=1
    fi
  done
  echo "checked $name: $(echo $names $choices)"
done
exit $failed
