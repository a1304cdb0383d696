// The month a payment register says it is for: its heading "ประจำเดือน" followed by a Thai month
// name and a Buddhist-era year ("ประจำเดือน : ธันวาคม 2569"), in a text register's lines or in a
// workbook's first sheet. The conversion screen compares it with the working month before the
// import, so that a register of another month is not imported without a word.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelvara::registers {

// yymm ("6912") of the first heading line found in `cp874_line` form: "ประจำเดือน", blanks or a
// colon, a full or abbreviated Thai month name, a Buddhist-era year of four digits. std::nullopt
// when the text holds no such heading.
std::optional<std::string> month_of_heading(std::string_view cp874_text);

// The month of the register in `file` (a text register, or a legacy workbook when `workbook`);
// std::nullopt when it names none or cannot be read (receiving the file says why).
std::optional<std::string> register_month(const std::filesystem::path& file, bool workbook);

}  // namespace kelvara::registers
