"""Independent reader and writer for the workbook tests (python3-xlrd, python3-xlwt).

  xls_probe.py dump FILE       prints the first sheet as JSON: name, rows (cell values; text as
                               text, numbers as numbers, empty as null), column widths, the font
                               colour (#rrggbb) of every cell whose font is not the default colour,
                               and the number format of every number cell.
  xls_probe.py make FILE       writes the fixture workbook that the reader tests expect.
"""
import json
import sys


def dump(path):
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    sheet = book.sheet_by_index(0)
    rows = []
    colours = {}
    formats = {}
    for r in range(sheet.nrows):
        row = []
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_TEXT:
                row.append(cell.value)
            elif cell.ctype == xlrd.XL_CELL_NUMBER:
                row.append(cell.value)
                xf = book.xf_list[cell.xf_index]
                formats["%d,%d" % (r, c)] = book.format_map[xf.format_key].format_str
            else:
                row.append(None)
            xf = book.xf_list[cell.xf_index]
            font = book.font_list[xf.font_index]
            if font.colour_index != 0x7FFF:
                rgb = book.colour_map.get(font.colour_index)
                colours["%d,%d" % (r, c)] = "#%02x%02x%02x" % rgb if rgb else None
        rows.append(row)
    widths = {str(c): info.width for c, info in sheet.colinfo_map.items()}
    print(json.dumps({"sheets": book.nsheets, "name": sheet.name, "nrows": sheet.nrows,
                      "ncols": sheet.ncols, "rows": rows, "widths": widths,
                      "colours": colours, "formats": formats}, ensure_ascii=False))


def make(path):
    import xlwt
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("ทะเบียน")
    data = [
        ["ลำดับที่", "ชื่อ นามสกุล", "จำนวนเงิน", "เลขประจำตัว"],
        [1, "นายสมชาย  ใจดี", 1234.5, 3101700123456],
        [2, "นางสาวสมหญิง รักไทย", "1,234.50", "3101700123457"],
        [3, None, " -12 ", 12],
        [None, None, None, None],
        [12.5, "ร้อยละ", "abc", 0.1],
    ]
    for r, row in enumerate(data):
        for c, value in enumerate(row):
            if value is not None:
                sheet.write(r, c, value)
    book.add_sheet("second").write(0, 0, "not read")
    book.save(path)


if __name__ == "__main__":
    {"dump": dump, "make": make}[sys.argv[1]](sys.argv[2])
