// Small helpers for the fixed-width texts of the tables: values are padded with blanks.
#pragma once

#include <string>
#include <string_view>

namespace kelvara::text {

// `s` without the blanks at either end (only ' ', as dBase pads). A copy, so that it may outlive a
// temporary it was taken from.
inline std::string trim(std::string_view s) {
    std::size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

}  // namespace kelvara::text
