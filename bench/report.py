#!/usr/bin/python3
"""Prints the measurements of one bench/run.sh run and the ratios against the targets.

  report.py TABLE_JSON XLS_JSON PY_JSONL

TABLE_JSON and XLS_JSON are Google Benchmark --benchmark_out files (medians of the repetitions are
used; XLS_JSON may be missing), PY_JSONL has one py_bench.py line per Python measurement (the
fastest of its runs is used)."""

import json
import os
import sys


def bench_medians(path):
    out = {}
    if not path or not os.path.exists(path):
        return out
    with open(path) as f:
        data = json.load(f)
    for b in data.get("benchmarks", []):
        if b.get("aggregate_name") != "median":
            continue
        name, arg = b["run_name"].split("/")[:2]
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
        out[(name, int(arg))] = b["real_time"] * scale
    return out


def python_results(path):
    out = {}
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line:
                continue
            r = json.loads(line)
            rows = r["rows"]
            if rows is None:  # dbfread: the size is in the file name
                rows = int(os.path.basename(r["path"]).split("_")[1].split(".")[0])
            out[(r["what"], rows)] = r["ms"]
    return out


def fmt(ms):
    return "-" if ms is None else ("%.2f" % ms if ms < 100 else "%.0f" % ms)


def main(argv):
    cpp = bench_medians(argv[1])
    cpp.update(bench_medians(argv[2]))
    py = python_results(argv[3])

    def c(name, n):
        return cpp.get((name, n))

    print()
    print("Measurements (ms; C++: median of 5 repetitions, Python: fastest run)")
    print()
    rows = [
        ("plain read of the ledger's bytes", "BM_plain_read", None),
        ("ledger load: open + every field decoded", "BM_ledger_load", None),
        ("  of which open alone", "BM_ledger_open", None),
        ("  load with every text copied to a std::string", "BM_ledger_load_copies", None),
        ("dbfread: every field of every row", None, "dbfread"),
        ("plain write of the ledger's bytes (+fdatasync)", "BM_plain_write", None),
        ("ledger save (every row changed before)", "BM_ledger_save", None),
        ("ledger change every row + save", "BM_ledger_change_save", None),
        ("ledger write: create + append all + save", "BM_ledger_write", None),
        ("python3-dbf: write the ledger", None, "dbf-write"),
    ]
    w = 48
    print("%-*s %12s %12s" % (w, "ledger", "5,000 rows", "100,000 rows"))
    print("-" * (w + 26))
    for label, cname, pname in rows:
        vals = [c(cname, n) if cname else py.get((pname, n)) for n in (5000, 100000)]
        print("%-*s %12s %12s" % (w, label, fmt(vals[0]), fmt(vals[1])))
    print()
    print("%-*s %12s %12s" % (w, "workbook, six columns", "5,000 rows", "65,000 rows"))
    print("-" * (w + 26))
    for label, cname, pname in [("XlsWriter: fill + save", "BM_xls_write", None),
                                ("python3-xlwt: fill + save", None, "xlwt-write")]:
        vals = [c(cname, n) if cname else py.get((pname, n)) for n in (5000, 65000)]
        print("%-*s %12s %12s" % (w, label, fmt(vals[0]), fmt(vals[1])))
    for label, cname in [("our reader: every cell read", "BM_xls_read_ours"),
                         ("FreeXL: every cell read", "BM_xls_read_freexl")]:
        print("%-*s %12s %12s" % (w, label, "", fmt(c(cname, 65000))))

    print()
    print("Targets")
    print()
    print("%-44s %8s %10s %10s %8s  %s" % ("target", "rows", "ours ms", "against", "ratio",
                                          "verdict"))
    print("-" * 96)
    failures = 0

    def target(label, n, ours, other, limit, kind, info=False):
        nonlocal failures
        if ours is None or other is None or ours <= 0:
            print("%-44s %8s %10s %10s %8s  %s" % (label, "{:,}".format(n), fmt(ours), fmt(other),
                                                   "-", "NOT MEASURED"))
            failures += 1
            return
        if kind == "within":  # ours / other <= limit
            ratio = ours / other
            ok = ratio <= limit
            shown = "%.2fx" % ratio
            need = "<= %gx" % limit
        else:  # other / ours >= limit
            ratio = other / ours
            ok = ratio >= limit
            shown = "%.1fx" % ratio
            need = ">= %gx" % limit
        if info:
            verdict = "info: " + info
        else:
            failures += 0 if ok else 1
            verdict = "%s (%s)" % ("PASS" if ok else "FAIL", need)
        print("%-44s %8s %10s %10s %8s  %s" % (label, "{:,}".format(n), fmt(ours), fmt(other),
                                               shown, verdict))

    for n in (5000, 100000):
        target("save within 2x of plain write", n, c("BM_ledger_save", n),
               c("BM_plain_write", n), 2, "within")
    for n in (5000, 100000):
        target("load within 3x of plain read", n, c("BM_ledger_load", n), c("BM_plain_read", n), 3,
               "within")
    for n in (5000, 100000):
        target("  open alone against plain read", n, c("BM_ledger_open", n), c("BM_plain_read", n),
               3, "within", info="no fields decoded")
    for n in (5000, 100000):
        target("write >= 50x faster than python3-dbf", n, c("BM_ledger_write", n),
               py.get(("dbf-write", n)), 50, "faster")
    for n in (5000, 100000):
        target("read >= 30x faster than dbfread", n, c("BM_ledger_load", n),
               py.get(("dbfread", n)), 30, "faster")
    for n in (5000, 65000):
        target("workbook >= 20x faster than xlwt", n, c("BM_xls_write", n),
               py.get(("xlwt-write", n)), 20, "faster",
               info="target stated for 65,000 rows" if n != 65000 else False)
    target("workbook read no slower than FreeXL", 65000, c("BM_xls_read_ours", 65000),
           c("BM_xls_read_freexl", 65000), 1, "within")
    print()
    print("%d of the targets above not met" % failures if failures else "All targets met")


if __name__ == "__main__":
    main(sys.argv)
