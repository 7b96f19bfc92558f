#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# packaging/check-package.sh [BUILD_DIR]
# Makes the Debian packages in BUILD_DIR (default build/, configured with the window) and
# checks them:
# - imfencoder-tools (imfconvert, imfcheck) and imfencoder (the window): their file lists
#   against packaging/<package>.files, their versions against every program's --version,
#   their dependencies (no Qt for the tools; the window on the tools of its own version);
# - lintian on both and on their -dbgsym packages: no error, no warning, and no info tag but
#   those named below;
# - the programs stripped, each one's debug symbols in its package's -dbgsym package, built
#   with Debian's hardening (RELRO bound at start, PIE, stack protector, checked calls);
# - imfencoder-tools alone, unpacked: no Qt library in its programs (ldd), and imfconvert
#   converts the example day with a HOME of its own and its folder read-only, as the build's
#   own program does, writing nothing beside itself;
# - the window unpacked over it: its desktop entry, its manual page, --version and --help.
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

# Info tags that stay: the tag and its context as lintian prints them, ": ", the reason. Any
# other tag fails (lintian -I shows info tags too).
accepted_info=(
  "spelling-error-in-binary anothe another: the compiler keeps the message \"...goes out under
   another's code\" (engine/iaga2002input.cpp) in pieces, and lintian reads the end of one"
  "cannot-check-whether-usr-share-doc-symlink-points-to-foreign-package: as Debian's own -dbgsym
   packages do, ours link their /usr/share/doc folder to that of the package whose symbols they
   hold and depend on (same version); lintian checks such a link only with the source package"
)

version=$("$build/bin/imfconvert" --version | sed -n 's/^imfconvert //p')
[ -n "$version" ] || { echo "check-package: no version from $build/bin/imfconvert" >&2; exit 1; }
rm -f "$build"/imfencoder*_*.deb "$build"/imfencoder*_*.ddeb
(cd "$build" && cpack -G DEB >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log" >&2; echo "check-package: cpack failed" >&2; exit 1; }
tools_deb=$(ls "$build"/imfencoder-tools_"$version"-*_*.deb)
window_deb=$(ls "$build"/imfencoder_"$version"-*_*.deb)
debian_version=$(dpkg-deb -f "$tools_deb" Version)
echo "check-package: $tools_deb, $window_deb"

Field() { dpkg-deb -f "$1" "$2"; }
# True when the relation list $1 names package $2 (with any version or none).
Names() { case ", $1," in *", $2 "* | *", $2,"*) return 0 ;; esac; return 1; }

for deb in "$tools_deb" "$window_deb"; do
  package=$(Field "$deb" Package)
  # The file list, exactly.
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|' | sort >"$tmp/$package.files"
  diff -u "$root/packaging/$package.files" "$tmp/$package.files" >&2 ||
    fail "the files of $package differ from packaging/$package.files (-: expected, +: packaged)"
  [ "$(Field "$deb" Version)" = "$debian_version" ] || fail "$package has version $(Field "$deb" Version), not $debian_version"
  [[ $debian_version == "$version"-* ]] || fail "$package's version $debian_version is not $version with a Debian revision"
  synopsis=$(Field "$deb" Description | sed -n 1p)
  [ "${#synopsis}" -le 80 ] || fail "$package's synopsis is longer than 80 characters: $synopsis"
done
[ "$(Field "$tools_deb" Package)" = imfencoder-tools ] || fail "the tools package is $(Field "$tools_deb" Package)"
[ "$(Field "$window_deb" Package)" = imfencoder ] || fail "the window package is $(Field "$window_deb" Package)"
[ "$(Field "$tools_deb" Description | sed -n 1p)" != "$(Field "$window_deb" Description | sed -n 1p)" ] ||
  fail "the two packages share their synopsis"

# Dependencies: the tools on the C and C++ runtimes, libmseed (the miniSEED input) and
# systemd's library (a follow's health) and nothing of Qt; the window on the tools of its
# own version, Debian's Qt 6 libraries and their platform plugins.
tools_depends=$(Field "$tools_deb" Depends)
window_depends=$(Field "$window_deb" Depends)
for package in libc6 libstdc++6 libmseed2 libsystemd0; do
  Names "$tools_depends" $package || fail "imfencoder-tools' Depends lacks $package: $tools_depends"
done
! grep -qi qt <<<"$tools_depends" || fail "imfencoder-tools depends on Qt: $tools_depends"
for package in libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 qt6-qpa-plugins libc6 libstdc++6; do
  Names "$window_depends" $package || fail "imfencoder's Depends lacks $package: $window_depends"
done
Names "$window_depends" "imfencoder-tools (= $debian_version)" ||
  fail "imfencoder does not depend on imfencoder-tools (= $debian_version): $window_depends"

# Lintian, as a packager runs it, on the packages and their -dbgsym packages: no tag line
# ("E: package: tag context [file]") but the accepted info tags.
dbgsyms=$(ls "$build"/imfencoder*-dbgsym_"$debian_version"_*.ddeb)
status=0
lintian --display-info --tag-display-limit 0 "$tools_deb" "$window_deb" $dbgsyms >"$tmp/lintian.txt" 2>"$tmp/lintian-err.txt" ||
  status=$?
# Status 2: it found an error (below among the tags); any other but 0: it could not check.
[ "$status" -eq 0 ] || [ "$status" -eq 2 ] || fail "lintian failed with status $status: $(cat "$tmp/lintian-err.txt")"
while IFS= read -r line; do
  [[ $line == [A-Z]:\ * ]] || continue
  found=${line#I: *: }
  for accepted in "${accepted_info[@]}"; do
    key=${accepted%%: *}
    [[ $line == I:* && ($found == "$key" || $found == "$key "*) ]] && continue 2
  done
  echo "    $line" >&2
  fail "lintian has more to say than the info tags named in this script"
done <"$tmp/lintian.txt"

# The debug symbols: each program of a package stripped, with a link to its symbols, which its
# -dbgsym package holds under the program's build ID.
for deb in "$tools_deb" "$window_deb"; do
  package=$(Field "$deb" Package)
  dbgsym=$(ls "$build/$package-dbgsym_${debian_version}"_*.ddeb 2>/dev/null || true)
  [ -n "$dbgsym" ] || { fail "no -dbgsym package for $package"; continue; }
  [ "$(Field "$dbgsym" Depends)" = "$package (= $debian_version)" ] || fail "$dbgsym depends on $(Field "$dbgsym" Depends)"
  dpkg-deb -x "$deb" "$tmp/$package"
  dpkg-deb -x "$dbgsym" "$tmp/$package-dbgsym"
  for program in "$tmp/$package"/usr/bin/*; do
    name=$(basename "$program")
    # readelf's answers in full, then searched (grep -q on a pipe would cut readelf short).
    sections=$(readelf -SW "$program")
    ! grep -qE ' \.(debug_info|symtab|comment) ' <<<"$sections" || fail "$name in $package is not stripped"
    grep -q ' \.gnu_debuglink ' <<<"$sections" || fail "$name has no link to its debug symbols"
    id=$(readelf -n "$program" | sed -n 's/^ *Build ID: //p')
    symbols=$tmp/$package-dbgsym/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
    if [ -n "$id" ] && [ -f "$symbols" ]; then
      grep -q ' \.debug_info ' <<<"$(readelf -SW "$symbols" 2>/dev/null)" || fail "$symbols holds no .debug_info"
      [ "$(readelf -n "$symbols" 2>/dev/null | sed -n 's/^ *Build ID: //p')" = "$id" ] || fail "$symbols is not $name's"
    else
      fail "no debug symbols for $name (build ID $id) in $dbgsym"
    fi
    # Debian's hardening, as dpkg-buildflags gives it: full RELRO bound at start, PIE, checked calls.
    grep -q GNU_RELRO <<<"$(readelf -lW "$program")" || fail "$name is not built with RELRO"
    grep -qE 'BIND_NOW|FLAGS_1.*NOW' <<<"$(readelf -dW "$program")" || fail "$name is not bound at start (-z now)"
    grep -q 'DYN (Position-Independent Executable' <<<"$(readelf -hW "$program")" || fail "$name is no PIE"
    symbols=$(readelf -sW --dyn-syms "$program")
    grep -q ' __[a-z_]*_chk@' <<<"$symbols" || fail "$name calls no fortified function (_FORTIFY_SOURCE)"
    grep -q ' __stack_chk_fail@' <<<"$symbols" || fail "$name has no stack protector"
  done
done

# imfencoder-tools alone, as a server without Qt installs it.
unpacked=$tmp/root
dpkg-deb -x "$tools_deb" "$unpacked"
bin=$unpacked/usr/bin
share=$unpacked/usr/share/imfencoder
example=$unpacked/usr/share/doc/imfencoder-tools/examples/example-day.txt
for program in imfconvert imfcheck; do
  libraries=$(ldd "$bin/$program")
  missing=$(grep 'not found' <<<"$libraries" || true)
  [ -z "$missing" ] || fail "$program: libraries not found: $missing"
  qt=$(grep -i 'libqt' <<<"$libraries" || true)
  [ -z "$qt" ] || fail "$program of imfencoder-tools loads Qt: $qt"
done
# Each manual page renders without a warning and points to the README and the user's guide.
guide=/usr/share/doc/imfencoder-tools/
CheckPage() {
  local warnings
  warnings=$(zcat "$1" | groff -man -Tascii -ww -z 2>&1)
  [ -z "$warnings" ] || fail "$1: $warnings"
  grep -qF "$guide" <<<"$(zcat "$1" | groff -man -Tascii -rLL=200n -P-cbou 2>/dev/null)" ||
    fail "$(basename "$1") does not point to $guide"
}
for page in "$unpacked"/usr/share/man/man1/*.1.gz; do
  CheckPage "$page"
done
for doc in README.md guide.md; do
  [ -f "$unpacked$guide/$doc" ] || fail "no $doc in $guide"
done

# The unpacked programs as a user runs them: a HOME of their own, no display, their folder read-only.
home=$tmp/home
work=$tmp/work
mkdir -p "$home" "$work"
chmod -R a-w "$bin"
touch "$tmp/stamp"
ls -la --time-style=full-iso "$bin" >"$tmp/bin-before.txt"
run() { (cd "$work" && env -i PATH=/usr/bin:/bin HOME="$home" LC_ALL=C "$@"); }
for program in imfconvert imfcheck; do
  answer=$(run "$bin/$program" --version) || fail "$program --version failed"
  [ "$answer" = "$program $version" ] || fail "$program --version says '$answer', not '$program $version'"
done

settings=$home/.config/imfencoder/imfencoder.ini
status=0
run "$bin/imfconvert" --on-error skip "$example" >/dev/null 2>"$tmp/err0.txt" || status=$?
[ "$status" -eq 2 ] || fail "without a settings file imfconvert gave status $status, not 2"
grep -qF "settings file $settings not found" "$tmp/err0.txt" || fail "the missing settings file is not named: $(cat "$tmp/err0.txt")"

mkdir -p "$(dirname "$settings")"
cp "$share/imfencoder.ini" "$settings"
status=0
run "$bin/imfconvert" --on-error skip "$example" >"$tmp/echo.txt" 2>"$tmp/err1.txt" || status=$?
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

# The window, installed over the tools as its dependency brings them.
chmod -R u+w "$bin"
dpkg-deb -x "$window_deb" "$unpacked"
chmod -R a-w "$bin"
desktop-file-validate "$unpacked/usr/share/applications/imfencoder.desktop" || fail "desktop-file-validate"
CheckPage "$unpacked/usr/share/man/man1/imfencoder.1.gz"
missing=$(ldd "$bin/imfencoder" | grep 'not found' || true)
[ -z "$missing" ] || fail "imfencoder: libraries not found: $missing"
touch "$tmp/stamp"
answer=$(run "$bin/imfencoder" --version) || fail "imfencoder --version failed"
[ "$answer" = "imfencoder $version" ] || fail "imfencoder --version says '$answer', not 'imfencoder $version'"
usage=$(run "$bin/imfencoder" --help) || fail "imfencoder --help failed"
[[ $usage == "Usage: imfencoder"* ]] || fail "imfencoder --help: $usage"
changed=$(find "$unpacked" -newer "$tmp/stamp")
[ -z "$changed" ] || fail "the window wrote in the installed tree: $changed"

if [ "$failed" -ne 0 ]; then
  echo "check-package: the packages do not hold" >&2
  exit 1
fi
echo "check-package: $(basename "$tools_deb") ($(wc -l <"$tmp/imfencoder-tools.files") files; Depends: $tools_depends)"
echo "check-package: $(basename "$window_deb") ($(wc -l <"$tmp/imfencoder.files") files; Depends: $window_depends)"
echo "check-package: lintian: no error, no warning, ${#accepted_info[@]} info tag(s) named in the script"
