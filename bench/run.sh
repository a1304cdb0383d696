#!/bin/sh
# Builds the benchmarks, runs them and the Python readers and writers one after the other, and
# prints every measurement with the ratios against the targets.
#
#   bench/run.sh [--no-build]
#
# KELVARA_BENCH_BUILD  build folder (default: build-bench beside bench/)
# KELVARA_BENCH_DIR    folder for the files written and read (default: <build>/bench-data)
# KELVARA_PYTHON       Python with python3-dbf, dbfread and xlwt (default: /usr/bin/python3)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${KELVARA_BENCH_BUILD:-$root/build-bench}
python=${KELVARA_PYTHON:-/usr/bin/python3}

if [ "${1:-}" != "--no-build" ]; then
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S "$root" -B "$build" -G Ninja -DKELVARA_GUI=OFF -DBUILD_TESTING=OFF \
            -DKELVARA_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
    fi
    targets="bench_table"
    # The workbook bench exists only when the workbook writer is in the tree.
    if grep -q "bench_xls" "$build/build.ninja" 2>/dev/null; then
        targets="$targets bench_xls"
    fi
    cmake --build "$build" --target $targets -j 8 >/dev/null
fi

data=${KELVARA_BENCH_DIR:-$build/bench-data}
mkdir -p "$data"
export KELVARA_BENCH_DIR="$data"
results="$data/results"
rm -rf "$results"
mkdir -p "$results"
started=$(date +%s)

echo "== table engine and plain file (C++)"
"$build/bench/bench_table" --benchmark_out="$results/table.json" --benchmark_out_format=json \
    --benchmark_counters_tabular=true | grep -E "median|^-|^Benchmark" || true

if [ -x "$build/bench/bench_xls" ]; then
    echo "== workbook writer (C++)"
    "$build/bench/bench_xls" --benchmark_out="$results/xls.json" --benchmark_out_format=json \
        --benchmark_counters_tabular=true | grep -E "median|^-|^Benchmark" || true
else
    echo "== workbook writer not built (src/sheet/xls_writer.h missing)"
fi

# The Python side, on the same rows; python3-dbf at 100,000 rows takes many seconds, so once.
echo "== Python: python3-dbf, dbfread, xlwt"
py() { "$python" "$here/py_bench.py" "$@"; }
out="$results/python.jsonl"
py dbf-write 100000 "$data/py_ledger_100000.dbf" 1 >>"$out"
py dbf-write 5000 "$data/py_ledger_5000.dbf" 3 >>"$out"
py dbfread "$data/ledger_100000.dbf" 1 >>"$out"
py dbfread "$data/ledger_5000.dbf" 3 >>"$out"
py xlwt-write 65000 "$data/py_sheet_65000.xls" 3 >>"$out"
py xlwt-write 5000 "$data/py_sheet_5000.xls" 3 >>"$out"
cat "$out"

$python "$here/report.py" "$results/table.json" "$results/xls.json" "$out"
echo
echo "total run time: $(($(date +%s) - started)) s; files in $data"
