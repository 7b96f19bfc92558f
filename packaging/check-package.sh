#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# packaging/check-package.sh [BUILD_DIR]
# Makes the Debian package in BUILD_DIR (default build/, configured with the window) and
# checks it: its file list against packaging/package-files.txt, its dependencies, its
# version against every program's --version, the desktop entry and the manual pages; then
# runs the unpacked programs with a HOME of their own and their folder read-only, converts
# the example day as an installed imfconvert does, and checks that nothing was written
# beside the programs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
export LC_ALL=C
tmp=$(mktemp -d)
trap 'chmod -R u+w "$tmp" 2>/dev/null; rm -rf "$tmp"' EXIT
failed=0
fail() {
  echo "check-package: FAIL: $*" >&2
  failed=1
}

version=$("$build/bin/imfconvert" --version | sed -n 's/^imfconvert //p')
[ -n "$version" ] || { echo "check-package: no version from $build/bin/imfconvert" >&2; exit 1; }
rm -f "$build"/imfencoder_*.deb
(cd "$build" && cpack -G DEB >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log" >&2; echo "check-package: cpack failed" >&2; exit 1; }
deb=$(ls "$build"/imfencoder_"$version"_*.deb)
echo "check-package: $deb"

# The file list, exactly.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|' | sort >"$tmp/files.txt"
diff -u "$root/packaging/package-files.txt" "$tmp/files.txt" >&2 || fail "the package's files differ from packaging/package-files.txt (-: expected, +: packaged)"

# Dependencies: the Qt 6 libraries from Debian, the platform plugins, the runtimes.
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 qt6-qpa-plugins libc6 libstdc++6; do
  case ", $depends," in *", $package "* | *", $package,"*) ;; *) fail "Depends lacks $package: $depends" ;; esac
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version) is not $version"
[ "$(dpkg-deb -f "$deb" Package)" = imfencoder ] || fail "package name $(dpkg-deb -f "$deb" Package)"

unpacked=$tmp/root
dpkg-deb -x "$deb" "$unpacked"
bin=$unpacked/usr/bin
share=$unpacked/usr/share/imfencoder
desktop-file-validate "$unpacked/usr/share/applications/imfencoder.desktop" || fail "desktop-file-validate"
for page in "$unpacked"/usr/share/man/man1/*.1.gz; do
  warnings=$(zcat "$page" | groff -man -Tascii -ww -z 2>&1)
  [ -z "$warnings" ] || fail "$page: $warnings"
done
for program in imfconvert imfcheck imfencoder; do
  missing=$(ldd "$bin/$program" | grep 'not found' || true)
  [ -z "$missing" ] || fail "$program: libraries not found: $missing"
done

# The unpacked programs as a user runs them: a HOME of their own, no display, their folder read-only.
home=$tmp/home
work=$tmp/work
mkdir -p "$home" "$work"
chmod -R a-w "$bin"
touch "$tmp/stamp"
ls -la --time-style=full-iso "$bin" >"$tmp/bin-before.txt"
run() { (cd "$work" && env -i PATH=/usr/bin:/bin HOME="$home" LC_ALL=C "$@"); }
for program in imfconvert imfcheck imfencoder; do
  answer=$(run "$bin/$program" --version) || fail "$program --version failed"
  [ "$answer" = "$program $version" ] || fail "$program --version says '$answer', not '$program $version'"
done
usage=$(run "$bin/imfencoder" --help) || fail "imfencoder --help failed"
[[ $usage == "Usage: imfencoder"* ]] || fail "imfencoder --help: $usage"

settings=$home/.config/imfencoder/imfencoder.ini
status=0
run "$bin/imfconvert" --on-error skip "$share/example-day.txt" >/dev/null 2>"$tmp/err0.txt" || status=$?
[ "$status" -eq 2 ] || fail "without a settings file imfconvert gave status $status, not 2"
grep -qF "settings file $settings not found" "$tmp/err0.txt" || fail "the missing settings file is not named: $(cat "$tmp/err0.txt")"

mkdir -p "$(dirname "$settings")"
cp "$share/imfencoder.ini" "$settings"
status=0
run "$bin/imfconvert" --on-error skip "$share/example-day.txt" >"$tmp/echo.txt" 2>"$tmp/err1.txt" || status=$?
[ "$status" -eq 0 ] || fail "the example day gave status $status: $(cat "$tmp/err1.txt")"
grep -qxF "imfconvert: settings from $settings (nothing is written in the program's folder $bin)" "$tmp/err1.txt" ||
  fail "imfconvert does not say where its settings come from"
grep -qxF "imfconvert: output under the current folder $work" "$tmp/err1.txt" || fail "imfconvert does not say where it writes"
grep -qxF "New file : INTERMAGNET/2024/03/Mar1524.TST created" "$tmp/echo.txt" || fail "echo: $(head -1 "$tmp/echo.txt")"
# The same day file as the build's own program writes.
"$build/bin/imfconvert" --ini "$root/examples/imfencoder.ini" --out "$tmp/reference" --on-error skip --quiet \
  "$root/examples/example-day.txt" >/dev/null 2>&1
cmp "$work/INTERMAGNET/2024/03/Mar1524.TST" "$tmp/reference/INTERMAGNET/2024/03/Mar1524.TST" ||
  fail "the installed imfconvert wrote another day file than the build's"
run "$bin/imfcheck" "INTERMAGNET/2024/03/Mar1524.TST" >"$tmp/check.txt" || fail "imfcheck: $(cat "$tmp/check.txt")"

# Nothing beside the programs, nothing anywhere in the unpacked tree.
ls -la --time-style=full-iso "$bin" >"$tmp/bin-after.txt"
diff "$tmp/bin-before.txt" "$tmp/bin-after.txt" >&2 || fail "the program folder changed"
changed=$(find "$unpacked" -newer "$tmp/stamp")
[ -z "$changed" ] || fail "written in the installed tree: $changed"

if [ "$failed" -ne 0 ]; then
  echo "check-package: the package does not hold" >&2
  exit 1
fi
echo "check-package: $(basename "$deb") holds: $(wc -l <"$tmp/files.txt") files; Depends: $depends"
