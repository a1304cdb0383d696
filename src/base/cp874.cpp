#include "base/cp874.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "base/error.h"

namespace kelvara::cp874 {

namespace {

constexpr char16_t kUndefined = 0xFFFD;

// The code page: ASCII below 0x80, the Windows additions in 0x80-0x9F, NBSP, and the Thai block
// in the same order as Unicode's U+0E00 block (TIS-620), with the holes TIS-620 leaves.
constexpr std::array<char16_t, 256> make_to_unicode() {
    std::array<char16_t, 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = kUndefined;
    for (int b = 0; b < 0x80; ++b) t[b] = static_cast<char16_t>(b);
    t[0x80] = 0x20AC;  // euro sign
    t[0x85] = 0x2026;  // horizontal ellipsis
    t[0x91] = 0x2018;  // single quotes
    t[0x92] = 0x2019;
    t[0x93] = 0x201C;  // double quotes
    t[0x94] = 0x201D;
    t[0x95] = 0x2022;  // bullet
    t[0x96] = 0x2013;  // en dash
    t[0x97] = 0x2014;  // em dash
    t[0xA0] = 0x00A0;
    for (int b = 0xA1; b <= 0xDA; ++b) t[b] = static_cast<char16_t>(0x0E01 + (b - 0xA1));
    for (int b = 0xDF; b <= 0xFB; ++b) t[b] = static_cast<char16_t>(0x0E3F + (b - 0xDF));
    return t;
}

constexpr std::array<char16_t, 256> kToUnicode = make_to_unicode();

// The reverse direction as two small direct tables derived from the forward one, so that the two
// can never disagree: one for the Thai block U+0E00-U+0E7F, one for the punctuation U+2000-U+207F.
// 0 marks "no byte" (byte 0 is only ever produced by U+0000, handled as ASCII).
struct Reverse {
    std::array<std::uint8_t, 0x80> thai{};
    std::array<std::uint8_t, 0x80> punct{};
};

constexpr Reverse make_reverse() {
    Reverse r{};
    for (int b = 0x80; b < 256; ++b) {
        char16_t u = kToUnicode[b];
        if (u >= 0x0E00 && u < 0x0E80) r.thai[u - 0x0E00] = static_cast<std::uint8_t>(b);
        if (u >= 0x2000 && u < 0x2080) r.punct[u - 0x2000] = static_cast<std::uint8_t>(b);
    }
    return r;
}

constexpr Reverse kReverse = make_reverse();

// The CP874 byte for a code point, or -1 when the code page has none.
inline int to_byte(char32_t cp) {
    if (cp < 0x80) return static_cast<int>(cp);
    if (cp >= 0x0E00 && cp < 0x0E80) {
        int b = kReverse.thai[cp - 0x0E00];
        return b ? b : -1;
    }
    if (cp >= 0x2000 && cp < 0x2080) {
        int b = kReverse.punct[cp - 0x2000];
        return b ? b : -1;
    }
    if (cp == 0x00A0) return 0xA0;
    if (cp == 0x20AC) return 0x80;
    return -1;
}

// UTF-8 of each byte's character, precomputed: length then up to three bytes.
struct Utf8Seq {
    std::uint8_t len;
    char bytes[3];
};

constexpr std::array<Utf8Seq, 256> make_utf8_table() {
    std::array<Utf8Seq, 256> t{};
    for (int b = 0; b < 256; ++b) {
        char32_t u = kToUnicode[b];
        if (u < 0x80) {
            t[b] = {1, {static_cast<char>(u), 0, 0}};
        } else if (u < 0x800) {
            t[b] = {2,
                    {static_cast<char>(0xC0 | (u >> 6)), static_cast<char>(0x80 | (u & 0x3F)), 0}};
        } else {
            t[b] = {
                3,
                {static_cast<char>(0xE0 | (u >> 12)), static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
                 static_cast<char>(0x80 | (u & 0x3F))}};
        }
    }
    return t;
}

constexpr std::array<Utf8Seq, 256> kUtf8 = make_utf8_table();

std::string utf8_of(char32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

[[noreturn]] void refuse_character(char32_t cp) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
    // Control characters would show as nothing between the quotes; the code alone names them.
    std::string shown = cp < 0xA0 ? std::string() : "\"" + utf8_of(cp) + "\" ";
    throw Error(ErrorKind::Encoding,
                "ข้อความมีอักขระ " + shown + "(" + code + ") ที่รหัสภาษาไทย 874 เก็บไม่ได้");
}

[[noreturn]] void refuse_utf8(unsigned char byte, std::size_t pos) {
    char detail[64];
    std::snprintf(detail, sizeof detail, "0x%02X", byte);
    throw Error(ErrorKind::Encoding, std::string("ข้อความไม่ใช่ UTF-8 ที่ถูกต้อง: ไบต์ ") + detail +
                                         " ที่ตำแหน่ง " + std::to_string(pos + 1));
}

[[noreturn]] void refuse_utf16(char16_t unit, std::size_t pos) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(unit));
    throw Error(ErrorKind::Encoding, std::string("ข้อความ UTF-16 มีรหัสคู่ที่ไม่ครบคู่ (") + code +
                                         ") ที่ตำแหน่ง " + std::to_string(pos + 1));
}

// Decodes one UTF-8 sequence starting at s[i] (a non-ASCII lead byte). Returns the code point and
// advances i past it, or returns -1 leaving i at the offending byte (the lead byte when the text
// ends inside the sequence). Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
inline long decode_utf8(std::string_view s, std::size_t& i) {
    unsigned char lead = static_cast<unsigned char>(s[i]);
    int extra;
    char32_t cp;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        cp = lead & 0x07;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        return -1;
    }
    if (i + extra >= s.size()) return -1;  // the text ends inside the sequence
    for (int n = 1; n <= extra; ++n) {
        unsigned char c = static_cast<unsigned char>(s[i + n]);
        if (c < (n == 1 ? lo : 0x80) || c > (n == 1 ? hi : 0xBF)) {
            i += n;
            return -1;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i += extra + 1;
    return static_cast<long>(cp);
}

}  // namespace

std::string from_utf8(std::string_view utf8) {
    std::string out(utf8.size(), '\0');
    std::size_t n = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out[n++] = static_cast<char>(c);
            ++i;
            continue;
        }
        long cp = decode_utf8(utf8, i);
        if (cp < 0) refuse_utf8(static_cast<unsigned char>(utf8[i]), i);
        int b = to_byte(static_cast<char32_t>(cp));
        if (b < 0) refuse_character(static_cast<char32_t>(cp));
        out[n++] = static_cast<char>(b);
    }
    out.resize(n);
    return out;
}

std::string to_utf8(std::string_view text) {
    std::string out;
    to_utf8(text, out);
    return out;
}

void to_utf8(std::string_view text, std::string& out) {
    // Sized exactly first: a whole table's text need not be held three times over.
    std::size_t size = 0;
    for (char ch : text) size += kUtf8[static_cast<unsigned char>(ch)].len;
    out.resize(size);
    char* p = out.data();
    for (char ch : text) {
        const Utf8Seq& seq = kUtf8[static_cast<unsigned char>(ch)];
        p[0] = seq.bytes[0];
        if (seq.len > 1) {
            p[1] = seq.bytes[1];
            if (seq.len > 2) p[2] = seq.bytes[2];
        }
        p += seq.len;
    }
}

std::u16string to_utf16(std::string_view text) {
    std::u16string out(text.size(), u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        out[i] = kToUnicode[static_cast<unsigned char>(text[i])];
    return out;
}

std::string from_utf16(std::u16string_view utf16) {
    std::string out(utf16.size(), '\0');
    std::size_t n = 0;
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 1 >= utf16.size() || utf16[i + 1] < 0xDC00 || utf16[i + 1] > 0xDFFF)
                refuse_utf16(utf16[i], i);
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            refuse_utf16(utf16[i], i);
        }
        int b = to_byte(cp);
        if (b < 0) refuse_character(cp);
        out[n++] = static_cast<char>(b);
    }
    out.resize(n);
    return out;
}

bool is_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        if (decode_utf8(bytes, i) < 0) return false;
    }
    return true;
}

void append_utf8(std::string& out, char32_t c) { out += utf8_of(c); }

}  // namespace kelvara::cp874
