"""Writes a small table of pensioners with python-dbf, code page 874, one row deleted.

usage: dbf_write.py db3|vfp TABLE
"""
import datetime
import sys

import dbf

kind, path = sys.argv[1], sys.argv[2]
fields = "pcode C(13); name C(30); money N(12,2); born D; paid L"
if kind == "vfp":
    # A nullable field gives the table a _NullFlags field; I is a binary integer.
    fields = "pcode C(13); name C(30) NULL; money N(12,2); born D; paid L; cnt I"
t = dbf.Table(path, fields, dbf_type=kind, codepage="cp874")
t.open(dbf.READ_WRITE)
rows = [
    ("3100100123456", "นางสาวกาญจนา ศรีสุข", 15234.5, datetime.date(1955, 3, 1), True),
    ("3100100654321", "นายทดสอบ ลบแล้ว", 1.25, datetime.date(1950, 1, 31), False),
    ("3100100999999", "นายสมชาย ใจดี", -0.01, None, False),
]
for i, r in enumerate(rows):
    t.append(r + ((i * 1000 - 1,) if kind == "vfp" else ()))
dbf.delete(t[1])
t.close()
