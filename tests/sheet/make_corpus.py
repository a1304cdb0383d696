# Writes the workbooks of other writers for the differential reading test:
#   make_corpus.py OUTDIR
# python3-xlwt writes OUTDIR/xlwt_*.xls; LibreOffice (when installed) saves the first of them
# again as OUTDIR/lo_biff8.xls (its own BIFF8 writer; it writes no Excel 95 any more, see
# make_biff5.py for those).
import datetime
import os
import shutil
import subprocess
import sys
import tempfile

import xlwt

out = sys.argv[1]

book = xlwt.Workbook(encoding="utf-8")
s = book.add_sheet("cells")
rows = [
    ["ลำดับ", "เลขประจำตัวประชาชน", "ชื่อ - สกุล", "จำนวนเงิน", "ข้อความ"],
    [1, "3100100000011", "นายสมชาย ใจดี", 28500.25, "abc"],
    [2, 3100100000022, "นาง สมศรี มีสุข", -12, "  blanks  "],
    [3, 0.1, 1e15, 123456789.125, "1,234.50"],
    [-7, 2.5e-7, 65536, 1073741824, "ภาษาไทย ๑๒๓"],
]
for r, row in enumerate(rows):
    for c, v in enumerate(row):
        s.write(r, c, v)
s.write(5, 0, datetime.date(2026, 3, 15), xlwt.easyxf(num_format_str="YYYY-MM-DD"))
s.write(5, 1, datetime.datetime(2025, 12, 31, 13, 45, 30), xlwt.easyxf(num_format_str="DD/MM/YYYY HH:MM:SS"))
s.write(5, 2, datetime.time(8, 30, 0), xlwt.easyxf(num_format_str="HH:MM:SS"))
s.write(5, 3, 1234.5, xlwt.easyxf(num_format_str="#,##0.00"))
s.write(5, 4, 45000, xlwt.easyxf(num_format_str='#,##0 "บาท"'))
s.write(5, 5, 1234.5, xlwt.easyxf(num_format_str="#,##0.00 บาท"))  # Thai letters, no date
s.write(5, 6, datetime.date(2026, 1, 31), xlwt.easyxf(num_format_str="[$-41E]d mmm yyyy"))
s.write(6, 0, True)
s.write(6, 1, False)
s.write(6, 3, xlwt.Formula("D2+D3"))
s.write(8, 6, "far cell")
s.write(9, 2, "", xlwt.easyxf("font: bold on"))  # a formatted blank
book.add_sheet("second").write(0, 0, "not the first sheet")
book.save(os.path.join(out, "xlwt_cells.xls"))

# Dates counted from 1904.
book = xlwt.Workbook(encoding="utf-8")
book.dates_1904 = True
s = book.add_sheet("1904")
s.write(0, 0, datetime.date(2026, 3, 15), xlwt.easyxf(num_format_str="YYYY-MM-DD"))
s.write(0, 1, datetime.datetime(1999, 12, 31, 23, 59, 59), xlwt.easyxf(num_format_str="YYYY-MM-DD HH:MM:SS"))
s.write(0, 2, 100)
book.save(os.path.join(out, "xlwt_1904.xls"))

# Shared strings over several records, some split in the middle of their characters.
book = xlwt.Workbook(encoding="utf-8")
s = book.add_sheet("long")
for r in range(400):
    s.write(r, 0, "ข้อความยาวที่ทำให้ตารางข้อความร่วมต้องต่อหลายระเบียน %d " % r * 3)
    s.write(r, 1, "latin text %d " % r * 5)
    s.write(r, 2, r * 1.5)
book.save(os.path.join(out, "xlwt_long.xls"))

soffice = shutil.which("soffice") or "/usr/bin/soffice"
if os.path.exists(soffice):
    with tempfile.TemporaryDirectory() as tmp:
        for name, filt in (("lo_biff8", "MS Excel 97"),):
            src = os.path.join(tmp, name + ".xls")
            shutil.copy(os.path.join(out, "xlwt_cells.xls"), src)
            conv = os.path.join(tmp, "conv_" + name)
            subprocess.run(
                [soffice, "--headless", "--norestore", "-env:UserInstallation=file://" + tmp + "/profile",
                 "--convert-to", "xls:" + filt, "--outdir", conv, src],
                check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=180)
            shutil.copy(os.path.join(conv, name + ".xls"), os.path.join(out, name + ".xls"))
