// The on-disk layout of a .dbf file, declared as data, and the codecs of its field types. Private
// to the table engine; FORMAT.md describes the same layout in prose.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// --- Word-at-a-time helpers for the hot paths of reading and writing fields ---------------------
// A field is read 8 bytes at a time, never outside its own bytes: loads that would cross the
// field's end overlap the previous load instead.

// 8 bytes as a little-endian word: byte 0 of the field in the lowest bits.
inline std::uint64_t load8(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t r = 0;
        for (int i = 0; i < 8; ++i) r |= ((v >> (8 * (7 - i))) & 0xFF) << (8 * i);
        v = r;
    }
    return v;
}

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHigh = 0x8080808080808080ULL;

// 0x80 in every byte of `w` that equals `c`, 0 elsewhere (exact: no carry crosses bytes).
inline std::uint64_t bytes_equal(std::uint64_t w, char c) {
    std::uint64_t x = w ^ (kOnes * static_cast<unsigned char>(c));
    std::uint64_t nonzero = (((x & ~kHigh) + ~kHigh) | x) & kHigh;
    return nonzero ^ kHigh;
}
// 0x80 in every byte that pads a number or a text: a blank or a NUL.
inline std::uint64_t pad_bytes(std::uint64_t w) { return bytes_equal(w, ' ') | bytes_equal(w, 0); }
// 0x80 in every byte that is '0' .. '9'.
inline std::uint64_t digit_bytes(std::uint64_t w) {
    std::uint64_t low = w & ~kHigh;
    std::uint64_t at_least_0 = low + kOnes * (0x80 - '0');
    std::uint64_t above_9 = low + kOnes * (0x80 - '9' - 1);
    return at_least_0 & ~above_9 & ~w & kHigh;
}
// The value of 8 digit characters (byte 0 the most significant).
inline std::uint64_t eight_digits(std::uint64_t w) {
    w -= kOnes * '0';
    w = (w * 10 + (w >> 8)) & 0x00FF00FF00FF00FFULL;
    w = (w * 100 + (w >> 16)) & 0x0000FFFF0000FFFFULL;
    return (w * 10000 + (w >> 32)) & 0xFFFFFFFFULL;
}
// The low `n` bytes (0 .. 8) of a word of all ones.
inline std::uint64_t low_bytes(int n) { return n >= 8 ? ~0ULL : (1ULL << (8 * n)) - 1; }

// Copies `n` bytes, n small (a field), without a call for the common widths.
inline void copy_bytes(char* to, const char* from, std::size_t n) {
    if (n >= 8) {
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
    if (n >= 8) {
        std::size_t i = 0;
        for (; i + 8 < n; i += 8) std::memcpy(to + i, &blanks, 8);
        std::memcpy(to + n - 8, &blanks, 8);
    } else {
        for (std::size_t i = 0; i < n; ++i) to[i] = ' ';
    }
}

// The number a field of 8 to 16 bytes holds when it fits the field's last eight: blanks, then
// digits with the point `scale` places (0 .. 6) from the end, as dBase writes every amount below a
// million baht. Blanks stand for zeros in the eight places; a blank after a digit, a sign, NUL
// padding or any other byte gives false, and read_plain_number() or read_number_general() decide.
inline bool read_short_number(const char* p, std::size_t width, int scale, std::int64_t& out) {
    constexpr std::uint64_t kBlanks = kOnes * ' ';
    if (width < 8 || width > 16 || scale < 0 || scale > 6) return false;
    if (width > 8 && ((load8(p) ^ kBlanks) & low_bytes(static_cast<int>(width - 8))) != 0)
        return false;
    const std::uint64_t last = load8(p + width - 8);
    // Most amounts of a payroll are zero (the deductions a person does not have).
    static constexpr std::uint64_t kZero[] = {
        0x3020202020202020ULL, 0x302E302020202020ULL, 0x30302E3020202020ULL, 0x3030302E30202020ULL,
        0x303030302E302020ULL, 0x30303030302E3020ULL, 0x3030303030302E30ULL};
    if (last == kZero[scale]) {
        out = 0;
        return true;
    }
    std::uint64_t places = last;
    if (scale > 0) {
        if (static_cast<char>(last >> (8 * (7 - scale))) != '.') return false;
        // The point taken out: the integer places move up by one, a blank comes in below.
        places = ((last & low_bytes(7 - scale)) << 8) | (last & ~low_bytes(8 - scale)) | ' ';
    }
    constexpr std::uint64_t kBit4 = kOnes * 0x10;
    const std::uint64_t as_digits = places | kBit4;  // a blank reads as '0'
    // Every place '0' .. '9' or 0x20 .. 0x29 ...
    if (digit_bytes(as_digits) != kHigh) return false;
    // ... those of 0x20 .. 0x29 exactly blanks ...
    const std::uint64_t blanks = ~places & kBit4;
    if ((places & ((blanks >> 4) * 0x0F)) != 0) return false;
    // ... and all of them before the first digit.
    const std::uint64_t digits = blanks ^ kBit4;
    if (digits == 0 || blanks >= (digits & (0 - digits))) return false;
    out = static_cast<std::int64_t>(eight_digits(as_digits));
    return true;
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
