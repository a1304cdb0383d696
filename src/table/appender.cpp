#include "table/appender.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

#include "base/clock.h"
#include "base/cp874.h"
#include "base/error.h"
#include "base/fs.h"
#include "base/platform.h"
#include "base/text.h"
#include "table/dbf_format.h"
#include "table/file_lock.h"
#include "table/table.h"
#include "table/table_file.h"

namespace kelvara::table {

using namespace detail;

// The making of rows, which both ways share; they differ in where a full block goes and how the
// file is put in place at the end.
struct TableAppender::Impl {
    stdfs::path path;
    std::string name;
    static constexpr const char* kind = "TableAppender";
    FileLock lock;
    Structure s;
    std::size_t header_length = 0;  // in the old file
    std::size_t old_rows = 0;
    std::uint64_t size = 0;  // of the old file
    std::size_t announced = 0, added = 0;
    std::string block;  // rows made and not yet written; the last is the row being filled
    bool finished = false;
    Date last_date;  // the date set last, and its bytes: a log's rows share one
    std::string last_date_bytes = Date{}.to_dbf();

    static constexpr std::size_t kBlock = std::size_t{1} << 20;

    virtual ~Impl() = default;
    virtual void write_block() = 0;
    // After the last block: the file put in place.
    virtual void put_in_place() = 0;

    // Takes the table exclusively and reads its header (checked as Table::open checks it).
    void open(const stdfs::path& table, std::size_t rows) {
        path = canonical_of(table);
        name = table.stem().string();
        announced = rows;
        if (Table::is_open(path))
            throw std::logic_error(std::string(kind) + ": " + path.string() +
                                   " is open in this process");
        std::error_code ec;
        if (!stdfs::is_regular_file(path, ec))
            throw Error(ErrorKind::NotFound, "ไม่พบตาราง " + name, table);
        if (!lock.acquire(lock_file_for(path), true)) in_use(name, table);
        old_rows = read_header(path, name, table, s, header_length, size);
        block.reserve(kBlock + s.record_length);
    }

    std::uint64_t end_of_rows() const {
        return header_length + static_cast<std::uint64_t>(old_rows) * s.record_length;
    }

    char* cell(std::size_t f, Kind k, const char* what) {
        if (added == 0) throw std::logic_error(std::string(kind) + ": no row added to " + name);
        if (f >= s.field_count) throw std::out_of_range("field out of range in table " + name);
        if (s.spots[f].kind != k)
            throw Error(ErrorKind::Layout,
                        "ฟิลด์ " + s.layout[f].name + " ของตาราง " + name + " ไม่ใช่ฟิลด์" + what, path);
        return block.data() + block.size() - s.record_length + s.spots[f].offset;
    }

    std::size_t field(std::string_view wanted) const {
        for (std::size_t i = 0; i < s.layout.size(); ++i)
            if (text::iequals(s.layout[i].name, wanted)) return i;
        throw Error(ErrorKind::NotFound, "ไม่พบฟิลด์ " + std::string(wanted) + " ในตาราง " + name,
                    path);
    }

    void add_row() {
        if (finished || added == announced)
            throw std::logic_error(std::string(kind) + ": more rows than announced for " + name);
        if (block.size() >= kBlock) write_block();
        block += s.blank;
        ++added;
    }

    void set_text(std::size_t f, std::string_view cp874) {
        char* c = cell(f, Kind::Text, "ข้อความ");
        const std::size_t width = s.spots[f].width;
        const std::size_t n = std::min(width, cp874.size());
        copy_bytes(c, cp874.data(), n);
        fill_blanks(c + n, width - n);
    }

    void set_scaled(std::size_t f, std::int64_t value, int scale) {
        char* c = cell(f, Kind::Number, "ตัวเลข");
        const Field& fd = s.layout[f];
        if (write_number(value, scale, fd.width, fd.decimals, c) != NumberWrite::Ok)
            throw Error(ErrorKind::TooWide,
                        "ค่า " + number_text(value, scale) + " ยาวเกินฟิลด์ " + fd.name + " (" +
                            field_shape(fd) + ") ของตาราง " + name,
                        path);
    }

    void set_date(std::size_t f, const Date& date) {
        char* c = cell(f, Kind::Date, "วันที่");
        if (!(date == last_date)) {
            last_date = date;
            last_date_bytes = date.to_dbf();  // blanks for an invalid date
        }
        std::memcpy(c, last_date_bytes.data(), 8);
    }

    // The rows and the end-of-file mark; std::logic_error unless exactly the rows announced came.
    void last_block() {
        if (added != announced)
            throw std::logic_error(std::string(kind) + ": fewer rows than announced for " + name);
        block.push_back(kEndOfFile);
        write_block();
    }
};

namespace {

// By a copy: the new file beside the old one, renamed over it.
struct ByCopy final : TableAppender::Impl {
    stdfs::path beside;
    std::unique_ptr<fs::WritableFile> out;

    ByCopy(const stdfs::path& table, std::size_t rows, bool keep_rows) {
        open(table, rows);
        if (!keep_rows) old_rows = 0;  // the table's rows are left out of the new file
        beside = fs::temp_beside(path);
        out = fs::current().create(beside);
        try {
            std::string header(s.header_length(), '\0');
            write_header(s, old_rows + rows, header.data());
            out->append(header);
            copy_old_rows();
        } catch (...) {
            out.reset();
            remove_beside();
            throw;
        }
    }

    ~ByCopy() override {
        if (finished || !out) return;
        try {
            out->close();
        } catch (...) {
        }
        remove_beside();
    }

    void remove_beside() noexcept {
        try {
            fs::current().remove(beside);
        } catch (...) {
        }
    }

    void write_block() override {
        out->append(block);
        block.clear();
    }

    // The old file's rows, a block at a time.
    void copy_old_rows() {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw Error(ErrorKind::Io, "อ่านตาราง " + name + " ไม่สำเร็จ", path);
        in.seekg(static_cast<std::streamoff>(header_length));
        std::string buffer(kBlock, '\0');
        for (std::uint64_t left = static_cast<std::uint64_t>(old_rows) * s.record_length; left;) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kBlock));
            if (!in.read(buffer.data(), static_cast<std::streamsize>(n)))
                throw Error(ErrorKind::Io, "อ่านตาราง " + name + " ไม่สำเร็จ", path);
            out->append(std::string_view(buffer.data(), n));
            left -= n;
        }
    }

    void put_in_place() override {
        fs::FileSystem& f = fs::current();
        try {
            out->sync();
            out->close();
            out.reset();
            platform::carry_permissions(path, beside);
            f.rename(beside, path);
        } catch (...) {
            out.reset();
            remove_beside();
            throw;
        }
        finished = true;
        f.sync_dir(path.parent_path());
    }
};

// In place: the rows after the old ones, then the header.
struct InPlace final : TableAppender::Impl {
    std::unique_ptr<fs::EditableFile> out;
    std::uint64_t at = 0;  // where the next block goes

    InPlace(const stdfs::path& table, std::size_t rows) {
        open(table, rows);
        at = end_of_rows();
    }

    ~InPlace() override {
        if (finished || !out) return;
        try {
            out->close();
        } catch (...) {
        }
    }

    void write_block() override {
        if (!out) out = fs::current().open_in_place(path);
        out->write_at(at, block);
        at += block.size();
        block.clear();
    }

    void put_in_place() override {
        // What a writer left after the old end-of-file mark and the new rows did not cover.
        if (size > at) out->truncate(at);
        // The header last: until it is written the table reads as it was.
        std::string fixed = s.head;
        const Date today = clock::today();
        put(fixed, header::kYear, static_cast<std::uint32_t>(today.year - 1900));
        put(fixed, header::kMonth, static_cast<std::uint32_t>(today.month));
        put(fixed, header::kDay, static_cast<std::uint32_t>(today.day));
        put(fixed, header::kRecordCount, static_cast<std::uint32_t>(old_rows + added));
        out->write_at(0, fixed);
        out->sync();
        out->close();
        out.reset();
        finished = true;
    }
};

}  // namespace

TableAppender::TableAppender(const stdfs::path& table, std::size_t rows, Append way) {
    if (way == Append::InPlace)
        impl_ = std::make_unique<InPlace>(table, rows);
    else
        impl_ = std::make_unique<ByCopy>(table, rows, way == Append::ByCopy);
}

TableAppender::~TableAppender() = default;

std::size_t TableAppender::field(std::string_view name) const { return impl_->field(name); }
void TableAppender::add_row() { impl_->add_row(); }
void TableAppender::set_text(std::size_t f, std::string_view v) { impl_->set_text(f, v); }
void TableAppender::set_date(std::size_t f, const Date& d) { impl_->set_date(f, d); }
void TableAppender::set_scaled(std::size_t f, std::int64_t value, int scale) {
    impl_->set_scaled(f, value, scale);
}

void TableAppender::finish() {
    if (impl_->finished) return;
    impl_->last_block();
    impl_->put_in_place();
}

AppendPlace append_place(const stdfs::path& path) {
    Structure s;
    std::size_t header_length = 0;
    std::uint64_t size = 0;
    const std::size_t count = read_header(path, path.stem().string(), path, s, header_length, size);
    return {header::kSize, header_length + static_cast<std::uint64_t>(count) * s.record_length,
            size};
}

}  // namespace kelvara::table
