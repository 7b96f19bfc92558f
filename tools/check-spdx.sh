#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# tools/check-spdx.sh [--list] [ROOT]
# Every source of the tree (C++ sources and headers, CMake files, shell and Python
# scripts, and any other file that starts with a #! line) carries the licence's SPDX
# line at its top: the first line, or the second after a #! line, in the file's own
# comment syntax. Prints each source without it and fails on any; with --list prints
# each as its path, a tab and its comment mark (// or #), and succeeds: tools/add-spdx.sh
# adds the line from that list.
# Build trees (folders holding a CMakeCache.txt) and hidden folders are not sources.
set -euo pipefail
list=0
if [ "${1:-}" = --list ]; then
  list=1
  shift
fi
root=${1:-$(dirname "$0")/..}
cd "$root"

missing=0
while IFS= read -r -d '' file; do
  file=${file#./}
  # The comment that opens a line in the file's syntax; a file with none is no source.
  comment=""
  case $file in
    *.cpp | *.h | *.h.in) comment="//" ;;
    CMakeLists.txt | */CMakeLists.txt | *.cmake | *.sh | *.py) comment="#" ;;
  esac
  first="" second=""
  { IFS= read -r first || true; IFS= read -r second || true; } <"$file"
  top=$first
  if [[ $first == '#!'* ]]; then
    top=$second
    comment=${comment:-#}
  fi
  [ -n "$comment" ] || continue
  if [ "$top" != "$comment SPDX-License-Identifier: BSD-3-Clause" ]; then
    if [ $list -eq 1 ]; then printf '%s\t%s\n' "$file" "$comment"; else echo "no SPDX line at its top: $file"; fi
    missing=$((missing + 1))
  fi
done < <(find . \( -name '.?*' -o -type d -exec test -e '{}/CMakeCache.txt' \; \) -prune -o -type f -print0 | sort -z)

[ $list -eq 1 ] && exit 0
if [ "$missing" -ne 0 ]; then
  echo "$missing source(s) without the SPDX line (tools/add-spdx.sh adds it)" >&2
  exit 1
fi
echo "every source carries the SPDX line"
