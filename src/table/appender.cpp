// The append in place. The header is read and checked as far as the append needs it: the version,
// the lengths, the fields (name, type, width) and that the file holds the rows its count says.
#include "table/appender.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "base/fs.h"
#include "table/dbf_format.h"
#include "table/file_lock.h"
#include "table/table.h"

namespace kelvara::table {

namespace stdfs = std::filesystem;
using namespace detail;

namespace {

// The position of one field inside a row: `offset` counts from the row's first byte, which is the
// deletion flag, so the first field has offset 1.
struct Column {
    std::string name;
    Kind kind = Kind::Text;
    std::size_t offset = 0, width = 0;
};

// The header of a table as the append needs it.
struct Head {
    std::string fixed;  // the 32 bytes
    std::vector<Column> columns;
    std::string blank;  // a blank live row
    std::size_t header_length = 0, record_length = 0, count = 0;
    std::uint64_t size = 0;
    // Where the last row ends and the next one starts. With a header of 97 bytes and 3 rows of 19,
    // this is 97 + 57 = 154. The count is widened first so that the product is made in 64 bits.
    std::uint64_t end() const {
        return header_length + static_cast<std::uint64_t>(count) * record_length;
    }
};

[[noreturn]] void corrupt(const std::string& name, const stdfs::path& path, const std::string& what) {
    throw Error(ErrorKind::Corrupt, "ตาราง " + name + " เสียหาย: " + what, path);
}

// Every length used later for writing comes from here, so each is checked against the others and
// the file's size before a Head is returned. The rows themselves are not read.
Head read_head(const stdfs::path& path, const std::string& name) {
    std::error_code ec;
    if (!stdfs::is_regular_file(path, ec))
        throw Error(ErrorKind::NotFound, "ไม่พบตาราง " + name, path);
    Head h;
    h.size = stdfs::file_size(path, ec);
    std::ifstream in(path, std::ios::binary);
    if (!in || ec) throw Error(ErrorKind::Io, "อ่านตาราง " + name + " ไม่สำเร็จ", path);
    h.fixed.assign(header::kSize, '\0');
    if (!in.read(h.fixed.data(), static_cast<std::streamsize>(header::kSize)))
        corrupt(name, path, "ส่วนหัวของแฟ้มสั้นเกินไป");
    if (!version_info(static_cast<std::uint8_t>(h.fixed[0])))
        corrupt(name, path, "ไม่ใช่ตาราง dBase ที่โปรแกรมอ่านได้");
    h.header_length = get(h.fixed, header::kHeaderLength);
    h.record_length = get(h.fixed, header::kRecordLength);
    h.count = get(h.fixed, header::kRecordCount);
    // The lower bound asks for room for one field descriptor, and also keeps the subtraction below
    // from wrapping around.
    if (h.header_length < header::kSize + descriptor::kSize || h.header_length > h.size)
        corrupt(name, path, "ความยาวส่วนหัวไม่ถูกต้อง");
    std::string rest(h.header_length - header::kSize, '\0');
    if (!in.read(rest.data(), static_cast<std::streamsize>(rest.size())))
        throw Error(ErrorKind::Io, "อ่านตาราง " + name + " ไม่สำเร็จ", path);
    std::size_t offset = 1;
    // The template row grows field by field beside `offset`, both starting with the one-byte flag.
    h.blank.assign(1, kLive);
    for (std::size_t pos = 0; pos < rest.size() && rest[pos] != kTerminator;
         pos += descriptor::kSize) {
        if (pos + descriptor::kSize > rest.size()) corrupt(name, path, "รายการฟิลด์ในส่วนหัวไม่ครบ");
        const std::string_view d = std::string_view(rest).substr(pos, descriptor::kSize);
        Column c;
        const std::string_view raw = d.substr(descriptor::kNameOffset, descriptor::kNameSize);
        // A name that fills its slot has no NUL; find() then gives npos and the name is cut at 10
        // bytes.
        c.name.assign(raw.substr(0, std::min(raw.find('\0'), std::size_t{10})));
        // An unknown type letter becomes Kind::Opaque instead of an error: its width still counts
        // in the row, though no setter here can fill it.
        c.kind = type_info(static_cast<char>(get(d, descriptor::kType))).kind;
        c.width = get(d, descriptor::kLength);
        if (c.name.empty() || c.width == 0) corrupt(name, path, "รายการฟิลด์ในส่วนหัวไม่ถูกต้อง");
        c.offset = offset;
        offset += c.width;
        // Opaque fields and 4-byte memo references hold binary values, so their empty state is
        // zero bytes; a wider memo field holds text and gets spaces.
        const bool binary = c.kind == Kind::Opaque || (c.kind == Kind::Memo && c.width == 4);
        h.blank.append(c.width, binary ? '\0' : ' ');
        h.columns.push_back(std::move(c));
    }
    if (h.columns.empty()) corrupt(name, path, "ไม่มีฟิลด์ในตาราง");
    // Fields of 10 and 8 bytes end at offset 1 + 10 + 8 = 19, which must be the record length.
    // Otherwise new rows would not line up with those the header describes.
    if (offset != h.record_length)
        corrupt(name, path, "ความกว้างของฟิลด์รวมกันไม่เท่ากับความยาวระเบียนในส่วนหัว");
    if (h.end() > h.size)
        corrupt(name, path, "ส่วนหัวระบุ " + std::to_string(h.count) + " ระเบียน แต่แฟ้มมีข้อมูลไม่ถึง");
    return h;
}

// Brings different spellings of one file to one path, for the open check and the lock's name. If
// links cannot be resolved, the path is only made absolute and tidied.
std::string key_of(const stdfs::path& p) {
    std::error_code ec;
    const stdfs::path abs = stdfs::absolute(p, ec);
    if (ec) return p.lexically_normal().string();
    const stdfs::path canon = stdfs::weakly_canonical(abs, ec);
    return (ec ? abs.lexically_normal() : canon).string();
}

}  // namespace

AppendPlace append_place(const stdfs::path& path) {
    const Head h = read_head(path, path.stem().string());
    return {header::kSize, h.end(), h.size};
}

// `at` plus the size of `block` is where the next row will land. `out` stays null until the first
// write, so a small append touches the table only in finish().
struct InPlaceAppender::Impl {
    stdfs::path path;
    std::string name;
    FileLock lock;
    Head h;
    std::unique_ptr<fs::EditableFile> out;
    std::uint64_t at = 0;  // where the next block goes
    std::size_t announced = 0, added = 0;
    std::string block;  // rows made and not yet written; the last is the row being filled
    bool finished = false;
    Date last_date;  // the date set last, and its bytes: a log's rows share one
    std::string last_date_bytes = Date{}.to_dbf();

    static constexpr std::size_t kBlock = std::size_t{1} << 20;

    char* cell(std::size_t f, Kind k, const char* what) {
        if (added == 0) throw std::logic_error("InPlaceAppender: no row added to " + name);
        if (f >= h.columns.size()) throw std::out_of_range("field out of range in table " + name);
        const Column& c = h.columns[f];
        if (c.kind != k)
            throw Error(ErrorKind::Layout,
                        "ฟิลด์ " + c.name + " ของตาราง " + name + " ไม่ใช่ฟิลด์" + what, path);
        // The current row is the last `record_length` bytes of the block. With two rows of 19
        // bytes and a field at offset 11, the cell starts at 38 - 19 + 11 = 30.
        return block.data() + block.size() - h.record_length + c.offset;
    }

    void write_block() {
        out->write_at(at, block);
        // Moves on only once the write has returned; if it throws, `at` and the block are
        // unchanged.
        at += block.size();
        block.clear();
    }
};

InPlaceAppender::InPlaceAppender(const stdfs::path& table, std::size_t rows)
    : impl_(std::make_unique<Impl>()) {
    Impl& t = *impl_;
    t.path = key_of(table);
    t.name = table.stem().string();
    t.announced = rows;
    if (Table::is_open(t.path))
        throw std::logic_error("InPlaceAppender: " + t.path.string() + " is open in this process");
    std::error_code ec;
    if (!stdfs::is_regular_file(t.path, ec))
        throw Error(ErrorKind::NotFound, "ไม่พบตาราง " + t.name, table);
    if (!t.lock.acquire(lock_file_for(t.path), true))
        throw Error(ErrorKind::InUse, "ตาราง " + t.name + " กำลังถูกใช้งานอยู่ในโปรแกรมอื่น", table);
    // Read under the lock, so that another program taking the same lock cannot move the end of the
    // rows after it was measured.
    t.h = read_head(t.path, t.name);
    t.at = t.h.end();
    // A block is written once it reaches kBlock, so it can hold at most kBlock - 1 bytes, one more
    // row and the end-of-file mark: exactly this reserve.
    t.block.reserve(Impl::kBlock + t.h.record_length);
}

InPlaceAppender::~InPlaceAppender() {
    Impl& t = *impl_;
    // A null `out` means nothing was written. Otherwise the file is closed with its old header,
    // and an error in closing is swallowed because a destructor must not throw.
    if (t.finished || !t.out) return;
    try {
        t.out->close();
    } catch (...) {
    }
}

// Compares names without regard to case; if two fields share a name, the first wins.
std::size_t InPlaceAppender::field(std::string_view name) const {
    const Impl& t = *impl_;
    for (std::size_t i = 0; i < t.h.columns.size(); ++i) {
        const std::string& n = t.h.columns[i].name;
        if (n.size() == name.size() &&
            std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                // The casts matter for bytes above 127, which may be negative as char and are not
                // valid arguments to tolower().
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return i;
    }
    throw Error(ErrorKind::NotFound, "ไม่พบฟิลด์ " + std::string(name) + " ในตาราง " + t.name, t.path);
}

void InPlaceAppender::add_row() {
    Impl& t = *impl_;
    if (t.finished || t.added == t.announced)
        throw std::logic_error("InPlaceAppender: more rows than announced for " + t.name);
    // The full block is written here and not when it fills up, because the setters may still be
    // changing its last row.
    if (t.block.size() >= Impl::kBlock) {
        if (!t.out) t.out = fs::current().open_in_place(t.path);
        t.write_block();
    }
    t.block += t.h.blank;
    ++t.added;
}

void InPlaceAppender::set_text(std::size_t f, std::string_view cp874) {
    Impl& t = *impl_;
    char* c = t.cell(f, Kind::Text, "ข้อความ");
    const std::size_t width = t.h.columns[f].width;
    const std::size_t n = std::min(width, cp874.size());
    copy_bytes(c, cp874.data(), n);
    // Blanks the rest of the field, so a shorter text set over a longer one leaves no tail: "AB"
    // in a field of 5 becomes "AB" and three spaces.
    fill_blanks(c + n, width - n);
}

void InPlaceAppender::set_date(std::size_t f, const Date& date) {
    Impl& t = *impl_;
    char* c = t.cell(f, Kind::Date, "วันที่");
    // The cached date and its bytes start as a matching pair, so the comparison holds from the
    // first call.
    if (!(date == t.last_date)) {
        t.last_date = date;
        t.last_date_bytes = date.to_dbf();  // blanks for an invalid date
    }
    std::memcpy(c, t.last_date_bytes.data(), 8);
}

void InPlaceAppender::finish() {
    Impl& t = *impl_;
    if (t.finished) return;
    // Checked before the header is touched, so a wrong number of rows never reaches the record
    // count.
    if (t.added != t.announced)
        throw std::logic_error("InPlaceAppender: fewer rows than announced for " + t.name);
    if (!t.out) t.out = fs::current().open_in_place(t.path);
    // Goes out in the same write as the last rows. With no rows announced, the mark is still
    // rewritten and the header's date renewed.
    t.block.push_back(kEndOfFile);
    // Leaves `at` just past the mark. Two rows of 19 bytes added at 154 end at 193, so an old file
    // of 300 bytes is cut to 193, while one of 155 has simply grown.
    t.write_block();
    // What a writer left after the old end-of-file mark and the new rows did not cover.
    if (t.h.size > t.at) t.out->truncate(t.at);
    // The header last: until it is written the table reads as it was.
    std::string fixed = t.h.fixed;
    const Date today = clock::today();
    // The header holds the year as a distance from 1900, so 2024 is stored as 124.
    put(fixed, header::kYear, static_cast<std::uint32_t>(today.year - 1900));
    put(fixed, header::kMonth, static_cast<std::uint32_t>(today.month));
    put(fixed, header::kDay, static_cast<std::uint32_t>(today.day));
    put(fixed, header::kRecordCount, static_cast<std::uint32_t>(t.h.count + t.added));
    t.out->write_at(0, fixed);
    t.out->sync();
    t.out->close();
    t.out.reset();
    // Set only after the flush and close have succeeded; if a step before throws, the destructor
    // still closes the file.
    t.finished = true;
}

}  // namespace kelvara::table
