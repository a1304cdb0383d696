#!/usr/bin/env bash
# Kelvara for Windows, from this Linux machine: cross-builds the libraries from Debian's sources
# (scripts/windows_deps.sh), kelvara-cli.exe and the core's tests with MinGW-w64, runs the tests
# under Wine, packs kelvara-cli-<version>-windows-x64.zip into BUILD_DIR, and runs the packed
# program on the demo office under Wine, whose tables and workbooks must equal those of the same
# run of the Linux build (read back with dbfread and xlrd).
#   bash scripts/windows.sh BUILD_DIR
# KELVARA_LINUX_CLI names the Linux kelvara-cli to compare with (default: build/release's; built
# into BUILD_DIR/linux when missing). JOBS=N for the builds and the tests (4 by default).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
build=$(cd "$1" && pwd)
jobs=${JOBS:-4}
start=$SECONDS

for tool in wine zip unzip; do
    command -v $tool >/dev/null || { echo "windows: $tool is missing (scripts/deps.sh)"; exit 1; }
done
# One Wine prefix of this build's own; drive C: is its drive_c.
export WINEPREFIX=$build/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export KELVARA_WINDOWS_PREFIX=$build/prefix

bash "$here/scripts/windows_deps.sh" "$build"

# The prefix is made once, before anything runs in it: Wine programs started while a new prefix
# is still being set up wait minutes for it. One wineserver stays up for the many short test
# programs (each would otherwise start its own) and goes when the script ends.
# A wineserver left running for this prefix (a persistent one from an interrupted run) would
# make the wait below last forever: it is ended first.
wineserver -k 2>/dev/null || true
wineboot -i >/dev/null 2>&1 || true
wineserver -w
wineserver -p
wine cmd /c exit >/dev/null 2>&1 || true  # the prefix's services started once, alone
trap 'wineserver -k 2>/dev/null || true' EXIT

cross=$build/cross
cmake -S "$here" -B "$cross" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" -DKELVARA_WINDOWS_PREFIX="$build/prefix" \
    -DKELVARA_GUI=OFF >"$build/configure.log" 2>&1 || { tail -30 "$build/configure.log"; exit 1; }
cmake --build "$cross" -j "$jobs" >"$build/build.log" 2>&1 || {
    grep -E "error|FAILED" "$build/build.log" | head -30; exit 1; }
echo "windows: kelvara-cli.exe and the tests built ($((SECONDS - start)) s)"

# The core's tests under Wine.
ctest --test-dir "$cross" -j "$jobs" --output-on-failure --timeout 900 | tee "$build/ctest.log" |
    grep -E "tests passed|Skipped|Failed|Not Run|Timeout|\*\*\*" || true
grep -q "tests passed, 0 tests failed" "$build/ctest.log" || { echo "windows: tests failed under Wine"; exit 1; }

# The distribution: the program is linked whole, so the .exe is all it needs.
exe=$cross/src/cli/kelvara-cli.exe
if x86_64-w64-mingw32-objdump -p "$exe" | grep "DLL Name" | grep -viE \
    "kernel32|msvcrt|advapi32|bcrypt|user32|shell32|ole32|ws2_32" ; then
    echo "windows: kelvara-cli.exe needs a DLL that Windows does not bring"; exit 1
fi
version=$(wine "$exe" --version | tr -d '\r' | awk '{print $2}')
zipfile=$build/kelvara-cli-$version-windows-x64.zip
dist=$build/dist/kelvara-cli-$version-windows-x64
rm -rf "$build/dist" "$zipfile"
mkdir -p "$dist"
cp "$exe" "$dist/"
x86_64-w64-mingw32-strip "$dist/kelvara-cli.exe"
cp "$here/README.md" "$dist/README.md"
(cd "$build/dist" && zip -qr "$zipfile" "$(basename "$dist")")
echo "windows: $(basename "$zipfile") ($(du -k "$zipfile" | cut -f1) KB)"

# The demo month, from the unpacked zip under Wine and from the Linux build, compared.
unpacked=$build/unpacked
rm -rf "$unpacked" && mkdir -p "$unpacked" && unzip -q "$zipfile" -d "$unpacked"
win_cli=$unpacked/$(basename "$dist")/kelvara-cli.exe
linux_cli=${KELVARA_LINUX_CLI:-$here/build/release/src/cli/kelvara-cli}
if [ ! -x "$linux_cli" ]; then
    cmake -S "$here" -B "$build/linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        >"$build/linux.log" 2>&1
    cmake --build "$build/linux" -j "$jobs" --target kelvara-cli >>"$build/linux.log" 2>&1
    linux_cli=$build/linux/src/cli/kelvara-cli
fi
demo_month() {  # NAME RUN...: the demo month in BUILD_DIR/demo-NAME through the program RUN
    local name=$1 root=$build/demo-$1 arg
    shift
    rm -rf "$root" && mkdir -p "$root/backup"
    arg=$root
    [ "$name" = windows ] && arg="Z:$root"
    run() { "$@" >>"$root.log" 2>&1 || { echo "windows: $name: $* failed"; cat "$root.log"; exit 1; }; }
    : >"$root.log"
    run "$@" --root "$arg" demo
    run "$@" --root "$arg" start
    run "$@" --root "$arg" convert "$arg/Salary/Download/PNSR_demo.txt"
    run "$@" --root "$arg" salary --compute-all
    # The PDF writer needs Qt's fonts and painter: the Windows command line is built without Qt
    # and refuses --pdf with its message (exit 1).
    if [ "$name" = windows ]; then
        "$@" --root "$arg" report summary --pdf "$arg/summary.pdf" >>"$root.log" 2>&1 &&
            { echo "windows: --pdf was expected to be refused"; exit 1; }
    fi
    run "$@" --root "$arg" backup "$arg/backup"
    # Workbooks under Thai names: the creditor form's สรจ6_<yymm>.xls, which the program names,
    # and the year's listing under a name given on the command line (read in the UTF-8 locale).
    run "$@" --root "$arg" report creditor
    local yy
    yy=$(ls "$root/Salary" | sed -n 's/^BackB\([0-9][0-9]\)$/\1/p' | head -1)
    LC_ALL=C.UTF-8 run "$@" --root "$arg" year "25$yy" --listing "$arg/ภงด1ก_25$yy.xls"
    [ -f "$root/ภงด1ก_25$yy.xls" ] || { echo "windows: $name: no year listing under its Thai name"; exit 1; }
}
demo_month windows wine "$win_cli"
demo_month linux "$linux_cli"

# Names in Thai on the command line, which the program takes from Windows as UTF-16: a data
# folder, a register, a table and a backup folder named in Thai. (Wine turns the Linux argv into
# the Windows command line through the locale: a UTF-8 one.)
thai_names() {
    local root=$build/ข้อมูล_ไทย log=$build/thai-names.log
    rm -rf "$root" && mkdir -p "$root/สำรองข้อมูล"
    : >"$log"
    runw() {
        LC_ALL=C.UTF-8 wine "$win_cli" --root "Z:$root" "$@" >>"$log" 2>&1 ||
            { echo "windows: Thai names: $* failed"; cat "$log"; exit 1; }
    }
    runw demo
    runw start
    cp "$root/Salary/Download/PNSR_demo.txt" "$root/Salary/Download/ทะเบียนบำนาญ.txt"
    runw convert "Z:$root/Salary/Download/ทะเบียนบำนาญ.txt"
    grep -q "นำข้อมูลเข้าสู่ระบบเรียบร้อยแล้ว" "$log" ||
        { echo "windows: Thai names: the register was not imported"; cat "$log"; exit 1; }
    runw backup "Z:$root/สำรองข้อมูล"
    find "$root/สำรองข้อมูล" -iname '*.zip' | grep -q . ||
        { echo "windows: Thai names: no archive in the Thai backup folder"; ls -R "$root" | head; exit 1; }
    # A table named in Thai, given as a path on drive C: (the root stands for it).
    cp "$root/Salary/Bdat/BSala.dbf" "$root/ตารางบำนาญ.dbf"
    LC_ALL=C.UTF-8 wine "$win_cli" --root "Z:$root" dump 'C:\ตารางบำนาญ.dbf' >"$build/thai-dump.csv" 2>>"$log" &&
        LC_ALL=C.UTF-8 wine "$win_cli" --root "Z:$root" dump BSala >"$build/plain-dump.csv" 2>>"$log" &&
        [ -s "$build/plain-dump.csv" ] && cmp -s "$build/thai-dump.csv" "$build/plain-dump.csv" ||
        { echo "windows: Thai names: the table under a Thai name was not read as BSala"; cat "$log"; exit 1; }
    echo "windows: Thai names on the command line: register, data folder, table, backup folder"
}
thai_names
ls "$build/demo-windows/backup"/*.zip "$build/demo-windows/backup"/*.ZIP >/dev/null 2>&1 ||
    find "$build/demo-windows/backup" -iname '*.zip' | grep -q . ||
    { echo "windows: the backup wrote no archive"; exit 1; }
/usr/bin/python3 "$here/scripts/compare_tables.py" "$build/demo-linux" "$build/demo-windows"
echo "windows: done in $((SECONDS - start)) s; $(basename "$zipfile") in $build"
