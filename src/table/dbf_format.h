// The on-disk layout of a .dbf file, declared as data, and the codecs of its field types. Private
// to the table engine; FORMAT.md describes the same layout in prose.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "table/field_bytes.h"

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
inline NumberRead read_number(std::string_view bytes, int scale, std::int64_t& out,
                              bool* inexact = nullptr);
// The same for any text; read_number() tries the shape dBase writes first and comes here for
// everything else (blanks, other decimals, damaged bytes, values near the 64-bit limits).
NumberRead read_number_general(std::string_view bytes, int scale, std::int64_t& out,
                               bool* inexact = nullptr);

enum class NumberWrite { Ok, TooWide, TooPrecise };
// Writes `value` (scaled by 10^scale) right-aligned into `width` bytes at `out` with `decimals`
// decimals. Nothing is written unless the result is Ok: a value that needs more room than the
// field has is TooWide, one whose digits below the field's decimals are not zero is TooPrecise.
NumberWrite write_number(std::int64_t value, int scale, int width, int decimals, char* out);

// "-12.50" from a value scaled by 10^scale, for messages.
std::string number_text(std::int64_t value, int scale);

// The word-at-a-time helpers of the value readers are in field_bytes.h, shared with the
// inline readers of table.h.

// Copies `n` bytes, n small (a field), without a call for the common widths.
inline void copy_bytes(char* to, const char* from, std::size_t n) {
    if (n >= 16) {
        std::size_t i = 0;
        for (; i + 16 < n; i += 16) std::memcpy(to + i, from + i, 16);
        std::memcpy(to + n - 16, from + n - 16, 16);  // the last sixteen, overlapping
    } else if (n >= 8) {
        std::size_t i = 0;
        for (; i + 8 < n; i += 8) std::memcpy(to + i, from + i, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);  // the last eight, overlapping
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else {
        for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
    }
}

// Sets `n` bytes to blanks, n small.
inline void fill_blanks(char* to, std::size_t n) {
    const std::uint64_t blanks = 0x2020202020202020ULL;
    if (n >= 16) {
        const std::uint64_t blanks16[2] = {blanks, blanks};
        std::size_t i = 0;
        for (; i + 16 < n; i += 16) std::memcpy(to + i, blanks16, 16);
        std::memcpy(to + n - 16, blanks16, 16);
    } else if (n >= 8) {
        std::size_t i = 0;
        for (; i + 8 < n; i += 8) std::memcpy(to + i, &blanks, 8);
        std::memcpy(to + n - 8, &blanks, 8);
    } else if (n >= 4) {
        const std::uint32_t blanks4 = 0x20202020U;
        std::memcpy(to, &blanks4, 4);
        std::memcpy(to + n - 4, &blanks4, 4);
    } else if (n > 0) {
        // Not a loop, which the compiler makes a call to memset.
        to[0] = ' ';
        to[n / 2] = ' ';
        to[n - 1] = ' ';
    }
}

// The number a field holds when it has the shape dBase writes: pads, an optional minus, 1 to 8
// integer digits, and (for scale > 0) a point followed by exactly `scale` digits at the field's
// end, in a field of 9 to 16 bytes before the point. Returns false for anything else, which
// read_number_general() then reads or refuses.
inline bool read_plain_number(std::string_view s, int scale, std::int64_t& out) {
    const std::size_t width = s.size();
    if (scale < 0 || scale > 7) return false;
    const std::size_t point = scale == 0 ? width : width - static_cast<std::size_t>(scale) - 1;
    if (width <= static_cast<std::size_t>(scale) || point < 8 || point > 16) return false;
    const char* p = s.data();
    // The bytes before the last eight integer places can only be padding.
    if (point > 8 &&
        ((pad_bytes(load8(p)) | ~low_bytes(static_cast<int>(point - 8))) & kHigh) != kHigh)
        return false;
    const std::uint64_t w = load8(p + point - 8);
    const std::uint64_t pads = pad_bytes(w);
    const std::uint64_t not_pad = ~pads & kHigh;
    if (not_pad == 0) return false;  // no integer digit: blank, or ".50"
    int lead = std::countr_zero(not_pad) / 8;
    const bool negative = static_cast<char>(w >> (8 * lead)) == '-';
    lead += negative;
    if (lead >= 8) return false;
    const std::uint64_t fill = low_bytes(lead);
    const std::uint64_t digits = (w & ~fill) | (kOnes * '0' & fill);
    if (digit_bytes(digits) != kHigh) return false;
    std::uint64_t v = eight_digits(digits);
    if (scale > 0) {
        if (p[point] != '.') return false;
        // The decimals are the top `scale` bytes of the field's last eight.
        const std::uint64_t tail_fill = low_bytes(8 - scale);
        const std::uint64_t t = (load8(p + width - 8) & ~tail_fill) | (kOnes * '0' & tail_fill);
        if (digit_bytes(t) != kHigh) return false;
        static constexpr std::uint64_t kScale[] = {1,     10,     100,     1000,
                                                   10000, 100000, 1000000, 10000000};
        v = v * kScale[scale] + eight_digits(t);
    }
    const auto value = static_cast<std::int64_t>(v);  // below 10^15: no overflow
    out = negative ? -value : value;
    return true;
}

inline NumberRead read_number(std::string_view bytes, int scale, std::int64_t& out, bool* inexact) {
    if (read_short_number(bytes.data(), bytes.size(), scale, out) ||
        read_plain_number(bytes, scale, out)) {
        if (inexact) *inexact = false;
        return NumberRead::Ok;
    }
    return read_number_general(bytes, scale, out, inexact);
}

}  // namespace kelvara::table::detail
