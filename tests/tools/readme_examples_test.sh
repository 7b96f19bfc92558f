#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# readme_examples_test.sh TOOLS_DIR BUILD_DIR
# tools/readme-examples.sh on two small documents: each document's examples run in order
# (a setup and a saved file serve the later examples of their own document), with the
# installed programs on the PATH, and a document starts in a folder of its own (it sees
# nothing of the other's); a wrong output fails the run and is named by document and line.
set -uo pipefail
tools=$1
build=$2
docs=$(mktemp -d)
trap 'rm -rf "$docs"' EXIT
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

cat >"$docs/first.md" <<'EOF'
# First

<!-- example: setup
mkdir -p ~/notes && echo kept >~/notes/first.txt
-->
<!-- example: file /usr/local/bin/greet -->
```sh
#!/bin/sh
echo "hello $1"
```

```console
$ cat ~/notes/first.txt
kept
$ /usr/local/bin/greet observer
hello observer
$ imfconvert --version | cut -d' ' -f1
imfconvert
```
EOF

cat >"$docs/second.md" <<'EOF'
# Second

```console
$ ls ~/notes 2>&1 || echo none
...
none
```

```console
$ echo right
wrong
```
EOF

"$tools/readme-examples.sh" "$build" "$docs/first.md" >"$docs/first.out" 2>&1 ||
  fail "the first document's examples failed: $(cat "$docs/first.out")"
grep -qxF "readme-examples: 1 examples of $docs/first.md ran" "$docs/first.out" ||
  fail "the first document's examples did not all run: $(cat "$docs/first.out")"

if "$tools/readme-examples.sh" "$build" "$docs/first.md" "$docs/second.md" >"$docs/both.out" 2>&1; then
  fail "a wrong output passed"
fi
grep -qF "readme-examples: FAIL: $docs/second.md line 9: \$ echo right: its output differs" "$docs/both.out" ||
  fail "the wrong output is not named by document and line: $(cat "$docs/both.out")"
[ "$(grep -c 'FAIL' "$docs/both.out")" -eq 1 ] ||
  fail "the second document saw the first's files, or more failed: $(cat "$docs/both.out")"
grep -qxF "readme-examples: 2 examples of $docs/second.md ran" "$docs/both.out" ||
  fail "the second document's examples did not all run: $(cat "$docs/both.out")"

[ $failed -eq 0 ] && echo "readme-examples.sh runs each document on its own"
exit $failed
