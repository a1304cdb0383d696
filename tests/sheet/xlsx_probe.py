"""Reads an .xlsx with openpyxl and prints what the tests compare, as JSON:
the sheet's name, its row and column count, and the cells asked for (A1 notation) with their
value, number format and font colour."""
import json
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1], read_only=False)
sheet = book.worksheets[0]
out = {"sheets": len(book.worksheets), "title": sheet.title,
       "rows": sheet.max_row, "cols": sheet.max_column, "cells": {}}
for ref in sys.argv[2:]:
    c = sheet[ref]
    color = c.font.color.rgb if c.font is not None and c.font.color is not None else None
    out["cells"][ref] = [c.value, c.number_format, color if isinstance(color, str) else None]
widths = {k: round(v.width, 1) for k, v in sheet.column_dimensions.items() if v.width}
out["widths"] = widths
print(json.dumps(out, ensure_ascii=False, sort_keys=True))
