#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks that it runs: unpacked into a scratch
# root with dpkg -x, its kelvara-cli prints the version and fills a demo office.
#   bash scripts/package_check.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$build" && cpack -G DEB -B "$scratch/out" >/dev/null)
deb=$(ls "$scratch"/out/kelvara_*.deb)
dpkg-deb --info "$deb" | grep -E "Package|Version|Depends" | sed 's/^/  /'
dpkg -x "$deb" "$scratch/root"
for f in usr/bin/kelvara usr/bin/kelvara-cli usr/share/applications/kelvara.desktop \
         usr/share/icons/hicolor/scalable/apps/kelvara.svg usr/share/kelvara/pic/Salary.ICO; do
  [ -e "$scratch/root/$f" ] || { echo "package lacks $f"; exit 1; }
done
"$scratch/root/usr/bin/kelvara-cli" --version
"$scratch/root/usr/bin/kelvara-cli" --root "$scratch/office" demo >/dev/null
"$scratch/root/usr/bin/kelvara-cli" --root "$scratch/office" start >/dev/null
[ -e "$scratch/office/Salary/Bdat/BSala.dbf" ] || { echo "demo office not made"; exit 1; }
echo "package $(basename "$deb") installs and runs"
