#!/usr/bin/python3
"""The same work as the C++ benchmarks done by the Debian Python modules, timed with
time.perf_counter. Run with /usr/bin/python3 (the modules are not on other interpreters).

  py_bench.py dbf-write N PATH [REPEATS]     python3-dbf writes a ledger of N rows
  py_bench.py dbfread PATH [REPEATS]         dbfread reads every field of every row
  py_bench.py xlwt-write N PATH [REPEATS]    python3-xlwt writes a six-column workbook of N rows

Each prints one line of JSON: {"what", "rows", "ms" (the fastest run), "runs" (all, ms)}.
The rows are drawn exactly as ledger_data.h draws them."""

import json
import os
import sys
import time

MASK = (1 << 64) - 1

FIRST = ["สมชาย", "สมศรี", "ประเสริฐ", "บุญมี", "วิไลวรรณ", "สุนทร", "กัลยา", "ทองใบ",
         "ประยูร", "จันทร์เพ็ญ", "เฉลิมพล", "นงลักษณ์", "สุรพล", "พิมพ์ใจ", "อำนวย", "ศรีสุดา"]
LAST = ["ใจดี", "ศรีสวัสดิ์", "บุญประเสริฐ", "แก้วมณี", "ทองคำ", "รุ่งเรือง", "วงศ์ไทย", "สุขสันต์",
        "พรหมมา", "ชัยมงคล", "อินทร์แก้ว", "เพชรรัตน์", "มั่นคง", "ปัญญาดี", "ศักดิ์สิทธิ์", "นาคสวัสดิ์"]
TITLES = [("001", "นาย"), ("002", "นาง"), ("003", "นางสาว")]

LAYOUT = ("pcode C(13); tmp C(1); name C(40); debit N(15,2); credit N(15,2); balance N(15,2); "
          + "; ".join("d%02d N(12,2)" % k for k in range(1, 8)) + "; "
          + "; ".join("p%02d N(12,2)" % k for k in range(1, 5)) + "; "
          "btype C(3); bcode C(3); bankid C(15); title C(3); fname C(40); lname C(30); "
          "seq_id C(5); m01 C(1)")


class Rng:
    def __init__(self, seed):
        self.x = seed

    def next(self, n):
        self.x = (self.x * 6364136223846793005 + 1442695040888963407) & MASK
        return (self.x >> 33) % n


def ledger_rows(count):
    """Rows as tuples in layout order: text as str, amounts as satang (int)."""
    rng = Rng(20240101)
    rows = []
    for i in range(count):
        pcode = "3" + "".join(str(rng.next(10)) for _ in range(12))
        tmp = "1" if rng.next(10) == 0 else ""
        t = rng.next(len(TITLES))
        f = rng.next(len(FIRST))
        l = rng.next(len(LAST))
        name = TITLES[t][1] + FIRST[f] + "  " + LAST[l]
        d = [800000 + rng.next(5000000)]
        for _ in range(6):
            d.append(rng.next(300000) if rng.next(4) == 0 else 0)
        p = []
        for _ in range(4):
            p.append(rng.next(200000) if rng.next(3) == 0 else 0)
        debit, credit = sum(d), sum(p)
        bcode = "%03d" % rng.next(1000)
        bankid = "".join(str(rng.next(10)) for _ in range(12))
        rows.append((pcode, tmp, name, debit, credit, debit - credit, d, p, "GSB", bcode, bankid,
                     TITLES[t][0], FIRST[f], LAST[l], "%05d" % ((i + 1) % 100000), ""))
    return rows


def timed(fn, repeats):
    runs = []
    for _ in range(repeats):
        start = time.perf_counter()
        fn()
        runs.append((time.perf_counter() - start) * 1000.0)
    return runs


def dbf_write(n, path, repeats):
    import dbf
    from decimal import Decimal

    def baht(satang):
        return Decimal(satang).scaleb(-2)

    # Values as python3-dbf takes them (Decimal amounts), prepared before the clock starts.
    records = []
    for (pcode, tmp, name, debit, credit, balance, d, p, btype, bcode, bankid, title, fname,
         lname, seq_id, m01) in ledger_rows(n):
        records.append((pcode, tmp, name, baht(debit), baht(credit), baht(balance))
                       + tuple(baht(v) for v in d) + tuple(baht(v) for v in p)
                       + (btype, bcode, bankid, title, fname, lname, seq_id, m01))

    def run():
        if os.path.exists(path):
            os.remove(path)
        t = dbf.Table(path, LAYOUT, dbf_type="db3", codepage="cp874")
        t.open(mode=dbf.READ_WRITE)
        for rec in records:
            t.append(rec)
        t.close()

    return timed(run, repeats)


def dbfread_read(path, repeats):
    from dbfread import DBF

    def run():
        count = 0
        chars = 0
        for rec in DBF(path):  # the code page comes from the file's language driver byte
            for v in rec.values():
                if isinstance(v, str):
                    chars += len(v)
            count += 1
        if count == 0:
            raise SystemExit("no rows read from %s" % path)

    return timed(run, repeats)


def xlwt_write(n, path, repeats):
    import xlwt
    rows = [(pcode, name, bankid, debit / 100.0, credit / 100.0, balance / 100.0)
            for (pcode, _tmp, name, debit, credit, balance, _d, _p, _bt, _bc, bankid, *_rest)
            in ledger_rows(n)]
    headings = ["เลขประจำตัว", "ชื่อ - สกุล", "เลขที่บัญชี", "รายรับ", "รายจ่าย", "คงเหลือ"]

    def run():
        wb = xlwt.Workbook(encoding="utf-8")
        ws = wb.add_sheet("บำนาญ")
        money = xlwt.easyxf(num_format_str="#,##0.00")
        for c, h in enumerate(headings):
            ws.write(0, c, h)
        for i, (pcode, name, bankid, debit, credit, balance) in enumerate(rows, start=1):
            ws.write(i, 0, pcode)
            ws.write(i, 1, name)
            ws.write(i, 2, bankid)
            ws.write(i, 3, debit, money)
            ws.write(i, 4, credit, money)
            ws.write(i, 5, balance, money)
        wb.save(path)

    return timed(run, repeats)


def main(argv):
    what = argv[1]
    if what == "dbf-write":
        n, path = int(argv[2]), argv[3]
        runs = dbf_write(n, path, int(argv[4]) if len(argv) > 4 else 1)
    elif what == "dbfread":
        path = argv[2]
        n = None
        runs = dbfread_read(path, int(argv[3]) if len(argv) > 3 else 1)
    elif what == "xlwt-write":
        n, path = int(argv[2]), argv[3]
        runs = xlwt_write(n, path, int(argv[4]) if len(argv) > 4 else 1)
    else:
        raise SystemExit(__doc__)
    print(json.dumps({"what": what, "rows": n, "path": path, "ms": min(runs), "runs": runs}))


if __name__ == "__main__":
    main(sys.argv)
