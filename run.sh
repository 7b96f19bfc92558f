#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# ./run.sh [INPUT]
# Installs what is missing and builds (the window and imfcheck too). With a display ($DISPLAY or
# $WAYLAND_DISPLAY), opens the window on the bundled example day (or INPUT) as a
# command-line run, which converts it at once; the first time, the example
# settings (examples/imfencoder.ini) are copied beside the program. Without a
# display, converts the file with imfconvert and examples/imfencoder.ini into ./out/.
set -euo pipefail
# INPUT is named from the folder the caller stands in.
input=${1:-}
if [ -n "$input" ]; then
  if [ ! -f "$input" ]; then
    echo "run.sh: no such input file: $input" >&2
    exit 2
  fi
  input=$(realpath "$input")
fi
cd "$(dirname "$0")"
root=$PWD
input=${input:-$root/examples/example-day.txt}

tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DIMF_GUI=ON >/dev/null
targets=(imfconvert imfcheck)
# grep reads the whole list: an early close of the pipe would fail it under pipefail.
if cmake --build build --target help | grep '^\.\.\. imfencoder$' >/dev/null; then
  targets+=(imfencoder)
fi
cmake --build build -j"$(nproc)" --target "${targets[@]}"

# The window, when there is a display to show it on.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  if [ -x build/bin/imfencoder ]; then
    ini=build/bin/imfencoder.ini
    if [ ! -e "$ini" ]; then
      cp examples/imfencoder.ini "$ini"
      echo "run.sh: the example settings (station TST, the 91-tap filter) copied to $root/$ini"
    fi
    echo "run.sh: opening the window on $input; its conversion starts at once."
    echo "The IMFV1.22 day files go under $root/build/bin/INTERMAGNET/ (yyyy/mm/MMMDDYY.TST)."
    exec build/bin/imfencoder "$input"
  fi
  echo "run.sh: the window program was not built; converting with imfconvert instead." >&2
else
  echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): converting with imfconvert instead of opening the window."
fi

# The conversion. Lines that cannot be used are reported on standard error and
# skipped; the echo of every written line is kept in out/last-run.txt.
mkdir -p out
status=0
build/bin/imfconvert --ini examples/imfencoder.ini --out out --on-error skip "$input" >out/last-run.txt || status=$?
echo
grep '^New file : ' out/last-run.txt || true
if [ "$status" -ne 0 ]; then
  echo "run.sh: imfconvert ended with status $status" >&2
  exit "$status"
fi
echo
echo "The IMFV1.22 day files are under $root/out/INTERMAGNET/ (yyyy/mm/MMMDDYY.TST);"
echo "the lines echoed during the conversion are in $root/out/last-run.txt."
echo "A new run over the same day writes the next free name (_0, _1, ...) beside the earlier file."

