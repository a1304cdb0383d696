// Reading field values a machine word at a time: the helpers behind the value accessors of
// Table and the inline readers of FieldReader (field_reader.h), which every loop over many rows
// goes through. Private to the table engine; in a header only so that those readers can be inline.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kelvara::table::detail {

// A field is read 8 bytes at a time. A load never crosses the field's end: the last one overlaps
// the one before instead. Only text_length() reads before a field, see there.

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
// Blank (0x20) and NUL are the two bytes with no bit but 0x20 set: one test for both.
inline std::uint64_t pad_bytes(std::uint64_t w) { return bytes_equal(w & ~(kOnes * 0x20), 0); }
// 0x80 in every byte that is '0' .. '9'.
inline std::uint64_t digit_bytes(std::uint64_t w) {
    std::uint64_t low = w & ~kHigh;
    std::uint64_t at_least_0 = low + kOnes * (0x80 - '0');
    std::uint64_t above_9 = low + kOnes * (0x80 - '9' - 1);
    return at_least_0 & ~above_9 & ~w & kHigh;
}
// The value of 8 digit characters (byte 0 the most significant).
inline std::uint64_t eight_digit_values(std::uint64_t w);
inline std::uint64_t eight_digits(std::uint64_t w) { return eight_digit_values(w - kOnes * '0'); }
// The same for 8 bytes that hold the digits' values 0 .. 9.
inline std::uint64_t eight_digit_values(std::uint64_t w) {
    w = (w * 10 + (w >> 8)) & 0x00FF00FF00FF00FFULL;
    w = (w * 100 + (w >> 16)) & 0x0000FFFF0000FFFFULL;
    return (w * 10000 + (w >> 32)) & 0xFFFFFFFFULL;
}
// The low `n` bytes (0 .. 8) of a word of all ones.
inline std::uint64_t low_bytes(int n) { return n >= 8 ? ~0ULL : (1ULL << (8 * n)) - 1; }

// The number a field of 8 to 16 bytes holds when it fits the field's last eight: blanks, then
// digits with the point `scale` places (0 .. 6) from the end, as dBase writes every amount below a
// million baht. Blanks stand for zeros in the eight places; a blank after a digit, a sign, NUL
// padding or any other byte gives false, and read_plain_number() or read_number_general() decide.
//
// read_short_number_sized() is the same for a width already known to be 8 to 16, with `lead` the
// mask of the bytes before the last eight, low_bytes(width - 8): a reader of one field works it out
// once.
inline bool read_short_number_sized(const char* p, std::size_t width, std::uint64_t lead, int scale,
                                    std::int64_t& out) {
    constexpr std::uint64_t kBlanks = kOnes * ' ';
    if (scale < 0 || scale > 6) return false;
    if (((load8(p) ^ kBlanks) & lead) != 0) return false;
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

inline bool read_short_number(const char* p, std::size_t width, int scale, std::int64_t& out) {
    if (width < 8 || width > 16) return false;
    return read_short_number_sized(p, width, low_bytes(static_cast<int>(width - 8)), scale, out);
}

// A number field read the way a FieldReader reads it: the shape read_short_number() accepts, for
// one field's width and decimals, worked out once so that each value takes a few dozen
// instructions and a single branch (amounts are zero or not at random, and a branch on it would
// be guessed wrong half the time). Built by short_number_shape() for a field of 8 to 16 bytes
// with 0 to 6 decimals, read at the field's own decimals only.
struct ShortNumberShape {
    std::uint64_t lead = 0;   // the bytes before the last eight, which must be blanks
    std::uint64_t flip = 0;   // turns digits into 0 .. 9, blanks into 0x10 and the point into 0
    std::uint64_t point = 0;  // the point's byte
    std::uint64_t whole = 0;  // the integer places, moved up over the point
    std::uint64_t tail = 0;   // the decimals, which stay
    int shift = 0;            // 8 with a point, 0 without
    std::size_t last = 0;     // where the last eight bytes start: width - 8
};

inline ShortNumberShape short_number_shape(std::size_t width, int decimals) {
    ShortNumberShape s;
    s.lead = low_bytes(static_cast<int>(width - 8));
    s.last = width - 8;
    s.flip = kOnes * '0';
    s.whole = ~0ULL;
    if (decimals > 0) {
        const int at = 7 - decimals;  // the point's byte in the last eight
        s.point = 0xFFULL << (8 * at);
        s.flip ^= static_cast<std::uint64_t>('0' ^ '.') << (8 * at);
        s.whole = low_bytes(at);
        s.tail = ~low_bytes(at + 1);
        s.shift = 8;
    }
    return s;
}

// Blanks, then digits (with the point where the shape has it) in the last eight bytes, blanks
// before them: the value, scaled by the field's decimals. False for anything else, which the
// exact readers decide.
inline bool read_short_number_shaped(const char* p, const ShortNumberShape& s, std::int64_t& out) {
    const std::uint64_t x = load8(p + s.last) ^ s.flip;
    const std::uint64_t b = x & (kOnes * 0x10);  // blanks, and bytes that are no digit
    const std::uint64_t m = (b >> 4) * 0xFF;     // all of their bytes
    const std::uint64_t y = x & ~m;              // what is left: digit values if all is well
    const std::uint64_t bad = ((load8(p) ^ (kOnes * ' ')) & s.lead)  // lead: blanks only
                              | ((x & m) ^ b)  // a byte of m is exactly a blank
                              | (m & (m + 1))  // and the blanks come first
                              | (x & s.point)  // the point in its place
                              | ((y | (y + kOnes * 0x76)) & kHigh);  // the rest digits
    if (bad != 0) return false;
    out = static_cast<std::int64_t>(eight_digit_values(((y & s.whole) << s.shift) | (y & s.tail)));
    return true;
}

// The length of the text field of `width` bytes at `p` without the padding on its right: blanks, or
// NUL bytes from a few writers. Names and other wide fields are mostly padding: it is passed over
// from the end eight bytes at a time, a word of blanks costing a compare. The rest of the field
// (all of one narrower than eight bytes) is read as the word that ends there, the bytes before the
// field masked off, so the eight bytes before `p` must be readable. In a table's rows they always
// are: the record's deleted mark, earlier fields, the previous record or the header (never shorter
// than 64 bytes) come before it.
//
// `tail` is text_tail(width): the high bits of the bytes of the field's last width % 8 bytes in the
// word that ends with them, which a reader of one field works out once.
inline std::uint64_t text_tail(std::size_t width) {
    return width % 8 == 0 ? 0 : ~low_bytes(static_cast<int>(8 - width % 8)) & kHigh;
}
inline std::size_t text_length(const char* p, std::size_t width, std::uint64_t tail) {
    std::size_t n = width;
    while (n >= 8) {
        const std::uint64_t last = load8(p + n - 8);
        if (last == kOnes * ' ') {
            n -= 8;
            continue;
        }
        const std::uint64_t used = ~pad_bytes(last) & kHigh;
        if (used != 0) return n - static_cast<std::size_t>(std::countl_zero(used)) / 8;
        n -= 8;
    }
    // n is width % 8 here; with none left the mask is empty and the word is not looked at.
    const std::uint64_t used = ~pad_bytes(load8(p + n - 8)) & tail;
    return used == 0 ? 0 : n - static_cast<std::size_t>(std::countl_zero(used)) / 8;
}
inline std::size_t text_length(const char* p, std::size_t width) {
    return text_length(p, width, text_tail(width));
}

#if defined(__SSE2__)
// The same two readers 16 bytes at a time with SSE2, which every x86-64 processor has; other
// targets keep the word-at-a-time readers above. A load of 16 bytes ends with the field, so it
// never reads past the field's end; it starts up to 15 bytes before the field (8 for a number of
// 8 bytes or more), which text_length() already relies on: the header of at least 64 bytes is in
// the same buffer as the rows.

// 16 bytes that end at `end`.
inline __m128i load16_ending(const char* end) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
}
// Bit i set where byte i of `v` is padding: a blank or a NUL (no bit but 0x20 set).
inline unsigned pad_mask16(__m128i v) {
    const __m128i b = _mm_andnot_si128(_mm_set1_epi8(0x20), v);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_setzero_si128())));
}
// The bytes up to the last one whose bit is set in `used` (0 for none): the bit one above it is
// the highest of used * 2 + 1, which has one, so the count needs no test for zero.
inline std::size_t used_length(unsigned used) {
    // 31 ^ c is 31 - c for c of 0 .. 31, and the form compilers turn into a single bsr.
    return static_cast<std::size_t>(31 ^ std::countl_zero((used << 1) | 1u));
}
// text_length(), 16 bytes from the end at a time. For a field of at most 16 bytes, the usual
// width of a code, one load and no loop.
inline std::size_t text_length16(const char* p, std::size_t width) {
    std::size_t n = width;
    while (n > 16) {
        const unsigned used = ~pad_mask16(load16_ending(p + n)) & 0xFFFFu;
        if (used != 0) return n - 16 + used_length(used);
        n -= 16;
    }
    // The bytes before the field drop out with the shift.
    return used_length((~pad_mask16(load16_ending(p + n)) & 0xFFFFu) >> (16 - n));
}

// read_short_number_shaped() for the 16 bytes that end with the field: the same shapes accepted
// (blanks before the last eight bytes; in them blanks, then digits, the point in its place) and
// the same value, the rest left to the exact readers. Lane i is byte i of those 16 bytes; the
// field is lanes 16 - width .. 15.
struct WideNumberShape {
    alignas(16) std::int8_t low[16] = {};    // a lane is a digit (or the point) above this ...
    alignas(16) std::int8_t high[16] = {};   // ... and not above this
    alignas(16) std::uint8_t zero[16] = {};  // taken off with saturation: digits 0 .. 9, the rest 0
    // Multipliers for the last eight lanes, in three rounds of pairs: digit pairs, pairs of
    // those, and the two halves. The point's lane counts 0.
    alignas(16) std::int16_t pairs[8] = {};
    alignas(16) std::int16_t quads[8] = {};
    alignas(16) std::int16_t halves[8] = {};
    unsigned field = 0;   // the field's lanes
    unsigned other = 0;   // where the run of non-digits from lane 0 may not end (see below)
    std::size_t end = 0;  // the width: the 16 bytes end at p + end
};

inline WideNumberShape wide_number_shape(std::size_t width, int decimals) {
    WideNumberShape s;
    const int point = decimals > 0 ? 15 - decimals : -1;
    for (int i = 0; i < 16; ++i) {
        s.low[i] = static_cast<std::int8_t>(i == point ? '.' - 1 : '0' - 1);
        s.high[i] = static_cast<std::int8_t>(i == point ? '.' : '9');
        s.zero[i] = i == point ? 0xFF : '0';
    }
    // The power of ten of each of the last eight lanes; the point has none.
    int power[8];
    for (int i = 15, k = 0; i >= 8; --i) {
        power[i - 8] = i == point ? -1 : k;
        if (i != point) ++k;
    }
    auto ten = [](int k) {
        int v = 1;
        while (k-- > 0) v *= 10;
        return v;
    };
    // Each group of lanes counts from the power of its lowest digit (a group that is only the
    // point counts from the next group's, and adds nothing).
    int pair_low[4], quad_low[2];
    for (int j = 0; j < 4; ++j) {
        const int a = power[2 * j], b = power[2 * j + 1];
        pair_low[j] = b >= 0 ? b : a >= 0 ? a : 0;
        s.pairs[2 * j] = static_cast<std::int16_t>(a >= 0 ? ten(a - pair_low[j]) : 0);
        s.pairs[2 * j + 1] = static_cast<std::int16_t>(b >= 0 ? 1 : 0);
    }
    for (int j = 0; j < 2; ++j) {
        quad_low[j] = pair_low[2 * j + 1];
        s.quads[2 * j] = static_cast<std::int16_t>(ten(pair_low[2 * j] - quad_low[j]));
        s.quads[2 * j + 1] = 1;
        s.quads[2 * j + 4] = s.quads[2 * j];
        s.quads[2 * j + 5] = 1;
    }
    for (int j = 0; j < 4; ++j) {
        s.halves[2 * j] = static_cast<std::int16_t>(ten(quad_low[0] - quad_low[1]));
        s.halves[2 * j + 1] = 1;
    }
    s.field = 0xFFFFu & ~((1u << (16 - width)) - 1);
    // A run of non-digits of j lanes gives 1 << j once one is added: j from 8 (the bytes before
    // the last eight all blanks) to the point's lane (every integer place blank); without a point
    // to 16 (all blanks, which is zero).
    const int last = point >= 0 ? point : 16;
    unsigned runs = 0;
    for (int j = 8; j <= last; ++j) runs |= 1u << j;
    s.other = ~runs;
    s.end = width;
    return s;
}

// `last16` is where the 16 bytes that end with the field start: p + width - 16.
inline bool read_number16_from(const char* last16, const WideNumberShape& s, std::int64_t& out) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(last16));
    const __m128i low = _mm_load_si128(reinterpret_cast<const __m128i*>(s.low));
    const __m128i high = _mm_load_si128(reinterpret_cast<const __m128i*>(s.high));
    // Bytes of 0x80 and more are negative here and above no bound: never a digit.
    const __m128i digit = _mm_andnot_si128(_mm_cmpgt_epi8(v, high), _mm_cmpgt_epi8(v, low));
    const unsigned d = static_cast<unsigned>(_mm_movemask_epi8(digit));
    const unsigned blank =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
    const unsigned u =
        (d & s.field) ^ 0xFFFFu;  // the lanes that are no digit, before the field too
    const unsigned w = u + 1;
    // They run from lane 0, end where the shape allows, and those in the field are blanks.
    if (((u & w) | (w & s.other) | (u & s.field & ~blank)) != 0) return false;
    const __m128i values =
        _mm_subs_epu8(v, _mm_load_si128(reinterpret_cast<const __m128i*>(s.zero)));
    const __m128i last8 = _mm_unpackhi_epi8(values, _mm_setzero_si128());
    __m128i x = _mm_madd_epi16(last8, _mm_load_si128(reinterpret_cast<const __m128i*>(s.pairs)));
    x = _mm_packs_epi32(x, x);  // each at most 99
    x = _mm_madd_epi16(x, _mm_load_si128(reinterpret_cast<const __m128i*>(s.quads)));
    x = _mm_packs_epi32(x, x);  // each at most 9999
    x = _mm_madd_epi16(x, _mm_load_si128(reinterpret_cast<const __m128i*>(s.halves)));
    out = static_cast<std::uint32_t>(_mm_cvtsi128_si32(x));  // at most 99,999,999
    return true;
}
inline bool read_number16(const char* p, const WideNumberShape& s, std::int64_t& out) {
    return read_number16_from(p + s.end - 16, s, out);
}
#endif

}  // namespace kelvara::table::detail
