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

NumberRead read_number(std::string_view s, int scale, std::int64_t& out, bool* inexact) {
    if (inexact) *inexact = false;
    std::size_t b = 0, e = s.size();
    while (b < e && is_pad(s[b])) ++b;
    while (e > b && is_pad(s[e - 1])) --e;
    out = 0;
    if (b == e) return NumberRead::Ok;
    if (scale < 0 || scale > kMaxPow) return NumberRead::Overflow;

    bool negative = false;
    if (s[b] == '-' || s[b] == '+') {
        negative = s[b] == '-';
        ++b;
    }
    // Built up negative, so that the most negative value still fits.
    std::int64_t v = 0;
    int digits = 0, decimals = 0;
    bool point = false, round_up = false, lost = false;
    auto push = [&](int d) {
        if (v < (INT64_MIN + d) / 10) return false;
        v = v * 10 - d;
        return true;
    };
    for (std::size_t i = b; i < e; ++i) {
        char c = s[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return NumberRead::NotNumber;
        int d = c - '0';
        ++digits;
        if (!point) {
            if (!push(d)) return NumberRead::Overflow;
        } else if (decimals < scale) {
            if (!push(d)) return NumberRead::Overflow;
            ++decimals;
        } else {
            if (decimals == scale) round_up = d >= 5;  // the first digit dropped decides
            if (d != 0) lost = true;
            ++decimals;  // counts digits beyond the scale once they start
        }
    }
    if (digits == 0) return NumberRead::NotNumber;
    int have = decimals < scale ? decimals : scale;
    for (int k = have; k < scale; ++k)
        if (!push(0)) return NumberRead::Overflow;
    if (round_up) {
        if (v == INT64_MIN) return NumberRead::Overflow;
        --v;
    }
    if (!negative) {
        if (v == INT64_MIN) return NumberRead::Overflow;
        v = -v;
    }
    out = v;
    if (inexact) *inexact = lost;
    return NumberRead::Ok;
}

NumberWrite write_number(std::int64_t value, int scale, int width, int decimals, char* out) {
    if (scale < 0 || decimals < 0 || scale > kMaxPow || decimals > kMaxPow)
        return NumberWrite::TooWide;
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
    bool negative = v < 0;
    std::uint64_t a = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    std::uint64_t unit = static_cast<std::uint64_t>(kPow10[decimals]);
    std::uint64_t whole = a / unit, frac = a % unit;

    char buf[48];
    int n = 0;
    char tmp[24];
    int t = 0;
    do {
        tmp[t++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    if (negative) buf[n++] = '-';
    while (t > 0) buf[n++] = tmp[--t];
    if (decimals > 0) {
        buf[n++] = '.';
        for (int k = decimals - 1; k >= 0; --k) {
            buf[n + k] = static_cast<char>('0' + frac % 10);
            frac /= 10;
        }
        n += decimals;
    }
    const char* text = buf;
    // dBase writes ".50" when "0.50" does not fit the field.
    if (n > width && decimals > 0) {
        int zero = negative ? 1 : 0;
        if (buf[zero] == '0' && buf[zero + 1] == '.') {
            std::memmove(buf + zero, buf + zero + 1, static_cast<std::size_t>(n - zero - 1));
            --n;
        }
    }
    if (n > width) return NumberWrite::TooWide;
    std::memset(out, ' ', static_cast<std::size_t>(width - n));
    std::memcpy(out + (width - n), text, static_cast<std::size_t>(n));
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
