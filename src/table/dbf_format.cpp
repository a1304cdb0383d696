#include "table/dbf_format.h"

#include <array>
#include <cstring>

namespace kelvara::table::detail {

std::uint32_t get(std::string_view bytes, Slot s) {
    std::uint32_t v = 0;
    for (std::size_t i = s.size; i-- > 0;)
        v = (v << 8) | static_cast<unsigned char>(bytes[s.offset + i]);
    return v;
}

void put(std::string& bytes, Slot s, std::uint32_t value) {
    for (std::size_t i = 0; i < s.size; ++i, value >>= 8)
        bytes[s.offset + i] = static_cast<char>(value & 0xFF);
}

namespace {

constexpr std::array kVersions{
    VersionInfo{0x02, false, nullptr},  // FoxBase
    VersionInfo{0x03, false, nullptr},  // dBase III, FoxPro, Clipper without memo
    VersionInfo{0x30, true, ".fpt"},    // Visual FoxPro (memo only when the table flags say so)
    VersionInfo{0x31, true, ".fpt"},    // Visual FoxPro with autoincrement
    VersionInfo{0x32, true, ".fpt"},    // Visual FoxPro with varchar/varbinary
    VersionInfo{0x83, false, ".dbt"},   // dBase III with memo
    VersionInfo{0x8B, false, ".dbt"},   // dBase IV with memo
    VersionInfo{0xF5, false, ".fpt"},   // FoxPro 2 with memo
    VersionInfo{0xFB, false, ".fpt"},   // FoxBase with memo
};

// Widths: C up to 254 as dBase III and FoxPro write it (Clipper's trick of a width in the
// decimals byte is not read); N and F up to 20 digits with sign and point.
constexpr std::array kTypes{
    TypeInfo{'C', Kind::Text, 1, 254, true},  TypeInfo{'N', Kind::Number, 1, 20, true},
    TypeInfo{'F', Kind::Number, 1, 20, true}, TypeInfo{'D', Kind::Date, 8, 8, true},
    TypeInfo{'L', Kind::Logical, 1, 1, true}, TypeInfo{'M', Kind::Memo, 4, 10, false},
};
constexpr TypeInfo kOpaque{'?', Kind::Opaque, 1, 255, false};

constexpr std::int64_t kPow10[] = {1,
                                   10,
                                   100,
                                   1000,
                                   10000,
                                   100000,
                                   1000000,
                                   10000000,
                                   100000000,
                                   1000000000,
                                   10000000000,
                                   100000000000,
                                   1000000000000,
                                   10000000000000,
                                   100000000000000,
                                   1000000000000000,
                                   10000000000000000,
                                   100000000000000000,
                                   1000000000000000000};
constexpr int kMaxPow = 18;

// "00" "01" ... "99": two digits per division.
constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

bool is_pad(char c) {
    // Blanks pad numbers; some writers pad with NUL bytes instead.
    return c == ' ' || c == '\0';
}

}  // namespace

const VersionInfo* version_info(std::uint8_t code) {
    for (const auto& v : kVersions)
        if (v.code == code) return &v;
    return nullptr;
}

const TypeInfo& type_info(char code) {
    for (const auto& t : kTypes)
        if (t.code == code) return t;
    return kOpaque;
}

namespace {

// Built up negative, so that the most negative value still fits. Without kChecked the caller has
// made sure that the digits cannot reach 10^18, and no digit is checked against the limit.
template <bool kChecked>
NumberRead parse_number(const char* b, const char* e, int scale, std::int64_t& out, bool& lost) {
    bool negative = false;
    if (*b == '-' || *b == '+') {
        negative = *b == '-';
        ++b;
    }
    std::int64_t v = 0;
    int digits = 0, decimals = 0;
    bool point = false, round_up = false;
    auto push = [&v](int d) {
        if constexpr (kChecked) {
            if (v < (INT64_MIN + d) / 10) return false;
        }
        v = v * 10 - d;
        return true;
    };
    for (; b < e; ++b) {
        const char c = *b;
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        const unsigned d = static_cast<unsigned char>(c) - unsigned{'0'};
        if (d > 9) return NumberRead::NotNumber;
        ++digits;
        if (!point) {
            if (!push(static_cast<int>(d))) return NumberRead::Overflow;
        } else if (decimals < scale) {
            if (!push(static_cast<int>(d))) return NumberRead::Overflow;
            ++decimals;
        } else {
            if (decimals == scale) round_up = d >= 5;  // the first digit dropped decides
            if (d != 0) lost = true;
            ++decimals;  // counts digits beyond the scale once they start
        }
    }
    if (digits == 0) return NumberRead::NotNumber;
    const int have = decimals < scale ? decimals : scale;
    if constexpr (kChecked) {
        for (int k = have; k < scale; ++k)
            if (!push(0)) return NumberRead::Overflow;
    } else {
        v *= kPow10[scale - have];
    }
    if (round_up) {
        if (v == INT64_MIN) return NumberRead::Overflow;
        --v;
    }
    if (!negative) {
        if (v == INT64_MIN) return NumberRead::Overflow;
        v = -v;
    }
    out = v;
    return NumberRead::Ok;
}

}  // namespace

NumberRead read_number_general(std::string_view s, int scale, std::int64_t& out, bool* inexact) {
    if (inexact) *inexact = false;
    const char* b = s.data();
    const char* e = b + s.size();
    while (e - b >= 8) {
        const std::uint64_t not_pad = ~pad_bytes(load8(b)) & kHigh;
        if (not_pad != 0) {
            b += std::countr_zero(not_pad) / 8;
            break;
        }
        b += 8;
    }
    while (b < e && is_pad(*b)) ++b;
    while (e > b && is_pad(e[-1])) --e;
    out = 0;
    if (b == e) return NumberRead::Ok;
    if (scale < 0 || scale > kMaxPow) return NumberRead::Overflow;

    // Every digit of the text and every zero that scaling appends fit in 18 digits: the value stays
    // below 10^18 and needs no check digit by digit.
    bool lost = false;
    std::int64_t v = 0;
    const NumberRead r = e - b + scale <= 18 ? parse_number<false>(b, e, scale, v, lost)
                                             : parse_number<true>(b, e, scale, v, lost);
    if (r != NumberRead::Ok) return r;
    out = v;
    if (inexact) *inexact = lost;
    return NumberRead::Ok;
}

NumberWrite write_number(std::int64_t value, int scale, int width, int decimals, char* out) {
    if (scale < 0 || decimals < 0 || scale > kMaxPow || decimals > kMaxPow || width < 0)
        return NumberWrite::TooWide;
    // Zero, most of the amounts of a ledger or a register: "0" or "0.00..", right-aligned,
    // written straight into the field when it fits whole (else the general form below).
    if (value == 0) {
        const int n = decimals > 0 ? decimals + 2 : 1;
        if (n <= width) {
            char* p = out + (width - n);
            fill_blanks(out, static_cast<std::size_t>(width - n));
            p[0] = '0';
            if (decimals > 0) {
                p[1] = '.';
                std::memset(p + 2, '0', static_cast<std::size_t>(decimals));
            }
            return NumberWrite::Ok;
        }
    }
    // Bring the value to the field's decimals, exactly.
    std::int64_t v = value;
    if (decimals > scale) {
        std::int64_t f = kPow10[decimals - scale];
        if (v > INT64_MAX / f || v < INT64_MIN / f) return NumberWrite::TooWide;
        v *= f;
    } else if (decimals < scale) {
        std::int64_t f = kPow10[scale - decimals];
        if (v % f != 0) return NumberWrite::TooPrecise;
        v /= f;
    }
    const bool negative = v < 0;
    std::uint64_t a = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);

    // The text is built from its last character backwards at the end of a blank buffer, so that
    // the field's bytes are the buffer's last `width` bytes. 20 digits, sign and point fit in 48.
    constexpr int kRoom = 48;
    char buf[kRoom];
    std::memset(buf, ' ', kRoom);
    char* p = buf + kRoom;
    for (int k = decimals; k >= 2; k -= 2) {
        p -= 2;
        std::memcpy(p, kPairs + 2 * (a % 100), 2);
        a /= 100;
    }
    if (decimals % 2 == 1) {
        *--p = static_cast<char>('0' + a % 10);
        a /= 10;
    }
    if (decimals > 0) *--p = '.';
    const bool zero_whole = a == 0;
    while (a >= 10) {
        p -= 2;
        std::memcpy(p, kPairs + 2 * (a % 100), 2);
        a /= 100;
    }
    if (a > 0 || zero_whole) *--p = static_cast<char>('0' + a);
    if (negative) *--p = '-';
    int n = static_cast<int>(buf + kRoom - p);
    // dBase writes ".50" when "0.50" does not fit the field.
    if (n > width && decimals > 0 && zero_whole) {
        if (negative) p[1] = '-';
        *p++ = ' ';
        --n;
    }
    if (n > width) return NumberWrite::TooWide;
    if (width <= kRoom) {
        copy_bytes(out, buf + kRoom - width, static_cast<std::size_t>(width));
    } else {
        std::memset(out, ' ', static_cast<std::size_t>(width - kRoom));
        copy_bytes(out + (width - kRoom), buf, kRoom);
    }
    return NumberWrite::Ok;
}

std::string number_text(std::int64_t value, int scale) {
    if (scale < 0 || scale > kMaxPow) scale = 0;
    std::string s(48, ' ');
    if (write_number(value, scale, 48, scale, s.data()) != NumberWrite::Ok) return "?";
    auto b = s.find_first_not_of(' ');
    return s.substr(b);
}

}  // namespace kelvara::table::detail
