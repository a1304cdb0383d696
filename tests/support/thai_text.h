// Thai text as text extraction gives it back, for comparing what a PDF file holds.
#pragma once

#include <string>

namespace kelvara::testing {

// UTF-8 without blanks and without the Thai marks above and below the line; SARA AM as the SARA AA
// it ends with (text extraction gives NIKHAHIT and SARA AA for it). The font's shifted marks come
// back from the private use area (U+F700..U+F7FF) and go too.
inline std::string bare(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c == ' ' || c == '\n' || c == '\t' || c == '\f') {
            ++i;
            continue;
        }
        if (c == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x9C &&
            static_cast<unsigned char>(s[i + 1]) <= 0x9F) {
            i += 3;
            continue;
        }
        if (c == 0xE0 && i + 2 < s.size()) {
            auto b1 = static_cast<unsigned char>(s[i + 1]),
                 b2 = static_cast<unsigned char>(s[i + 2]);
            bool mark = (b1 == 0xB8 && (b2 == 0xB1 || (b2 >= 0xB4 && b2 <= 0xBA))) ||
                        (b1 == 0xB9 && b2 >= 0x87 && b2 <= 0x8E);
            if (b1 == 0xB8 && b2 == 0xB3)
                out += "\u0E32";
            else if (!mark)
                out.append(s, i, 3);
            i += 3;
            continue;
        }
        out += s[i++];
    }
    return out;
}

}  // namespace kelvara::testing
