#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# Installs what is missing, builds, and runs every test, the README's examples and
# the Debian package's checks; then the tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DIMF_GUI=ON -DIMF_BENCH=ON >/dev/null
cmake --build build -j"$jobs"
# Numbers and dates must not depend on the machine's locale: the plain pass
# runs under a comma-decimal one.
LC_ALL=de_DE.UTF-8 ctest --test-dir build --output-on-failure -j"$jobs"
# The README's shell examples, run as written; then the Debian package, made and checked.
tools/readme-examples.sh build
packaging/check-package.sh build

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DIMF_SANITIZE=ON -DIMF_GUI=ON -DIMF_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions="$PWD/tools/lsan.supp" \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

# The fuzz targets as libFuzzer programs (clang): each replays its seed corpus.
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DIMF_FUZZ=ON \
  -DIMF_GUI=OFF -DIMF_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$jobs" --target fuzz_parseline fuzz_profilefile fuzz_filterfile fuzz_writer fuzz_inputdecoder fuzz_check \
  fuzz_miniseedinput fuzz_seriesjoin fuzz_inputfile fuzz_iaga2002writer fuzz_differential
ctest --test-dir build-fuzz --output-on-failure -j"$jobs" -R '^fuzz_'
