#include "publish/sql.h"

#include <array>
#include <cstring>

#include "base/cp874.h"

namespace kelvara::publish {

std::optional<Charset> charset_of_code(std::string_view code) {
    while (!code.empty() && code.front() == ' ') code.remove_prefix(1);
    while (!code.empty() && code.back() == ' ') code.remove_suffix(1);
    if (code == "0") return Charset::Ansi;
    if (code == "1") return Charset::Latin1;
    if (code == "2") return Charset::Tis620;
    if (code == "3") return Charset::Utf8;
    return std::nullopt;
}

std::string_view code_of(Charset cs) {
    switch (cs) {
        case Charset::Ansi:
            return "0";
        case Charset::Latin1:
            return "1";
        case Charset::Tis620:
            return "2";
        case Charset::Utf8:
            return "3";
    }
    return "1";
}

namespace {

// What the tables of each character set are made with, in the order of Charset.
struct SetNames {
    std::string_view server, clause, names;
};
constexpr SetNames kSets[] = {
    {"latin1", " ENGINE=MyISAM DEFAULT CHARSET=latin1;", "SET NAMES latin1;"},    // ansi
    {"latin1", " ENGINE=MyISAM DEFAULT CHARSET=latin1;", "SET NAMES latin1;"},    // latin1
    {"tis620", " ENGINE=MyISAM DEFAULT CHARSET=tis620;", "SET NAMES tis620;"},    // tis620
    {"utf8mb4", " ENGINE=MyISAM DEFAULT CHARSET=utf8mb4;", "SET NAMES utf8mb4;"}  // utf8
};

const SetNames& names_of(Charset cs) { return kSets[static_cast<std::size_t>(cs)]; }

}  // namespace

std::string_view table_clause(Charset cs) { return names_of(cs).clause; }
std::string_view set_names(Charset cs) { return names_of(cs).names; }
std::string_view server_charset(Charset cs) { return names_of(cs).server; }

bool holds(Charset cs, unsigned char b) {
    if (b < 0x80 || cs == Charset::Ansi || cs == Charset::Latin1) return true;
    if (cs == Charset::Tis620 && b <= 0xA0) return false;
    static const std::array<bool, 256> defined = [] {
        std::array<bool, 256> out{};
        for (int c = 0; c < 256; ++c)
            out[static_cast<std::size_t>(c)] =
                cp874::to_utf8(std::string(1, static_cast<char>(c))) != "\uFFFD";
        return out;
    }();
    return defined[b];
}

std::string file_text(std::string_view cp874, Charset cs) {
    return cs == Charset::Utf8 ? cp874::to_utf8(cp874) : std::string(cp874);
}

void append_literal(std::string& out, std::string_view text, char quote) {
    out.push_back(quote);
    std::size_t plain = 0;  // the start of the bytes not yet written
    for (std::size_t i = 0; i < text.size(); ++i) {
        char esc = 0;
        switch (text[i]) {
            case '\'':
                esc = '\'';
                break;
            case '"':
                esc = '"';
                break;
            case '\\':
                esc = '\\';
                break;
            case '\0':
                esc = '0';
                break;
            case '\r':
                esc = 'r';
                break;
            case '\n':
                esc = 'n';
                break;
            case '\x1a':
                esc = 'Z';
                break;
            default:
                continue;
        }
        out.append(text.data() + plain, i - plain);
        if (i > 0 && static_cast<unsigned char>(text[i - 1]) >= 0x80 && plain < i) {
            out.push_back(quote);
            out.push_back(' ');
            out.push_back(quote);
        }
        out.push_back('\\');
        out.push_back(esc);
        plain = i + 1;
    }
    out.append(text.data() + plain, text.size() - plain);
    out.push_back(quote);
}

void append_text(std::string& out, std::string_view cp874, Charset cs, char quote) {
    if (cs == Charset::Utf8)
        append_literal(out, cp874::to_utf8(cp874), quote);
    else
        append_literal(out, cp874, quote);
}

char* put_amount(char* out, money::Satang value) {
    // Whole satang, written digit by digit, so no amount is ever cut or put in exponent form:
    // the digits of the baht counted first, then written in place from the right, two at a time.
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    if (value < 0) *out++ = '-';
    // Through unsigned, so that the most negative value has a magnitude too.
    const unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                                   : static_cast<unsigned long long>(value);
    unsigned long long v = magnitude / 100;
    const unsigned satang = static_cast<unsigned>(magnitude % 100);
    int digits = 1;  // of the baht: at most 18 (a magnitude below 2^64 satang)
    for (unsigned long long ten = 10; digits < 18 && v >= ten; ten *= 10) ++digits;
    char* p = out + digits;
    char* const end = p + 3;
    std::memcpy(p + 1, kPairs + 2 * satang, 2);
    *p = '.';
    while (v >= 100) {
        p -= 2;
        std::memcpy(p, kPairs + 2 * (v % 100), 2);
        v /= 100;
    }
    if (v >= 10) {
        p -= 2;
        std::memcpy(p, kPairs + 2 * v, 2);
    } else {
        *--p = static_cast<char>('0' + v);
    }
    return end;
}

void append_amount(std::string& out, money::Satang value) {
    char buf[kAmountText];
    out.append(buf, static_cast<std::size_t>(put_amount(buf, value) - buf));
}

}  // namespace kelvara::publish
