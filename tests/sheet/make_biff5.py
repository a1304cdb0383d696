# Writes an Excel 95 workbook (BIFF5/BIFF7 in a compound file), as offices still hold them:
#   make_biff5.py OUT.xls [CODEPAGE] [--mini] [--v4]
# Text cells are LABEL and RSTRING records in the code page (874 by default: Thai), numbers
# NUMBER, RK and FORMULA records, a date in the built-in format 14, a BLANK and a BOOLERR, and a
# second sheet that is not read. No program here writes Excel 95 any more, so this writer follows
# the format itself; FreeXL reads what it writes as a second opinion.
import struct
import sys

out = sys.argv[1]
codepage = int(sys.argv[2]) if len(sys.argv) > 2 and sys.argv[2].isdigit() else 874
enc = {874: "cp874", 1252: "cp1252"}[codepage]


def rec(rid, data=b""):
    return struct.pack("<HH", rid, len(data)) + data


def bof(kind):
    return rec(0x0809, struct.pack("<HHHH", 0x0500, kind, 0x0DBB, 0x07CC))


def xf(fmt, style):
    # font, format, type/protection (style XF or cell XF), then alignment, borders, colours
    return rec(0x00E0, struct.pack("<HHH", 0, fmt, 0xFFF5 if style else 0x0001) + b"\x20\x00" + b"\x00" * 8)


def text(s, latin=None):
    # The Western code page gets Latin text (in characters that CP874 also holds, so that the
    # reading can keep it).
    b = (s if enc == "cp874" or latin is None else latin).encode(enc)
    return struct.pack("<H", len(b)) + b


def rk_int(v):
    return (v << 2) | 2


cells = [
    rec(0x0200, struct.pack("<HHHHH", 0, 6, 0, 5, 0)),  # DIMENSIONS
    rec(0x0204, struct.pack("<HHH", 0, 0, 15) + text("ลำดับ", "No.")),
    rec(0x0204, struct.pack("<HHH", 0, 1, 15) + text("ชื่อ - สกุล", "Name")),
    rec(0x0204, struct.pack("<HHH", 0, 2, 15) + text("จำนวนเงิน", "Amount")),
    rec(0x027E, struct.pack("<HHHI", 1, 0, 15, rk_int(1))),
    rec(0x00D6, struct.pack("<HHH", 1, 1, 15) + text("นายสมชาย ใจดี", "Bullet • dash – dots …") + b"\x01" + b"\x00\x00"),
    rec(0x0203, struct.pack("<HHHd", 1, 2, 15, 28500.25)),
    rec(0x0204, struct.pack("<HHH", 1, 3, 15) + text("3100100000011")),
    rec(0x027E, struct.pack("<HHHI", 2, 0, 15, rk_int(2))),
    rec(0x0204, struct.pack("<HHH", 2, 1, 15) + text("นาง สมศรี มีสุข", "Price €5 — “quoted”")),
    rec(0x027E, struct.pack("<HHHI", 2, 2, 15, (1234550 << 2) | 3)),  # 12,345.50 as RK / 100
    rec(0x0203, struct.pack("<HHHd", 2, 3, 15, 3100100000022.0)),
    rec(0x0203, struct.pack("<HHHd", 3, 0, 16, 46096.0)),  # 2026-03-15 in format 14
    rec(0x0201, struct.pack("<HHH", 3, 1, 15)),
    rec(0x0205, struct.pack("<HHHBB", 3, 2, 15, 1, 0)),
    # FORMULA with its last value 42.5, then a formula whose text result follows in STRING
    rec(0x0006, struct.pack("<HHHdHI", 4, 0, 15, 42.5, 0, 0) + b"\x03\x00\x1e\x2a\x00"),
    rec(0x0006, struct.pack("<HHH", 4, 1, 15) + b"\x00\x00\x00\x00\x00\x00\xff\xff" +
        struct.pack("<HI", 0, 0) + b"\x03\x00\x17\x01\x41"),
    rec(0x0207, text("ผลสูตร", "result")),
    rec(0x0204, struct.pack("<HHH", 5, 4, 15) + text("ท้ายสุด", "plain end")),
]


def sheet(recs):
    return bof(0x0010) + b"".join(recs) + rec(0x000A)


globals_head = [bof(0x0005), rec(0x0042, struct.pack("<H", codepage)), rec(0x0022, b"\x00\x00")]
globals_head += [rec(0x0031, struct.pack("<HHHHHBBBB", 200, 0, 0x7FFF, 400, 0, 0, 0, 0, 0) + bytes([5]) + b"Arial")] * 4
globals_head += [xf(0, True)] * 15 + [xf(0, False), xf(14, False)]
names = ["แผ่นที่1".encode(enc) if enc == "cp874" else b"Sheet1", b"Other"]
bound_len = sum(len(rec(0x0085, b"\x00" * (6 + 1 + len(n)))) for n in names)
head = b"".join(globals_head)
first = len(head) + bound_len + len(rec(0x000A))
sheets = [sheet(cells), sheet([rec(0x0204, struct.pack("<HHH", 0, 0, 15) + text("not read"))])]
offsets = [first, first + len(sheets[0])]
stream = head
for n, at in zip(names, offsets):
    stream += rec(0x0085, struct.pack("<IBB", at, 0, 0) + bytes([len(n)]) + n)
stream += rec(0x000A) + b"".join(sheets)

# Compound file version 3 (512-byte sectors), or 4 with --v4 (4096-byte sectors, the header
# padded to a whole sector). Normally the stream, padded past the mini-stream cut-off, from sector
# 0, then one directory sector and one FAT sector. With --mini the stream stays small and lives in
# the mini stream: 64-byte mini sectors chained by a mini FAT, inside the root entry's own stream.
mini = "--mini" in sys.argv
v4 = "--v4" in sys.argv
ss = 4096 if v4 else 512
per = ss // 4


def entry(name, kind, child, start, size):
    n = name.encode("utf-16-le") + b"\x00\x00"
    return (n.ljust(64, b"\x00") + struct.pack("<HBB", len(n), kind, 1) +
            struct.pack("<III", 0xFFFFFFFF, 0xFFFFFFFF, child) + b"\x00" * 36 +
            struct.pack("<IQ", start, size))


book_size = len(stream)
if mini:
    assert book_size < 4096
    n_mini = (book_size + 63) // 64
    stream += b"\x00" * (n_mini * 64 - book_size)
    minifat = list(range(1, n_mini)) + [0xFFFFFFFE]
    minifat += [0xFFFFFFFF] * (per - len(minifat))
    root = (0, len(stream))  # the mini stream from sector 0
    book_start = 0  # mini sector 0
stream += b"\x00" * ((len(stream) + ss - 1) // ss * ss - len(stream))
if not mini:
    stream += b"\x00" * (max(4096, len(stream)) - len(stream))
    book_size = len(stream)
    root = (0xFFFFFFFE, 0)
    book_start = 0
n_stream = len(stream) // ss
dir_sector, fat_sector, minifat_sector = n_stream, n_stream + 1, n_stream + 2
fat = list(range(1, n_stream)) + [0xFFFFFFFE, 0xFFFFFFFE, 0xFFFFFFFD] + ([0xFFFFFFFE] if mini else [])
fat += [0xFFFFFFFF] * (per - len(fat))

unused = b"\x00" * 64 + struct.pack("<HBB", 0, 0, 0) + struct.pack("<III", 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF) + b"\x00" * 48
directory = entry("Root Entry", 5, 1, *root) + entry("Book", 2, 0xFFFFFFFF, book_start, book_size)
directory += unused * (ss // 128 - 2)
header = (b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\x00" * 16 +
          struct.pack("<HHHHH", 0x3E, 4 if v4 else 3, 0xFFFE, 12 if v4 else 9, 6) +
          b"\x00" * 10 + struct.pack("<IIIIIIII", 1, dir_sector, 0, 4096,
                                      minifat_sector if mini else 0xFFFFFFFE, 1 if mini else 0, 0xFFFFFFFE, 0))
header += struct.pack("<I", fat_sector) + b"\xFF" * (4 * 108)
header += b"\x00" * (ss - len(header))
assert len(header) == ss and len(directory) == ss
with open(out, "wb") as f:
    f.write(header + stream + directory + struct.pack("<%dI" % per, *fat))
    if mini:
        f.write(struct.pack("<%dI" % per, *minifat))
