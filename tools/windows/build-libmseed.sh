#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# tools/windows/build-libmseed.sh
# Builds a static libmseed for 64-bit Windows (x86_64-w64-mingw32, the posix thread
# model) from Debian's own `libmseed` source package, the version the Linux build links,
# because Debian has no mingw build of it. Everything goes under
#   ${XDG_CACHE_HOME:-$HOME/.cache}/imfencoder/
#     src/                                    the source package as apt-get source fetches it
#     libmseed-x86_64-w64-mingw32/include/    libmseed.h
#     libmseed-x86_64-w64-mingw32/lib/        libmseed.a
# and later runs reuse it (a build of the same version is kept). At the end it prints
# the CMake arguments that make a cross build find it: a normal find_path/find_library
# under CMAKE_FIND_ROOT_PATH, as for the mingw tree itself.
#
# Needs: apt-get (a deb-src line for the system's suite is added when there is none),
# dpkg-dev, make, and Debian's gcc-mingw-w64-x86-64-posix.
set -euo pipefail

triple=x86_64-w64-mingw32
cc=${triple}-gcc-posix
ar=${triple}-ar
cache=${XDG_CACHE_HOME:-$HOME/.cache}/imfencoder
src=$cache/src
prefix=$cache/libmseed-$triple
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

say() { echo "build-libmseed: $*"; }
fail() { echo "build-libmseed: $*" >&2; exit 1; }

command -v "$cc" >/dev/null || fail "$cc is missing: install Debian's gcc-mingw-w64-x86-64-posix"
command -v "$ar" >/dev/null || fail "$ar is missing: install Debian's binutils-mingw-w64-x86-64"
command -v dpkg-source >/dev/null || fail "dpkg-source is missing: install Debian's dpkg-dev"

# The version Debian builds for this system: the Linux build links the same.
version=$(apt-cache showsrc libmseed 2>/dev/null | sed -n 's/^Version: //p' | head -1 || true)
if [ -z "$version" ]; then
  # No source index yet: a deb-src line for the system's suite, as its deb line has.
  . /etc/os-release
  suite=${VERSION_CODENAME:?no VERSION_CODENAME in /etc/os-release}
  if ! grep -rqsE "^[[:space:]]*deb-src|^Types:.*deb-src" /etc/apt/sources.list /etc/apt/sources.list.d/; then
    say "adding a deb-src line for $suite (/etc/apt/sources.list.d/imfencoder-deb-src.sources)"
    printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" "Suites: $suite $suite-updates" \
      "Components: main" "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
      $SUDO tee /etc/apt/sources.list.d/imfencoder-deb-src.sources >/dev/null
  fi
  $SUDO apt-get update -qq
  version=$(apt-cache showsrc libmseed | sed -n 's/^Version: //p' | head -1)
fi
[ -n "$version" ] || fail "apt knows no source package libmseed"
upstream=${version%-*}
upstream=${upstream#*:}

if [ -f "$prefix/lib/libmseed.a" ] && [ "$(cat "$prefix/VERSION" 2>/dev/null)" = "$version" ]; then
  say "libmseed $version for $triple is built already: $prefix"
else
  mkdir -p "$src"
  unpacked=$src/libmseed-$upstream
  if [ ! -d "$unpacked" ]; then
    say "fetching Debian's libmseed $version source package into $src"
    # Unpacked with Debian's changes when the whole package comes; the upstream tarball that
    # the package's .dsc vouches for serves as well (a static library needs no packaging).
    if ! (cd "$src" && apt-get source -qq "libmseed=$version" >/dev/null 2>&1); then
      (cd "$src" && apt-get source -qq --download-only "libmseed=$version" >/dev/null 2>&1) || true
      dsc=$src/libmseed_${version#*:}.dsc
      orig=$(ls "$src"/libmseed_"$upstream".orig.tar.* 2>/dev/null | head -1 || true)
      [ -f "$dsc" ] && [ -n "$orig" ] || fail "apt-get source libmseed=$version fetched neither the package nor its upstream tarball"
      sum=$(sed -n '/^Checksums-Sha256:/,/^[^ ]/p' "$dsc" | awk -v f="$(basename "$orig")" '$3 == f {print $1}')
      [ -n "$sum" ] && echo "$sum  $orig" | sha256sum -c --quiet - || fail "$orig does not match the checksum in $dsc"
      say "the package's Debian part did not come; building from its verified upstream tarball"
      rm -rf "$unpacked.tmp" && mkdir -p "$unpacked.tmp"
      tar -xf "$orig" -C "$unpacked.tmp" --strip-components=1
      mv "$unpacked.tmp" "$unpacked"
    fi
  fi
  [ -f "$unpacked/libmseed.h" ] || fail "no libmseed.h in $unpacked"

  say "building a static libmseed $version for $triple"
  work=$cache/build-libmseed-$triple
  rm -rf "$work" && cp -a "$unpacked" "$work"
  make -C "$work" -s static CC="$cc" AR="$ar" CFLAGS="-O2 -Wall" >"$work.log" 2>&1 ||
    { tail -20 "$work.log" >&2; fail "make failed: see $work.log"; }
  rm -rf "$prefix" && mkdir -p "$prefix/include" "$prefix/lib"
  cp "$work/libmseed.h" "$prefix/include/"
  cp "$work/libmseed.a" "$prefix/lib/"
  cp "$work/LICENSE.txt" "$prefix/" 2>/dev/null || true
  echo "$version" >"$prefix/VERSION"
  rm -rf "$work"
fi

# A program that links it and reads a record: the library is whole and for this target.
check=$(mktemp -d)
trap 'rm -rf "$check"' EXIT
cat >"$check/check.c" <<'EOF'
#include <libmseed.h>
int main(void)
{
    return ms_detect("000001D ", 8) == -1 && MS_ISRATETOLERABLE(1.0, 1.0) ? 0 : 1;
}
EOF
"$cc" -I"$prefix/include" "$check/check.c" "$prefix/lib/libmseed.a" -o "$check/check.exe" ||
  fail "a program cannot be linked with $prefix/lib/libmseed.a"
say "libmseed $version for $triple: $prefix/lib/libmseed.a"
echo "build-libmseed: a cross build finds it with: -DCMAKE_FIND_ROOT_PATH=$prefix" \
  "(or -DLIBMSEED_INCLUDE_DIR=$prefix/include -DLIBMSEED_LIBRARY=$prefix/lib/libmseed.a)"
