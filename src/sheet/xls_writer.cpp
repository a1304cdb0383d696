#include "sheet/xls_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>

#include "base/cp874.h"
#include "base/error.h"
#include "base/fs.h"
#include "base/thaidate.h"
#include "sheet/biff.h"
#include "sheet/cell_rules.h"
#include "table/table.h"

namespace kelvara::sheet {

namespace {

using namespace biff;

constexpr std::uint16_t kDefaultXf = 15;  // the default cell XF; 0..14 are style XFs
constexpr int kDefaultFonts = 4;  // font index 4 does not exist in BIFF: colour fonts start at 5

// The colours 8..63 of the standard BIFF8 palette.
constexpr std::array<Rgb, 56> kDefaultPalette = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};

// Little-endian writing into one growing buffer. Space is reserved per record (need()), so the
// writes themselves are plain stores.
class Out {
  public:
    std::string bytes;
    std::size_t used = 0;

    void need(std::size_t n) {
        if (used + n > bytes.size()) bytes.resize(std::max(bytes.size() * 2, used + n + 4096));
    }
    void u8(std::uint8_t v) {
        need(1);
        bytes[used++] = static_cast<char>(v);
    }
    void u16(std::uint16_t v) {
        need(2);
        char* p = bytes.data() + used;
        p[0] = static_cast<char>(v & 0xFF);
        p[1] = static_cast<char>(v >> 8);
        used += 2;
    }
    void u32(std::uint32_t v) {
        need(4);
        char* p = bytes.data() + used;
        for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        used += 4;
    }
    void f64(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        need(8);
        char* p = bytes.data() + used;
        for (int i = 0; i < 8; ++i) p[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
        used += 8;
    }
    void zeros(std::size_t n) {
        need(n);
        std::memset(bytes.data() + used, 0, n);
        used += n;
    }
    std::size_t pos() const { return used; }
    // `n` bytes to be filled in by the caller (the hot cell records).
    char* raw(std::size_t n) {
        need(n);
        char* p = bytes.data() + used;
        used += n;
        return p;
    }
    void patch_u16(std::size_t at, std::uint16_t v) {
        bytes[at] = static_cast<char>(v & 0xFF);
        bytes[at + 1] = static_cast<char>(v >> 8);
    }
    void patch_u32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    std::string take() {
        bytes.resize(used);
        return std::move(bytes);
    }

    // A record: begin() writes the header, end() fills in its length.
    std::size_t begin(std::uint16_t id) {
        std::size_t at = pos();
        u16(id);
        u16(0);
        return at;
    }
    void end(std::size_t at) { patch_u16(at + 2, static_cast<std::uint16_t>(pos() - at - 4)); }

    // UTF-16 characters, either all in 16 bits or (when every one fits) in 8 bits.
    void chars(std::u16string_view s, bool wide) {
        need(s.size() * 2);
        char* p = bytes.data() + used;
        for (char16_t c : s) {
            *p++ = static_cast<char>(c & 0xFF);
            if (wide) *p++ = static_cast<char>(c >> 8);
        }
        used = static_cast<std::size_t>(p - bytes.data());
    }
};

// The UTF-16 character of every CP874 byte.
const std::array<char16_t, 256>& cp874_table() {
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        std::string all(256, '\0');
        for (int i = 0; i < 256; ++i) all[i] = static_cast<char>(i);
        std::u16string u = cp874::to_utf16(all);
        for (int i = 0; i < 256; ++i) t[i] = u[i];
        return t;
    }();
    return table;
}

std::uint64_t load8(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;  // the byte order only changes which hash a text gets, on one machine always the same
}

// Every byte of the text mixed in eight at a time (the last word overlapping the one before):
// cell texts are short, and std::hash goes byte by byte.
std::uint64_t hash_text(std::string_view s) {
    constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ULL;
    std::uint64_t h = (s.size() + 1) * kMul;
    const char* p = s.data();
    std::size_t n = s.size();
    if (n >= 8) {
        for (; n > 8; p += 8, n -= 8) {
            h = (h ^ load8(p)) * kMul;
            h ^= h >> 29;
        }
        h = (h ^ load8(p + n - 8)) * kMul;
    } else {
        std::uint64_t w = 0;
        for (std::size_t i = 0; i < n; ++i)
            w |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
        h = (h ^ w) * kMul;
    }
    return h ^ (h >> 32);
}

// True when every byte is below 0x80 (ASCII, the same character in CP874 and UTF-16).
bool all_ascii(std::string_view s) {
    const char* p = s.data();
    std::size_t n = s.size();
    std::uint64_t high = 0;
    for (; n >= 8; p += 8, n -= 8) high |= load8(p);
    for (; n > 0; ++p, --n) high |= static_cast<unsigned char>(*p);
    return (high & 0x8080808080808080ULL) == 0;
}

void put16(char* p, std::uint16_t v) {
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>(v >> 8);
}
void put32(char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The common start of a cell record: header, row, column, XF.
char* cell_record(Out& o, std::uint16_t id, std::uint16_t data_size, std::uint32_t row,
                  std::uint16_t col, std::uint16_t xf) {
    char* p = o.raw(4 + std::size_t{data_size});
    put16(p, id);
    put16(p + 2, data_size);
    put16(p + 4, static_cast<std::uint16_t>(row));
    put16(p + 6, col);
    put16(p + 8, xf);
    return p + 10;
}

using detail::cell_name;

// The number format of a cell with `decimals` decimals: a built-in index, or one of ours from 164.
std::uint16_t format_index(int decimals) {
    if (decimals < 0) return 0;   // General
    if (decimals == 0) return 1;  // "0"
    if (decimals == 2) return 2;  // "0.00"
    return static_cast<std::uint16_t>(164 + decimals);
}

void write_bof(Out& o, std::uint16_t kind) {
    auto r = o.begin(kBof);
    o.u16(0x0600);  // BIFF8
    o.u16(kind);
    o.u16(0x0DBB);  // build
    o.u16(0x07CC);  // year
    o.u32(0x00000000);
    o.u32(0x00000006);
    o.end(r);
}

void write_font(Out& o, std::uint16_t color_index) {
    static const std::u16string name = u"Tahoma";
    auto r = o.begin(kFont);
    o.u16(200);  // 10 points, in twips
    o.u16(0);    // no bold, italic, ...
    o.u16(color_index);
    o.u16(400);  // normal weight
    o.u16(0);    // no super- or subscript
    o.u8(0);     // no underline
    o.u8(0);     // family
    o.u8(0);     // character set
    o.u8(0);
    o.u8(static_cast<std::uint8_t>(name.size()));
    o.u8(0);  // 8-bit characters
    o.chars(name, false);
    o.end(r);
}

void write_xf(Out& o, std::uint16_t font, std::uint16_t format, bool style) {
    auto r = o.begin(kXf);
    o.u16(font);
    o.u16(format);
    // Style XFs: locked, style, no parent (0xFFF). Cell XFs: locked, parent style XF 0.
    o.u16(style ? 0xFFF5 : 0x0001);
    o.u8(0x20);  // general alignment, bottom
    o.u8(0);     // no rotation
    o.u8(0);     // no indent
    // Style XFs other than Normal leave every attribute to Normal; cell XFs state all of theirs.
    o.u8(style ? 0xF4 : 0xFC);
    o.u32(0);       // no borders
    o.u32(0);       // no fill pattern
    o.u16(0x20C0);  // pattern colours: system foreground 0x40, background 0x41
    o.end(r);
}

// A stable key of a cell's look: font index and number format.
struct Look {
    std::uint16_t font;
    std::int8_t decimals;
    auto operator<=>(const Look&) const = default;
};

// We write CFB version 3, with 512-byte sectors.
constexpr std::uint32_t kSector = 512;
constexpr std::uint32_t kPerFatSector = kSector / 4;
constexpr std::uint32_t kPerDifatSector = kSector / 4 - 1;  // the last entry links the next one

void write_dir_entry(Out& o, std::u16string_view name, std::uint8_t type, std::uint32_t child,
                     std::uint32_t start, std::uint32_t size) {
    std::size_t at = o.pos();
    for (char16_t c : name) o.u16(c);
    o.zeros(64 - name.size() * 2);
    o.u16(static_cast<std::uint16_t>((name.size() + 1) * 2));  // with the terminating zero
    o.u8(type);
    o.u8(1);           // black in the red-black tree
    o.u32(kNoStream);  // left sibling
    o.u32(kNoStream);  // right sibling
    o.u32(child);
    o.zeros(16 + 4 + 8 + 8);  // class id, state bits, creation and modification times
    o.u32(start);
    o.u32(size);
    o.u32(0);  // high part of the size: zero in version 3
    (void)at;
}

void write_empty_dir_entry(Out& o) {
    o.zeros(64 + 2 + 1 + 1);
    o.u32(kNoStream);
    o.u32(kNoStream);
    o.u32(kNoStream);
    o.zeros(16 + 4 + 8 + 8 + 4 + 8);
}

}  // namespace

XlsWriter::XlsWriter(std::string_view sheet_name) : sheet_name_(sheet_name) {
    std::u16string name = cp874::to_utf16(sheet_name);
    bool bad_char = std::any_of(name.begin(), name.end(), [](char16_t c) {
        return c == u':' || c == u'\\' || c == u'/' || c == u'?' || c == u'*' || c == u'[' ||
               c == u']' || c < 0x20;
    });
    if (name.empty() || name.size() > 31 || bad_char || name.front() == u'\'' ||
        name.back() == u'\'')
        throw Error(ErrorKind::Invalid,
                    "ชื่อแผ่นงาน \"" + cp874::to_utf8(sheet_name) +
                        "\" ใช้ไม่ได้: ต้องยาว 1 ถึง 31 ตัวอักษร และไม่มีอักขระ : \\ / ? * [ ]");
}

void XlsWriter::check_cell(std::uint32_t row, std::uint32_t col) const {
    if (row > max_row || col > max_col)
        throw Error(ErrorKind::Invalid,
                    "เซลล์ " + cell_name(row, col) +
                        " อยู่นอกขอบเขตของแฟ้ม Excel (ไม่เกิน 65,536 แถว 256 คอลัมน์)");
}

std::uint32_t XlsWriter::intern(std::string_view cp874) {
    auto text_of = [this](std::uint32_t index) {
        auto [offset, length] = strings_[index];
        return std::string_view(arena_).substr(offset, length);
    };
    // A slot holds the hash's high half beside the string's index + 1, so that a probe compares
    // texts only when the hashes agree.
    auto slot_of = [](std::uint64_t hash, std::uint32_t index) {
        return (hash & 0xFFFFFFFF00000000ULL) | (std::uint64_t{index} + 1);
    };
    if (strings_.size() * 2 >= slots_.size()) {
        std::vector<std::uint64_t> grown(std::max<std::size_t>(1024, slots_.size() * 2), 0);
        const std::size_t mask = grown.size() - 1;
        for (std::uint32_t i = 0; i < strings_.size(); ++i) {
            const std::uint64_t hash = hash_text(text_of(i));
            std::size_t h = hash & mask;
            while (grown[h] != 0) h = (h + 1) & mask;
            grown[h] = slot_of(hash, i);
        }
        slots_ = std::move(grown);
    }
    const std::size_t mask = slots_.size() - 1;
    const std::uint64_t hash = hash_text(cp874);
    const std::uint64_t tag = hash & 0xFFFFFFFF00000000ULL;
    std::size_t h = hash & mask;
    while (slots_[h] != 0) {
        const auto index = static_cast<std::uint32_t>(slots_[h] - 1);
        if ((slots_[h] & 0xFFFFFFFF00000000ULL) == tag && text_of(index) == cp874) return index;
        h = (h + 1) & mask;
    }
    if (cp874.size() > 0xFFFF) throw Error(ErrorKind::Invalid, "ข้อความในเซลล์ยาวเกิน 65,535 ตัวอักษร");
    const auto index = static_cast<std::uint32_t>(strings_.size());
    strings_.emplace_back(static_cast<std::uint32_t>(arena_.size()),
                          static_cast<std::uint32_t>(cp874.size()));
    arena_.append(cp874);
    slots_[h] = slot_of(hash, index);
    return index;
}

void XlsWriter::reserve(std::size_t cells, std::size_t texts) {
    cells_.reserve(cells);
    if (!strings_.empty()) return;  // the slots hold strings already: intern() grows them
    strings_.reserve(texts);
    // intern() grows the slots once they are half full: sized for `texts` they never are.
    std::size_t size = 1024;
    while (size <= texts * 2) size *= 2;
    if (size > slots_.size()) slots_.assign(size, 0);
}

void XlsWriter::set_text(std::uint32_t row, std::uint32_t col, std::string_view cp874) {
    check_cell(row, col);
    CellRec rec{};
    rec.row = row;
    rec.col = static_cast<std::uint16_t>(col);
    rec.decimals = -1;
    // An empty text is written as an empty cell: an empty shared string is valid BIFF8, but
    // FreeXL refuses the whole workbook over one.
    if (cp874.empty()) {
        rec.kind = Kind::Blank;
    } else {
        rec.kind = Kind::Text;
        rec.sst = intern(cp874);
    }
    cells_.push_back(rec);
}

void XlsWriter::set_number(std::uint32_t row, std::uint32_t col, double value, int decimals) {
    check_cell(row, col);
    if (!std::isfinite(value))
        throw Error(ErrorKind::Invalid, "ค่าในเซลล์ " + cell_name(row, col) + " ไม่ใช่ตัวเลข");
    CellRec rec{};
    rec.row = row;
    rec.col = static_cast<std::uint16_t>(col);
    rec.kind = Kind::Number;
    rec.decimals = static_cast<std::int8_t>(std::clamp(decimals, -1, 10));
    rec.number = value == 0 ? 0.0 : value;  // no negative zero
    cells_.push_back(rec);
}

void XlsWriter::set_scaled(std::uint32_t row, std::uint32_t col, std::int64_t value, int scale) {
    double divisor = 1;
    for (int i = 0; i < scale; ++i) divisor *= 10;
    // One rounding from the exact decimal to the nearest double.
    set_number(row, col, static_cast<double>(value) / divisor, scale);
}

void XlsWriter::set_column_width(std::uint32_t col, double chars) {
    check_cell(0, col);
    chars = std::clamp(chars, 0.0, 255.0);
    widths_[col] = static_cast<std::uint16_t>(std::lround(chars * 256));
}

void XlsWriter::set_font_color(std::uint32_t row, std::uint32_t col, Rgb rgb) {
    check_cell(row, col);
    rgb &= 0xFFFFFF;
    if (std::find(color_list_.begin(), color_list_.end(), rgb) == color_list_.end()) {
        if (color_list_.size() >= kDefaultPalette.size())
            throw Error(ErrorKind::Invalid, "แฟ้ม Excel มีสีตัวอักษรได้ไม่เกิน 56 สี");
        color_list_.push_back(rgb);
    }
    colors_[(std::uint64_t{row} << 16) | col] = rgb;
}

// One run of build(): the cells in order, the looks they use, and the file as it is written.
// The sections follow the file: the workbook globals (fonts, formats, XFs, palette, the sheet's
// entry), the shared strings, the worksheet, and the compound file around the Workbook stream.
class XlsWriter::Build {
  public:
    explicit Build(const XlsWriter& w) : w_(w), cells_(ordered_cells(w, sorted_)) {}

    std::string run() {
        choose_palette();
        choose_xfs();
        start_buffer();
        write_globals();
        write_shared_strings();
        write_worksheet();
        write_container();
        return o_.take();
    }

  private:
    // The cells in row and column order, the last write of a cell winning, and coloured cells
    // without a value as blanks. Cells written in order are used as they stand; others are
    // sorted into `sorted`.
    static const std::vector<CellRec>& ordered_cells(const XlsWriter& w,
                                                     std::vector<CellRec>& sorted) {
        auto before = [](const CellRec& x, const CellRec& y) {
            return x.row != y.row ? x.row < y.row : x.col < y.col;
        };
        bool in_order = w.colors_.empty();
        for (std::size_t i = 1; in_order && i < w.cells_.size(); ++i)
            in_order = before(w.cells_[i - 1], w.cells_[i]);
        if (in_order) return w.cells_;
        sorted.reserve(w.colors_.size() + w.cells_.size());
        for (const auto& [key, rgb] : w.colors_) {
            CellRec rec{};
            rec.row = static_cast<std::uint32_t>(key >> 16);
            rec.col = static_cast<std::uint16_t>(key & 0xFFFF);
            rec.kind = Kind::Blank;
            rec.decimals = -1;
            sorted.push_back(rec);
        }
        sorted.insert(sorted.end(), w.cells_.begin(),
                      w.cells_.end());  // after the blanks: they win
        std::stable_sort(sorted.begin(), sorted.end(), before);
        std::size_t out = 0;
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            if (i + 1 < sorted.size() && !before(sorted[i], sorted[i + 1])) continue;
            sorted[out++] = sorted[i];
        }
        sorted.resize(out);
        return sorted;
    }

    // Palette: a colour of the standard palette keeps its index; any other takes a slot from
    // the end of the palette that no colour in use needs. One font per colour, in the order the
    // colours were first used.
    void choose_palette() {
        std::vector<bool> slot_taken(56, false);
        for (Rgb rgb : w_.color_list_) {
            auto it = std::find(kDefaultPalette.begin(), kDefaultPalette.end(), rgb);
            if (it != kDefaultPalette.end()) {
                auto slot = static_cast<std::size_t>(it - kDefaultPalette.begin());
                color_index_[rgb] = static_cast<std::uint16_t>(8 + slot);
                slot_taken[slot] = true;
            }
        }
        for (Rgb rgb : w_.color_list_) {
            if (color_index_.count(rgb)) continue;
            std::size_t slot = 55;
            while (slot_taken[slot]) --slot;  // at most 56 colours, so a slot is always left
            slot_taken[slot] = true;
            palette_[slot] = rgb;
            custom_palette_ = true;
            color_index_[rgb] = static_cast<std::uint16_t>(8 + slot);
        }
        for (std::size_t i = 0; i < w_.color_list_.size(); ++i)
            color_font_[w_.color_list_[i]] = static_cast<std::uint16_t>(kDefaultFonts + 1 + i);
    }

    // Cell XFs, one per look in use, numbered from 16.
    void choose_xfs() {
        std::map<Look, std::uint16_t> xf_of;
        cell_xf_.assign(cells_.size(), kDefaultXf);
        for (std::size_t i = 0; i < cells_.size(); ++i) {
            const CellRec& c = cells_[i];
            std::uint16_t font = 0;
            if (!w_.colors_.empty()) {
                auto found = w_.colors_.find((std::uint64_t{c.row} << 16) | c.col);
                if (found != w_.colors_.end()) font = color_font_[found->second];
            }
            Look look{font, c.decimals};
            if (font == 0 && c.decimals < 0) continue;
            auto [it, inserted] =
                xf_of.emplace(look, static_cast<std::uint16_t>(16 + xf_list_.size()));
            if (inserted) {
                xf_list_.push_back(look);
                if (look.decimals >= 0) used_decimals_[look.decimals] = true;
            }
            cell_xf_[i] = it->second;
        }
    }

    // The compound file is written into one buffer: the header first (filled in at the end),
    // then the Workbook stream from sector 0 on.
    void start_buffer() {
        const std::uint64_t text_bytes = w_.strings_.size() * 3 + w_.arena_.size() * 2;
        o_.bytes.resize(kSector + 4096 + text_bytes + text_bytes / 8192 * 5 + cells_.size() * 20 +
                        (cells_.empty() ? 0 : cells_.back().row + 1) * 24 + 64 * 1024);
        o_.zeros(kSector);
        base_ = o_.pos();
    }

    // Workbook globals.
    void write_globals() {
        Out& o = o_;
        write_bof(o, 0x0005);
        {
            auto r = o.begin(kCodepage);
            o.u16(1200);  // text in UTF-16
            o.end(r);
        }
        {
            auto r = o.begin(kWindow1);
            o.u16(0x01E0);
            o.u16(0x005A);
            o.u16(0x3FCF);
            o.u16(0x2A4E);
            o.u16(0x0038);  // visible, scroll bars and sheet tabs shown
            o.u16(0);       // active sheet
            o.u16(0);       // first visible tab
            o.u16(1);       // selected sheets
            o.u16(0x0258);  // tab bar width
            o.end(r);
        }
        {
            auto r = o.begin(kDatemode);
            o.u16(0);  // 1900 date system
            o.end(r);
        }
        write_fonts_formats_xfs();
        {
            std::u16string name = cp874::to_utf16(w_.sheet_name_);
            auto r = o.begin(kBoundsheet);
            sheet_pos_at_ = o.pos();
            o.u32(0);  // stream offset of the sheet's BOF, filled in by write_worksheet()
            o.u8(0);   // visible
            o.u8(0);   // worksheet
            o.u8(static_cast<std::uint8_t>(name.size()));
            o.u8(1);
            o.chars(name, true);
            o.end(r);
        }
    }

    // Fonts (the default ones, then one per colour), the number formats of our own, the XFs, the
    // Normal style, and the palette when a colour needed a slot of its own.
    void write_fonts_formats_xfs() {
        Out& o = o_;
        for (int i = 0; i < kDefaultFonts; ++i) write_font(o, 0x7FFF);  // automatic colour
        for (Rgb rgb : w_.color_list_) write_font(o, color_index_[rgb]);
        for (int d = 1; d <= 10; ++d) {
            if (!used_decimals_[d] || d == 2) continue;
            std::u16string code = u"0." + std::u16string(static_cast<std::size_t>(d), u'0');
            auto r = o.begin(kFormat);
            o.u16(format_index(d));
            o.u16(static_cast<std::uint16_t>(code.size()));
            o.u8(0);
            o.chars(code, false);
            o.end(r);
        }
        write_xf(o, 0, 0, true);
        for (int i = 1; i < 15; ++i) write_xf(o, 0, 0, true);
        write_xf(o, 0, 0, false);
        for (const Look& look : xf_list_)
            write_xf(o, look.font, format_index(look.decimals), false);
        {
            auto r = o.begin(kStyle);
            o.u16(0x8000);  // built-in style of XF 0
            o.u8(0);        // Normal
            o.u8(0xFF);
            o.end(r);
        }
        if (custom_palette_) {
            auto r = o.begin(kPalette);
            o.u16(56);
            for (Rgb rgb : palette_) {
                o.u8(static_cast<std::uint8_t>(rgb >> 16));
                o.u8(static_cast<std::uint8_t>(rgb >> 8));
                o.u8(static_cast<std::uint8_t>(rgb));
                o.u8(0);
            }
            o.end(r);
        }
    }

    // Shared strings, their index for readers (EXTSST: where every `bucket`-th string starts),
    // and the end of the globals.
    void write_shared_strings() {
        Out& o = o_;
        std::uint32_t label_count = 0;
        for (const auto& c : cells_) label_count += c.kind == Kind::Text;
        const std::size_t bucket = std::max<std::size_t>(8, (w_.strings_.size() + 127) / 128);
        std::vector<std::pair<std::uint32_t, std::uint16_t>>
            buckets;  // stream offset, in-record offset
        rec_ = o.begin(kSst);
        o.u32(label_count);
        o.u32(static_cast<std::uint32_t>(w_.strings_.size()));
        room_ = kMaxRecordData - 8;
        for (std::size_t i = 0; i < w_.strings_.size(); ++i) {
            std::string_view s =
                std::string_view(w_.arena_).substr(w_.strings_[i].first, w_.strings_[i].second);
            write_string(s, [&] {
                if (i % bucket == 0)
                    buckets.emplace_back(static_cast<std::uint32_t>(o.pos() - base_),
                                         static_cast<std::uint16_t>(o.pos() - rec_));
            });
        }
        o.end(rec_);
        {
            auto r = o.begin(kExtSst);
            o.u16(static_cast<std::uint16_t>(bucket));
            for (auto [stream_pos, in_record] : buckets) {
                o.u32(stream_pos);
                o.u16(in_record);
                o.u16(0);
            }
            o.end(r);
        }
        {
            auto r = o.begin(kEof);
            o.end(r);
        }
    }

    // Ends the SST or CONTINUE record being written and starts a CONTINUE record.
    void next_record() {
        o_.end(rec_);
        rec_ = o_.begin(kContinue);
        room_ = kMaxRecordData;
    }

    // One shared string. Its header (length and flags) stays in one record; its characters may
    // run on into the next CONTINUE record, which then starts with a flags byte of its own.
    // `at_header` is called where the header is about to be written.
    template <class AtHeader>
    void write_string(std::string_view s, AtHeader&& at_header) {
        Out& o = o_;
        const auto& to_u16 = cp874_table();
        // Thai needs 16-bit characters; text whose every character is below U+0100 goes in 8.
        const bool ascii = all_ascii(s);
        const bool wide = !ascii && std::any_of(s.begin(), s.end(), [&](char c) {
            return to_u16[static_cast<unsigned char>(c)] > 0xFF;
        });
        const std::size_t char_size = wide ? 2 : 1;
        if (room_ < 3 + (s.empty() ? 0 : char_size)) next_record();
        at_header();
        o.u16(static_cast<std::uint16_t>(s.size()));
        o.u8(wide ? 1 : 0);
        room_ -= 3;
        while (!s.empty()) {
            std::size_t fit = room_ / char_size;
            if (fit == 0) {
                next_record();
                o.u8(wide ? 1 : 0);
                room_ -= 1;
                fit = room_ / char_size;
            }
            std::size_t n = std::min(fit, s.size());
            char* p = o.raw(n * char_size);
            const auto* in = reinterpret_cast<const unsigned char*>(s.data());
            if (ascii) {
                std::memcpy(p, in, n);  // ASCII is the same in CP874 and UTF-16
            } else if (wide) {
                for (std::size_t k = 0; k < n; ++k) {
                    const char16_t u = to_u16[in[k]];
                    p[2 * k] = static_cast<char>(u & 0xFF);
                    p[2 * k + 1] = static_cast<char>(u >> 8);
                }
            } else {
                for (std::size_t k = 0; k < n; ++k) p[k] = static_cast<char>(to_u16[in[k]] & 0xFF);
            }
            room_ -= n * char_size;
            s.remove_prefix(n);
        }
    }

    // The worksheet: its BOF (whose offset the globals' sheet entry gets), column widths, the
    // used range, the rows, the window.
    void write_worksheet() {
        Out& o = o_;
        o.patch_u32(sheet_pos_at_, static_cast<std::uint32_t>(o.pos() - base_));
        write_bof(o, 0x0010);
        {
            std::vector<std::pair<std::uint32_t, std::uint16_t>> widths(w_.widths_.begin(),
                                                                        w_.widths_.end());
            std::sort(widths.begin(), widths.end());
            for (auto [col, width] : widths) {
                auto r = o.begin(kColinfo);
                o.u16(static_cast<std::uint16_t>(col));
                o.u16(static_cast<std::uint16_t>(col));
                o.u16(width);
                o.u16(kDefaultXf);
                o.u16(0);
                o.u16(0);
                o.end(r);
            }
        }
        write_dimensions();
        write_rows();
        {
            auto r = o.begin(kWindow2);
            o.u16(
                0x06B6);  // grid, headers, zeros, outline symbols shown; sheet selected and active
            o.u16(0);     // first visible row
            o.u16(0);     // first visible column
            o.u16(0x40);  // grid colour: automatic
            o.u16(0);
            o.u16(0);  // page break preview magnification: default
            o.u16(0);  // normal magnification: default
            o.u32(0);
            o.end(r);
        }
        {
            auto r = o.begin(kEof);
            o.end(r);
        }
    }

    void write_dimensions() {
        Out& o = o_;
        std::uint32_t last_row = 0, first_col = 0xFFFF, last_col = 0;
        for (const auto& c : cells_) {
            first_col = std::min<std::uint32_t>(first_col, c.col);
            last_col = std::max<std::uint32_t>(last_col, c.col);
        }
        if (!cells_.empty()) last_row = cells_.back().row;
        auto r = o.begin(kDimensions);
        if (cells_.empty()) {
            o.u32(0), o.u32(0), o.u16(0), o.u16(0);
        } else {
            o.u32(cells_.front().row);
            o.u32(last_row + 1);
            o.u16(static_cast<std::uint16_t>(first_col));
            o.u16(static_cast<std::uint16_t>(last_col + 1));
        }
        o.u16(0);
        o.end(r);
    }

    // Rows in blocks of 32: the block's ROW records, then its cells.
    void write_rows() {
        Out& o = o_;
        std::size_t i = 0;
        while (i < cells_.size()) {
            const std::uint32_t block = cells_[i].row / 32;
            std::size_t block_end = i;
            while (block_end < cells_.size() && cells_[block_end].row / 32 == block) ++block_end;
            for (std::size_t j = i; j < block_end;) {
                std::size_t k = j;
                while (k < block_end && cells_[k].row == cells_[j].row) ++k;
                char* p = o.raw(20);
                put16(p, kRow);
                put16(p + 2, 16);
                put16(p + 4, static_cast<std::uint16_t>(cells_[j].row));
                put16(p + 6, cells_[j].col);
                put16(p + 8, static_cast<std::uint16_t>(cells_[k - 1].col + 1));
                put16(p + 10, 0x00FF);  // default height
                put32(p + 12, 0);
                put32(p + 16, 0x000F0100);  // no special flags, row XF 15
                j = k;
            }
            for (std::size_t j = i; j < block_end; ++j) write_cell(cells_[j], cell_xf_[j]);
            i = block_end;
        }
    }

    void write_cell(const CellRec& c, std::uint16_t xf) {
        Out& o = o_;
        switch (c.kind) {
            case Kind::Text:
                put32(cell_record(o, kLabelSst, 10, c.row, c.col, xf), c.sst);
                break;
            case Kind::Number: {
                // Whole numbers that fit 30 bits go into the compact RK form, others as doubles.
                const double v = c.number;
                if (v == std::floor(v) && v >= -536870912.0 && v <= 536870911.0) {
                    auto n = static_cast<std::int32_t>(v);
                    put32(cell_record(o, kRk, 10, c.row, c.col, xf),
                          (static_cast<std::uint32_t>(n) << 2) | 0x2);
                } else {
                    std::uint64_t bits;
                    std::memcpy(&bits, &v, 8);
                    char* p = cell_record(o, kNumber, 14, c.row, c.col, xf);
                    put32(p, static_cast<std::uint32_t>(bits));
                    put32(p + 4, static_cast<std::uint32_t>(bits >> 32));
                }
                break;
            }
            case Kind::Blank:
                cell_record(o, kBlank, 6, c.row, c.col, xf);
                break;
        }
    }

    // The compound file around the Workbook stream written so far: the stream padded to whole
    // sectors, then the directory, the FAT and DIFAT sectors, and the header in sector -1.
    void write_container() {
        Out& o = o_;
        // Streams under the mini stream cut-off would belong in the mini stream; the Workbook
        // stream is padded to the cut-off instead, which keeps the container to one kind of sector.
        std::size_t stream_size = std::max<std::size_t>(o.pos() - base_, kMiniStreamCutoff);
        if (stream_size > 0xFFFFFFFFu - kSector * 4)
            throw Error(ErrorKind::Invalid, "ข้อมูลมากเกินกว่าที่แฟ้ม Excel จะเก็บได้");
        o.zeros(base_ + stream_size - o.pos());
        o.zeros((kSector - (o.pos() - base_) % kSector) % kSector);

        const auto stream_sectors = static_cast<std::uint32_t>((o.pos() - base_) / kSector);
        const std::uint32_t dir_sector = stream_sectors;
        std::uint32_t fat_sectors = 0, difat_sectors = 0;
        // The FAT covers its own sectors and the DIFAT's: grow both until they cover everything.
        for (;;) {
            std::uint32_t total = stream_sectors + 1 + fat_sectors + difat_sectors;
            std::uint32_t need_fat = (total + kPerFatSector - 1) / kPerFatSector;
            std::uint32_t need_difat =
                need_fat > kHeaderDifat
                    ? (need_fat - kHeaderDifat + kPerDifatSector - 1) / kPerDifatSector
                    : 0;
            if (need_fat == fat_sectors && need_difat == difat_sectors) break;
            fat_sectors = need_fat;
            difat_sectors = need_difat;
        }
        const std::uint32_t first_fat = dir_sector + 1;
        const std::uint32_t first_difat = first_fat + fat_sectors;

        // Directory: the root and the Workbook stream; the sector's two other entries are unused.
        write_dir_entry(o, u"Root Entry", 5, 1, kEndOfChain, 0);
        write_dir_entry(o, u"Workbook", 2, kNoStream, 0, static_cast<std::uint32_t>(stream_size));
        write_empty_dir_entry(o);
        write_empty_dir_entry(o);

        // FAT.
        const std::size_t fat_at = o.pos();
        for (std::uint32_t s = 0; s < stream_sectors; ++s)
            o.u32(s + 1 < stream_sectors ? s + 1 : kEndOfChain);
        o.u32(kEndOfChain);  // the directory's one sector
        for (std::uint32_t s = 0; s < fat_sectors; ++s) o.u32(kFatSect);
        for (std::uint32_t s = 0; s < difat_sectors; ++s) o.u32(kDifSect);
        while (o.pos() < fat_at + std::size_t{fat_sectors} * kSector) o.u32(kFreeSect);

        // DIFAT sectors: the FAT sectors beyond the header's 109, each sector linking the next.
        for (std::uint32_t d = 0; d < difat_sectors; ++d) {
            for (std::uint32_t k = 0; k < kPerDifatSector; ++k) {
                std::uint32_t n = kHeaderDifat + d * kPerDifatSector + k;
                o.u32(n < fat_sectors ? first_fat + n : kFreeSect);
            }
            o.u32(d + 1 < difat_sectors ? first_difat + d + 1 : kEndOfChain);
        }
        write_header(dir_sector, fat_sectors, first_fat, difat_sectors, first_difat);
    }

    // The header, in the buffer's first 512 bytes.
    void write_header(std::uint32_t dir_sector, std::uint32_t fat_sectors, std::uint32_t first_fat,
                      std::uint32_t difat_sectors, std::uint32_t first_difat) {
        Out& o = o_;
        static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        std::memcpy(o.bytes.data(), signature, 8);
        o.patch_u16(24, 0x003E);  // minor version
        o.patch_u16(26, 0x0003);  // major version 3
        o.patch_u16(28, 0xFFFE);  // little-endian
        o.patch_u16(30, 9);       // 512-byte sectors
        o.patch_u16(32, 6);       // 64-byte mini sectors
        o.patch_u32(40, 0);       // directory sectors: not counted in version 3
        o.patch_u32(44, fat_sectors);
        o.patch_u32(48, dir_sector);
        o.patch_u32(52, 0);
        o.patch_u32(56, kMiniStreamCutoff);
        o.patch_u32(60, kEndOfChain);  // no mini FAT
        o.patch_u32(64, 0);
        o.patch_u32(68, difat_sectors ? first_difat : kEndOfChain);
        o.patch_u32(72, difat_sectors);
        for (std::uint32_t k = 0; k < kHeaderDifat; ++k)
            o.patch_u32(76 + 4 * k, k < fat_sectors ? first_fat + k : kFreeSect);
    }

    const XlsWriter& w_;
    std::vector<CellRec> sorted_;        // the cells when they were not written in order
    const std::vector<CellRec>& cells_;  // in row and column order
    std::array<Rgb, 56> palette_ = kDefaultPalette;
    bool custom_palette_ = false;
    std::map<Rgb, std::uint16_t> color_index_;  // colour -> palette index
    std::map<Rgb, std::uint16_t> color_font_;   // colour -> font index
    std::vector<Look> xf_list_;                 // the cell XFs from 16 on
    std::vector<std::uint16_t> cell_xf_;        // XF of cells_[i]
    bool used_decimals_[11] = {};
    Out o_;
    std::size_t base_ = 0;          // stream offsets count from here
    std::size_t sheet_pos_at_ = 0;  // where the sheet entry's stream offset goes
    std::size_t rec_ = 0;           // the shared-string record being written
    std::size_t room_ = 0;          // data bytes left in it
};

std::string XlsWriter::build() const { return Build(*this).run(); }

void XlsWriter::save(const stdfs::path& path) const { fs::write_atomic(path, build()); }

void write_table(const stdfs::path& xls, const table::Table& t,
                 const std::vector<std::string>& fields, std::string_view sheet_name) {
    const table::Layout& layout = t.layout();
    std::vector<std::size_t> columns;
    if (fields.empty()) {
        for (std::size_t f = 0; f < layout.size(); ++f) columns.push_back(f);
    } else {
        for (const auto& name : fields) columns.push_back(t.field(name));
    }
    const std::vector<table::RowId> rows = t.rows();
    if (rows.size() > max_row)
        throw Error(ErrorKind::Invalid,
                    "ตาราง " + (cp874::is_utf8(t.name()) ? t.name() : cp874::to_utf8(t.name())) +
                        " มี " + std::to_string(rows.size()) +
                        " แถว เกินกว่าที่แฟ้ม Excel จะเก็บได้ (ไม่เกิน 65,535 แถว) จึงไม่ได้เขียนแฟ้ม",
                    xls);

    std::string name(sheet_name);
    if (name.empty()) {
        // The table's name as on disk (UTF-8 from the file system) becomes the sheet's name.
        std::string table_name = t.name();
        name = cp874::is_utf8(table_name) ? cp874::from_utf8(table_name) : table_name;
        if (name.size() > 31) name.resize(31);
        if (name.empty()) name = "Sheet1";
    }
    XlsWriter w(name);
    for (std::size_t k = 0; k < columns.size(); ++k)
        w.set_text(0, static_cast<std::uint32_t>(k), layout[columns[k]].name);
    std::uint32_t r = 1;
    for (table::RowId row : rows) {
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const table::Field& field = layout[columns[k]];
            const std::size_t f = columns[k];
            const auto col = static_cast<std::uint32_t>(k);
            switch (field.type) {
                case 'N':
                case 'F':
                    w.set_scaled(r, col, t.scaled(row, f, field.decimals), field.decimals);
                    break;
                case 'D':
                    w.set_text(r, col, thaidate(t.date(row, f)));
                    break;
                case 'L':
                    w.set_text(r, col, t.logical(row, f) ? "T" : "F");
                    break;
                default:
                    w.set_text(r, col, t.text(row, f));
                    break;
            }
        }
        ++r;
    }
    w.save(xls);
}

}  // namespace kelvara::sheet
