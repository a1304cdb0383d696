// The file layout of a table as the engine reads and writes it: the structure before the records
// (header, field descriptors, terminator), parsed from a file's bytes and checked against what the
// file holds, checked when made anew, and written back; the memo file beside a table (a whole file
// is written atomically by fs::write_atomic and fs::write_atomic_in_pieces). Private to the table
// engine (the table and the appender share it); the byte places and field codecs are dbf_format.h,
// and FORMAT.md is the same layout in prose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/fs.h"
#include "table/dbf_format.h"
#include "table/table.h"

namespace kelvara::table::detail {

struct Structure {
    std::string head;                      // the 32 header bytes, kept as read
    std::vector<std::string> descriptors;  // 32 bytes each, kept as read
    std::string tail;                      // bytes between the terminator and the header's end
    Layout layout;
    std::vector<std::size_t> offsets;  // of each field in the record
    std::vector<Kind> kinds;
    // Place, width and kind of each field side by side, for the value accessors: one look-up
    // answers the bounds, the kind and where the bytes are.
    struct Spot {
        std::uint32_t offset;
        std::uint32_t width;
        Kind kind;
    };
    std::size_t field_count = 0;  // spots.size(), kept apart for the bounds check
    std::vector<Spot> spots;
    std::size_t record_length = 1;
    std::string blank;  // a blank live record

    std::uint8_t version() const { return static_cast<std::uint8_t>(head[0]); }
    bool visual_foxpro() const {
        const VersionInfo* v = version_info(version());
        return v && v->visual_foxpro;
    }
    std::size_t header_length() const {
        return header::kSize + descriptor::kSize * descriptors.size() + 1 + tail.size();
    }

    // Derives offsets, kinds, the record length and the blank record from the layout.
    void index();
    // Brings the descriptors in line with the layout: name, type, width, decimals and (for
    // Visual FoxPro) the field's place in the record. Other descriptor bytes stay as they were.
    void write_descriptors();
};

// Writes the header of a table of `count` records, dated today, into the header_length() bytes
// at `out`.
void write_header(const Structure& s, std::size_t count, char* out);

// The whole file in one buffer: header, records, end-of-file mark.
fs::Bytes file_bytes(const Structure& s, std::string_view records);

// ErrorKind::Corrupt, naming the table and what is wrong with it.
[[noreturn]] void corrupt(const std::string& name, const stdfs::path& path,
                          const std::string& what);
// ErrorKind::InUse: another process holds the table.
[[noreturn]] void in_use(const std::string& name, const stdfs::path& path);
// ErrorKind::InUse: the table is open in this process and cannot be written over.
[[noreturn]] void open_here(const std::string& name, const stdfs::path& path);

// A field's type and size as messages show it: "N 12,2", "C 40".
std::string field_shape(const Field& f);

// A table file's identity in this process (platform::path_key: one letter case on Windows), and
// the path it is opened by (platform::canonical_path).
std::string key_of(const stdfs::path& p);
stdfs::path canonical_of(const stdfs::path& p);

// Reads the structure from the file's bytes and checks that the file holds what it claims.
// Returns the record count. Nothing here writes: a damaged file is reported, never repaired.
// `data` may be the header alone, of a file of `file_size` bytes.
std::size_t parse_structure(std::string_view data, const std::string& name, const stdfs::path& path,
                            Structure& s, std::size_t& header_length,
                            std::uint64_t file_size = std::uint64_t(-1));

// The structure of the table at `path` from its header alone, checked as Table::open checks it
// against the file's length; its record count. `shown` is the path the messages name.
std::size_t read_header(const stdfs::path& path, const std::string& name, const stdfs::path& shown,
                        Structure& s, std::size_t& header_length, std::uint64_t& size);

// Checks a layout given to create() or restructure(). `old` is the present structure when
// restructuring: fields that only the engine carries along (memo, Visual FoxPro types) may stay
// as they are but not be made anew.
void check_layout(const Layout& layout, const std::string& table, const stdfs::path& path,
                  const Layout* old);

// The memo file beside a table, when its version has one and it exists.
std::optional<stdfs::path> memo_file(const stdfs::path& table, std::uint8_t version);

// A copy has no index of its own, and without memo fields no memo file.
void adjust_copy_header(Structure& s);

}  // namespace kelvara::table::detail
