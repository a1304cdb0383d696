#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks it as Debian's tools and a user would:
# lintian (no error, no warning, pedantic tags included), the desktop entry (desktop-file-validate),
# the AppStream metainfo (appstreamcli validate), the manual pages, the icons (a drawn SVG, PNGs
# of their size with transparency), the dependencies; then, unpacked into a scratch root with
# dpkg -x, both programs print --version and --help and end without a window, and kelvara-cli
# fills a demo office. The browser window's WebEngine view, when built, is the package
# kelvara-webview, which kelvara recommends and does not depend on: it passes lintian the same way.
#   bash scripts/package_check.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "package check: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$scratch/out" >/dev/null)
deb=$(ls "$scratch"/out/kelvara_*.deb)
webview=$(ls "$scratch"/out/kelvara-webview_*.deb 2>/dev/null || true)
for d in $deb $webview; do
  dpkg-deb --info "$d" | grep -E "^ (Package|Version|Maintainer|Depends|Recommends)" | cut -c1-200
done
dpkg -x "$deb" "$scratch/root"
root=$scratch/root

# Debian's checks, pedantic tags included.
for d in $deb $webview; do
  lintian --pedantic --info "$d" > "$scratch/lintian.txt" || true
  if grep -E "^[EWP]: " "$scratch/lintian.txt"; then fail "lintian has complaints on $(basename "$d") (above)"; fi
done
# The window program links none of WebEngine: its view is the recommended package's module.
if grep -qi webengine <<< "$(dpkg-deb --field "$deb" Depends)"; then fail "kelvara depends on Qt WebEngine"; fi
if [ -n "$webview" ]; then
  grep -qw kelvara-webview <<< "$(dpkg-deb --field "$deb" Recommends)" || fail "kelvara does not recommend kelvara-webview"
  dpkg -x "$webview" "$scratch/webview"
  [ -n "$(find "$scratch/webview/usr/lib" -name kelvara-webview.so)" ] || fail "kelvara-webview lacks its module"
fi

app_id=$(basename "$(ls "$root"/usr/share/applications/*.desktop)" .desktop)
desktop-file-validate "$root/usr/share/applications/$app_id.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" || fail "metainfo"
# The metainfo together with what it names: the desktop entry it launches, the icon.
appstreamcli validate-tree --no-net "$root" || fail "metainfo and desktop entry"

for f in usr/bin/kelvara usr/bin/kelvara-cli usr/share/man/man1/kelvara.1.gz \
         usr/share/man/man1/kelvara-cli.1.gz usr/share/doc/kelvara/copyright \
         usr/share/doc/kelvara/changelog.gz usr/share/icons/hicolor/scalable/apps/kelvara.svg \
         usr/share/kelvara/pic/Salary.ICO; do
  [ -e "$root/$f" ] || fail "package lacks $f"
done
# The manual pages format without a warning, and each command of --help has its section.
for page in kelvara kelvara-cli; do
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$root/usr/share/man/man1/$page.1.gz" \
    > "$scratch/$page.txt" 2> "$scratch/$page.err" || fail "man $page"
  [ -s "$scratch/$page.err" ] && { cat "$scratch/$page.err"; fail "man $page warns"; }
done
for command in $("$root/usr/bin/kelvara-cli" --help | awk '/^Commands:/{on=1;next} on&&/^  [a-z]/{print $1} /^$/{if(on)exit}'); do
  grep -q "^   $command\$" "$scratch/kelvara-cli.txt" || fail "kelvara-cli(1) lacks the command $command"
done

# The icon is drawn (paths, no picture inside), the PNGs have their size and an alpha channel with
# transparent corners.
svg=$root/usr/share/icons/hicolor/scalable/apps/kelvara.svg
grep -q "<path" "$svg" && ! grep -qi "<image\|base64" "$svg" || fail "kelvara.svg is no drawing"
for size in 16 32 48 64 128 256; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/kelvara.png
  [ "$(identify -format '%wx%h %[opaque]' "$png" | tr A-Z a-z)" = "${size}x${size} false" ] || fail "$png: size or alpha"
  [ "$(convert "$png" -format '%[fx:p{0,0}.a]' info:)" = "0" ] || fail "$png: opaque corner"
done

depends=$(dpkg-deb --field "$deb" Depends)
for needed in libthai0 fonts-thai-tlwg libqt6gui6; do
  grep -qw "$needed" <<< "$depends" || fail "Depends lacks $needed"
done

# No display: --help and --version must print and end, not wait for a window.
for program in kelvara kelvara-cli; do
  env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$root/usr/bin/$program" --version | grep -q "^$program [0-9]" \
    || fail "$program --version"
  env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$root/usr/bin/$program" --help | grep -q "^Usage: $program" \
    || fail "$program --help"
done
"$root/usr/bin/kelvara-cli" --root "$scratch/office" demo >/dev/null
"$root/usr/bin/kelvara-cli" --root "$scratch/office" start >/dev/null
[ -e "$scratch/office/Salary/Bdat/BSala.dbf" ] || fail "demo office not made"
echo "package $(basename "$deb"): lintian, desktop entry, metainfo, manual pages and icons clean; installs and runs"
