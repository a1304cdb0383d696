#!/usr/bin/env python3
"""Compares every dBase table under two data folders (the same demo month made by two builds)
record by record with dbfread: same tables, same fields, same values. The audit trail's date and
time of each change are left out (the two runs are seconds apart, maybe across a minute): they
tell when, not what. The workbooks (.xls) under both are compared too, cell by cell with xlrd:
same names (Thai ones too), same sheets, same values."""
import pathlib
import sys

import xlrd
from dbfread import DBF

TIMES = {"ATIME", "ADATE"}


def tables(root):
    out = {}
    for p in pathlib.Path(root).rglob("*"):
        if p.suffix.lower() == ".dbf" and p.is_file() and "journal" not in p.parts:
            out[str(p.relative_to(root)).lower()] = p
    return out


def records(path):
    t = DBF(str(path), char_decode_errors="strict", load=True, ignore_missing_memofile=True)
    fields = [f.name for f in t.fields]
    kept = [f for f in fields if f.upper() not in TIMES]
    return fields, [tuple(r[f] for f in kept) for r in t.records]


def workbooks(root):
    return {str(p.relative_to(root)).lower(): p for p in pathlib.Path(root).rglob("*")
            if p.suffix.lower() == ".xls" and p.is_file() and "journal" not in p.parts}


def cells(path):
    book = xlrd.open_workbook(str(path))
    return [(s.name, [s.row_values(r) for r in range(s.nrows)]) for s in book.sheets()]


def compare_workbooks(a, b, problems):
    wa, wb = workbooks(a), workbooks(b)
    if set(wa) != set(wb):
        problems.append("workbooks only in %s: %s; only in %s: %s" % (
            a, sorted(set(wa) - set(wb)), b, sorted(set(wb) - set(wa))))
    for name in sorted(set(wa) & set(wb)):
        if cells(wa[name]) != cells(wb[name]):
            problems.append("%s: the cells differ" % name)
    return len(wa)


def main(a, b):
    ta, tb = tables(a), tables(b)
    problems = []
    if set(ta) != set(tb):
        problems.append("tables only in %s: %s; only in %s: %s" % (
            a, sorted(set(ta) - set(tb)), b, sorted(set(tb) - set(ta))))
    rows = 0
    for name in sorted(set(ta) & set(tb)):
        fa, ra = records(ta[name])
        fb, rb = records(tb[name])
        if fa != fb:
            problems.append("%s: fields %s against %s" % (name, fa, fb))
        elif ra != rb:
            diff = next(i for i in range(max(len(ra), len(rb)))
                        if i >= len(ra) or i >= len(rb) or ra[i] != rb[i])
            problems.append("%s: %d and %d records, first difference at record %d" % (
                name, len(ra), len(rb), diff + 1))
        rows += len(ra)
    books = compare_workbooks(a, b, problems)
    for p in problems:
        print("compare_tables: " + p)
    if problems:
        return 1
    print("compare_tables: %d tables, %d records, %d workbooks, equal" % (len(ta), rows, books))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
