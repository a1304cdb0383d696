// One field of a comma-separated line, as spreadsheet programs read it back: quoted when it holds
// a comma, a quote or a line break, with quotes doubled inside.
#pragma once

#include <string>
#include <string_view>

namespace kelvara {

inline std::string csv_field(std::string_view v) {
    if (v.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(v);
    std::string out = "\"";
    for (char c : v) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace kelvara
