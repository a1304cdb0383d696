# Writes a legacy workbook for the register reading tests: make_register_xls.py OUT.xls ROWS.json
# ROWS.json is a list of rows, each a list of cells: a number, a text, or null for an empty cell.
import json
import sys

import xlwt

out, rows_file = sys.argv[1], sys.argv[2]
with open(rows_file, encoding="utf-8") as f:
    rows = json.load(f)
book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("PNSR")
for r, row in enumerate(rows):
    for c, value in enumerate(row):
        if value is not None:
            sheet.write(r, c, value)
book.add_sheet("other").write(0, 0, "not read")
book.save(out)
