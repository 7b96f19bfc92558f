#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# The tree's include rule: a folder includes only itself and the folders below it,
# and only window/ includes Qt. Prints every include that breaks it; fails on any.
#   util/                       the ground floor: date-times, ASCII case, rounding, the exception type
#   datafiles/                  the output files and the filter, over util/
#   settings/, engine/          the Qt-free core above them (engine/ may use settings/)
#   check/, cli/, window/       the programs' layers on top (cli/ may use check/)
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root"

declare -A allowed=(
  [util]="util"
  [datafiles]="util datafiles"
  [settings]="util datafiles settings"
  [engine]="util datafiles settings engine"
  [check]="util datafiles settings engine check"
  [cli]="util datafiles settings engine check cli"
  [window]="util datafiles settings engine check window"
)
qt_free="util datafiles settings engine check cli"

faults=0
for folder in "${!allowed[@]}"; do
  [ -d "$folder" ] || continue
  while IFS= read -r hit; do
    target=${hit#*#include \"}
    target=${target%%/*}
    if [ -d "$target" ] && [[ " ${allowed[$folder]} " != *" $target "* ]]; then
      echo "points up: $hit"
      faults=$((faults + 1))
    fi
  done < <(grep -rnE '^#include "[a-z0-9_]+/' "$folder" --include='*.h' --include='*.cpp' || true)
done
for folder in $qt_free; do
  [ -d "$folder" ] || continue
  while IFS= read -r hit; do
    echo "Qt outside window/: $hit"
    faults=$((faults + 1))
  done < <(grep -rnE '^#include <Q' "$folder" --include='*.h' --include='*.cpp' || true)
done
if [ "$faults" -ne 0 ]; then
  echo "$faults include(s) against the layout" >&2
  exit 1
fi
echo "includes point down"
