#include "table/table.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <numeric>
#include <stdexcept>
#include <unordered_map>

#include "base/clock.h"
#include "base/cp874.h"
#include "base/error.h"
#include "base/fs.h"
#include "base/platform.h"
#include "base/text.h"
#include "table/appender.h"
#include "table/dbf_format.h"
#include "table/field_reader.h"
#include "table/file_lock.h"
#include "table/table_file.h"

namespace kelvara::table {

using namespace detail;

namespace {

constexpr auto same_name = text::iequals;

// Bytes of a file shown in a Thai message: ASCII as is, Thai through the code page, everything
// else as \xNN so that a damaged value is visible exactly.
std::string shown(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else if (c >= 0x80) {
            std::string u = cp874::to_utf8(std::string(1, static_cast<char>(c)));
            out += u == "\xEF\xBF\xBD" ? std::string(hex) : u;
        } else {
            out += hex;
        }
    }
    return out;
}

std::string row_text(RowId row) { return "ระเบียนที่ " + std::to_string(row + 1); }

// How one value moves from a field of one layout into a field of another.
enum class Conv { Ok, NotNumber, NotDate, TooWide, TooPrecise, Overflow };

bool convertible(const Field& from, const Field& to) {
    if (from.type == to.type && from.width == to.width && from.decimals == to.decimals) return true;
    Kind a = type_info(from.type).kind, b = type_info(to.type).kind;
    switch (b) {
        case Kind::Text:
            return a == Kind::Text || a == Kind::Number || a == Kind::Date || a == Kind::Logical;
        case Kind::Number:
        case Kind::Date:
        case Kind::Logical:
            return a == b || a == Kind::Text;
        case Kind::Memo:
        case Kind::Opaque:
            return false;
    }
    return false;
}

// A number, date or logical field's bytes without blank or NUL padding at either end.
std::string_view trim(std::string_view s) { return text::trim_set(s, std::string_view(" \0", 2)); }

// `src` holds the source bytes of a field of kind `from`; `out` receives `to.width` bytes.
Conv convert(Kind from, std::string_view src, const Field& to, char* out) {
    auto width = static_cast<std::size_t>(to.width);
    switch (type_info(to.type).kind) {
        case Kind::Text: {
            // Text keeps its leading blanks; numbers lose their alignment.
            std::string_view v = from == Kind::Text ? src : trim(src);
            std::size_t n = std::min(v.size(), width);
            std::memcpy(out, v.data(), n);
            std::memset(out + n, ' ', width - n);
            return Conv::Ok;
        }
        case Kind::Number: {
            std::int64_t v = 0;
            bool inexact = false;
            switch (read_number(src, to.decimals, v, &inexact)) {
                case NumberRead::NotNumber:
                    return Conv::NotNumber;
                case NumberRead::Overflow:
                    return Conv::Overflow;
                case NumberRead::Ok:
                    break;
            }
            if (inexact) return Conv::TooPrecise;
            switch (write_number(v, to.decimals, to.width, to.decimals, out)) {
                case NumberWrite::Ok:
                    return Conv::Ok;
                case NumberWrite::TooWide:
                    return Conv::TooWide;
                case NumberWrite::TooPrecise:
                    return Conv::TooPrecise;
            }
            return Conv::TooWide;
        }
        case Kind::Date: {
            std::string_view v = trim(src);
            if (v.empty() || v == "00000000") {
                std::memset(out, ' ', width);
                return Conv::Ok;
            }
            if (!Date::from_dbf(v).valid()) return Conv::NotDate;
            std::memcpy(out, v.data(), 8);
            return Conv::Ok;
        }
        case Kind::Logical: {
            std::string_view v = trim(src);
            out[0] = v.empty() ? ' ' : v[0];
            return Conv::Ok;
        }
        case Kind::Memo:
        case Kind::Opaque:
            break;
    }
    return Conv::TooWide;
}

// The Thai message for a value that did not convert. `where` names the source ("ตาราง X
// ระเบียนที่ n" or "แฟ้ม Y บรรทัดที่ n"), `table` the target table.
[[noreturn]] void conversion_failed(Conv c, const std::string& where, const std::string& table,
                                    const Field& to, std::string_view src,
                                    const stdfs::path& path) {
    std::string value = "\"" + shown(trim(src)) + "\"";
    switch (c) {
        case Conv::NotNumber:
            throw Error(ErrorKind::Invalid, where + " ฟิลด์ " + to.name + " มีข้อมูลที่ไม่ใช่ตัวเลข " + value,
                        path);
        case Conv::NotDate:
            throw Error(ErrorKind::Invalid, where + " ฟิลด์ " + to.name + " มีข้อมูลที่ไม่ใช่วันที่ " + value,
                        path);
        case Conv::TooPrecise:
            throw Error(ErrorKind::TooWide,
                        where + ": ค่า " + value + " มีทศนิยมมากกว่าที่ฟิลด์ " + to.name + " (" +
                            field_shape(to) + ") ของตาราง " + table + " เก็บได้",
                        path);
        case Conv::TooWide:
        case Conv::Overflow:
        case Conv::Ok:
            break;
    }
    throw Error(ErrorKind::TooWide,
                where + ": ค่า " + value + " ยาวเกินฟิลด์ " + to.name + " (" + field_shape(to) +
                    ") ของตาราง " + table,
                path);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

struct Table::Impl {
    stdfs::path path;
    std::string key;
    std::string name;
    OpenMode mode = OpenMode::Exclusive;
    FileLock lock;
    bool closed = false;

    Structure s;
    // The file as last read or written, without its end-of-file mark, with the working rows in
    // place of the saved ones: the header's `at` bytes, then record_length bytes per row. The
    // header bytes are only written, by save(), which writes the buffer as the file as it stands.
    fs::Bytes data;
    std::size_t at = 0;
    // Changes are pending in `data`. The rows as saved are not kept beside them (that would hold
    // every changed table twice): they are the file's, which this process wrote or read last and
    // holds locked, and revert() reads them back from it.
    bool pending = false;
    // The handle the pending changes were made through (nullptr when that handle is gone: then
    // the next handle to change, save or revert the table takes them on), and the handle of the
    // change under way.
    const Mark* writer = nullptr;
    const Mark* claimant = nullptr;

    using Registry = std::unordered_map<std::string, std::weak_ptr<Impl>>;
    static Registry& registry() {
        static Registry r;
        return r;
    }
    static std::shared_ptr<Impl> find(const std::string& key) {
        auto it = registry().find(key);
        return it == registry().end() ? nullptr : it->second.lock();
    }

    ~Impl() {
        auto& r = registry();
        auto it = r.find(key);
        if (it != r.end() && it->second.expired()) r.erase(it);
    }

    void shut() {
        closed = true;
        lock.release();
        data.release();
        settle();
    }

    std::string_view rows_bytes() const { return data.view().substr(at); }
    std::size_t count() const { return (data.size() - at) / s.record_length; }

    [[noreturn]] void row_out_of_range() const {
        throw std::out_of_range("row out of range in table " + name);
    }
    [[noreturn]] void field_out_of_range() const {
        throw std::out_of_range("field out of range in table " + name);
    }
    // Where a row starts in `data`. Checked without a division: the rows are whole records, so
    // the row is there when its last byte is.
    std::size_t row_at(RowId row) const {
        const std::size_t size = data.size() - at;
        if (row >= size || (row + 1) * s.record_length > size) [[unlikely]]
            row_out_of_range();
        return at + row * s.record_length;
    }
    void check_row(RowId row) const { row_at(row); }
    const Structure::Spot& spot(std::size_t f) const {
        if (f >= s.field_count) [[unlikely]]
            field_out_of_range();
        return s.spots[f];
    }
    void check_field(std::size_t f) const { spot(f); }
    const char* record(RowId row) const { return data.data() + at + row * s.record_length; }
    std::string_view cell(RowId row, std::size_t f) const {
        const std::size_t r = row_at(row);
        const Structure::Spot& c = spot(f);
        return {data.data() + r + c.offset, c.width};
    }
    // A change through handle `by` may begin: nothing is pending, or what is pending is its own.
    void claim(const Mark* by) {
        if (pending && writer && writer != by) [[unlikely]]
            changes_of_another();
        claimant = by;
    }
    [[noreturn]] void changes_of_another() const {
        throw Error(
            ErrorKind::InUse,
            "ตาราง " + name + " มีการแก้ไขที่ยังไม่ได้บันทึกค้างอยู่ในหน้าจออื่น กรุณาบันทึกหรือยกเลิกที่หน้าจอนั้นก่อน",
            path);
    }
    // True when `by` holds the pending changes, or when they belong to no handle any more.
    bool pending_for(const Mark* by) const { return pending && (writer == by || !writer); }
    void touch() {
        if (!pending || !writer) writer = claimant;
        pending = true;
    }
    void settle() {
        pending = false;
        writer = nullptr;
    }
    char* mutable_cell(RowId row, std::size_t f) {
        const std::size_t r = row_at(row);
        const Structure::Spot& c = spot(f);
        touch();
        return data.data() + r + c.offset;
    }
    bool deleted(RowId row) const { return record(row)[0] == kDeleted; }

    [[noreturn]] void wrong_kind(std::size_t f, const char* what) const {
        throw Error(ErrorKind::Layout,
                    "ฟิลด์ " + s.layout[f].name + " ของตาราง " + name + " ไม่ใช่ฟิลด์" + what, path);
    }
    const Structure::Spot& spot_of_kind(std::size_t f, Kind k, const char* what) const {
        const Structure::Spot& c = spot(f);
        if (c.kind != k) [[unlikely]]
            wrong_kind(f, what);
        return c;
    }
    void require_kind(std::size_t f, Kind k, const char* what) const { spot_of_kind(f, k, what); }

    // The value of a number field whose bytes are `c`, or the error that names row and field.
    std::int64_t number_of(RowId row, std::size_t f, std::string_view c, int scale) const {
        std::int64_t v = 0;
        switch (read_number_general(c, scale, v)) {
            case NumberRead::Ok:
                return v;
            case NumberRead::NotNumber:
                throw Error(ErrorKind::Corrupt,
                            "ตาราง " + name + " " + row_text(row) + " ฟิลด์ " + s.layout[f].name +
                                " มีข้อมูลที่ไม่ใช่ตัวเลข \"" + shown(c) + "\"",
                            path);
            case NumberRead::Overflow:
                break;
        }
        throw Error(ErrorKind::TooWide,
                    "ตาราง " + name + " " + row_text(row) + " ฟิลด์ " + s.layout[f].name +
                        " มีค่าใหญ่เกินกว่าที่โปรแกรมคำนวณได้ \"" + shown(c) + "\"",
                    path);
    }

    // The cheap shapes are tried by the caller; this is the rest, out of the hot loop.
    std::int64_t number_rest(RowId row, std::size_t f, std::string_view c, int scale) const {
        std::int64_t v;
        if (read_plain_number(c, scale, v)) return v;
        return number_of(row, f, c, scale);
    }

    std::int64_t number(RowId row, std::size_t f, int scale) const {
        const Structure::Spot& c = spot_of_kind(f, Kind::Number, "ตัวเลข");
        const char* p = data.data() + row_at(row) + c.offset;
        std::int64_t v;
        if (read_short_number(p, c.width, scale, v)) [[likely]]
            return v;
        return number_rest(row, f, {p, c.width}, scale);
    }

    // The lock is made exclusive for a write when the table is open shared; `write` runs under
    // it and the lock goes back afterwards, whether or not the write succeeded.
    template <typename Write>
    void with_write_lock(Write&& write) {
        bool upgraded = false;
        if (mode == OpenMode::Shared) {
            if (!lock.change(true)) in_use(name, path);
            upgraded = true;
        }
        try {
            write();
        } catch (...) {
            if (upgraded) lock.change(false);
            throw;
        }
        if (upgraded) lock.change(false);
    }

    // Writes the table as `ns` with `rows` (ns's record length) and takes them on. On failure
    // nothing changes.
    void rewrite(Structure ns, std::string_view rows) {
        const std::size_t count = rows.size() / ns.record_length;
        fs::Bytes bytes = file_bytes(ns, rows);
        rewrite_file(std::move(ns), std::move(bytes), count);
    }

    // The same with the whole file in `bytes` (file_bytes() of `count` rows), taken on as the
    // table's rows.
    void rewrite_file(Structure ns, fs::Bytes bytes, std::size_t count) {
        with_write_lock([&] { fs::write_atomic(path, bytes); });
        put(ns.head, header::kRecordCount, static_cast<std::uint32_t>(count));
        at = ns.header_length();
        s = std::move(ns);
        bytes.pop_back();  // the end-of-file mark
        data = std::move(bytes);
        settle();
    }

    // Writes the working rows as they stand in `data`: only the header is filled in before, and
    // the end-of-file mark is added for the write.
    void save() {
        if (at != s.header_length()) {
            // The file was read with a header of another length (no terminator): written anew.
            rewrite(s, rows_bytes());
            return;
        }
        const std::size_t n = count();
        with_write_lock([&] {
            write_header(s, n, data.data());
            data.push_back(kEndOfFile);
            try {
                fs::write_atomic(path, data);
            } catch (...) {
                data.pop_back();
                throw;
            }
            data.pop_back();
        });
        put(s.head, header::kRecordCount, static_cast<std::uint32_t>(n));
        settle();
    }

    // Takes the table on as its file holds it (what open() reads): the pending changes go.
    void reload() {
        fs::Bytes bytes;
        try {
            bytes = fs::current().read_bytes(path);
        } catch (const Error& e) {
            throw Error(e.kind(), "อ่านตาราง " + name + " ไม่สำเร็จ: " + e.message(), path);
        }
        Structure read;
        std::size_t header_length = 0;
        const std::size_t count = parse_structure(bytes, name, path, read, header_length);
        bytes.truncate(header_length + count * read.record_length);
        s = std::move(read);
        data = std::move(bytes);
        at = header_length;
        settle();
    }

    std::vector<RowId> select(const Table& self, const RowPredicate& pred) const {
        std::vector<RowId> out;
        std::size_t n = count();
        for (RowId r = 0; r < n; ++r)
            if (!deleted(r) && (!pred || pred(self, r))) out.push_back(r);
        return out;
    }
};

namespace {

// Writes a new table at `target` (not open here, not held by another process) from a structure
// and its rows; a memo file that the kept fields point into is copied beside it first.
void write_new_table(const stdfs::path& target, const Structure& s, std::string_view rows,
                     const stdfs::path& source,
                     const std::function<void(fs::WritableFile&)>& body = {}) {
    std::string key = key_of(target);
    std::string name = target.stem().string();
    if (key == key_of(source) || Table::is_open(target)) open_here(name, target);
    FileLock lock;
    if (!lock.acquire(lock_file_for(target), true)) in_use(name, target);
    bool has_memo =
        std::any_of(s.kinds.begin(), s.kinds.end(), [](Kind k) { return k == Kind::Memo; });
    if (has_memo) {
        if (auto memo = memo_file(source, s.version())) {
            // The memo pointers are copied as they are, so the whole memo file goes with them.
            stdfs::path to = target;
            const std::string ext = memo->extension().string();
            bool lower_target =
                !target.extension().empty() && target.extension().string()[1] >= 'a';
            to.replace_extension(lower_target ? text::lower(ext) : text::upper(ext));
            fs::write_atomic(to, fs::current().read_file(*memo));
        }
    }
    if (body)
        fs::write_atomic_in_pieces(target, body);
    else
        fs::write_atomic(target, file_bytes(s, rows));
}

}  // namespace

// ---------------------------------------------------------------------------------------------

Table::Table() = default;
Table::~Table() = default;
Table::Table(const Table&) = default;
Table& Table::operator=(const Table&) = default;
Table::Table(Table&&) noexcept = default;
Table& Table::operator=(Table&&) noexcept = default;
struct Table::Mark {
    std::weak_ptr<Impl> table;
    ~Mark();
};

// The last copy of a handle is gone while other handles keep the table open: its pending changes
// stay (a job may make them through a handle of its own for its caller to save) and are nobody's,
// for the next handle that changes, saves or reverts the table to take on. Nothing is read here,
// so that no other handle's rows move under it.
Table::Mark::~Mark() {
    const std::shared_ptr<Impl> t = table.lock();
    if (t && t->writer == this) t->writer = nullptr;
}

Table::Table(std::shared_ptr<Impl> impl) : mark_(std::make_shared<Mark>()), impl_(std::move(impl)) {
    mark_->table = impl_;
}

namespace {
[[noreturn]] void closed_table() { throw std::logic_error("operation on a closed table"); }

template <typename T>
inline T& live(const std::shared_ptr<T>& impl) {
    if (!impl || impl->closed) [[unlikely]]
        closed_table();
    return *impl;
}
}  // namespace

Table::Impl& Table::changing() const {
    Impl& t = live(impl_);
    t.claim(mark_.get());
    return t;
}

Table Table::create(const stdfs::path& path, const Layout& layout) {
    return make_new(path, layout, true);
}

Table Table::create_unwritten(const stdfs::path& path, const Layout& layout) {
    return make_new(path, layout, false);
}

Table Table::make_new(const stdfs::path& path, const Layout& layout, bool write_now) {
    auto impl = std::make_shared<Impl>();
    impl->key = key_of(path);
    impl->path = canonical_of(path);
    impl->name = path.stem().string();
    check_layout(layout, impl->name, path, nullptr);
    if (Impl::find(impl->key)) open_here(impl->name, path);
    if (!impl->lock.acquire(lock_file_for(impl->path), true)) in_use(impl->name, path);

    Structure& s = impl->s;
    s.head.assign(header::kSize, '\0');
    put(s.head, header::kVersion, kVersionDbase3);
    put(s.head, header::kLanguageDriver, kLanguageCp874);
    s.layout = layout;
    s.descriptors.assign(layout.size(), std::string(descriptor::kSize, '\0'));
    s.index();
    s.write_descriptors();
    fs::Bytes bytes = file_bytes(s, {});
    if (write_now) fs::write_atomic(impl->path, bytes);
    bytes.pop_back();  // the end-of-file mark
    impl->data = std::move(bytes);
    impl->at = s.header_length();
    impl->mode = OpenMode::Exclusive;
    impl->pending = !write_now;
    Impl::registry()[impl->key] = impl;
    Table made(impl);
    if (!write_now) impl->writer = made.mark_.get();
    return made;
}

Table Table::open(const stdfs::path& path, OpenMode mode) {
    std::string key = key_of(path);
    if (auto existing = Impl::find(key)) {
        if (mode == OpenMode::Exclusive && existing->mode == OpenMode::Shared) {
            if (!existing->lock.change(true)) in_use(existing->name, existing->path);
            existing->mode = OpenMode::Exclusive;
        }
        return Table(existing);
    }
    auto impl = std::make_shared<Impl>();
    impl->key = key;
    impl->path = canonical_of(path);
    impl->name = path.stem().string();
    impl->mode = mode;
    std::error_code ec;
    if (!stdfs::is_regular_file(impl->path, ec))
        throw Error(ErrorKind::NotFound, "ไม่พบตาราง " + impl->name, path);
    if (!impl->lock.acquire(lock_file_for(impl->path), mode == OpenMode::Exclusive))
        in_use(impl->name, path);

    fs::Bytes data;
    try {
        data = fs::current().read_bytes(impl->path);
    } catch (const Error& e) {
        if (e.kind() == ErrorKind::NotFound)
            throw Error(ErrorKind::NotFound, "ไม่พบตาราง " + impl->name, path);
        throw Error(e.kind(), "อ่านตาราง " + impl->name + " ไม่สำเร็จ: " + e.message(), path);
    }
    std::size_t header_length = 0;
    std::size_t count = parse_structure(data, impl->name, path, impl->s, header_length);
    // The rows stay where they were read, after the header; whatever follows them goes.
    data.truncate(header_length + count * impl->s.record_length);
    impl->data = std::move(data);
    impl->at = header_length;
    Impl::registry()[impl->key] = impl;
    return Table(impl);
}

TableHold::TableHold() = default;
TableHold::~TableHold() = default;
TableHold::TableHold(TableHold&&) noexcept = default;
TableHold& TableHold::operator=(TableHold&&) noexcept = default;

TableHold::TableHold(const stdfs::path& table) : lock_(std::make_unique<FileLock>()) {
    const stdfs::path path = canonical_of(table);
    if (!lock_->acquire(lock_file_for(path), true)) in_use(path.stem().string(), table);
}

bool Table::is_open(const stdfs::path& path) { return Impl::find(key_of(path)) != nullptr; }

void Table::close_all() {
    auto& r = Impl::registry();
    for (auto& [key, weak] : r)
        if (auto impl = weak.lock()) impl->shut();
    r.clear();
}

void Table::close() {
    impl_.reset();
    mark_.reset();
}

bool Table::valid() const { return impl_ && !impl_->closed; }

const stdfs::path& Table::path() const { return live(impl_).path; }
std::string Table::name() const { return live(impl_).name; }
OpenMode Table::mode() const { return live(impl_).mode; }
const Layout& Table::layout() const { return live(impl_).s.layout; }

std::optional<std::size_t> Table::find_field(std::string_view name) const {
    const Layout& l = live(impl_).s.layout;
    for (std::size_t i = 0; i < l.size(); ++i)
        if (same_name(l[i].name, name)) return i;
    return std::nullopt;
}

std::size_t Table::field(std::string_view name) const {
    if (auto f = find_field(name)) return *f;
    throw Error(ErrorKind::NotFound, "ไม่พบฟิลด์ " + std::string(name) + " ในตาราง " + impl_->name,
                impl_->path);
}

std::size_t Table::all_row_count() const { return live(impl_).count(); }

bool Table::is_deleted(RowId row) const {
    const Impl& t = live(impl_);
    t.check_row(row);
    return t.deleted(row);
}

std::vector<RowId> Table::rows() const { return live(impl_).select(*this, {}); }

std::size_t Table::count(const RowPredicate& pred) const {
    const Impl& t = live(impl_);
    std::size_t n = 0, all = t.count();
    for (RowId r = 0; r < all; ++r)
        if (!t.deleted(r) && (!pred || pred(*this, r))) ++n;
    return n;
}

std::vector<RowId> Table::filter(const RowPredicate& pred) const {
    return live(impl_).select(*this, pred);
}

std::optional<RowId> Table::locate(const RowPredicate& pred, RowId from) const {
    const Impl& t = live(impl_);
    for (RowId r = from, n = t.count(); r < n; ++r)
        if (!t.deleted(r) && (!pred || pred(*this, r))) return r;
    return std::nullopt;
}

std::string_view Table::text_view(RowId row, std::size_t f) const {
    std::string_view c = live(impl_).cell(row, f);
#if defined(__SSE2__)
    // As FieldReader::text() reads it: the rows follow the header in the same buffer.
    return {c.data(), text_length16(c.data(), c.size())};
#else
    return {c.data(), text_length(c.data(), c.size())};
#endif
}

std::string Table::text(RowId row, std::size_t f) const { return std::string(text_view(row, f)); }

std::string Table::raw(RowId row, std::size_t f) const {
    return std::string(live(impl_).cell(row, f));
}

std::int64_t Table::scaled(RowId row, std::size_t f, int scale) const {
    return live(impl_).number(row, f, scale);
}

Date Table::date(RowId row, std::size_t f) const {
    const Impl& t = live(impl_);
    t.require_kind(f, Kind::Date, "วันที่");
    // Blank, "00000000" (written by some programs for no date) and unreadable dates are all
    // read as no date; raw() shows the bytes.
    return Date::from_dbf(t.cell(row, f));
}

FieldReader Table::reader(std::size_t f) const {
    const Impl& t = live(impl_);
    const Structure::Spot& spot = t.spot(f);
    FieldReader r;
    r.first_ = t.data.data() + t.at + spot.offset;
    r.record_length_ = t.s.record_length;
    r.rows_ = t.count();
    r.width_ = spot.width;
    r.text_tail_ = text_tail(spot.width);
    const int decimals = t.s.layout[f].decimals;
    if (spot.kind == Kind::Number && spot.width >= 8 && spot.width <= 16 && decimals >= 0 &&
        decimals <= 6) {
        r.short_scale_ = decimals;
#if defined(__SSE2__)
        r.wide_ = wide_number_shape(spot.width, decimals);
        r.last16_ = r.first_ + spot.width - 16;
#else
        r.shape_ = short_number_shape(spot.width, decimals);
#endif
    }
    r.field_ = f;
    r.table_ = &t;
    return r;
}

void FieldReader::row_out_of_range() const {
    if (table_) table_->row_out_of_range();
    throw std::out_of_range("row out of range");
}

std::int64_t FieldReader::scaled_rest(RowId row, int scale) const {
    return table_->number(row, field_, scale);
}

bool Table::logical(RowId row, std::size_t f) const {
    const Impl& t = live(impl_);
    t.require_kind(f, Kind::Logical, "ตรรกะ");
    char c = t.cell(row, f)[0];
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

void Table::set_text(RowId row, std::size_t f, std::string_view cp874) {
    Impl& t = changing();
    const Structure::Spot& spot = t.spot_of_kind(f, Kind::Text, "ข้อความ");
    const std::size_t at = t.row_at(row);
    t.touch();
    char* c = t.data.data() + at + spot.offset;
    const std::size_t n = std::min<std::size_t>(spot.width, cp874.size());
    // A text_view() of this table may be given; it may overlap the field.
    const auto from = reinterpret_cast<std::uintptr_t>(cp874.data());
    const auto begin = reinterpret_cast<std::uintptr_t>(t.data.data());
    if (from >= begin && from < begin + t.data.size())
        std::memmove(c, cp874.data(), n);
    else
        copy_bytes(c, cp874.data(), n);
    fill_blanks(c + n, spot.width - n);
}

void Table::set_scaled(RowId row, std::size_t f, std::int64_t value, int scale) {
    Impl& t = changing();
    const Structure::Spot& spot = t.spot_of_kind(f, Kind::Number, "ตัวเลข");
    const std::size_t at = t.row_at(row);
    const Field& fd = t.s.layout[f];
    // With changes already pending the number goes straight into its place (write_number writes
    // nothing when it refuses); the first change goes through a buffer, so that a refused value
    // leaves no pending change behind.
    const bool direct = t.pending;
    char buf[256];  // a field is at most 255 bytes wide
    char* out = direct ? t.data.data() + at + spot.offset : buf;
    NumberWrite w = write_number(value, scale, fd.width, fd.decimals, out);
    if (w != NumberWrite::Ok) {
        std::string v = number_text(value, scale);
        std::string why = w == NumberWrite::TooPrecise ? " มีทศนิยมมากกว่าที่ฟิลด์ " : " ยาวเกินฟิลด์ ";
        throw Error(ErrorKind::TooWide,
                    "ค่า " + v + why + fd.name + " (" + field_shape(fd) + ") ของตาราง " + t.name +
                        (w == NumberWrite::TooPrecise ? " เก็บได้" : ""),
                    t.path);
    }
    t.touch();  // with changes pending already, for the handle that takes on a let-go one's
    if (!direct) copy_bytes(t.data.data() + at + spot.offset, buf, spot.width);
}

void Table::set_date(RowId row, std::size_t f, const Date& date) {
    Impl& t = changing();
    t.require_kind(f, Kind::Date, "วันที่");
    std::string v = date.to_dbf();  // blanks for an invalid date
    std::memcpy(t.mutable_cell(row, f), v.data(), 8);
}

void Table::set_logical(RowId row, std::size_t f, bool value) {
    Impl& t = changing();
    t.require_kind(f, Kind::Logical, "ตรรกะ");
    *t.mutable_cell(row, f) = value ? 'T' : 'F';
}

RowId Table::append_blank() {
    Impl& t = changing();
    t.touch();
    RowId row = t.count();
    t.data.append(t.s.blank);
    return row;
}

void Table::reserve(std::size_t more_rows) {
    Impl& t = live(impl_);
    const std::size_t size = t.data.size();
    // One byte more for the end-of-file mark that saving adds behind the rows.
    t.data.resize_for_overwrite(size + more_rows * t.s.blank.size() + 1);
    t.data.truncate(size);
}

void Table::delete_row(RowId row) {
    Impl& t = changing();
    t.check_row(row);
    if (t.deleted(row)) return;
    t.touch();
    t.data[t.row_at(row)] = kDeleted;
}

void Table::recall_row(RowId row) {
    Impl& t = changing();
    t.check_row(row);
    if (!t.deleted(row)) return;
    t.touch();
    t.data[t.row_at(row)] = kLive;
}

bool Table::has_pending() const { return live(impl_).pending_for(mark_.get()); }

void Table::save() {
    Impl& t = live(impl_);
    if (!t.pending_for(mark_.get())) return;
    t.save();
}

void Table::revert() {
    Impl& t = live(impl_);
    if (!t.pending_for(mark_.get())) return;
    t.reload();
}

void Table::restructure(const Layout& layout) { reshape(layout, true); }

void Table::restructure_pending(const Layout& layout) { reshape(layout, false); }

void Table::reshape(const Layout& layout, bool write_now) {
    Impl& t = changing();
    check_layout(layout, t.name, t.path, &t.s.layout);

    Structure ns;
    ns.head = t.s.head;
    ns.tail = t.s.tail;
    ns.layout = layout;
    std::vector<std::optional<std::size_t>> from(layout.size());
    for (std::size_t j = 0; j < layout.size(); ++j) {
        from[j] = find_field(layout[j].name);
        if (from[j]) {
            const Field& o = t.s.layout[*from[j]];
            if (!convertible(o, layout[j]))
                throw Error(ErrorKind::Invalid,
                            "เปลี่ยนฟิลด์ " + o.name + " ของตาราง " + t.name + " จาก " +
                                field_shape(o) + " เป็น " + field_shape(layout[j]) + " ไม่ได้",
                            t.path);
            // The descriptor's other bytes (Visual FoxPro field flags) go with the field.
            ns.descriptors.push_back(t.s.descriptors[*from[j]]);
        } else {
            ns.descriptors.emplace_back(descriptor::kSize, '\0');
        }
    }
    ns.index();
    ns.write_descriptors();

    // What each row takes: byte spans copied as they are (the deletion mark and the fields that
    // keep their shape, neighbours merged into one span), and the fields converted, in field
    // order; a new field keeps the blank record's bytes.
    struct Span {
        std::size_t from, to, length;
    };
    std::vector<Span> spans = {{0, 0, 1}};
    std::vector<std::size_t> converted;
    for (std::size_t j = 0; j < layout.size(); ++j) {
        if (!from[j]) continue;
        const std::size_t i = *from[j];
        const Field& o = t.s.layout[i];
        if (o.type != layout[j].type || o.width != layout[j].width ||
            o.decimals != layout[j].decimals) {
            converted.push_back(j);
            continue;
        }
        Span& last = spans.back();
        const auto width = static_cast<std::size_t>(o.width);
        if (last.from + last.length == t.s.offsets[i] && last.to + last.length == ns.offsets[j])
            last.length += width;
        else
            spans.push_back({t.s.offsets[i], ns.offsets[j], width});
    }

    const std::size_t n = t.count();
    const std::size_t header = ns.header_length(), length = ns.record_length;

    // Kept in memory, with no field to convert (nothing can fail), the header and every record as
    // long or longer: the rows are laid out anew in the table's own buffer, from the last to the
    // first (each row's new place ends at or after where the rows before it end), so that a large
    // table is not held twice while its layout changes.
    if (!write_now && converted.empty() && header >= t.at && length >= t.s.record_length) {
        const std::size_t old_length = t.s.record_length, old_at = t.at;
        t.data.reserve(header + n * length);
        t.data.resize_for_overwrite(std::max(t.data.size(), header + n * length));
        char* base = t.data.data();
        std::string record(old_length, '\0');
        for (RowId r = n; r-- > 0;) {
            std::memcpy(record.data(), base + old_at + r * old_length, old_length);
            char* out = base + header + r * length;
            std::memcpy(out, ns.blank.data(), length);
            for (const Span& sp : spans)
                std::memcpy(out + sp.to, record.data() + sp.from, sp.length);
        }
        write_header(ns, n, base);
        t.data.truncate(header + n * length);
        put(ns.head, header::kRecordCount, static_cast<std::uint32_t>(n));
        t.at = header;
        t.s = std::move(ns);
        t.pending = true;
        return;
    }

    // The new file is made in one buffer: header, rows, end-of-file mark.
    fs::Bytes bytes;
    bytes.resize_for_overwrite(header + n * length + 1);
    for (RowId r = 0; r < n; ++r) {
        const char* record = t.record(r);
        char* out = bytes.data() + header + r * length;
        std::memcpy(out, ns.blank.data(), length);
        for (const Span& sp : spans) std::memcpy(out + sp.to, record + sp.from, sp.length);
        for (std::size_t j : converted) {
            const std::size_t i = *from[j];
            const std::string_view src(record + t.s.offsets[i],
                                       static_cast<std::size_t>(t.s.layout[i].width));
            Conv c = convert(t.s.kinds[i], src, layout[j], out + ns.offsets[j]);
            if (c != Conv::Ok)
                conversion_failed(c, "ตาราง " + t.name + " " + row_text(r), t.name, layout[j], src,
                                  t.path);
        }
    }
    write_header(ns, n, bytes.data());
    bytes[header + n * length] = kEndOfFile;
    if (write_now) {
        t.rewrite_file(std::move(ns), std::move(bytes), n);
        return;
    }
    put(ns.head, header::kRecordCount, static_cast<std::uint32_t>(n));
    t.at = ns.header_length();
    t.s = std::move(ns);
    bytes.pop_back();  // the end-of-file mark
    t.data = std::move(bytes);
    t.touch();
}

void Table::pack() {
    Impl& t = changing();
    std::string rows;
    for (RowId r = 0, n = t.count(); r < n; ++r)
        if (!t.deleted(r)) rows.append(t.record(r), t.s.record_length);
    t.rewrite(t.s, rows);
}

void Table::empty() {
    Impl& t = changing();
    t.rewrite(t.s, {});
}

void Table::clear_rows() {
    Impl& t = changing();
    if (t.count() == 0) return;
    t.data.truncate(t.at);
    t.touch();
}

void Table::sort_into(const stdfs::path& target, const std::vector<SortKey>& keys,
                      const RowPredicate& pred) const {
    const Impl& t = live(impl_);
    std::vector<RowId> sel = t.select(*this, pred);

    struct Key {
        std::size_t field;
        Kind kind;
        bool descending;
        std::vector<std::int64_t> numbers;  // by position in `sel`, for number fields
    };
    std::vector<Key> ks;
    for (const SortKey& k : keys) {
        std::size_t f = field(k.field);
        Key key{f, t.s.kinds[f], k.descending, {}};
        if (key.kind == Kind::Number) {
            key.numbers.reserve(sel.size());
            const FieldReader values = reader(f);  // nothing changes the table while sorting
            const int decimals = t.s.layout[f].decimals;
            for (RowId r : sel) key.numbers.push_back(values.scaled(r, decimals));
        }
        ks.push_back(std::move(key));
    }
    std::vector<std::size_t> order(sel.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        for (const Key& k : ks) {
            int c = 0;
            if (k.kind == Kind::Number) {
                c = k.numbers[a] < k.numbers[b] ? -1 : k.numbers[a] > k.numbers[b] ? 1 : 0;
            } else {
                // Text byte by byte (unsigned, so Thai sorts after ASCII), dates as yyyymmdd.
                std::string_view x = t.cell(sel[a], k.field), y = t.cell(sel[b], k.field);
                int m = std::memcmp(x.data(), y.data(), x.size());
                c = m < 0 ? -1 : m > 0 ? 1 : 0;
            }
            if (c != 0) return k.descending ? c > 0 : c < 0;
        }
        return false;
    });

    std::string rows;
    rows.reserve(sel.size() * t.s.record_length);
    for (std::size_t i : order) rows.append(t.record(sel[i]), t.s.record_length);
    Structure ns = t.s;
    adjust_copy_header(ns);
    write_new_table(target, ns, rows, t.path);
}

void Table::copy_to(const stdfs::path& target, const std::vector<std::string>& fields,
                    const RowPredicate& pred) const {
    const Impl& t = live(impl_);
    std::vector<std::size_t> chosen;
    if (fields.empty()) {
        chosen.resize(t.s.layout.size());
        std::iota(chosen.begin(), chosen.end(), std::size_t{0});
    }
    for (const std::string& name : fields) {
        std::size_t f = field(name);
        if (std::find(chosen.begin(), chosen.end(), f) != chosen.end())
            throw Error(ErrorKind::Invalid, "เลือกฟิลด์ " + name + " ซ้ำในการคัดลอก", t.path);
        chosen.push_back(f);
    }
    Structure ns;
    ns.head = t.s.head;
    ns.tail = t.s.tail;
    for (std::size_t f : chosen) {
        ns.layout.push_back(t.s.layout[f]);
        ns.descriptors.push_back(t.s.descriptors[f]);
    }
    ns.index();
    ns.write_descriptors();
    adjust_copy_header(ns);

    // The copy goes to the file a block of rows at a time, never whole in memory beside the
    // table (a month backup of the ledger).
    const std::vector<RowId> sel = t.select(*this, pred);
    write_new_table(target, ns, {}, t.path, [&](fs::WritableFile& file) {
        std::string block(ns.header_length(), '\0');
        write_header(ns, sel.size(), block.data());
        constexpr std::size_t kBlock = std::size_t{1} << 20;
        for (RowId r : sel) {
            if (block.size() >= kBlock) {
                file.append(block);
                block.clear();
            }
            block += kLive;
            for (std::size_t f : chosen) block += t.cell(r, f);
        }
        block += kEndOfFile;
        file.append(block);
    });
}

std::size_t Table::append_from(const Table& source, const RowPredicate& pred) {
    Impl& t = changing();
    const Impl& src = live(source.impl_);
    const Layout& l = t.s.layout;
    std::vector<std::optional<std::size_t>> from(l.size());
    for (std::size_t j = 0; j < l.size(); ++j) {
        from[j] = source.find_field(l[j].name);
        if (!from[j]) continue;
        const Field& o = src.s.layout[*from[j]];
        // Memo pointers lead into the source's memo file, which this table does not share.
        if (t.s.kinds[j] == Kind::Memo) {
            from[j].reset();
            continue;
        }
        if (!convertible(o, l[j]))
            throw Error(ErrorKind::Layout,
                        "ฟิลด์ " + l[j].name + " ของตาราง " + src.name + " (" + field_shape(o) +
                            ") กับของตาราง " + t.name + " (" + field_shape(l[j]) + ") ต่างชนิดกัน",
                        t.path);
    }
    std::vector<RowId> sel = src.select(source, pred);
    // Built aside, so that a value that does not fit leaves this table as it was.
    std::string added;
    added.reserve(sel.size() * t.s.record_length);
    for (RowId r : sel) {
        std::size_t base = added.size();
        added += t.s.blank;
        for (std::size_t j = 0; j < l.size(); ++j) {
            if (!from[j]) continue;
            std::size_t i = *from[j];
            const Field& o = src.s.layout[i];
            std::string_view v = src.cell(r, i);
            char* out = added.data() + base + t.s.offsets[j];
            if (o.type == l[j].type && o.width == l[j].width && o.decimals == l[j].decimals) {
                std::memcpy(out, v.data(), v.size());
                continue;
            }
            Conv c = convert(src.s.kinds[i], v, l[j], out);
            if (c != Conv::Ok)
                conversion_failed(c, "ตาราง " + src.name + " " + row_text(r), t.name, l[j], v,
                                  src.path);
        }
    }
    t.touch();
    t.data.append(added);
    return sel.size();
}

std::size_t Table::append_from_text(const stdfs::path& text_file) {
    Impl& t = changing();
    std::string data;
    try {
        data = fs::current().read_file(text_file);
    } catch (const Error& e) {
        if (e.kind() == ErrorKind::NotFound)
            throw Error(ErrorKind::NotFound, "ไม่พบแฟ้ม " + text_file.filename().string(), text_file);
        throw;
    }
    // DOS programs end a text file with Ctrl-Z.
    if (!data.empty() && data.back() == kEndOfFile) data.pop_back();

    const Layout& l = t.s.layout;
    std::string added;
    std::size_t rows = 0, pos = 0, line_no = 0;
    while (pos < data.size()) {
        std::size_t end = data.find('\n', pos);
        if (end == std::string::npos) end = data.size();
        std::string_view line(data.data() + pos, end - pos);
        pos = end + 1;
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::size_t base = added.size();
        added += t.s.blank;
        std::size_t at = 0;
        for (std::size_t j = 0; j < l.size(); ++j) {
            auto width = static_cast<std::size_t>(l[j].width);
            std::string_view v = at < line.size() ? line.substr(at, width) : std::string_view{};
            at += width;
            Kind k = t.s.kinds[j];
            if (v.empty() || k == Kind::Memo || k == Kind::Opaque) continue;
            std::string padded(v);
            padded.resize(width, ' ');
            Conv c = convert(Kind::Text, padded, l[j], added.data() + base + t.s.offsets[j]);
            if (c != Conv::Ok)
                conversion_failed(
                    c,
                    "แฟ้ม " + text_file.filename().string() + " บรรทัดที่ " + std::to_string(line_no),
                    t.name, l[j], v, text_file);
        }
        ++rows;
    }
    t.touch();
    t.data.append(added);
    return rows;
}

std::int64_t Table::sum(std::size_t f, int scale, const RowPredicate& pred) const {
    const Impl& t = live(impl_);
    t.require_kind(f, Kind::Number, "ตัวเลข");
    // Without a predicate nothing can change the table during the loop, and the values are read
    // inline; a predicate is the caller's code and gets the checked accessor on every row.
    const FieldReader values = pred ? FieldReader() : reader(f);
    std::int64_t total = 0;
    for (RowId r = 0, n = t.count(); r < n; ++r) {
        if (t.deleted(r) || (pred && !pred(*this, r))) continue;
        std::int64_t v = pred ? t.number(r, f, scale) : values.scaled(r, scale);
        if ((v > 0 && total > INT64_MAX - v) || (v < 0 && total < INT64_MIN - v))
            throw Error(ErrorKind::TooWide,
                        "ผลรวมของฟิลด์ " + t.s.layout[f].name + " ในตาราง " + t.name +
                            " ใหญ่เกินกว่าที่โปรแกรมคำนวณได้",
                        t.path);
        total += v;
    }
    return total;
}

}  // namespace kelvara::table
