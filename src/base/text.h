// Trimming and letter case, in one place for the whole program. Table texts are CP874 bytes and
// typed texts UTF-8; both keep every byte from 0x80 up as it is, so each helper here works on the
// ASCII bytes alone, the same under any locale.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace kelvara::text {

// `s` without any of the bytes in `set` at either end, or at its end only.
constexpr std::string_view trim_set(std::string_view s, std::string_view set) {
    const std::size_t b = s.find_first_not_of(set);
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(set) - b + 1);
}
constexpr std::string_view trim_right_set(std::string_view s, std::string_view set) {
    const std::size_t e = s.find_last_not_of(set);
    return e == std::string_view::npos ? std::string_view{} : s.substr(0, e + 1);
}

// Blanks as dBase pads a field: ' ' only. trim() is a copy, so that it may outlive a temporary
// it was taken from; the views are for loops over many rows. A padded field mostly ends in dozens
// of blanks, so they are walked byte by byte (no search of a set for each), and from the end
// eight at a time.
constexpr std::string_view trim_right(std::string_view s) {
    std::size_t e = s.size();
    if (!std::is_constant_evaluated()) {
        constexpr std::uint64_t kBlanks = 0x2020202020202020ULL;
        for (std::uint64_t w; e >= 8; e -= 8) {
            std::memcpy(&w, s.data() + e - 8, 8);
            if (w != kBlanks) break;
        }
    }
    while (e > 0 && s[e - 1] == ' ') --e;
    return s.substr(0, e);
}
constexpr std::string_view trim_view(std::string_view s) {
    std::size_t b = 0;
    while (b < s.size() && s[b] == ' ') ++b;
    return trim_right(s.substr(b));
}
inline std::string trim(std::string_view s) { return std::string(trim_view(s)); }

// What a text box or a pasted cell brings along around a value: blanks, tabs and line ends.
constexpr std::string_view trim_space(std::string_view s) { return trim_set(s, " \t\r\n"); }

// A code that a person typed or pasted, or that stands in a field's raw bytes: blanks and tabs
// at either end, and at the end the NUL bytes with which some dBase writers (not dBase or FoxPro
// themselves, which pad with blanks) fill a character field after its value.
constexpr std::string_view trim_blanks_tabs_nuls(std::string_view s) {
    constexpr std::string_view blank_tab = " \t";
    constexpr std::string_view with_nul{" \t\0", 3};
    const std::size_t b = s.find_first_not_of(blank_tab);
    if (b == std::string_view::npos) return {};
    return trim_right_set(s.substr(b), with_nul);
}

constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// ASCII letters in upper or lower case; every other byte as it is.
inline std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = upper(c);
    return out;
}
inline std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lower(c);
    return out;
}

// Equal but for the case of ASCII letters (field names, file names, extensions).
constexpr bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

}  // namespace kelvara::text
