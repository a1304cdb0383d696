#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer and UndefinedBehaviorSanitizer)
# in build/fuzz, writes their seed corpora from the program's own files and workbooks of other
# writers, and runs each target for SECONDS (default 60). Any finding - a crash, a sanitizer
# report, an internal error, a timeout, a single allocation over 100 MB - stops the script with
# a failure; the input is left in build/fuzz/findings/<target>/. Keep it as a regression case in
# tests/fixtures/fuzz/<target>/ once it is fixed.
#   FUZZ_FORK=N   run each target in N processes (libFuzzer's -fork), sharing one corpus
#   FUZZ_TARGETS="workbook table"   only these targets
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
seconds=${1:-60}
fork=${FUZZ_FORK:-1}
targets=${FUZZ_TARGETS:-"workbook register_text table"}
build=build/fuzz

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DKELVARA_FUZZ=ON -DKELVARA_GUI=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j4 --target fuzz_make_seeds $(for t in $targets; do echo "fuzz_$t"; done)

export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

seeds=$build/seeds
rm -rf "$seeds"
"$build/fuzz/fuzz_make_seeds" "$seeds"
# Workbooks of other writers, as the differential test reads them: python3-xlwt's, LibreOffice's
# (where installed) and Excel 95 ones in two code pages and in the mini stream.
if /usr/bin/python3 -c 'import xlwt' 2>/dev/null; then
  /usr/bin/python3 tests/sheet/make_corpus.py "$seeds/workbook" || echo "xlwt/LibreOffice seeds skipped"
fi
/usr/bin/python3 tests/sheet/make_biff5.py "$seeds/workbook/biff5_874.xls" 874
/usr/bin/python3 tests/sheet/make_biff5.py "$seeds/workbook/biff5_1252.xls" 1252
/usr/bin/python3 tests/sheet/make_biff5.py "$seeds/workbook/biff5_mini.xls" 874 --mini

for t in $targets; do echo "fuzz_$t"; done)

export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

seeds=$build/seeds
rm -rf "$seeds"
"$build/fuzz/fuzz_make_seeds" "$seeds"
# Workbooks of other writers: python3-xlwt (Thai text, numbers, a date, a formula) and
# LibreOffice's own export, where they are installed.
if /usr/bin/python3 -c 'import xlwt' 2>/dev/null; then
  /usr/bin/python3 - "$seeds/workbook" <<'PY'
import datetime, sys, xlwt
b = xlwt.Workbook(encoding="utf-8")
s = b.add_sheet("PNSR")
s.write(0, 0, "ลำดับ"); s.write(0, 1, "เลขประจำตัว"); s.write(0, 2, "จำนวนเงิน")
s.write(1, 0, 1); s.write(1, 1, "3100100000011"); s.write(1, 2, 28500.25)
s.write(2, 0, 2); s.write(2, 1, 3100100000022); s.write(2, 2, -12)
s.write(3, 0, datetime.date(2026, 3, 15), xlwt.easyxf(num_format_str="YYYY-MM-DD"))
s.write(3, 1, xlwt.Formula("C2+C3")); s.write(3, 2, True)
b.add_sheet("other").write(0, 0, "x")
b.save(sys.argv[1] + "/xlwt.xls")
PY
fi
if [ -x /usr/bin/soffice ]; then
  lo=$(mktemp -d)
  printf 'pcode,name,money\n3100100000011,นายสมชาย ใจดี,1234.50\n3100100000022,นาง สมศรี,-7\n' >"$lo/lo.csv"
  (cd "$lo" && timeout 120 /usr/bin/soffice --headless --norestore \
    "-env:UserInstallation=file://$lo/profile" --convert-to xls --outdir "$lo" lo.csv \
    >/dev/null 2>&1) && cp "$lo/lo.xls" "$seeds/workbook/" || echo "LibreOffice seed skipped"
  rm -rf "$lo"
fi

for t in $targets; do
  corpus=$build/corpus/$t
  findings=$build/findings/$t
  mkdir -p "$corpus" "$findings"
  if [ -d "tests/fixtures/fuzz/$t" ]; then cp tests/fixtures/fuzz/$t/* "$seeds/$t/" 2>/dev/null || true; fi
  dict=()
  [ -f "fuzz/$t.dict" ] && dict=(-dict="fuzz/$t.dict")
  par=()
  [ "$fork" -gt 1 ] && par=(-fork="$fork")
  echo "== fuzz_$t for ${seconds}s"
  "$build/fuzz/fuzz_$t" "${dict[@]}" "${par[@]}" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -malloc_limit_mb=100 -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" "$seeds/$t"
done
