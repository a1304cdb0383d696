/*
 * Converts between the header bytes of a .dbf file and a Structure, and holds the rules that a new
 * layout must meet. Reading goes from read_header, which loads just the header from disk, to
 * parse_structure, which fills the raw head, descriptors and layout and then has index() derive
 * the offsets, kinds and blank record. Writing goes the other way: write_descriptors brings the
 * raw descriptors in line with the layout, and file_bytes joins write_header's output, the records
 * and the end mark into one image in memory. The raw bytes stay beside the decoded fields
 * throughout, so header bytes that are not decoded here survive a rewrite. index() must run after
 * a change of layout and before write_descriptors, which uses its offsets.
 */
#include "table/table_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "base/clock.h"
#include "base/error.h"
#include "base/fs.h"
#include "base/platform.h"
#include "base/text.h"

namespace kelvara::table::detail {

namespace {

constexpr std::size_t kMaxFields = 255;
// Includes the flag byte in front of the fields, and is the largest value the header's 16-bit
// record length can hold.
constexpr std::size_t kMaxRecordLength = 65535;
constexpr int kMaxDecimals = 15;

using text::upper;
constexpr auto same_name = text::iequals;

}  // namespace

// Rebuilds all that is derived from the layout. Offsets start at 1 because the first byte of a
// record is its live/deleted flag. For example C 10, N 8 and D 8 get offsets 1, 11 and 19, a
// record length of 27, and a blank record of kLive followed by 26 blanks.
void Structure::index() {
    offsets.clear();
    kinds.clear();
    spots.clear();
    record_length = 1;
    blank.assign(1, kLive);
    for (const Field& f : layout) {
        offsets.push_back(record_length);
        Kind k = type_info(f.type).kind;
        kinds.push_back(k);
        spots.push_back(
            {static_cast<std::uint32_t>(record_length), static_cast<std::uint32_t>(f.width), k});
        record_length += static_cast<std::size_t>(f.width);
        // Binary fields of Visual FoxPro (and its 4-byte memo pointers) are blank as zeros;
        // every text-form field is blank as blanks.
        bool binary = k == Kind::Opaque || (k == Kind::Memo && f.width == 4);
        blank.append(static_cast<std::size_t>(f.width), binary ? '\0' : ' ');
    }
    field_count = spots.size();
}

// Needs one descriptor for each layout field, in the same order. Descriptor bytes that are not set
// here keep their old values.
void Structure::write_descriptors() {
    for (std::size_t i = 0; i < layout.size(); ++i) {
        std::string& d = descriptors[i];
        Field& f = layout[i];
        std::string old_name(d, descriptor::kNameOffset, descriptor::kNameSize);
        old_name.resize(std::strlen(old_name.c_str()));
        // A name that differs only in letter case is left as the file has it. Otherwise the whole
        // name area is zeroed first, so that nothing of a longer old name remains behind a shorter
        // new one.
        if (!same_name(old_name, f.name) || old_name.empty()) {
            std::memset(d.data() + descriptor::kNameOffset, 0, descriptor::kNameSize);
            for (std::size_t k = 0; k < f.name.size(); ++k)
                d[descriptor::kNameOffset + k] = upper(f.name[k]);
        }
        // The layout names the field as the file does.
        layout[i].name.assign(d.data() + descriptor::kNameOffset,
                              strnlen(d.data() + descriptor::kNameOffset, 10));
        put(d, descriptor::kType, static_cast<unsigned char>(f.type));
        put(d, descriptor::kLength, static_cast<std::uint32_t>(f.width));
        put(d, descriptor::kDecimals, static_cast<std::uint32_t>(f.decimals));
        if (visual_foxpro())
            put(d, descriptor::kDisplacement, static_cast<std::uint32_t>(offsets[i]));
    }
}

[[noreturn]] void in_use(const std::string& name, const stdfs::path& path) {
    throw Error(ErrorKind::InUse, "ตาราง " + name + " กำลังถูกใช้งานอยู่ในโปรแกรมอื่น", path);
}

// Same kind of error as in_use(), but the message tells the user that the table is open in this
// program rather than in another one.
[[noreturn]] void open_here(const std::string& name, const stdfs::path& path) {
    throw Error(ErrorKind::InUse, "ตาราง " + name + " เปิดใช้งานอยู่ในโปรแกรมนี้ จึงเขียนทับไม่ได้", path);
}

// Gives for example "N 10,2" or "C 20"; zero decimals are left out.
std::string field_shape(const Field& f) {
    std::string s = std::string(1, f.type) + " " + std::to_string(f.width);
    if (f.decimals > 0) s += "," + std::to_string(f.decimals);
    return s;
}

std::string key_of(const stdfs::path& p) { return platform::path_key(p); }
stdfs::path canonical_of(const stdfs::path& p) { return platform::canonical_path(p); }

// Writes the head, descriptors, terminator and tail to `out`, which must have room for
// s.header_length() bytes. The date and counts go into a copy of the head, so `s` itself stays
// unchanged. The year is stored as years since 1900: 2024 becomes 124.
void write_header(const Structure& s, std::size_t count, char* out) {
    std::string head = s.head;
    Date today = clock::today();
    put(head, header::kYear, static_cast<std::uint32_t>(today.year - 1900));
    put(head, header::kMonth, static_cast<std::uint32_t>(today.month));
    put(head, header::kDay, static_cast<std::uint32_t>(today.day));
    put(head, header::kRecordCount, static_cast<std::uint32_t>(count));
    put(head, header::kHeaderLength, static_cast<std::uint32_t>(s.header_length()));
    put(head, header::kRecordLength, static_cast<std::uint32_t>(s.record_length));
    out = std::copy(head.begin(), head.end(), out);
    for (const auto& d : s.descriptors) out = std::copy(d.begin(), d.end(), out);
    *out++ = kTerminator;
    std::copy(s.tail.begin(), s.tail.end(), out);
}

// `records` must hold whole records, since the count in the header is its size divided by the
// record length: 270 bytes at length 27 give 10.
fs::Bytes file_bytes(const Structure& s, std::string_view records) {
    fs::Bytes out;
    const std::size_t header = s.header_length();
    out.resize_for_overwrite(header + records.size() + 1);
    write_header(s, records.size() / s.record_length, out.data());
    if (!records.empty()) std::memcpy(out.data() + header, records.data(), records.size());
    out[header + records.size()] = kEndOfFile;
    return out;
}

[[noreturn]] void corrupt(const std::string& name, const stdfs::path& path,
                          const std::string& what) {
    throw Error(ErrorKind::Corrupt, "ตาราง " + name + " เสียหาย: " + what, path);
}

// Returns the record count from the header. `s` must come in empty, because fields and descriptors
// are appended to it, and it may be partly filled when this throws. A `file_size` of uint64(-1)
// means that `data` is the whole file.
std::size_t parse_structure(std::string_view data, const std::string& name, const stdfs::path& path,
                            Structure& s, std::size_t& header_length, std::uint64_t file_size) {
    if (data.size() < header::kSize) corrupt(name, path, "ส่วนหัวของแฟ้มสั้นเกินไป");
    auto version = static_cast<std::uint8_t>(data[0]);
    if (!version_info(version)) {
        char v[8];
        std::snprintf(v, sizeof v, "0x%02X", version);
        corrupt(name, path, std::string("ไม่ใช่ตาราง dBase ที่โปรแกรมอ่านได้ (รุ่น ") + v + ")");
    }
    header_length = get(data, header::kHeaderLength);
    std::size_t record_length = get(data, header::kRecordLength);
    std::size_t count = get(data, header::kRecordCount);
    // There must be room for at least one descriptor. The upper bound keeps every read in the loop
    // below inside `data`.
    if (header_length < header::kSize + descriptor::kSize || header_length > data.size())
        corrupt(name, path,
                "ความยาวส่วนหัวไม่ถูกต้อง (" + std::to_string(header_length) + " ไบต์ แฟ้มยาว " +
                    std::to_string(data.size()) + " ไบต์)");

    s.head.assign(data.substr(0, header::kSize));
    std::size_t pos = header::kSize;
    bool terminated = false;
    while (pos < header_length) {
        // Tested before the descriptor's size: after the last field often only this one byte is
        // left, which would otherwise count as an incomplete descriptor.
        if (data[pos] == kTerminator) {
            terminated = true;
            break;
        }
        if (pos + descriptor::kSize > header_length) corrupt(name, path, "รายการฟิลด์ในส่วนหัวไม่ครบ");
        std::string_view d = data.substr(pos, descriptor::kSize);
        Field f;
        // The name ends at the first NUL; some writers leave garbage after it.
        std::string_view raw_name = d.substr(descriptor::kNameOffset, descriptor::kNameSize);
        // Without a NUL, find() gives npos and the min keeps the first 10 bytes.
        f.name.assign(raw_name.substr(0, std::min(raw_name.find('\0'), std::size_t{10})));
        f.type = static_cast<char>(get(d, descriptor::kType));
        f.width = static_cast<int>(get(d, descriptor::kLength));
        f.decimals = static_cast<int>(get(d, descriptor::kDecimals));
        if (f.name.empty())
            corrupt(name, path, "ฟิลด์ที่ " + std::to_string(s.layout.size() + 1) + " ไม่มีชื่อ");
        if (f.width == 0) corrupt(name, path, "ฟิลด์ " + f.name + " มีความกว้างเป็นศูนย์");
        s.descriptors.emplace_back(d);
        s.layout.push_back(std::move(f));
        pos += descriptor::kSize;
    }
    // A header that the descriptors fill to its last byte without the terminator is read as
    // ended there; such files exist and other readers accept them.
    if (terminated) s.tail.assign(data.substr(pos + 1, header_length - pos - 1));
    if (s.layout.empty()) corrupt(name, path, "ไม่มีฟิลด์ในตาราง");
    s.index();
    if (s.record_length != record_length)
        corrupt(name, path,
                "ความกว้างของฟิลด์รวมกัน (" + std::to_string(s.record_length) +
                    " ไบต์) ไม่เท่ากับความยาวระเบียนในส่วนหัว (" + std::to_string(record_length) +
                    " ไบต์)");
    // Reading stops at the record count: what follows (the 0x1A mark, which some writers leave
    // out, or garbage that others leave behind) is not read.
    // `data` may be the header alone, of a file of `file_size` bytes.
    const std::uint64_t size = file_size == std::uint64_t(-1) ? data.size() : file_size;
    // Computed in 64 bits so that a large record count cannot wrap round and pass the check.
    std::uint64_t need = header_length + static_cast<std::uint64_t>(count) * record_length;
    if (need > size)
        corrupt(name, path, "ส่วนหัวระบุ " + std::to_string(count) + " ระเบียน แต่แฟ้มมีข้อมูลไม่ถึง");
    return count;
}

// Throws at the first rule broken. `old` is the layout being replaced, or null: a field of a type
// that cannot be created passes only when `old` has it with the same name, type, width and
// decimals.
void check_layout(const Layout& layout, const std::string& table, const stdfs::path& path,
                  const Layout* old) {
    auto invalid = [&](const std::string& what) {
        throw Error(ErrorKind::Invalid, "โครงสร้างของตาราง " + table + " ไม่ถูกต้อง: " + what, path);
    };
    if (layout.empty()) invalid("ไม่มีฟิลด์");
    if (layout.size() > kMaxFields) invalid("มีฟิลด์เกิน 255 ฟิลด์");
    std::size_t length = 1;
    for (std::size_t i = 0; i < layout.size(); ++i) {
        const Field& f = layout[i];
        if (f.name.empty() || f.name.size() > 10)
            invalid("ชื่อฟิลด์ \"" + f.name + "\" ต้องยาว 1 ถึง 10 ตัวอักษร");
        // Plain ASCII ranges refuse Thai letters whatever the locale is.
        bool ok = !(f.name[0] >= '0' && f.name[0] <= '9');
        for (char c : f.name)
            ok = ok && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '_');
        if (!ok) invalid("ชื่อฟิลด์ \"" + f.name + "\" ใช้ได้เฉพาะตัวอักษรอังกฤษ ตัวเลข และ _");
        for (std::size_t j = 0; j < i; ++j)
            if (same_name(layout[j].name, f.name)) invalid("ชื่อฟิลด์ " + f.name + " ซ้ำกัน");
        const TypeInfo& t = type_info(f.type);
        if (!t.creatable) {
            bool kept = false;
            if (old)
                for (const Field& o : *old)
                    kept = kept || (same_name(o.name, f.name) && o.type == f.type &&
                                    o.width == f.width && o.decimals == f.decimals);
            if (!kept) invalid("ฟิลด์ " + f.name + " ชนิด " + std::string(1, f.type) + " สร้างใหม่ไม่ได้");
        } else {
            if (f.width < t.min_width || f.width > t.max_width)
                invalid("ฟิลด์ " + f.name + " กว้าง " + std::to_string(f.width) + " ซึ่งชนิด " +
                        std::string(1, f.type) + " รับไม่ได้");
            // Decimals must be fewer than the width, which leaves a column for the point: width 5
            // takes up to 4. A wider field still stops at 15.
            bool number = t.kind == Kind::Number;
            if (f.decimals < 0 || (!number && f.decimals != 0) ||
                (number && f.decimals > 0 && (f.decimals > kMaxDecimals || f.decimals >= f.width)))
                invalid("ฟิลด์ " + f.name + " มีจำนวนทศนิยม " + std::to_string(f.decimals) + " ไม่ได้");
        }
        length += static_cast<std::size_t>(f.width);
    }
    if (length > kMaxRecordLength) invalid("ระเบียนยาวเกิน 65535 ไบต์");
}

// Tries the extension as listed and then in upper case, which matters where file names are
// case-sensitive. A failed check counts as no file.
std::optional<stdfs::path> memo_file(const stdfs::path& table, std::uint8_t version) {
    const VersionInfo* v = version_info(version);
    if (!v || !v->memo_ext) return std::nullopt;
    std::string ext = v->memo_ext;
    for (const std::string& e : {ext, text::upper(ext)}) {
        stdfs::path p = table;
        p.replace_extension(e);
        std::error_code ec;
        if (stdfs::exists(p, ec)) return p;
    }
    return std::nullopt;
}

// Clears the marks for companion files that a copy does not have. It relies on s.kinds, so index()
// must have run. With Visual FoxPro, flags 0x03 become 0x02 when a memo field remains and 0x00
// when none does.
void adjust_copy_header(Structure& s) {
    bool has_memo =
        std::any_of(s.kinds.begin(), s.kinds.end(), [](Kind k) { return k == Kind::Memo; });
    std::uint32_t flags = get(s.head, header::kTableFlags);
    if (s.visual_foxpro()) {
        flags &= ~0x01u;
        if (!has_memo) flags &= ~0x02u;
        put(s.head, header::kTableFlags, flags);
    } else {
        // dBase IV marks a production index here; the copy has none.
        put(s.head, header::kTableFlags, 0);
        const VersionInfo* v = version_info(s.version());
        // A version that implies a memo file would make readers look for one, so a copy without
        // memo fields becomes dBase III.
        if (!has_memo && v && v->memo_ext) put(s.head, header::kVersion, kVersionDbase3);
    }
}

// Opens `path`, but errors show `shown`. The file's full size goes to parse_structure, which can
// then check the record count without the records being read.
std::size_t read_header(const stdfs::path& path, const std::string& name, const stdfs::path& shown,
                        Structure& s, std::size_t& header_length, std::uint64_t& size) {
    std::error_code ec;
    size = stdfs::file_size(path, ec);
    std::ifstream in(path, std::ios::binary);
    // On failure file_size gives the very value that parse_structure takes as "data is the whole
    // file", so it must not get that far.
    if (!in || ec) throw Error(ErrorKind::Io, "อ่านตาราง " + name + " ไม่สำเร็จ", shown);
    std::string head(header::kSize, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    if (head.size() == header::kSize) {
        // The whole header: its length is in its first bytes (parse_structure checks it).
        const std::size_t length = std::min<std::uint64_t>(get(head, header::kHeaderLength), size);
        // The length is capped by the file size, so a damaged header cannot ask for more memory
        // than the file holds. A length below the fixed part makes the next read zero bytes long,
        // and parse_structure then refuses it.
        head.resize(length > header::kSize ? length : header::kSize);
        in.read(head.data() + header::kSize,
                static_cast<std::streamsize>(head.size() - header::kSize));
        // Keeps only the bytes really read, so a file that shrank meanwhile fails the header
        // length check instead of being parsed from filler.
        head.resize(header::kSize +
                    static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    }
    return parse_structure(head, name, shown, s, header_length, size);
}

}  // namespace kelvara::table::detail
