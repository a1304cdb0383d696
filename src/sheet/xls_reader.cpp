#include "sheet/xls_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/byte_cursor.h"
#include "base/cp874.h"
#include "base/error.h"
#include "base/text.h"
#include "sheet/biff.h"
#include "sheet/cell_rules.h"
#include "sheet/compound_file.h"
#include "sheet/xls_writer.h"
#include "table/table.h"

namespace kelvara::sheet {

namespace {

std::string shown(const stdfs::path& path) { return path.string(); }

using detail::cell_name;

// ---- Text of the workbook ----

// UTF-16 as the workbook stores it; a lone surrogate becomes U+FFFD (and is then refused, like
// any character CP874 cannot hold, when the cell is used).
std::string utf16_to_utf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size() * 3);
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        cp874::append_utf8(out, c);
    }
    return out;
}

// Windows-1252 from 0x80 to 0x9F; the rest of its upper half is Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// ---- The workbook stream ----

using namespace biff;

enum class DateKind : std::uint8_t { None, Date, Time, DateTime };

// Whether a number format shows a date, a time or both: its codes outside quoted text, escaped
// characters and bracketed sections (other than elapsed [h] [m] [s]). A format with digit
// placeholders is a number format whatever letters it carries (Thai unit words such as "บาท"
// hold letters that are time codes in Thai formats).
DateKind classify_format(std::string_view f) {
    bool date = false, time = false, month_or_minute = false;
    for (std::size_t i = 0; i < f.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(f[i]);
        const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (c == '"') {
            const std::size_t end = f.find('"', i + 1);
            if (end == std::string_view::npos) break;
            i = end;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;
        } else if (c == '[') {
            const std::size_t end = f.find(']', i + 1);
            if (end == std::string_view::npos) break;
            const std::string_view inside = f.substr(i + 1, end - i - 1);
            if (!inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos)
                time = true;
            i = end;
        } else if (c == '#' || c == '?') {
            return DateKind::None;
        } else if (c == '0') {
            if (i == 0 || f[i - 1] != '.') return DateKind::None;  // "ss.0" is a time
        } else if (lower == 'g' && f.size() - i >= 7) {
            if (text::iequals(f.substr(i, 7), "general")) i += 6;
        } else if (lower == 'e' && i + 1 < f.size() && (f[i + 1] == '+' || f[i + 1] == '-')) {
            return DateKind::None;  // scientific
        } else if (lower == 'y' || lower == 'd' || lower == 'e' || lower == 'b') {
            date = true;
        } else if (lower == 'h' || lower == 's') {
            time = true;
        } else if (lower == 'm') {
            month_or_minute = true;
        } else if (c == 0xE0 && i + 2 < f.size() && static_cast<unsigned char>(f[i + 1]) == 0xB8) {
            // Thai format codes: ว day, ด month, ป year; ช hour, น minute, ท second.
            const unsigned char t = static_cast<unsigned char>(f[i + 2]);
            if (t == 0xA7 || t == 0x94 || t == 0x9B) date = true;
            if (t == 0x8A || t == 0x97) time = true;
            if (t == 0x99) month_or_minute = true, time = true;
            i += 2;
        }
    }
    if (month_or_minute && !time) date = true;
    if (date && time) return DateKind::DateTime;
    if (date) return DateKind::Date;
    if (time) return DateKind::Time;
    return DateKind::None;
}

// The built-in formats that a workbook uses without a FORMAT record of their own.
DateKind builtin_format(std::uint16_t index) {
    if (index >= 14 && index <= 17) return DateKind::Date;
    if ((index >= 18 && index <= 21) || (index >= 45 && index <= 47)) return DateKind::Time;
    if (index == 22) return DateKind::DateTime;
    // Thai Excel's own: 71 .. 74 and 81 dates, 75 .. 76 and 78 .. 80 times, 77 both.
    if ((index >= 71 && index <= 74) || index == 81) return DateKind::Date;
    if (index == 75 || index == 76 || (index >= 78 && index <= 80)) return DateKind::Time;
    if (index == 77) return DateKind::DateTime;
    return DateKind::None;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civil_from_days(std::int64_t z, int& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// A date serial as text "YYYY-MM-DD", "HH:MM:SS" or "YYYY-MM-DD HH:MM:SS"; std::nullopt for a
// value no date can be (negative, beyond the year 9999, not a number), which stays a number.
std::optional<std::string> date_text(double serial, DateKind kind, bool base_1904) {
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466.0) return std::nullopt;
    auto seconds = static_cast<std::int64_t>(std::llround(serial * 86400.0));
    std::int64_t days =
        kind == DateKind::Date ? static_cast<std::int64_t>(serial) : seconds / 86400;
    seconds %= 86400;
    // The 1900 system counts a 29 February 1900 that never was: serials before it are a day
    // later than their count from 1899-12-30 says.
    if (base_1904)
        days += 1462;
    else if (days < 61)
        days += 1;
    char buf[32];
    int y;
    unsigned m, d;
    civil_from_days(days - 25569, y, m, d);  // 25569: 1899-12-30 to 1970-01-01
    const int hh = static_cast<int>(seconds / 3600), mm = static_cast<int>(seconds / 60 % 60),
              ss = static_cast<int>(seconds % 60);
    switch (kind) {
        case DateKind::Date:
            std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", y, m, d);
            break;
        case DateKind::Time:
            std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hh, mm, ss);
            break;
        default:
            std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", y, m, d, hh, mm, ss);
            break;
    }
    return std::string(buf);
}

// One cell record as read: text cells refer to a text of the sheet by index.
struct Entry {
    std::uint32_t row;
    std::uint16_t col;
    Cell::Kind kind;
    double number;
    std::uint32_t text;
};

// The first worksheet as the records give it, before it is laid out in rows.
struct RawSheet {
    std::vector<std::string> texts;  // UTF-8
    std::vector<Entry> cells;        // in record order; a later record for a cell wins
    std::uint32_t rows = 0, cols = 0;
};

struct Record {
    std::uint16_t id = 0;
    std::string_view data;
    std::size_t at = 0;  // offset of the record in the stream
};

// Reads the workbook stream: the globals, then the first worksheet's substream.
class WorkbookReader {
  public:
    WorkbookReader(std::string_view stream, const stdfs::path& path)
        : stream_(stream), path_(path) {}

    RawSheet read() {
        read_globals();
        read_sheet();
        return std::move(sheet_);
    }

  private:
    [[noreturn]] void damaged(const std::string& what) const {
        throw Error(ErrorKind::Corrupt,
                    "แฟ้ม " + shown(path_) + " เสียหาย อ่านเป็นแฟ้ม Excel ไม่ได้: " + what, path_);
    }

    // The record at `pos`, advancing it; false at the end of the stream (a tail shorter than a
    // record header is padding).
    bool next(std::size_t& pos, Record& r) const {
        if (stream_.size() - pos < 4) return false;
        const auto* p = reinterpret_cast<const unsigned char*>(stream_.data() + pos);
        r.id = static_cast<std::uint16_t>(p[0] | p[1] << 8);
        const std::size_t len = static_cast<std::size_t>(p[2] | p[3] << 8);
        if (len > stream_.size() - pos - 4)
            damaged("ระเบียน (record) ที่ตำแหน่ง " + std::to_string(pos) + " ยาวเกินข้อมูลที่แฟ้มมี");
        r.at = pos;
        r.data = stream_.substr(pos + 4, len);
        pos += 4 + len;
        return true;
    }

    ByteCursor cursor(const Record& r) const {
        return ByteCursor(r.data, path_, short_record_, r.at + 4);
    }

    // The record's data and the data of the CONTINUE records that follow it.
    std::vector<std::string_view> continued(const Record& r, std::size_t& pos) const {
        std::vector<std::string_view> parts = {r.data};
        std::size_t p = pos;
        Record c;
        while (next(p, c) && c.id == kContinue) {
            parts.push_back(c.data);
            pos = p;
        }
        return parts;
    }

    // ---- Strings ----

    // Reads across a record and its CONTINUE records. Where characters run on into the next
    // record, that record begins with a fresh flags byte saying whether they are 8 or 16 bits.
    class Pieces {
      public:
        Pieces(std::vector<std::string_view> parts, const WorkbookReader& owner)
            : parts_(std::move(parts)), owner_(owner) {}

        bool at_end() {
            while (part_ < parts_.size() && pos_ == parts_[part_].size()) ++part_, pos_ = 0;
            return part_ == parts_.size();
        }
        std::uint8_t u8() {
            if (at_end()) owner_.damaged("ข้อความในตารางข้อความ (SST) หรือในเซลล์ขาดหาย");
            return static_cast<std::uint8_t>(parts_[part_][pos_++]);
        }
        std::uint16_t u16() {
            const std::uint16_t lo = u8();
            return static_cast<std::uint16_t>(lo | u8() << 8);
        }
        std::uint32_t u32() {
            const std::uint32_t lo = u16();
            return lo | static_cast<std::uint32_t>(u16()) << 16;
        }
        void skip(std::uint64_t n) {
            while (n > 0) {
                if (at_end()) owner_.damaged("ข้อความในตารางข้อความ (SST) หรือในเซลล์ขาดหาย");
                const std::size_t take = std::min<std::uint64_t>(n, parts_[part_].size() - pos_);
                pos_ += take;
                n -= take;
            }
        }
        void chars(std::size_t n, bool wide, std::u16string& out) {
            while (n > 0) {
                if (pos_ == parts_[part_].size()) {
                    ++part_, pos_ = 0;
                    if (part_ == parts_.size() || parts_[part_].empty())
                        owner_.damaged("ข้อความในตารางข้อความ (SST) หรือในเซลล์ขาดหาย");
                    wide = (static_cast<std::uint8_t>(parts_[part_][pos_++]) & 1) != 0;
                }
                const std::string_view part = parts_[part_];
                const std::size_t width = wide ? 2 : 1;
                const std::size_t take = std::min(n, (part.size() - pos_) / width);
                if (take == 0) owner_.damaged("อักขระ 16 บิตถูกแบ่งครึ่งระหว่างระเบียน (record)");
                const auto* p = reinterpret_cast<const unsigned char*>(part.data() + pos_);
                for (std::size_t i = 0; i < take; ++i)
                    out.push_back(wide ? static_cast<char16_t>(p[2 * i] | p[2 * i + 1] << 8)
                                       : static_cast<char16_t>(p[i]));
                pos_ += take * width;
                n -= take;
            }
        }

      private:
        std::vector<std::string_view> parts_;
        const WorkbookReader& owner_;
        std::size_t part_ = 0, pos_ = 0;
    };

    // A BIFF8 string: character count (16 bits, or 8 for the short form), flags, the optional
    // counts of formatting runs and of the phonetic block, the characters, then those two blocks.
    std::string unicode_string(Pieces& in, bool short_count = false) const {
        const std::size_t count = short_count ? in.u8() : in.u16();
        const std::uint8_t flags = in.u8();
        const std::uint16_t runs = flags & 0x08 ? in.u16() : 0;
        const std::uint32_t phonetic = flags & 0x04 ? in.u32() : 0;
        std::u16string units;
        in.chars(count, flags & 0x01, units);
        in.skip(std::uint64_t{runs} * 4);
        in.skip(phonetic);
        return utf16_to_utf8(units);
    }

    // A BIFF5/BIFF7 string: bytes in the workbook's code page.
    std::string byte_string(std::string_view bytes) const {
        switch (codepage_) {
            case 874:
                return cp874::to_utf8(bytes);
            case 1252:
            case 1200:  // BIFF5 knows no UTF-16: writers that say so mean the Windows code page
            case 32769: {
                std::string out;
                for (unsigned char c : bytes)
                    cp874::append_utf8(out, c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : c);
                return out;
            }
            default:
                break;
        }
        std::string out;
        for (unsigned char c : bytes) {
            if (c >= 0x80)
                throw Error(ErrorKind::Encoding,
                            "แฟ้ม " + shown(path_) + " ใช้รหัสอักษร (code page) " +
                                std::to_string(codepage_) +
                                " ซึ่งโปรแกรมอ่านไม่ได้ กรุณาเปิดด้วย Excel แล้วบันทึกเป็นชนิด Excel "
                                "97-2003 (.xls) ก่อน",
                            path_);
            out.push_back(static_cast<char>(c));
        }
        return out;
    }

    // A cell's text: BIFF8 strings may run on into CONTINUE records, BIFF5 ones are counted bytes.
    std::string cell_string(const Record& r, std::size_t skip, std::size_t& pos) const {
        if (biff8_) {
            Pieces in(continued(r, pos), *this);
            in.skip(skip);
            return unicode_string(in);
        }
        ByteCursor c = cursor(r);
        c.skip(skip);
        const std::uint16_t n = c.u16();
        return byte_string(c.bytes(n));
    }

    // ---- Globals ----

    std::uint16_t read_bof(std::size_t& pos, Record& r) const {
        if (!next(pos, r)) damaged("ไม่พบจุดเริ่มของสมุดงาน (BOF)");
        if (r.id == kBof2 || r.id == kBof3 || r.id == kBof4)
            throw Error(ErrorKind::Layout,
                        "แฟ้ม " + shown(path_) +
                            " เป็นแฟ้ม Excel รุ่นเก่ามาก (Excel 2.x ถึง 4.x) ซึ่งโปรแกรมอ่านไม่ได้ "
                            "กรุณาเปิดด้วยโปรแกรม Excel แล้วบันทึกเป็นชนิด Excel 97-2003 (.xls) ก่อน",
                        path_);
        if (r.id != kBof) damaged("ไม่พบจุดเริ่มของสมุดงาน (BOF)");
        ByteCursor c = cursor(r);
        const std::uint16_t version = c.u16();
        const std::uint16_t type = c.u16();
        if (version != kBiff8 && version != kBiff5)
            damaged("รุ่นของสมุดงาน (BIFF " + std::to_string(version) + ") ไม่ใช่รุ่นที่รู้จัก");
        return type;
    }

    void read_globals() {
        std::size_t pos = 0;
        Record r;
        if (read_bof(pos, r) != kGlobals) damaged("สมุดงานไม่ได้เริ่มด้วยข้อมูลส่วนกลาง (workbook globals)");
        biff8_ = cursor(r).u16() == kBiff8;
        codepage_ = biff8_ ? kCodepageUtf16 : 1252;
        std::optional<std::uint32_t> sheet_at;
        std::vector<std::string_view> sst;
        while (next(pos, r) && r.id != kEof) {
            ByteCursor c = cursor(r);
            switch (r.id) {
                case kFilepass:
                    throw Error(ErrorKind::Layout,
                                "แฟ้ม " + shown(path_) +
                                    " ถูกป้องกันด้วยรหัสผ่าน กรุณาเปิดด้วย Excel แล้วบันทึกโดยไม่มีรหัสผ่านก่อน",
                                path_);
                case kCodepage:
                    codepage_ = c.u16();
                    break;
                case kDatemode:
                    base_1904_ = c.u16() == 1;
                    break;
                case kFormat: {
                    const std::uint16_t index = c.u16();
                    std::string text;
                    if (biff8_) {
                        Pieces in(continued(r, pos), *this);
                        in.skip(2);
                        text = unicode_string(in);
                    } else {
                        const std::uint8_t n = c.u8();
                        text = byte_string(c.bytes(n));
                    }
                    formats_[index] = classify_format(text);  // a later one for an index wins
                    break;
                }
                case kXf:
                    c.skip(2);  // font
                    xf_format_.push_back(c.u16());
                    break;
                case kBoundsheet:
                    if (!sheet_at) {
                        const std::uint32_t at = c.u32();
                        c.skip(1);  // visibility: a hidden first worksheet is still the first
                        if (c.u8() == 0) sheet_at = at;  // 0: worksheet (not chart or macro)
                    }
                    break;
                case kSst:
                    if (biff8_ && sst.empty()) sst = continued(r, pos);
                    break;
                default:
                    break;
            }
        }
        if (!sheet_at)
            throw Error(ErrorKind::Layout, "แฟ้ม " + shown(path_) + " ไม่มีแผ่นงาน (worksheet)", path_);
        sheet_at_ = *sheet_at;
        if (!sst.empty()) read_sst(std::move(sst));

        // Which cell formats show dates: a FORMAT record overrides the built-in of its index.
        xf_kind_.reserve(xf_format_.size());
        for (std::uint16_t f : xf_format_) {
            auto own = formats_.find(f);
            xf_kind_.push_back(own != formats_.end() ? own->second : builtin_format(f));
        }
    }

    // The shared strings. The unique count is the writer's claim: strings are read while there
    // are bytes, and a LABELSST beyond them is refused when it is met.
    void read_sst(std::vector<std::string_view> parts) {
        Pieces in(std::move(parts), *this);
        in.skip(4);  // total uses
        const std::uint32_t unique = in.u32();
        for (std::uint32_t i = 0; i < unique && !in.at_end(); ++i)
            sheet_.texts.push_back(unicode_string(in));
        sst_count_ = static_cast<std::uint32_t>(sheet_.texts.size());
    }

    // ---- The worksheet ----

    // The cell formats' date kinds and the sheet's extent are kept as cells arrive.
    void add(std::uint32_t row, std::uint32_t col, Cell::Kind kind, double number = 0,
             std::uint32_t text = 0) {
        if (col > max_col) damaged("เซลล์อยู่นอกขอบเขตของแผ่นงาน (" + cell_name(row, col) + ")");
        sheet_.cells.push_back({row, static_cast<std::uint16_t>(col), kind, number, text});
        sheet_.rows = std::max(sheet_.rows, row + 1);
        sheet_.cols = std::max(sheet_.cols, col + 1);
    }
    void add_text(std::uint32_t row, std::uint32_t col, std::string text) {
        sheet_.texts.push_back(std::move(text));
        add(row, col, Cell::Text, 0, static_cast<std::uint32_t>(sheet_.texts.size() - 1));
    }
    void add_number(std::uint32_t row, std::uint32_t col, std::uint16_t xf, double value) {
        if (xf < xf_kind_.size() && xf_kind_[xf] != DateKind::None) {
            if (std::optional<std::string> t = date_text(value, xf_kind_[xf], base_1904_)) {
                add_text(row, col, std::move(*t));
                return;
            }
        }
        add(row, col, Cell::Number, value);
    }

    static double rk_value(std::uint32_t rk) {
        double v;
        if (rk & 0x02) {
            v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
        } else {
            const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFC) << 32;
            std::memcpy(&v, &bits, sizeof v);
        }
        return rk & 0x01 ? v / 100 : v;
    }

    void read_sheet() {
        std::size_t pos = sheet_at_;
        Record r;
        if (pos >= stream_.size() || read_bof(pos, r) != kWorksheet)
            damaged("ตำแหน่งของแผ่นงานแรกไม่ได้ชี้ไปที่จุดเริ่มของแผ่นงาน");
        int depth = 1;  // an embedded chart brings a substream of its own
        // A FORMULA whose text result follows in a STRING record.
        std::optional<std::pair<std::uint32_t, std::uint32_t>> pending;
        while (next(pos, r)) {
            if (r.id == kBof) {
                ++depth;
                continue;
            }
            if (r.id == kEof) {
                if (--depth == 0) break;
                continue;
            }
            if (depth > 1) continue;
            read_cell_record(r, pos, pending);
        }
    }

    // One record of the worksheet's own substream; `pos` is where the next record starts (moved on
    // past the CONTINUE records of a text), and
    // `pending` the cell of a FORMULA whose text result is still to come.
    void read_cell_record(const Record& r, std::size_t& pos,
                          std::optional<std::pair<std::uint32_t, std::uint32_t>>& pending) {
        ByteCursor c = cursor(r);
        switch (r.id) {
            case kNumber: {
                const std::uint16_t row = c.u16(), col = c.u16(), xf = c.u16();
                add_number(row, col, xf, c.f64());
                break;
            }
            case kRk: {
                const std::uint16_t row = c.u16(), col = c.u16(), xf = c.u16();
                add_number(row, col, xf, rk_value(c.u32()));
                break;
            }
            case kMulRk:
                read_mulrk(r, c);
                break;
            case kLabelSst: {
                const std::uint16_t row = c.u16(), col = c.u16();
                c.skip(2);
                const std::uint32_t index = c.u32();
                if (index >= sst_count_)
                    damaged(cell_name(row, col) + " อ้างถึงข้อความที่ " + std::to_string(index) +
                            " ซึ่งไม่มีในตารางข้อความ (SST)");
                add(row, col, Cell::Text, 0, index);
                break;
            }
            case kLabel:
            case kRString: {
                const std::uint16_t row = c.u16(), col = c.u16();
                add_text(row, col, cell_string(r, 6, pos));
                break;
            }
            case kBoolErr: {
                const std::uint16_t row = c.u16(), col = c.u16();
                c.skip(2);
                const std::uint8_t value = c.u8();
                if (c.u8() == 0)
                    add(row, col, Cell::Number, value);
                else
                    add(row, col, Cell::Empty);  // an error value (#N/A, #DIV/0!) is no value
                break;
            }
            case kFormula:
                read_formula(r, c, pending);
                break;
            case kString:
                if (pending) {
                    add_text(pending->first, pending->second, cell_string(r, 0, pos));
                    pending.reset();
                }
                break;
            case kBlank: {
                const std::uint16_t row = c.u16(), col = c.u16();
                add(row, col, Cell::Empty);
                break;
            }
            case kMulBlank:
                read_mulblank(r, c);
                break;
            default:
                // DIMENSIONS, ROW, formatting and the rest: a sheet's extent is told by its
                // cells, not by what these records claim.
                break;
        }
    }

    void read_mulrk(const Record& r, ByteCursor& c) {
        const std::uint16_t row = c.u16(), first = c.u16();
        if (r.data.size() < 6 || (r.data.size() - 6) % 6 != 0)
            damaged("ระเบียนตัวเลขหลายเซลล์ (MULRK) ที่ตำแหน่ง " + std::to_string(r.at) +
                    " มีขนาดไม่ถูกต้อง");
        const std::size_t n = (r.data.size() - 6) / 6;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint16_t xf = c.u16();
            add_number(row, first + static_cast<std::uint32_t>(i), xf, rk_value(c.u32()));
        }
    }

    void read_mulblank(const Record& r, ByteCursor& c) {
        const std::uint16_t row = c.u16(), first = c.u16();
        if (r.data.size() < 6 || r.data.size() % 2 != 0)
            damaged("ระเบียนเซลล์ว่างหลายเซลล์ (MULBLANK) ที่ตำแหน่ง " + std::to_string(r.at) +
                    " มีขนาดไม่ถูกต้อง");
        const std::size_t n = (r.data.size() - 6) / 2;
        for (std::size_t i = 0; i < n; ++i)
            add(row, first + static_cast<std::uint32_t>(i), Cell::Empty);
    }

    // A formula's last computed value: a number, a boolean, or text in the STRING record that
    // follows.
    void read_formula(const Record& r, ByteCursor& c,
                      std::optional<std::pair<std::uint32_t, std::uint32_t>>& pending) {
        const std::uint16_t row = c.u16(), col = c.u16(), xf = c.u16();
        const std::string_view result = c.bytes(8);
        pending.reset();
        if (result[6] == '\xFF' && result[7] == '\xFF') {
            switch (static_cast<std::uint8_t>(result[0])) {
                case 0:  // text, in the STRING record that follows
                    pending.emplace(row, col);
                    add(row, col, Cell::Empty);
                    break;
                case 1:  // boolean
                    add(row, col, Cell::Number, static_cast<std::uint8_t>(result[2]));
                    break;
                default:  // an error, or an empty text
                    add(row, col, Cell::Empty);
                    break;
            }
        } else {
            ByteCursor v(result, path_, short_record_, r.at + 10);
            add_number(row, col, xf, v.f64());
        }
    }

    std::string_view stream_;
    const stdfs::path& path_;
    const std::string short_record_ = "ระเบียน (record) ของสมุดงานสั้นกว่าข้อมูลที่ต้องมี";
    bool biff8_ = true;
    std::uint16_t codepage_ = kCodepageUtf16;
    bool base_1904_ = false;
    std::unordered_map<std::uint16_t, DateKind> formats_;
    std::vector<std::uint16_t> xf_format_;
    std::vector<DateKind> xf_kind_;
    std::uint32_t sheet_at_ = 0;
    std::uint32_t sst_count_ = 0;
    RawSheet sheet_;
};

// A sheet's cells laid out in rows. The extent comes from the cells themselves; a sheet whose
// few cells lie far apart (a crafted file, one cell at the last row and column) would make
// millions of empty cells, so the extent is bounded by the number of cell records.
struct RawCell {
    Cell::Kind kind = Cell::Empty;
    double number = 0;
    std::uint32_t text = 0;  // index into RawGrid::texts
};

struct RawGrid {
    std::vector<std::string> texts;  // UTF-8
    std::vector<std::vector<RawCell>> rows;
    std::size_t width = 0;  // the sheet's columns, the ones not kept included
};

constexpr std::uint64_t kMinCellLimit = std::uint64_t{1} << 20;
constexpr std::uint64_t kCellsPerRecord = 32;

std::string read_whole(const stdfs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error(ErrorKind::Io, "เปิดแฟ้ม " + shown(path) + " เพื่ออ่านไม่ได้", path);
    std::string bytes;
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    if (size > 0) {
        bytes.resize(static_cast<std::size_t>(size));
        in.seekg(0);
        in.read(bytes.data(), size);
    }
    if (!in) throw Error(ErrorKind::Io, "อ่านแฟ้ม " + shown(path) + " ไม่ได้", path);
    return bytes;
}

// Reads the first worksheet; only the first `max_cols` columns are kept.
RawGrid read_raw(const stdfs::path& path, std::size_t max_cols) {
    FileKind kind = sniff(path);
    if (kind != FileKind::Workbook)
        throw Error(ErrorKind::Layout, not_a_workbook_message(kind, path), path);
    const std::string file = read_whole(path);
    std::optional<std::string> stream = read_root_stream(file, {u"Workbook", u"Book"}, path);
    if (!stream)
        throw Error(ErrorKind::Layout,
                    "แฟ้ม " + shown(path) + " เป็นเอกสารของโปรแกรมอื่น (เช่น Word) ไม่ใช่สมุดงาน Excel",
                    path);
    RawSheet sheet = WorkbookReader(*stream, path).read();

    const std::size_t cols = std::min<std::size_t>(sheet.cols, max_cols);
    const std::uint64_t extent = std::uint64_t{sheet.rows} * cols;
    if (extent > std::max(kMinCellLimit, kCellsPerRecord * sheet.cells.size()))
        throw Error(ErrorKind::Corrupt,
                    "แฟ้ม " + shown(path) +
                        " เสียหาย อ่านเป็นแฟ้ม Excel ไม่ได้: แผ่นงานแรกมีเซลล์อยู่ห่างกันผิดปกติ (" +
                        std::to_string(sheet.rows) + " แถว " + std::to_string(sheet.cols) +
                        " คอลัมน์ แต่มีเพียง " + std::to_string(sheet.cells.size()) + " เซลล์)",
                    path);
    RawGrid grid;
    grid.width = sheet.rows == 0 ? 0 : sheet.cols;
    grid.rows.assign(sheet.rows, std::vector<RawCell>(cols));
    for (const Entry& e : sheet.cells)
        if (e.col < cols) grid.rows[e.row][e.col] = RawCell{e.kind, e.number, e.text};
    grid.texts = std::move(sheet.texts);
    return grid;
}

// The sheet's texts in CP874, each converted once (a shared string may stand in many cells); a
// text CP874 cannot hold is refused naming the first cell that uses it.
class Cp874Texts {
  public:
    Cp874Texts(const RawGrid& grid, const stdfs::path& path)
        : grid_(grid), path_(path), done_(grid.texts.size()), texts_(grid.texts.size()) {}

    const std::string& get(std::uint32_t text, std::size_t row, std::size_t col) {
        if (!done_[text]) {
            try {
                texts_[text] = cp874::from_utf8(grid_.texts[text]);
            } catch (const Error& e) {
                throw Error(ErrorKind::Encoding,
                            "แฟ้ม " + shown(path_) + " " + cell_name(row, col) + ": " + e.message(),
                            path_);
            }
            done_[text] = true;
        }
        return texts_[text];
    }

  private:
    const RawGrid& grid_;
    const stdfs::path& path_;
    std::vector<bool> done_;
    std::vector<std::string> texts_;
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
    const RawGrid grid = read_raw(xls, SIZE_MAX);
    const auto& raw = grid.rows;
    Cp874Texts texts(grid, xls);
    std::vector<Row> rows(raw.size());
    // Every cell holds its own copy of its text: a long shared text in many cells is refused.
    constexpr std::size_t kMaxTextBytes = std::size_t{128} << 20;
    std::size_t text_bytes = 0;
    for (std::size_t r = 0; r < raw.size(); ++r) {
        rows[r].resize(raw[r].size());
        for (std::size_t c = 0; c < raw[r].size(); ++c) {
            Cell& cell = rows[r][c];
            cell.kind = raw[r][c].kind;
            cell.number = raw[r][c].number;
            if (cell.kind != Cell::Text) continue;
            cell.text = texts.get(raw[r][c].text, r, c);
            text_bytes += cell.text.size();
            if (text_bytes > kMaxTextBytes)
                throw Error(ErrorKind::TooWide,
                            "แผ่นงานแรกของแฟ้ม " + shown(xls) + " มีข้อความรวมกันมากเกินกว่าจะอ่านได้", xls);
        }
    }
    return rows;
}

std::size_t first_sheet_width(const stdfs::path& xls) { return read_raw(xls, 0).width; }

std::size_t read_into_table(const stdfs::path& xls, table::Table& t) {
    const table::Layout& layout = t.layout();
    const RawGrid grid = read_raw(xls, layout.size());
    const auto& raw = grid.rows;
    Cp874Texts texts(grid, xls);

    // Every value is converted and checked before the first row is appended, so that bad input
    // leaves the table as it was.
    std::vector<std::vector<detail::Prepared>> prepared(raw.size());
    for (std::size_t r = 0; r < raw.size(); ++r) {
        prepared[r].reserve(raw[r].size());
        for (std::size_t c = 0; c < raw[r].size(); ++c) {
            const RawCell& cell = raw[r][c];
            const std::string_view text =
                cell.kind == Cell::Text ? std::string_view(grid.texts[cell.text]) : "";
            prepared[r].push_back(detail::prepare_cell(
                layout[c], cell.kind, cell.number, text, detail::TextCode::Utf8,
                [&]() -> const std::string& { return texts.get(cell.text, r, c); },
                detail::CellPlace{xls, r, c}));
        }
    }
    return detail::append_prepared(t, prepared);
}

}  // namespace kelvara::sheet
