/*
 * Converts between amount text and a signed count of satang, in integers alone. parse() walks the
 * trimmed text once, sign, whole baht, then decimals, and gives a value only if that walk reaches
 * the end. format() and format_plain() share format_impl() and differ only in the commas. Both
 * directions work on unsigned magnitudes, so the most negative value survives them.
 */
#include "base/money.h"

#include <limits>

namespace kelvara::money {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Magnitude of a value as unsigned, so that the most negative value formats without overflow.
std::uint64_t magnitude(Satang value) {
    return value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                     : static_cast<std::uint64_t>(value);
}

std::string format_impl(Satang value, bool grouped) {
    std::uint64_t m = magnitude(value);
    std::uint64_t baht = m / 100;
    unsigned satang = static_cast<unsigned>(m % 100);

    std::string digits = std::to_string(baht);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 + 4);
    // The sign comes from `value`, since -5 satang has zero whole baht and must still print as
    // "-0.05".
    if (value < 0) out += '-';
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: 1234567 gets one at i = 1
        // and i = 4.
        if (grouped && i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    out += '.';
    out += static_cast<char>('0' + satang / 10);
    out += static_cast<char>('0' + satang % 10);
    return out;
}

}  // namespace

std::optional<Satang> parse(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && is_blank(text[b])) ++b;
    while (e > b && is_blank(text[e - 1])) --e;
    std::string_view s = text.substr(b, e - b);

    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && s[i] == '-') {
        negative = true;
        ++i;
    }

    // Accumulate the magnitude unsigned; the limit differs by one between the two signs.
    const std::uint64_t limit =
        negative ? std::uint64_t{1} << 63
                 : static_cast<std::uint64_t>(std::numeric_limits<Satang>::max());
    std::uint64_t baht = 0;
    int int_digits = 0;
    const std::uint64_t baht_limit = limit / 100;  // beyond this, baht * 100 cannot fit
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (is_digit(c)) {
            baht = baht * 10 + static_cast<std::uint64_t>(c - '0');
            // Checked at each digit, so the next multiplication by ten cannot wrap, however long
            // the text.
            if (baht > baht_limit) return {};
            ++int_digits;
        } else if (c == ',') {
            // A comma must stand between two digits; group sizes are not checked.
            if (int_digits == 0 || i + 1 >= s.size() || !is_digit(s[i + 1])) return {};
        } else {
            break;
        }
    }

    std::uint64_t frac = 0;
    int frac_digits = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        for (; i < s.size() && is_digit(s[i]); ++i) {
            if (++frac_digits > 2) return {};  // more decimals are refused, not rounded
            frac = frac * 10 + static_cast<std::uint64_t>(s[i] - '0');
        }
        if (frac_digits == 1) frac *= 10;
    }
    if (i != s.size()) return {};
    // Refuses "", "-" and ".", while "5." passes as 500 satang.
    if (int_digits == 0 && frac_digits == 0) return {};

    std::uint64_t total = baht * 100;
    // baht_limit does not settle the last satang: 92233720368547758.07 fits, .08 only with a
    // minus.
    if (total > limit - frac) return {};
    total += frac;
    if (negative) return static_cast<Satang>(std::uint64_t{0} - total);
    return static_cast<Satang>(total);
}

std::string format(Satang value) { return format_impl(value, true); }

std::string format_plain(Satang value) { return format_impl(value, false); }

}  // namespace kelvara::money
