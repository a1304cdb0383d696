// The on-disk layout of a .dbf file, declared as data, and the codecs of its field types. Private
// to the table engine; FORMAT.md describes the same layout in prose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvara::table::detail {

// A little-endian integer at a fixed place.
struct Slot {
    std::size_t offset;
    std::size_t size;
};

// The 32 bytes that open every table.
namespace header {
constexpr std::size_t kSize = 32;
constexpr Slot kVersion{0, 1};
constexpr Slot kYear{1, 1};  // years since 1900
constexpr Slot kMonth{2, 1};
constexpr Slot kDay{3, 1};
constexpr Slot kRecordCount{4, 4};
constexpr Slot kHeaderLength{8, 2};
constexpr Slot kRecordLength{10, 2};
constexpr Slot kTableFlags{28, 1};  // FoxPro: 0x01 structural index, 0x02 memo, 0x04 database
constexpr Slot kLanguageDriver{29, 1};
}  // namespace header

// One 32-byte field descriptor per field, after the header, ended by kTerminator.
namespace descriptor {
constexpr std::size_t kSize = 32;
constexpr std::size_t kNameOffset = 0;
constexpr std::size_t kNameSize = 11;  // NUL-padded; at most 10 characters used
constexpr Slot kType{11, 1};
constexpr Slot kDisplacement{12, 4};  // Visual FoxPro: the field's offset in the record
constexpr Slot kLength{16, 1};
constexpr Slot kDecimals{17, 1};
constexpr Slot kFlags{18, 1};  // Visual FoxPro: system, nullable, binary
}  // namespace descriptor

constexpr char kTerminator = 0x0D;
constexpr char kEndOfFile = 0x1A;
constexpr char kLive = ' ';
constexpr char kDeleted = '*';
constexpr std::uint8_t kVersionDbase3 = 0x03;
constexpr std::uint8_t kLanguageCp874 = 0x7C;
// Visual FoxPro keeps the path of its database container after the terminator.
constexpr std::size_t kBacklinkSize = 263;

std::uint32_t get(std::string_view bytes, Slot s);
void put(std::string& bytes, Slot s, std::uint32_t value);

// What the version byte says about the file.
struct VersionInfo {
    std::uint8_t code;
    bool visual_foxpro;    // descriptors carry displacements, header carries the backlink
    const char* memo_ext;  // the memo file beside it, or nullptr
};
// nullptr for a version byte we do not read (dBase 7 has another descriptor size, for one).
const VersionInfo* version_info(std::uint8_t code);

// How the engine treats a field type.
enum class Kind {
    Text,     // C: bytes as given, blank-padded
    Number,   // N, F: right-aligned decimal text
    Date,     // D: yyyymmdd
    Logical,  // L
    Memo,     // M: a block number into the memo file, carried along untouched
    Opaque,   // anything else (Visual FoxPro I, B, T, Y, 0 ...): carried along byte for byte
};

struct TypeInfo {
    char code;
    Kind kind;
    int min_width;
    int max_width;
    bool creatable;  // may appear in a layout given to create() or as a new field
};
// Known types from the dispatch table; any other code gives the Opaque entry.
const TypeInfo& type_info(char code);

enum class NumberRead { Ok, NotNumber, Overflow };
// Reads the text of an N/F field as an integer scaled by 10^scale. Blank is 0. More decimals than
// `scale` are rounded half away from zero; `inexact` (when given) is set when digits were lost.
NumberRead read_number(std::string_view bytes, int scale, std::int64_t& out,
                       bool* inexact = nullptr);

enum class NumberWrite { Ok, TooWide, TooPrecise };
// Writes `value` (scaled by 10^scale) right-aligned into `width` bytes at `out` with `decimals`
// decimals. Nothing is written unless the result is Ok: a value that needs more room than the
// field has is TooWide, one whose digits below the field's decimals are not zero is TooPrecise.
NumberWrite write_number(std::int64_t value, int scale, int width, int decimals, char* out);

// "-12.50" from a value scaled by 10^scale, for messages.
std::string number_text(std::int64_t value, int scale);

}  // namespace kelvara::table::detail
