#include "sheet/xls_reader.h"

#include <freexl.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>

#include "base/cp874.h"
#include "base/error.h"
#include "table/table.h"

namespace kelvara::sheet {

namespace {

std::string shown(const stdfs::path& path) { return path.string(); }

std::string cell_name(std::size_t row, std::size_t col) {
    std::string letters;
    std::size_t c = col + 1;
    while (c > 0) {
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
        c = (c - 1) / 26;
    }
    return "แถว " + std::to_string(row + 1) + " คอลัมน์ " + letters;
}

// A cell as FreeXL gives it: text still UTF-8.
struct RawCell {
    Cell::Kind kind = Cell::Empty;
    double number = 0;
    std::string utf8;
};

class FreeXlHandle {
  public:
    ~FreeXlHandle() {
        if (handle_) freexl_close(handle_);
    }
    const void* handle_ = nullptr;
};

[[noreturn]] void freexl_failed(int code, const stdfs::path& path) {
    switch (code) {
        case FREEXL_FILE_NOT_FOUND:
            throw Error(ErrorKind::NotFound, "ไม่พบแฟ้ม " + shown(path) + " หรือไม่มีสิทธิ์อ่านแฟ้มนี้", path);
        case FREEXL_INSUFFICIENT_MEMORY:
            throw Error(ErrorKind::Io, "หน่วยความจำไม่พอสำหรับอ่านแฟ้ม " + shown(path), path);
        case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
            throw Error(ErrorKind::Layout,
                        "แฟ้ม " + shown(path) + " เป็นเอกสารของโปรแกรมอื่น (เช่น Word) ไม่ใช่สมุดงาน Excel",
                        path);
        case FREEXL_INVALID_CHARACTER:
        case FREEXL_UNSUPPORTED_CHARSET:
            throw Error(ErrorKind::Corrupt,
                        "แฟ้ม " + shown(path) + " มีข้อความในรหัสอักษรที่อ่านไม่ได้ (รหัส " +
                            std::to_string(code) + ")",
                        path);
        default:
            throw Error(ErrorKind::Corrupt,
                        "แฟ้ม " + shown(path) + " เสียหาย อ่านเป็นแฟ้ม Excel ไม่ได้ (รหัส " +
                            std::to_string(code) + ")",
                        path);
    }
}

// Reads the first worksheet; only the first `max_cols` columns are kept.
std::vector<std::vector<RawCell>> read_raw(const stdfs::path& path, std::size_t max_cols) {
    FileKind kind = sniff(path);
    if (kind != FileKind::Workbook)
        throw Error(ErrorKind::Layout, not_a_workbook_message(kind, path), path);

    FreeXlHandle h;
    // FreeXL opens by a narrow name (fopen); on Windows that is the ANSI code page, which holds
    // Thai file names on Thai systems.
    const std::string name = path.string();
    int rc = freexl_open(name.c_str(), &h.handle_);
    if (rc != FREEXL_OK) freexl_failed(rc, path);

    unsigned int info = 0;
    if (freexl_get_info(h.handle_, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
        info == FREEXL_BIFF_OBFUSCATED)
        throw Error(
            ErrorKind::Layout,
            "แฟ้ม " + shown(path) + " ถูกป้องกันด้วยรหัสผ่าน กรุณาเปิดด้วย Excel แล้วบันทึกโดยไม่มีรหัสผ่านก่อน",
            path);
    info = 0;
    rc = freexl_get_info(h.handle_, FREEXL_BIFF_SHEET_COUNT, &info);
    if (rc != FREEXL_OK) freexl_failed(rc, path);
    if (info == 0)
        throw Error(ErrorKind::Layout, "แฟ้ม " + shown(path) + " ไม่มีแผ่นงาน (worksheet)", path);
    rc = freexl_select_active_worksheet(h.handle_, 0);
    if (rc != FREEXL_OK) freexl_failed(rc, path);

    unsigned int rows = 0;
    unsigned short cols = 0;
    rc = freexl_worksheet_dimensions(h.handle_, &rows, &cols);
    if (rc != FREEXL_OK) freexl_failed(rc, path);

    const std::size_t kept = std::min<std::size_t>(cols, max_cols);
    std::vector<std::vector<RawCell>> out(rows, std::vector<RawCell>(kept));
    for (unsigned int r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < kept; ++c) {
            FreeXL_CellValue v;
            rc = freexl_get_cell_value(h.handle_, r, static_cast<unsigned short>(c), &v);
            if (rc != FREEXL_OK) freexl_failed(rc, path);
            RawCell& cell = out[r][c];
            switch (v.type) {
                case FREEXL_CELL_INT:
                    cell.kind = Cell::Number;
                    cell.number = v.value.int_value;
                    break;
                case FREEXL_CELL_DOUBLE:
                    cell.kind = Cell::Number;
                    cell.number = v.value.double_value;
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    cell.kind = Cell::Text;
                    cell.utf8 = v.value.text_value ? v.value.text_value : "";
                    break;
                default:
                    break;  // empty
            }
        }
    }
    return out;
}

std::string to_cp874(const std::string& utf8, std::size_t row, std::size_t col,
                     const stdfs::path& path) {
    try {
        return cp874::from_utf8(utf8);
    } catch (const Error& e) {
        throw Error(ErrorKind::Encoding,
                    "แฟ้ม " + shown(path) + " " + cell_name(row, col) + ": " + e.message(), path);
    }
}

bool is_blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A decimal number read exactly and rounded half away from zero to `decimals` decimals.
struct Decimal {
    bool ok = false;       // the text is a number
    bool too_big = false;  // ... but one beyond 64 bits
    std::int64_t value = 0;
};

// Optional blanks, an optional leading minus, digits with optional thousands commas between
// them, an optional point and decimals (any number, rounded), optional blanks.
Decimal parse_decimal(std::string_view s, int decimals) {
    Decimal d;
    // A no-break space in UTF-8 counts as a blank like the plain one.
    for (bool trimmed = true; trimmed;) {
        trimmed = false;
        if (s.starts_with("\xC2\xA0")) s.remove_prefix(2), trimmed = true;
        if (s.ends_with("\xC2\xA0")) s.remove_suffix(2), trimmed = true;
        while (!s.empty() && is_blank(static_cast<unsigned char>(s.front())))
            s.remove_prefix(1), trimmed = true;
        while (!s.empty() && is_blank(static_cast<unsigned char>(s.back())))
            s.remove_suffix(1), trimmed = true;
    }
    bool negative = false;
    if (!s.empty() && s.front() == '-') negative = true, s.remove_prefix(1);
    std::string digits;  // integer digits then exactly `decimals` decimals
    std::size_t i = 0;
    bool any_digit = false;
    while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == ',')) {
        if (s[i] == ',') {
            if (i == 0 || !std::isdigit(static_cast<unsigned char>(s[i - 1])) ||
                i + 1 >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i + 1])))
                return d;
        } else {
            digits.push_back(s[i]);
            any_digit = true;
        }
        ++i;
    }
    int round_digit = 0;
    int kept = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        std::size_t start = i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            if (kept < decimals)
                digits.push_back(s[i]), ++kept;
            else if (i == start + decimals)
                round_digit = s[i] - '0';
            ++i;
        }
        any_digit = any_digit || i > start;
    }
    if (i != s.size() || !any_digit) return d;
    for (; kept < decimals; ++kept) digits.push_back('0');
    d.ok = true;
    // Drop leading zeros before judging the size.
    std::size_t nz = digits.find_first_not_of('0');
    digits = nz == std::string::npos ? "0" : digits.substr(nz);
    if (digits.size() > 18) {
        d.too_big = true;
        return d;
    }
    std::int64_t v = 0;
    for (char c : digits) v = v * 10 + (c - '0');
    if (round_digit >= 5) ++v;
    d.value = negative ? -v : v;
    return d;
}

// True when `value` (scaled by 10^decimals) fits a dBase number field of `width`, written with
// its sign, at least one integer digit, and the point and decimals when there are any.
bool fits(std::int64_t value, int width, int decimals) {
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : value;
    std::uint64_t scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    std::uint64_t integer = magnitude / scale;
    int length = 1;
    while (integer >= 10) integer /= 10, ++length;
    if (value < 0) ++length;
    if (decimals > 0) length += decimals + 1;
    return length <= width;
}

// A cell's value, ready to be stored into a field of the table.
struct Prepared {
    enum Kind { None, Text, Scaled } kind = None;
    std::string text;  // CP874
    std::int64_t scaled = 0;
};

}  // namespace

FileKind sniff(const stdfs::path& path) {
    std::error_code ec;
    auto status = stdfs::status(path, ec);
    if (ec || !stdfs::exists(status))
        throw Error(ErrorKind::NotFound, "ไม่พบแฟ้ม " + shown(path), path);
    if (stdfs::is_directory(status))
        throw Error(ErrorKind::Layout, shown(path) + " เป็นโฟลเดอร์ ไม่ใช่แฟ้ม", path);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error(ErrorKind::Io, "เปิดแฟ้ม " + shown(path) + " เพื่ออ่านไม่ได้", path);
    char buf[512];
    in.read(buf, sizeof buf);
    const auto n = static_cast<std::size_t>(in.gcount());
    if (in.bad()) throw Error(ErrorKind::Io, "อ่านแฟ้ม " + shown(path) + " ไม่ได้", path);
    std::string_view head(buf, n);

    if (head.empty()) return FileKind::Empty;
    static const char cfb[8] = {'\xD0', '\xCF', '\x11', '\xE0', '\xA1', '\xB1', '\x1A', '\xE1'};
    if (head.size() >= 8 && std::memcmp(head.data(), cfb, 8) == 0) return FileKind::Workbook;
    if (head.starts_with(std::string_view("PK\x03\x04", 4))) return FileKind::Xlsx;

    // HTML: after a byte-order mark and blanks, the first character is '<'. A page saved as
    // UTF-16 has every other byte zero.
    std::string_view rest = head;
    int step = 1;
    std::size_t low = 0;  // which byte of a UTF-16 pair carries the character
    if (rest.starts_with("\xEF\xBB\xBF")) {
        rest.remove_prefix(3);
    } else if (rest.starts_with("\xFF\xFE")) {
        rest.remove_prefix(2), step = 2, low = 0;
    } else if (rest.starts_with("\xFE\xFF")) {
        rest.remove_prefix(2), step = 2, low = 1;
    }
    std::size_t i = 0;
    while (i + step <= rest.size() &&
           std::string_view(" \t\r\n").find(rest[i + low]) != std::string_view::npos &&
           (step == 1 || rest[i + 1 - low] == 0))
        i += step;
    if (i + step <= rest.size() && rest[i + low] == '<' && (step == 1 || rest[i + 1 - low] == 0))
        return FileKind::Html;
    if (step == 2) return FileKind::Text;  // UTF-16 text other than HTML

    // Plain text or CSV: no control bytes other than tab, line ends and form feed.
    bool text = std::all_of(rest.begin(), rest.end(), [](char ch) {
        auto c = static_cast<unsigned char>(ch);
        return c >= 0x20 || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0x1A;
    });
    return text ? FileKind::Text : FileKind::Other;
}

std::string not_a_workbook_message(FileKind kind, const stdfs::path& path) {
    const std::string file = "แฟ้ม " + shown(path);
    const std::string resave = " กรุณาเปิดด้วยโปรแกรม Excel แล้วบันทึกเป็นชนิด Excel 97-2003 (.xls) ก่อน";
    switch (kind) {
        case FileKind::Workbook:
            return file + " เป็นแฟ้ม Excel";
        case FileKind::Empty:
            return file + " ว่างเปล่า ไม่มีข้อมูล";
        case FileKind::Html:
            return file + " ไม่ใช่แฟ้ม Excel แต่เป็นหน้าเว็บ (HTML) ที่ตั้งชื่อเป็น .xls" + resave;
        case FileKind::Xlsx:
            return file + " เป็นแฟ้ม Excel รุ่นใหม่ (.xlsx) ซึ่งโปรแกรมอ่านไม่ได้" + resave;
        case FileKind::Text:
            return file + " เป็นแฟ้มข้อความ (text หรือ CSV) ไม่ใช่แฟ้ม Excel" + resave;
        case FileKind::Other:
            break;
    }
    return file + " ไม่ใช่แฟ้ม Excel (.xls)";
}

std::string number_text(double value) {
    if (value == 0 || !std::isfinite(value)) return "0";
    char buf[400];
    auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    return std::string(buf, result.ptr);
}

std::vector<Row> read_first_sheet(const stdfs::path& xls) {
    auto raw = read_raw(xls, SIZE_MAX);
    std::vector<Row> rows(raw.size());
    for (std::size_t r = 0; r < raw.size(); ++r) {
        rows[r].resize(raw[r].size());
        for (std::size_t c = 0; c < raw[r].size(); ++c) {
            Cell& cell = rows[r][c];
            cell.kind = raw[r][c].kind;
            cell.number = raw[r][c].number;
            if (cell.kind == Cell::Text) cell.text = to_cp874(raw[r][c].utf8, r, c, xls);
        }
    }
    return rows;
}

std::size_t read_into_table(const stdfs::path& xls, table::Table& t) {
    const table::Layout& layout = t.layout();
    const auto raw = read_raw(xls, layout.size());

    // Every value is converted and checked before the first row is appended, so that bad input
    // leaves the table as it was.
    std::vector<std::vector<Prepared>> prepared(raw.size());
    for (std::size_t r = 0; r < raw.size(); ++r) {
        prepared[r].resize(raw[r].size());
        for (std::size_t c = 0; c < raw[r].size(); ++c) {
            const RawCell& cell = raw[r][c];
            const table::Field& field = layout[c];
            Prepared& p = prepared[r][c];
            switch (field.type) {
                case 'C':
                    if (cell.kind == Cell::Text) {
                        p.kind = Prepared::Text;
                        p.text = to_cp874(cell.utf8, r, c, xls);
                    } else if (cell.kind == Cell::Number) {
                        p.kind = Prepared::Text;
                        p.text = number_text(cell.number);
                    }
                    break;
                case 'N':
                case 'F': {
                    Decimal d;
                    if (cell.kind == Cell::Number)
                        d = parse_decimal(number_text(cell.number), field.decimals);
                    else if (cell.kind == Cell::Text)
                        d = parse_decimal(cell.utf8, field.decimals);
                    p.kind = Prepared::Scaled;
                    p.scaled = d.ok ? d.value : 0;
                    if (d.too_big || (d.ok && !fits(d.value, field.width, field.decimals))) {
                        std::string value =
                            cell.kind == Cell::Number ? number_text(cell.number) : cell.utf8;
                        throw Error(ErrorKind::TooWide,
                                    "แฟ้ม " + shown(xls) + " " + cell_name(r, c) + ": ค่า " + value +
                                        " เกินขนาดของช่อง " + field.name + " (" +
                                        std::to_string(field.width) + "," +
                                        std::to_string(field.decimals) + ") จึงไม่ได้นำข้อมูลเข้า",
                                    xls);
                    }
                    break;
                }
                default:
                    if (cell.kind != Cell::Empty)
                        throw Error(ErrorKind::Layout,
                                    "แฟ้ม " + shown(xls) + " " + cell_name(r, c) + ": ช่อง " +
                                        field.name + " ของตารางรับค่าจากแฟ้ม Excel ไม่ได้",
                                    xls);
                    break;
            }
        }
    }

    const bool had_pending = t.has_pending();
    std::vector<table::RowId> appended;
    appended.reserve(prepared.size());
    try {
        for (const auto& row : prepared) {
            table::RowId id = t.append_blank();
            appended.push_back(id);
            for (std::size_t c = 0; c < row.size(); ++c) {
                const Prepared& p = row[c];
                if (p.kind == Prepared::Text)
                    t.set_text(id, c, p.text);
                else if (p.kind == Prepared::Scaled)
                    t.set_scaled(id, c, p.scaled, layout[c].decimals);
            }
        }
    } catch (...) {
        // The checks above should leave the engine nothing to refuse; should it refuse anyway,
        // take the rows back out.
        if (!had_pending)
            t.revert();
        else
            for (table::RowId id : appended) t.delete_row(id);
        throw;
    }
    return prepared.size();
}

}  // namespace kelvara::sheet
