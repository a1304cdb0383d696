#!/usr/bin/env bash
# Installs the Debian packages that building and testing Kelvara need, when any is missing.
# As root through apt-get directly, otherwise through sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libfreexl-dev libzip-dev libsodium-dev libgtest-dev googletest libbenchmark-dev
  fonts-thai-tlwg xvfb xauth poppler-utils zip unzip imagemagick
  python3-dbfread python3-dbf python3-xlwt python3-xlrd
  libreoffice-calc-nogui libreoffice-base-drivers python3-openpyxl
  dpkg-dev g++-mingw-w64-x86-64 openbox xdotool
  mariadb-server mariadb-client qt6-webengine-dev
  libpugixml-dev python3-openpyxl
  clang libclang-rt-14-dev
  nlohmann-json3-dev
  lintian desktop-file-utils appstream man-db
  mupdf-tools python3-pdfminer ghostscript libharfbuzz-dev
  wine wine64 libz-mingw-w64-dev autoconf automake libtool
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
