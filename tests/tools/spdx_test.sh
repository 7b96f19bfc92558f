#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# spdx_test.sh TOOLS_DIR
# tools/check-spdx.sh and tools/add-spdx.sh on a small tree: the checker names exactly the
# sources without the line (not data, build trees or hidden folders) and fails; add-spdx.sh
# puts the line where each file's syntax wants it, keeps a script executable, and a second
# run changes nothing; the checker then passes.
set -uo pipefail
tools=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}
spdx="SPDX-License-Identifier: BSD-3-Clause"

cd "$tree"
mkdir -p src build/sub .hidden scripts
printf '#pragma once\n\nint f();\n' >src/plain.h
printf '// %s\n#include "plain.h"\n' "$spdx" >src/done.cpp
printf '# %s\n#include "plain.h"\n' "$spdx" >src/wrongsyntax.cpp
: >src/empty.h
printf '#pragma once\n' >src/config.h.in
printf 'add_library(x STATIC)\n' >src/CMakeLists.txt
printf 'set(Y 1)' >src/no-final-newline.cmake
printf '#!/usr/bin/env bash\nset -e\n' >scripts/run.sh
printf '#!/bin/sh\n' >scripts/shebang-only
printf '#!/usr/bin/env python3\n"""Docstring."""\n' >scripts/make.py
printf '#!/bin/sh\n# %s\necho done\n' "$spdx" >scripts/done.sh
chmod +x scripts/run.sh scripts/shebang-only
printf 'not a source\n' >src/data.txt
printf '\0\1#!binary\n' >src/blob
printf 'int g();\n' >build/sub/generated.cpp
: >build/CMakeCache.txt
printf 'int h();\n' >.hidden/skipped.cpp

expected="no SPDX line at its top: scripts/make.py
no SPDX line at its top: scripts/run.sh
no SPDX line at its top: scripts/shebang-only
no SPDX line at its top: src/CMakeLists.txt
no SPDX line at its top: src/config.h.in
no SPDX line at its top: src/empty.h
no SPDX line at its top: src/no-final-newline.cmake
no SPDX line at its top: src/plain.h
no SPDX line at its top: src/wrongsyntax.cpp"
if report=$("$tools/check-spdx.sh" "$tree" 2>/dev/null); then
  fail "check-spdx.sh passed a tree with sources without the line"
fi
[ "$report" = "$expected" ] || fail "check-spdx.sh named:
$report
not:
$expected"

"$tools/add-spdx.sh" "$tree" >/dev/null || fail "add-spdx.sh failed"
# Each file as it must read now: path, then its exact text.
while IFS='|' read -r path text; do
  # An x after each, so that $(...) keeps the last newlines.
  want=$(printf '%bx' "$text")
  got=$(cat "$tree/$path"; echo x)
  [ "$got" = "$want" ] || fail "$path reads:
${got%x}
not:
${want%x}"
done <<EOF
src/plain.h|// $spdx\n#pragma once\n\nint f();\n
src/done.cpp|// $spdx\n#include "plain.h"\n
src/wrongsyntax.cpp|// $spdx\n#include "plain.h"\n
src/empty.h|// $spdx\n
src/config.h.in|// $spdx\n#pragma once\n
src/CMakeLists.txt|# $spdx\nadd_library(x STATIC)\n
src/no-final-newline.cmake|# $spdx\nset(Y 1)\n
scripts/run.sh|#!/usr/bin/env bash\n# $spdx\nset -e\n
scripts/shebang-only|#!/bin/sh\n# $spdx\n
scripts/make.py|#!/usr/bin/env python3\n# $spdx\n"""Docstring."""\n
scripts/done.sh|#!/bin/sh\n# $spdx\necho done\n
src/data.txt|not a source\n
build/sub/generated.cpp|int g();\n
.hidden/skipped.cpp|int h();\n
EOF
[ -x scripts/run.sh ] && [ -x scripts/shebang-only ] || fail "add-spdx.sh lost a script's executable mode"
cmp -s src/blob <(printf '\0\1#!binary\n') || fail "add-spdx.sh changed a data file"

before=$(find . -type f -exec md5sum {} + | sort)
again=$("$tools/add-spdx.sh" "$tree") || fail "add-spdx.sh failed the second time"
[ "$again" = "add-spdx: the SPDX line added to 0 source(s)" ] || fail "the second run says: $again"
[ "$(find . -type f -exec md5sum {} + | sort)" = "$before" ] || fail "the second run of add-spdx.sh changed the tree"
report=$("$tools/check-spdx.sh" "$tree") || fail "check-spdx.sh fails after add-spdx.sh: $report"

[ $failed -eq 0 ] && echo "check-spdx.sh and add-spdx.sh hold"
exit $failed
