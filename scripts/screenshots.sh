#!/usr/bin/env bash
# Screenshots of the window program on the demo office, under Xvfb with the openbox window manager:
# the login screen, the main window with its status bar, and each screen opened from the menu.
#   bash scripts/screenshots.sh BUILD_DIR OUT_DIR [SIZE [REGISTER]]
# SIZE is the screen, 1280x800 unless given (1920x1080 for a large screen). REGISTER is a payment
# register to convert in place of the demo's (a large office's month, for instance); its persons
# must include the demo's first person, 3100100000011, whose amount the script changes.
set -euo pipefail
if [ "${1:-}" = "--inside" ]; then shift; inside=1; else inside=0; fi
build=$(cd "$1" && pwd); out=$(mkdir -p "$2" && cd "$2" && pwd); size=${3:-1280x800}
register=${4:-}
if [ $inside = 0 ]; then
[ -z "$register" ] || register=$(realpath "$register")
exec xvfb-run -a -s "-screen 0 ${size}x24" bash "$0" --inside "$build" "$out" "$size" "$register"
fi
root=$(mktemp -d); pw=$(mktemp)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$root" "$pw"' EXIT
cli=$build/src/cli/kelvara-cli
"$cli" --root "$root" demo >/dev/null
printf 'demo-pass-1' >"$pw"
"$cli" --root "$root" setup --admin-password-file "$pw" >/dev/null
"$cli" --root "$root" start >/dev/null
"$cli" --root "$root" convert "${register:-$root/Salary/Download/PNSR_demo.txt}" >/dev/null
# Two month backups for the month history: the salary screen closed in this month and, after an
# amount changed, in the next one (which stays the working month).
month=$("$cli" --root "$root" start | tail -1)
"$cli" --root "$root" salary >/dev/null
yy=$((10#${month:0:2})); mm=$((10#${month:2:2} + 1))
if [ $mm = 13 ]; then mm=1; yy=$((yy + 1)); fi
"$cli" --root "$root" month "$(printf %02d%02d $yy $mm)" >/dev/null
"$cli" --root "$root" amount P03 3100100000011 2,000.00 >/dev/null
"$cli" --root "$root" salary >/dev/null

openbox >/dev/null 2>&1 &
sleep 1
KELVARA_ROOT=$root "$build/src/app/kelvara" >/dev/null 2>&1 &
sleep 2
import -window root "$out/login-$size.png"
xdotool type --delay 20 administrator; xdotool key Return
xdotool type --delay 20 demo-pass-1; xdotool key --delay 300 Return Return
sleep 2
import -window root "$out/main-$size.png"
# Each screen of the menu: its name, then the pad's key and the arrow presses to its entry (a
# pad opens with no entry chosen, and the arrows pass over disabled entries). Shot, then closed
# with Escape.
while read -r name keys; do
  [ -n "$name" ] || continue
  xdotool key --delay 400 $keys
  sleep 2
  import -window root "$out/$name-$size.png"
  xdotool key Escape
  sleep 3
  import -window root "$out/$name-closed-$size.png"
done <<'SCREENS'
salary ctrl+m Down Return
items ctrl+m Down Down Return
persons ctrl+m Down Down Down Return
conversion ctrl+m Down Down Down Down Return
publication ctrl+m Down Down Down Down Down Return
detail ctrl+p Down Return
summary ctrl+p Down Down Return
creditor ctrl+p Down Down Down Return
yearend ctrl+p Down Down Down Down Return
month ctrl+d Down Return
accounts ctrl+d Down Down Return
office ctrl+d Down Down Down Return
banks ctrl+d Down Down Down Down Return
backup ctrl+d Down Down Down Down Down Right Return
restore ctrl+d Down Down Down Down Down Right Down Return
undo ctrl+m Down Down Down Down Down Down Return
audit ctrl+m Down Down Down Down Down Down Down Return
history ctrl+m Down Down Down Down Down Down Down Down Return
SCREENS
echo "screenshots in $out"
