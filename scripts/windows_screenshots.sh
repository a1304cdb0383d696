#!/usr/bin/env bash
# The Windows installer tried out under Wine: installed silently into a fresh Wine prefix, the
# demo office made by the installed kelvara-cli.exe on its drive C:, then the installed
# kelvara.exe under Xvfb with openbox: screenshots of the login, the main window, the salary
# screen and the detail listing's preview.
#   bash scripts/windows_screenshots.sh BUILD_DIR OUT_DIR      (after scripts/windows_qt.sh BUILD_DIR)
set -euo pipefail
if [ "${1:-}" = "--inside" ]; then shift; inside=1; else inside=0; fi
build=$(cd "$1" && pwd); out=$(mkdir -p "$2" && cd "$2" && pwd)
if [ $inside = 0 ]; then
    exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" --inside "$build" "$out"
fi
setup=$(compgen -G "$build/kelvara-*-windows-x64-setup.exe" | head -1)
[ -n "$setup" ] || { echo "windows_screenshots: no installer in $build (scripts/windows_qt.sh)"; exit 1; }
export WINEPREFIX=$build/wine-install WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
rm -rf "$WINEPREFIX"
trap 'wineserver -k 2>/dev/null || true; kill $(jobs -p) 2>/dev/null || true' EXIT
wineboot -i >/dev/null 2>&1 || true
wineserver -w

# The silent install, as an office's administrator would run it (/S).
wine "$setup" /S
wineserver -w
dir='C:\Program Files\Kelvara'
unix_dir=$(winepath -u "$dir")
for f in kelvara.exe kelvara-cli.exe uninstall.exe Qt6Core.dll platforms/qwindows.dll; do
    [ -f "$unix_dir/$f" ] || { echo "windows_screenshots: the installer left out $f"; exit 1; }
done
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Kelvara"
[ -f "$menu/Kelvara.lnk" ] || { echo "windows_screenshots: no start-menu entry"; exit 1; }
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvara' /reg:64 \
    >"$out/uninstall-entry.txt" 2>&1 || { echo "windows_screenshots: no uninstaller entry"; exit 1; }

# The demo office on drive C:, its working month computed.
cli() { wine "$dir\\kelvara-cli.exe" "$@" >>"$out/cli.log" 2>&1; }
: >"$out/cli.log"
printf 'demo-pass-1' >"$WINEPREFIX/drive_c/pw.txt"
cli demo
cli setup --admin-password-file 'C:\pw.txt'
rm -f "$WINEPREFIX/drive_c/pw.txt"
cli start
cli convert 'C:\Salary\Download\PNSR_demo.txt'
cli salary --compute-all

openbox >/dev/null 2>&1 &
sleep 1
shot() { sleep "$2"; import -window root "$out/$1.png"; }
# Keys go to the main window (Wine leaves no window active when a screen closes).
to_main() {
    local w
    w=$(xdotool search --name '^Kelvara ' 2>/dev/null | head -1)
    [ -n "$w" ] && xdotool windowactivate --sync "$w" 2>/dev/null || true
    sleep 1
}
wine "$dir\\kelvara.exe" >"$out/kelvara.log" 2>&1 &
disown
# The first start of Qt in a fresh prefix is slow under Wine.
for _ in $(seq 60); do
    [ -n "$(xdotool search --onlyvisible --class kelvara 2>/dev/null)" ] && break
    sleep 1
done
shot login 3
xdotool type --delay 40 administrator; xdotool key Return
xdotool type --delay 40 demo-pass-1; xdotool key --delay 400 Return Return
shot main 4
xdotool key --delay 400 ctrl+m Down Return
shot salary 4
xdotool key Escape
sleep 2
to_main
# The income-expense summary, then its preview ("พิมพ์ข้อมูล").
xdotool key --delay 400 ctrl+p Down Down Return
shot summary 4
# Two items (D01, D02) chosen beside the code and the name, then "พิมพ์ข้อมูล" to the screen:
# places within the dialog as the summary shot shows them, the items' boxes from its top left
# corner, the button from its bottom right one (the dialog's size follows its content).
summary=$(xdotool search --onlyvisible --name 'พิมพ์แบบสรุปรายรับ' 2>/dev/null | head -1)
if [ -n "$summary" ]; then
    eval "$(xdotool getwindowgeometry --shell "$summary")"
    xdotool mousemove --window "$summary" 21 150 click 1
    sleep 1
    xdotool mousemove --window "$summary" 21 180 click 1
    sleep 1
    xdotool mousemove --window "$summary" $((WIDTH - 215)) $((HEIGHT - 28)) click 1
else
    echo "windows_screenshots: no summary dialog to print from"
fi
shot summary-preview 8

# The silent uninstall takes the program, its start-menu entry and its registry entry away.
wineserver -k 2>/dev/null || true
wine "$dir\\uninstall.exe" /S
wineserver -w
if [ -e "$unix_dir" ] || [ -e "$menu" ] ||
    wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvara' /reg:64 >/dev/null 2>&1; then
    echo "windows_screenshots: the uninstaller left the program behind"; exit 1
fi
echo "windows_screenshots: installed, run and uninstalled; screenshots in $out"
