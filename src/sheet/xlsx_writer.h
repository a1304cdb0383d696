// Writing a newer workbook (.xlsx, Office Open XML) with one worksheet: a ZIP archive of a few
// small XML parts and the sheet's XML. The sheet is made row by row as the archive is written and
// deflated in blocks on several threads (deflate/zip_entry.h), so it never waits whole in memory or
// in a temporary file. Texts go inline into their cells (no shared string table); each distinct
// pair of number format and font colour in use is one cell format.
//
// What spreadsheet programs and openpyxl read of it: texts, numbers with their number format
// ("0", "0.00", ...), font colours, column widths, the sheet's name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string_view>

namespace kelvara::sheet {

namespace stdfs = std::filesystem;

struct XlsxCell {
    enum class Kind : std::uint8_t { Text, Number, Blank };
    std::uint32_t row = 0;
    std::uint32_t col = 0;
    Kind kind = Kind::Blank;
    std::string_view text;  // CP874, for Kind::Text
    double number = 0;      // for Kind::Number
    int decimals = -1;      // of the number format; -1 for the general format
    std::int64_t rgb =
        -1;  // the font colour 0xRRGGBB, or -1 for none (a blank without one is no cell)
};

struct XlsxSheet {
    std::string_view name;  // CP874
    // Gives the cells in row, then column order, one call each, and false after the last.
    std::function<bool(XlsxCell&)> next;
    std::map<std::uint32_t, double> widths;  // column -> width in characters
    std::uint32_t last_row = 0;
    std::uint32_t last_col = 0;
};

// Writes the workbook at `out` (replacing a file there). Throws kelvara::Error (ErrorKind::Io)
// with a Thai message when it cannot be written; `out` may then be left part-written, so the
// caller writes beside its target and renames.
void write_xlsx(const stdfs::path& out, const XlsxSheet& sheet);

}  // namespace kelvara::sheet
