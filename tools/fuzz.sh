#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# Runs the fuzz campaigns: tools/fuzz.sh [SECONDS] [TARGET...]
# SECONDS per campaign (default 60); targets: parseline profilefile filterfile
# writer inputdecoder check miniseedinput (default all), one after another. Builds them with clang's libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/. The corpus
# grows in build-fuzz/corpus/TARGET (seeded from fuzz/corpus/TARGET); a finding
# is kept in build-fuzz/findings/TARGET and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(parseline profilefile filterfile writer inputdecoder check miniseedinput)

cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DIMF_FUZZ=ON \
  -DIMF_GUI=OFF -DIMF_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

status=0
for t in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$t
  findings=build-fuzz/findings/$t
  mkdir -p "$corpus" "$findings"
  cp -n fuzz/corpus/"$t"/* "$corpus"/
  log=build-fuzz/fuzz-$t.log
  echo "== $t: $seconds s"
  if ! build-fuzz/fuzz/fuzz_"$t" -max_total_time="$seconds" -print_final_stats=1 -timeout=20 \
      -rss_limit_mb=2048 -artifact_prefix="$findings"/ "$corpus" >"$log" 2>&1; then
    status=1
    echo "   FINDING: see $log and $findings"
  fi
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb|^#[0-9]+ +DONE" "$log" | sed 's/^/   /' || true
done
exit $status
