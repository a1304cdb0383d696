"""Prints the rows of a .dbf file as another program sees them, one line per row:
live rows first, then deleted rows marked with '*'; values joined by '|'.

usage: dbf_dump.py dbfread|dbf TABLE
"""
import datetime
import decimal
import sys


def show(v):
    if v is None:
        return "-"
    if isinstance(v, bool):
        return "T" if v else "F"
    if isinstance(v, (float, decimal.Decimal)):
        return "%.2f" % v
    if isinstance(v, datetime.date):
        return v.isoformat()
    if isinstance(v, bytes):
        return v.hex()
    return str(v).rstrip()


def main():
    reader, path = sys.argv[1], sys.argv[2]
    live, deleted = [], []
    if reader == "dbfread":
        import dbfread
        t = dbfread.DBF(path, char_decode_errors="strict")
        print("encoding " + t.encoding)
        for r in t:
            live.append([show(v) for k, v in r.items() if not k.startswith("_")])
        for r in t.deleted:
            deleted.append([show(v) for k, v in r.items() if not k.startswith("_")])
    else:
        import dbf
        t = dbf.Table(path)
        t.open(dbf.READ_ONLY)
        print("encoding " + str(t.codepage.name))
        for r in t:
            row = [show(r[n]) for n in t.field_names]
            (deleted if dbf.is_deleted(r) else live).append(row)
        t.close()
    for row in live:
        print(" " + "|".join(row))
    for row in deleted:
        print("*" + "|".join(row))


main()
