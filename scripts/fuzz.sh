#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer and UndefinedBehaviorSanitizer)
# in build/fuzz, writes their seed corpora from the program's own files and workbooks of other
# writers, and runs each target for SECONDS (default 60). Any finding - a crash, a sanitizer
# report, an internal error, a timeout, a single allocation over 100 MB, a live heap over 300 MB
# at any moment (fuzz/memory_cap.cpp; KELVARA_FUZZ_HEAP_MB), a resident size over 1 GB - stops
# the script with a failure; the input is left in build/fuzz/findings/<target>/. Keep it as a
# regression case in tests/fixtures/fuzz/<target>/ once it is fixed.
#   FUZZ_FORK=N   run each target in N processes (libFuzzer's -fork), sharing one corpus
#   FUZZ_TARGETS="workbook table"   only these targets
#   FUZZ_BUILD=DIR   build folder (default build/fuzz)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
seconds=${1:-60}
fork=${FUZZ_FORK:-1}
targets=${FUZZ_TARGETS:-"workbook any_sheet register_text table"}
build=${FUZZ_BUILD:-build/fuzz}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DKELVARA_FUZZ=ON -DKELVARA_GUI=OFF -DBUILD_TESTING=OFF >/dev/null
build_targets=(fuzz_make_seeds)
for t in $targets; do build_targets+=("fuzz_$t"); done
cmake --build "$build" -j4 --target "${build_targets[@]}"

export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export KELVARA_FUZZ_HEAP_MB=${KELVARA_FUZZ_HEAP_MB:-300}

seeds=$build/seeds
rm -rf "$seeds"
"$build/fuzz/fuzz_make_seeds" "$seeds"
# Workbooks of other writers, as the differential test reads them: python3-xlwt's, LibreOffice's
# (where installed), and Excel 95 ones in two code pages, in the mini stream and with 4096-byte
# sectors.
if /usr/bin/python3 -c 'import xlwt' 2>/dev/null; then
  /usr/bin/python3 tests/sheet/make_corpus.py "$seeds/workbook" || echo "xlwt/LibreOffice seeds skipped"
fi
/usr/bin/python3 tests/sheet/make_biff5.py "$seeds/workbook/biff5_874.xls" 874
/usr/bin/python3 tests/sheet/make_biff5.py "$seeds/workbook/biff5_1252.xls" 1252
/usr/bin/python3 tests/sheet/make_biff5.py "$seeds/workbook/biff5_mini.xls" 874 --mini
/usr/bin/python3 tests/sheet/make_biff5.py "$seeds/workbook/biff5_v4.xls" 874 --v4 --mini
"$build/fuzz/fuzz_make_seeds" --streams "$seeds/workbook"
# Item sheets: .xlsx made by openpyxl (deflated, and repacked stored so that mutations reach the
# XML), and every legacy workbook seed, since the sheet import takes either.
if /usr/bin/python3 -c 'import openpyxl' 2>/dev/null; then
  /usr/bin/python3 - "$seeds/any_sheet" <<'PY'
import sys, zipfile, openpyxl
out = sys.argv[1]
wb = openpyxl.Workbook()
ws = wb.active
ws.append(["3100100000011", "นายสมชาย ใจดี", 1234.5])
ws.append([None, "นางสมศรี มีสุข", "2,000.00"])
ws.append([3100100000022, True, "=A1"])
wb.save(out + "/sheet.xlsx")
with zipfile.ZipFile(out + "/sheet.xlsx") as src, \
     zipfile.ZipFile(out + "/stored.xlsx", "w", zipfile.ZIP_STORED) as dst:
    for item in src.infolist():
        dst.writestr(item.filename, src.read(item.filename))
PY
fi
cp "$seeds"/workbook/*.xls "$seeds/any_sheet/" 2>/dev/null || true

for t in $targets; do
  corpus=$build/corpus/$t
  findings=$build/findings/$t
  mkdir -p "$corpus" "$findings"
  # Every input that once failed seeds its target again.
  for f in tests/fixtures/fuzz/$t/*; do [ -f "$f" ] && cp "$f" "$seeds/$t/"; done
  dict=()
  [ -f "fuzz/$t.dict" ] && dict=(-dict="fuzz/$t.dict")
  par=()
  [ "$fork" -gt 1 ] && par=(-fork="$fork")
  echo "== fuzz_$t for ${seconds}s"
  "$build/fuzz/fuzz_$t" "${dict[@]}" "${par[@]}" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=1024 -malloc_limit_mb=100 -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" "$seeds/$t"
done
