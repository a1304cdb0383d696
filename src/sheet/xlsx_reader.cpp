#include "sheet/xlsx_reader.h"

#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/cp874.h"
#include "base/error.h"
#include "sheet/cell_rules.h"
#include "sheet/xml_pull.h"
#include "table/table.h"

namespace kelvara::sheet {

namespace {

// Limits of the format itself, and of what is worth reading into memory.
constexpr std::size_t kMaxRows = 1048576;
constexpr std::size_t kMaxColumns = 16384;
constexpr std::size_t kMaxCells = 8'000'000;
constexpr zip_uint64_t kMaxPartBytes = 512ull << 20;  // the sheet and its strings, read in pieces
constexpr zip_uint64_t kMaxTreePartBytes = 16ull << 20;  // the small parts, read whole
// Of a text, no more characters are kept for a table than its widest field can take.
constexpr std::size_t kTableTextChars = 256;
// The texts of all cells together, where every cell is laid out with its own text.
constexpr std::size_t kMaxSheetTextBytes = std::size_t{128} << 20;

std::string shown(const stdfs::path& path) { return path.string(); }

using detail::cell_name;
using detail::XmlPull;

[[noreturn]] void damaged(const stdfs::path& path, const std::string& what) {
    throw Error(ErrorKind::Corrupt,
                "แฟ้ม " + shown(path) + " เสียหาย อ่านเป็นแฟ้ม Excel (.xlsx) ไม่ได้ (" + what + ")", path);
}

[[noreturn]] void not_a_workbook(const stdfs::path& path) {
    throw Error(ErrorKind::Layout, "แฟ้ม " + shown(path) + " เป็นแฟ้ม ZIP แต่ไม่ใช่สมุดงาน Excel (.xlsx)",
                path);
}

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};

class Archive {
  public:
    explicit Archive(const stdfs::path& path) : path_(path) {
        int err = 0;
        const std::string name = path.string();
        zip_.reset(zip_open(name.c_str(), ZIP_RDONLY, &err));
        if (!zip_) {
            if (err == ZIP_ER_NOENT)
                throw Error(ErrorKind::NotFound, "ไม่พบแฟ้ม " + shown(path), path);
            if (err == ZIP_ER_OPEN || err == ZIP_ER_READ)
                throw Error(ErrorKind::Io, "เปิดแฟ้ม " + shown(path) + " เพื่ออ่านไม่ได้", path);
            if (err == ZIP_ER_INCONS)
                throw Error(ErrorKind::Corrupt,
                            "แฟ้ม " + shown(path) +
                                " เสียหาย: สารบัญของแฟ้ม ZIP ระบุตำแหน่ง ขนาด หรือจำนวนรายการ"
                                "ที่ไม่ตรงกับข้อมูลที่แฟ้มมี",
                            path);
            damaged(path, "ZIP " + std::to_string(err));
        }
        std::error_code ec;
        file_size_ = stdfs::file_size(path, ec);
        if (ec) throw Error(ErrorKind::Io, "เปิดแฟ้ม " + shown(path) + " เพื่ออ่านไม่ได้", path);
    }

    bool has(const std::string& entry) const { return locate(entry) >= 0; }

    // A part read in pieces, as the XML reader asks for them.
    class Stream {
      public:
        Stream(zip_file_t* f, zip_uint64_t size, const stdfs::path& path, std::string entry)
            : f_(f), size_(size), path_(path), entry_(std::move(entry)) {}
        Stream(const Stream&) = delete;
        Stream& operator=(const Stream&) = delete;
        ~Stream() { zip_fclose(f_); }

        std::size_t read(char* out, std::size_t n) {
            const zip_int64_t got = zip_fread(f_, out, n);
            if (got < 0) damaged(path_, entry_);
            read_ += static_cast<zip_uint64_t>(got);
            // The part must hold exactly the bytes its entry states.
            if (read_ > size_ || (got == 0 && read_ != size_)) damaged(path_, entry_);
            return static_cast<std::size_t>(got);
        }

      private:
        zip_file_t* f_;
        zip_uint64_t size_, read_ = 0;
        const stdfs::path& path_;
        std::string entry_;
    };

    // `entry` opened for reading in pieces; nullptr when the archive has no such entry.
    std::unique_ptr<Stream> stream(const std::string& entry) const {
        zip_uint64_t size = 0;
        zip_file_t* f = open(entry, kMaxPartBytes, size);
        if (!f) return nullptr;
        return std::make_unique<Stream>(f, size, path_, entry);
    }

    // The bytes of `entry`, a small part read as a whole; std::nullopt when the archive has no
    // such entry.
    std::optional<std::string> read(const std::string& entry) const {
        zip_uint64_t size = 0;
        zip_file_t* f = open(entry, kMaxTreePartBytes, size);
        if (!f) return std::nullopt;
        std::string bytes(static_cast<std::size_t>(size), '\0');
        zip_int64_t got = bytes.empty() ? 0 : zip_fread(f, bytes.data(), bytes.size());
        char extra;
        const zip_int64_t more = zip_fread(f, &extra, 1);
        zip_fclose(f);
        if (got != static_cast<zip_int64_t>(bytes.size()) || more != 0) damaged(path_, entry);
        return bytes;
    }

  private:
    // Opens `entry` after checking what it claims; nullptr when there is no such entry.
    zip_file_t* open(const std::string& entry, zip_uint64_t limit, zip_uint64_t& size) const {
        const zip_int64_t index = locate(entry);
        if (index < 0) return nullptr;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip_.get(), static_cast<zip_uint64_t>(index), 0, &st) != 0 ||
            !(st.valid & ZIP_STAT_SIZE))
            damaged(path_, entry);
        // The sizes an entry claims are not believed before its bytes are made room for: a
        // workbook's parts are stored or deflated, the compressed bytes lie inside the file, and
        // deflate gives at most 1,032 bytes for one. A claim beyond that is a damaged entry.
        if (!(st.valid & ZIP_STAT_COMP_SIZE) || !(st.valid & ZIP_STAT_COMP_METHOD) ||
            (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE))
            damaged(path_, entry);
        if (st.comp_size > file_size_ ||
            st.size > (st.comp_method == ZIP_CM_STORE ? st.comp_size : st.comp_size * 1032 + 64))
            throw Error(ErrorKind::Corrupt,
                        "แฟ้ม " + shown(path_) + " เสียหาย: ส่วน " + entry + " ระบุขนาด " +
                            std::to_string(st.size) + " ไบต์ (บีบอัด " + std::to_string(st.comp_size) +
                            " ไบต์) เกินกว่าที่แฟ้มขนาด " + std::to_string(file_size_) + " ไบต์จะมีได้",
                        path_);
        if (st.size > limit)
            throw Error(ErrorKind::TooWide,
                        "แฟ้ม " + shown(path_) + " มีส่วน " + entry + " ใหญ่เกินกว่าจะอ่านได้", path_);
        zip_file_t* f = zip_fopen_index(zip_.get(), static_cast<zip_uint64_t>(index), 0);
        if (!f) damaged(path_, entry);
        size = st.size;
        return f;
    }

    zip_int64_t locate(const std::string& entry) const {
        return zip_name_locate(zip_.get(), entry.c_str(), ZIP_FL_NOCASE);
    }
    stdfs::path path_;
    std::uintmax_t file_size_ = 0;
    std::unique_ptr<zip_t, ZipCloser> zip_;
};

// An element's name without its namespace prefix ("x:row" -> "row").
std::string_view local(const pugi::xml_node& n) {
    std::string_view name = n.name();
    std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node child(const pugi::xml_node& n, std::string_view name) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && local(c) == name) return c;
    return {};
}

// The value of an attribute by its local name ("r:id" and "id" alike).
std::string_view attribute(const pugi::xml_node& n, std::string_view name) {
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
        std::string_view an = a.name();
        std::size_t colon = an.find(':');
        if ((colon == std::string_view::npos ? an : an.substr(colon + 1)) == name) return a.value();
    }
    return {};
}

void parse(pugi::xml_document& doc, const std::string& bytes, const stdfs::path& path,
           const std::string& entry) {
    pugi::xml_parse_result ok =
        doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_ws_pcdata);
    if (!ok) damaged(path, entry + ": " + ok.description());
}

// "xl/worksheets/sheet1.xml" from a relationship target, relative to the folder xl/ of the
// workbook or absolute from the archive's root.
std::string resolve(std::string_view base_folder, std::string_view target) {
    std::string path;
    if (!target.empty() && target.front() == '/')
        path = std::string(target.substr(1));
    else
        path = std::string(base_folder) + std::string(target);
    // Fold "a/../" and "./" as a relationship target may hold them.
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::string part =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

// A cell reference "BC12" as 0-based row and column; false when it is no reference in range.
bool parse_reference(std::string_view ref, std::size_t& row, std::size_t& col) {
    std::size_t i = 0, c = 0;
    while (i < ref.size() &&
           ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
        c = c * 26 + static_cast<std::size_t>((ref[i] | 0x20) - 'a' + 1);
        if (c > kMaxColumns) return false;
        ++i;
    }
    if (i == 0 || i == ref.size()) return false;
    std::size_t r = 0;
    for (; i < ref.size(); ++i) {
        if (ref[i] < '0' || ref[i] > '9') return false;
        r = r * 10 + static_cast<std::size_t>(ref[i] - '0');
        if (r > kMaxRows) return false;
    }
    if (r == 0) return false;
    row = r - 1;
    col = c - 1;
    return true;
}

bool parse_index(std::string_view text, std::size_t limit, std::size_t& out) {
    std::size_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size() || v == 0 || v > limit) return false;
    out = v - 1;
    return true;
}

// Which cell styles show a number as a date or a time: the built-in date and time formats and
// custom formats with day, month, year, hour or second codes outside quoted text and brackets.
struct DateStyles {
    std::vector<char> kind;  // per cell style: 0 number, 'd' date (maybe with time), 't' time
    bool date1904 = false;

    char of(std::string_view style) const {
        std::size_t k = 0;
        auto [p, ec] = std::from_chars(style.data(), style.data() + style.size(), k);
        if (ec != std::errc() || k >= kind.size()) return 0;
        return kind[k];
    }
};

char format_kind(unsigned id, std::string_view code) {
    if ((id >= 14 && id <= 17) || id == 22) return 'd';
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47)) return 't';
    if (code.empty()) return 0;
    bool date = false, time = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') {
            i = code.find('"', i + 1);
            if (i == std::string_view::npos) break;
        } else if (c == '[') {
            i = code.find(']', i + 1);
            if (i == std::string_view::npos) break;
        } else if (c == '\\') {
            ++i;
        } else {
            const char l = static_cast<char>(c | 0x20);
            if (l == 'd' || l == 'y') date = true;
            if (l == 'h' || l == 's') time = true;
            if (l == 'm') date = date || !time;
        }
    }
    return date ? 'd' : time ? 't' : 0;
}

DateStyles read_styles(const pugi::xml_node& style_sheet) {
    DateStyles out;
    std::unordered_map<unsigned, std::string> custom;
    for (pugi::xml_node f : child(style_sheet, "numFmts").children())
        if (f.type() == pugi::node_element && local(f) == "numFmt")
            custom[f.attribute("numFmtId").as_uint()] = std::string(attribute(f, "formatCode"));
    for (pugi::xml_node xf : child(style_sheet, "cellXfs").children()) {
        if (xf.type() != pugi::node_element || local(xf) != "xf") continue;
        const unsigned id = xf.attribute("numFmtId").as_uint();
        auto it = custom.find(id);
        out.kind.push_back(format_kind(id, it == custom.end() ? std::string_view() : it->second));
    }
    return out;
}

// A date serial number as the legacy reader gives a date cell: "YYYY-MM-DD", "HH:MM:SS", or both.
std::string date_text(double serial, char kind, bool date1904) {
    if (!(serial >= 0 && serial < 2958466)) return number_text(serial);  // beyond 9999-12-31
    long long days = static_cast<long long>(serial);
    long long seconds = static_cast<long long>((serial - static_cast<double>(days)) * 86400 + 0.5);
    if (seconds >= 86400) ++days, seconds -= 86400;
    char buf[40];
    const int h = static_cast<int>(seconds / 3600), mi = static_cast<int>(seconds / 60 % 60),
              se = static_cast<int>(seconds % 60);
    if (kind == 't' && days == 0) {
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, mi, se);
        return buf;
    }
    // Days since 1970-01-01; the 1900 system counts a 29 February 1900 that never was.
    long long z = date1904 ? days - 24107 : days < 61 ? days - 25568 : days - 25569;
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
    if (seconds == 0)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, h, mi, se);
    return buf;
}

struct Found {
    std::size_t row, col;
    Cell cell;
};

// Where the parts of the workbook are: the workbook itself (from the package's relationships),
// the first sheet, the shared strings and the styles (from the workbook's relationships, with
// the usual names where none is given).
struct Parts {
    std::string workbook = "xl/workbook.xml";
    std::string sheet, strings, styles;
};

Parts find_parts(const Archive& zip, const stdfs::path& xlsx, pugi::xml_document& workbook) {
    Parts parts;
    if (std::optional<std::string> root_rels = zip.read("_rels/.rels")) {
        pugi::xml_document rels;
        parse(rels, *root_rels, xlsx, "_rels/.rels");
        for (pugi::xml_node r : child(rels, "Relationships").children()) {
            std::string_view type = attribute(r, "Type");
            if (type.size() >= 14 && type.substr(type.size() - 14) == "officeDocument")
                parts.workbook = resolve("", attribute(r, "Target"));
        }
    }
    std::optional<std::string> workbook_bytes = zip.read(parts.workbook);
    if (!workbook_bytes) not_a_workbook(xlsx);
    parse(workbook, *workbook_bytes, xlsx, parts.workbook);
    pugi::xml_node sheet = child(child(child(workbook, "workbook"), "sheets"), "sheet");
    if (!sheet)
        throw Error(ErrorKind::Layout, "แฟ้ม " + shown(xlsx) + " ไม่มีแผ่นงาน (worksheet)", xlsx);
    const std::string sheet_id(attribute(sheet, "id"));

    const std::size_t slash = parts.workbook.rfind('/');
    const std::string folder =
        slash == std::string::npos ? "" : parts.workbook.substr(0, slash + 1);
    const std::string rels_part =
        folder + "_rels/" + parts.workbook.substr(folder.size()) + ".rels";
    if (std::optional<std::string> rels_bytes = zip.read(rels_part)) {
        pugi::xml_document rels;
        parse(rels, *rels_bytes, xlsx, rels_part);
        for (pugi::xml_node r : child(rels, "Relationships").children()) {
            std::string_view type = attribute(r, "Type");
            if (attribute(r, "Id") == sheet_id)
                parts.sheet = resolve(folder, attribute(r, "Target"));
            if (type.size() >= 13 && type.substr(type.size() - 13) == "sharedStrings")
                parts.strings = resolve(folder, attribute(r, "Target"));
            if (type.size() >= 6 && type.substr(type.size() - 6) == "styles")
                parts.styles = resolve(folder, attribute(r, "Target"));
        }
    }
    if (parts.sheet.empty()) parts.sheet = folder + "worksheets/sheet1.xml";
    if (parts.strings.empty()) parts.strings = folder + "sharedStrings.xml";
    if (parts.styles.empty()) parts.styles = folder + "styles.xml";
    return parts;
}

// The styles that make a number a date or time, and the workbook's date system.
DateStyles read_date_styles(const Archive& zip, const stdfs::path& xlsx, const std::string& part,
                            const pugi::xml_document& workbook) {
    DateStyles styles;
    if (std::optional<std::string> bytes = zip.read(part)) {
        pugi::xml_document doc;
        parse(doc, *bytes, xlsx, part);
        styles = read_styles(child(doc, "styleSheet"));
    }
    const std::string_view d1904 =
        attribute(child(child(workbook, "workbook"), "workbookPr"), "date1904");
    styles.date1904 = d1904 == "1" || d1904 == "true";
    return styles;
}

// The shared strings in UTF-8, in one block: a workbook may hold millions of them.
class SharedStrings {
  public:
    std::size_t size() const { return ends_.size(); }
    std::string_view at(std::size_t k) const {
        const std::size_t begin = k == 0 ? 0 : ends_[k - 1];
        return std::string_view(bytes_).substr(begin, ends_[k] - begin);
    }
    void add(std::string_view s) {
        bytes_ += s;
        ends_.push_back(bytes_.size());
    }

  private:
    std::string bytes_;
    std::vector<std::size_t> ends_;
};

// The source of an XmlPull over a part of the archive.
XmlPull pull(Archive::Stream& part, const stdfs::path& xlsx, const std::string& name) {
    return XmlPull([&part](char* out, std::size_t n) { return part.read(out, n); },
                   [&xlsx, name](const std::string& what) { damaged(xlsx, name + ": " + what); });
}

// The element path of the events read so far, by local names.
class Path {
  public:
    void follow(XmlPull::Event e, const XmlPull& x) {
        if (e == XmlPull::Event::Start) names_.emplace_back(x.name());
        if (e == XmlPull::Event::End) names_.pop_back();
    }
    // True when the open elements are exactly `names`.
    bool is(std::initializer_list<std::string_view> names) const {
        if (names.size() != names_.size()) return false;
        std::size_t i = 0;
        for (std::string_view n : names)
            if (names_[i++] != n) return false;
        return true;
    }
    std::size_t size() const { return names_.size(); }

  private:
    std::vector<std::string> names_;
};

// The shared strings; none when the part is missing. A string item's text is its <t>, or the <t>
// of each run <r>; phonetic runs are left out. Of each, at most `keep` bytes are kept.
SharedStrings read_shared_strings(const Archive& zip, const stdfs::path& xlsx,
                                  const std::string& part, std::size_t keep) {
    SharedStrings strings;
    std::unique_ptr<Archive::Stream> in = zip.stream(part);
    if (!in) return strings;
    XmlPull x = pull(*in, xlsx, part);
    Path path;
    std::string item;
    for (XmlPull::Event e; (e = x.next()) != XmlPull::Event::Done;) {
        path.follow(e, x);
        if (e == XmlPull::Event::Start && path.is({"sst", "si"})) {
            item.clear();
        } else if (e == XmlPull::Event::End && path.is({"sst"}) && x.name() == "si") {
            if (strings.size() >= kMaxCells)
                throw Error(ErrorKind::TooWide, "แฟ้ม " + shown(xlsx) + " มีข้อความมากเกินกว่าจะอ่านได้",
                            xlsx);
            strings.add(item);
        } else if (e == XmlPull::Event::Text &&
                   (path.is({"sst", "si", "t"}) || path.is({"sst", "si", "r", "t"}))) {
            item.append(x.text(), 0, keep > item.size() ? keep - item.size() : 0);
        }
        // Texts are kept only where a string item's text stands.
        x.keep_text(path.size() >= 2 && path.size() <= 4 ? keep : 0);
    }
    return strings;
}

// One cell with a value as the worksheet gives it: a number, or a text - a shared string by its
// index, or its own text in UTF-8 (inline, a formula's text, an error, a date shown as text).
struct RawCell {
    std::size_t row = 0, col = 0;
    Cell::Kind kind = Cell::Empty;
    double number = 0;
    std::optional<std::size_t> shared;
    std::string text;
};

// Reads the cells of one worksheet part, in pieces, handing each cell with a value to `take`.
class SheetCells {
  public:
    SheetCells(const stdfs::path& xlsx, const SharedStrings& strings, const DateStyles& styles,
               std::size_t keep)
        : xlsx_(xlsx), strings_(strings), styles_(styles), keep_(keep) {}

    template <class Take>
    void read(Archive::Stream& part, const std::string& name, Take&& take) {
        XmlPull x = pull(part, xlsx_, name);
        Path path;
        std::size_t next_row = 0, next_col = 0, r = 0;
        // The cell being read.
        std::size_t cr = 0, cc = 0;
        std::string type, style, value, inline_text;
        bool has_value = false, in_value = false, has_inline = false;
        for (XmlPull::Event e; (e = x.next()) != XmlPull::Event::Done;) {
            path.follow(e, x);
            if (e == XmlPull::Event::Start) {
                if (path.is({"worksheet", "sheetData", "row"})) {
                    r = next_row;
                    if (std::string_view rr = x.attribute("r");
                        !rr.empty() && !parse_index(rr, SIZE_MAX - 1, r))
                        damaged(xlsx_, "row " + std::string(rr.substr(0, 40)));
                    if (r >= kMaxRows) too_many_rows();
                    next_row = r + 1;
                    next_col = 0;
                } else if (path.is({"worksheet", "sheetData", "row", "c"})) {
                    cr = r;
                    cc = next_col;
                    if (std::string_view ref = x.attribute("r"); !ref.empty()) {
                        if (!parse_reference(ref, cr, cc))
                            damaged(xlsx_, "cell " + std::string(ref));
                        cr = r;  // a cell belongs to the row it stands in
                    }
                    if (cc >= kMaxColumns) damaged(xlsx_, "column");
                    next_col = cc + 1;
                    type = x.attribute("t");
                    style = x.attribute("s");
                    value.clear();
                    inline_text.clear();
                    has_value = has_inline = false;
                } else if (path.is({"worksheet", "sheetData", "row", "c", "v"})) {
                    in_value = !has_value;  // the first <v> is the value
                    has_value = true;
                } else if (path.is({"worksheet", "sheetData", "row", "c", "is"})) {
                    has_inline = true;
                }
            } else if (e == XmlPull::Event::Text) {
                if (in_value && path.is({"worksheet", "sheetData", "row", "c", "v"}))
                    value.append(x.text(), 0, room(value, kValueBytes));
                else if (path.is({"worksheet", "sheetData", "row", "c", "is", "t"}) ||
                         path.is({"worksheet", "sheetData", "row", "c", "is", "r", "t"}))
                    inline_text.append(x.text(), 0, room(inline_text, keep_));
            } else if (path.is({"worksheet", "sheetData", "row", "c"}) && x.name() == "v") {
                in_value = false;
            } else if (path.is({"worksheet", "sheetData", "row"}) && x.name() == "c") {
                RawCell cell =
                    make_cell(cr, cc, type, style, has_value, value, has_inline, inline_text);
                if (cell.kind != Cell::Empty) {
                    rows = std::max(rows, cr + 1);
                    width = std::max(width, cc + 1);
                    take(std::move(cell));
                }
            }
            x.keep_text(path.size() >= 5 ? std::max(keep_, kValueBytes) : 0);
        }
    }

    std::size_t rows = 0, width = 0;

  private:
    // A number's text longer than this is no number.
    static constexpr std::size_t kValueBytes = 4096;

    static std::size_t room(const std::string& s, std::size_t limit) {
        return limit > s.size() ? limit - s.size() : 0;
    }

    [[noreturn]] void too_many_rows() const {
        throw Error(ErrorKind::TooWide,
                    "แผ่นงานแรกของแฟ้ม " + shown(xlsx_) + " มีแถวเกิน " + std::to_string(kMaxRows) +
                        " แถว ซึ่งเกินขนาดของแผ่นงาน Excel ใหญ่เกินกว่าจะอ่านได้",
                    xlsx_);
    }

    RawCell make_cell(std::size_t cr, std::size_t cc, std::string_view type, std::string_view style,
                      bool has_value, std::string& value, bool has_inline,
                      std::string& inline_text) const {
        RawCell cell;
        cell.row = cr;
        cell.col = cc;
        if (type == "inlineStr") {
            if (has_inline) {
                cell.kind = Cell::Text;
                cell.text = std::move(inline_text);
            }
        } else if (!has_value) {
            // no value: an empty (perhaps only formatted) cell
        } else if (type == "s") {
            std::size_t k = 0;
            auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), k);
            if (ec != std::errc() || p != value.data() + value.size() || k >= strings_.size())
                damaged(xlsx_, "shared string " + value.substr(0, 40) + " at " + cell_name(cr, cc));
            cell.kind = Cell::Text;
            cell.shared = k;
        } else if (type == "str" || type == "e" || type == "d") {
            cell.kind = Cell::Text;
            value.resize(std::min(value.size(), keep_));
            cell.text = std::move(value);
        } else {
            // "n", "b" or no type: a number.
            if (value.size() >= kValueBytes) damaged(xlsx_, "number at " + cell_name(cr, cc));
            std::string_view num = value;
            while (!num.empty() && (num.front() == ' ' || num.front() == '+')) num.remove_prefix(1);
            while (!num.empty() && num.back() == ' ') num.remove_suffix(1);
            double d = 0;
            auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), d);
            if (ec != std::errc() || p != num.data() + num.size())
                damaged(xlsx_, "number at " + cell_name(cr, cc));
            cell.kind = Cell::Number;
            cell.number = d;
            // A date or time reads as its text, as the legacy reader gives it.
            if (type != "b")
                if (const char kind = styles_.of(style)) {
                    cell.kind = Cell::Text;
                    cell.text = date_text(d, kind, styles_.date1904);
                }
        }
        return cell;
    }

    const stdfs::path& xlsx_;
    const SharedStrings& strings_;
    const DateStyles& styles_;
    std::size_t keep_;
};

// The archive's parts, found and opened, for one reading of the first sheet.
struct OpenWorkbook {
    Archive zip;
    Parts parts;
    DateStyles styles;
    SharedStrings strings;
    std::unique_ptr<Archive::Stream> sheet;

    OpenWorkbook(const stdfs::path& xlsx, std::size_t keep) : zip(xlsx) {
        if (!zip.has("[Content_Types].xml") && !zip.has("xl/workbook.xml")) not_a_workbook(xlsx);
        pugi::xml_document workbook;
        parts = find_parts(zip, xlsx, workbook);
        styles = read_date_styles(zip, xlsx, parts.styles, workbook);
        strings = read_shared_strings(zip, xlsx, parts.strings, keep);
        sheet = zip.stream(parts.sheet);
        if (!sheet) damaged(xlsx, parts.sheet);
    }
};

[[noreturn]] void too_much_text(const stdfs::path& xlsx) {
    throw Error(ErrorKind::TooWide,
                "แผ่นงานแรกของแฟ้ม " + shown(xlsx) + " มีข้อความรวมกันมากเกินกว่าจะอ่านได้", xlsx);
}

// CP874 from UTF-8 naming the cell when the text holds a character CP874 cannot.
std::string cell_cp874(std::string_view utf8, const stdfs::path& xlsx, std::size_t row,
                       std::size_t col) {
    try {
        return cp874::from_utf8(utf8);
    } catch (const Error& e) {
        throw Error(ErrorKind::Encoding,
                    "แฟ้ม " + shown(xlsx) + " " + cell_name(row, col) + ": " + e.message(), xlsx);
    }
}

// The first `chars` characters of UTF-8 text.
std::string_view utf8_prefix(std::string_view s, std::size_t chars) {
    std::size_t end = 0;
    for (std::size_t n = 0; end < s.size() && n < chars; ++n) do
            ++end;
        while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80);
    return s.substr(0, end);
}

}  // namespace

std::vector<Row> read_xlsx_first_sheet(const stdfs::path& xlsx) {
    const std::size_t whole = SIZE_MAX;
    OpenWorkbook book(xlsx, whole);
    SheetCells cells(xlsx, book.strings, book.styles, whole);
    std::vector<Found> found;
    std::size_t text_bytes = 0;
    cells.read(*book.sheet, book.parts.sheet, [&](RawCell&& c) {
        Cell cell;
        cell.kind = c.kind;
        cell.number = c.number;
        if (c.kind == Cell::Text) {
            cell.text = cell_cp874(c.shared ? book.strings.at(*c.shared) : std::string_view(c.text),
                                   xlsx, c.row, c.col);
            // Every cell holds its own copy here: a long shared string in many cells is refused.
            cell.text.shrink_to_fit();  // the conversion leaves room for three bytes a character
            text_bytes += cell.text.capacity();
            if (text_bytes > kMaxSheetTextBytes) too_much_text(xlsx);
        }
        found.push_back({c.row, c.col, std::move(cell)});
    });
    const std::size_t rows = cells.rows, width = cells.width;

    // The grid is bounded by the cells the file holds, not by the references it names: two cells
    // at opposite corners must not cost a grid of millions (as the legacy reader does).
    const std::size_t limit =
        std::min(kMaxCells, std::max<std::size_t>(1'000'000, 32 * found.size()));
    if (rows != 0 && width > limit / rows)
        throw Error(ErrorKind::TooWide,
                    "แผ่นงานแรกของแฟ้ม " + shown(xlsx) + " มี " + std::to_string(rows) + " แถว " +
                        std::to_string(width) + " คอลัมน์ ใหญ่เกินกว่าจะอ่านได้",
                    xlsx);
    std::vector<Row> out(rows, Row(width));
    for (Found& f : found) out[f.row][f.col] = std::move(f.cell);
    return out;
}

std::size_t read_xlsx_into_table(const stdfs::path& xlsx, table::Table& t) {
    // Of every text only what the widest field can take is kept and converted, and a shared
    // string is converted once however many cells show it.
    const std::size_t keep = kTableTextChars * 4;  // UTF-8 bytes of that many characters
    OpenWorkbook book(xlsx, keep);
    SheetCells cells(xlsx, book.strings, book.styles, keep);
    const table::Layout& layout = t.layout();
    std::unordered_map<std::size_t, std::string> shared_cp874;
    std::vector<std::vector<detail::Prepared>> prepared;
    std::size_t cell_count = 0;
    cells.read(*book.sheet, book.parts.sheet, [&](RawCell&& c) {
        if (c.col >= layout.size()) return;
        if (++cell_count > kMaxCells)
            throw Error(ErrorKind::TooWide,
                        "แผ่นงานแรกของแฟ้ม " + shown(xlsx) + " มีเซลล์มากเกินกว่าจะอ่านได้", xlsx);
        std::string own;
        const std::string* text = &own;
        if (c.kind == Cell::Text) {
            if (c.shared) {
                auto it = shared_cp874.find(*c.shared);
                if (it == shared_cp874.end())
                    it = shared_cp874
                             .emplace(*c.shared, cell_cp874(utf8_prefix(book.strings.at(*c.shared),
                                                                        kTableTextChars),
                                                            xlsx, c.row, c.col))
                             .first;
                text = &it->second;
            } else {
                own = cell_cp874(utf8_prefix(c.text, kTableTextChars), xlsx, c.row, c.col);
            }
        }
        if (prepared.size() <= c.row) prepared.resize(c.row + 1);
        std::vector<detail::Prepared>& row = prepared[c.row];
        if (row.size() <= c.col) row.resize(c.col + 1);
        row[c.col] = detail::prepare_cell(
            layout[c.col], c.kind, c.number, *text, detail::TextCode::Cp874,
            [&]() -> const std::string& { return *text; }, detail::CellPlace{xlsx, c.row, c.col});
    });
    return detail::append_prepared(t, prepared);
}

}  // namespace kelvara::sheet
