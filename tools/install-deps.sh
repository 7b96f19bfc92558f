#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# Installs the Debian 12 packages the build and the tests need, when they are missing.
set -euo pipefail
packages=(cmake g++ make qt6-base-dev qt6-svg-dev libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev libsystemd-dev pkg-config locales-all clang libclang-rt-14-dev
  librsvg2-bin groff-base desktop-file-utils dpkg-dev file ccache # icons, manual pages, desktop entry, cpack -G DEB
  shared-mime-info libglib2.0-bin lintian # the IAGA-2002 MIME type (update-mime-database, gio), the packages' checks
  libmseed-dev # the miniSEED input
  fonts-dejavu-core) # the panes' monospace face, whose zero is marked apart from O
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
