#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# tools/add-spdx.sh [ROOT]
# Puts the licence's SPDX line at the top of every source that lacks it, as
# tools/check-spdx.sh finds them: the first line, or the second after a #! line (an
# SPDX line of another comment syntax there is replaced). Running it again changes nothing.
set -euo pipefail
tools=$(cd "$(dirname "$0")" && pwd)
root=$(cd "${1:-$tools/..}" && pwd)
sources=$("$tools/check-spdx.sh" --list "$root")
edited=$(mktemp)
trap 'rm -f "$edited"' EXIT
added=0
while IFS=$'\t' read -r file comment; do
  [ -n "$file" ] || continue
  path=$root/$file
  at=1
  [[ $(head -n 1 "$path") == '#!'* ]] && at=2
  awk -v line="$comment SPDX-License-Identifier: BSD-3-Clause" -v at="$at" '
    NR == at { print line; if ($0 ~ /SPDX-License-Identifier:/) next }
    { print }
    END { if (NR < at) print line }' "$path" >"$edited"
  # Written in place, not moved over it, so the file keeps its mode.
  cat "$edited" >"$path"
  echo "added: $file"
  added=$((added + 1))
done <<<"$sources"
echo "add-spdx: the SPDX line added to $added source(s)"
