#include "register/register_month.h"

#include <cctype>

#include "base/cp874.h"
#include "base/fs.h"
#include "base/thaidate.h"
#include "register/reading.h"
#include "sheet/xls_reader.h"

namespace kelvara::registers {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == ':'; }

}  // namespace

std::optional<std::string> month_of_heading(std::string_view text) {
    static const std::string heading = cp874::tis("ประจำเดือน");
    for (std::size_t at = text.find(heading); at != std::string_view::npos;
         at = text.find(heading, at + 1)) {
        std::size_t i = at + heading.size();
        while (i < text.size() && is_blank(text[i])) ++i;
        // The longest name that matches (the full name before its abbreviation).
        int month = 0;
        std::size_t name_end = i;
        for (int m = 1; m <= 12; ++m)
            for (bool abbreviated : {false, true}) {
                const std::string name = thai_month_name(m, abbreviated);
                if (text.substr(i, name.size()) == name && i + name.size() > name_end) {
                    month = m;
                    name_end = i + name.size();
                }
            }
        if (!month) continue;
        i = name_end;
        while (i < text.size() && is_blank(text[i])) ++i;
        std::size_t digits = 0;
        while (i + digits < text.size() &&
               std::isdigit(static_cast<unsigned char>(text[i + digits])))
            ++digits;
        if (digits != 4) continue;
        const std::string year(text.substr(i, 4));
        return year.substr(2, 2) + (month < 10 ? "0" : "") + std::to_string(month);
    }
    return std::nullopt;
}

std::optional<std::string> register_month(const std::filesystem::path& file, bool workbook) {
    try {
        if (!workbook)
            return month_of_heading(register_text_to_cp874(fs::current().read_file(file)));
        if (sheet::sniff(file) != sheet::FileKind::Workbook) return std::nullopt;
        std::string cells;
        std::size_t rows = 0;
        for (const sheet::Row& row : sheet::read_first_sheet(file)) {
            for (const sheet::Cell& cell : row)
                if (cell.kind == sheet::Cell::Text) cells += cell.text + " ";
            cells += "\n";
            if (++rows == 30) break;  // the heading is at the top of the sheet
        }
        return month_of_heading(cells);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace kelvara::registers
