// Writing legacy workbooks (.xls, BIFF8 in a compound file) with one worksheet: the format that the
// office's spreadsheet programs and the government templates expect. Text cells are written as
// Unicode (the core's CP874 text converted to UTF-16), numbers as numbers, and a sheet may carry
// column widths and the font colour of single cells. See BIFF8.md beside this file for the records.
//
// A sheet holds at most 65,536 rows (0 .. 65,535) and 256 columns (0 .. 255), the limits of the
// format; a first row of field names therefore leaves room for 65,535 data rows. The file is built
// in memory and written in one piece through fs::write_atomic: it is whole or not there at all.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kelvara::table {
class Table;
}

namespace kelvara::sheet {

namespace stdfs = std::filesystem;

// The largest row and column index a BIFF8 sheet can hold.
inline constexpr std::uint32_t max_row = 65535;
inline constexpr std::uint32_t max_col = 255;

// A colour as 0xRRGGBB.
using Rgb = std::uint32_t;

class XlsWriter {
  public:
    // `sheet_name` is CP874 text, 1 to 31 characters, none of : \ / ? * [ ] (the format's rule);
    // ErrorKind::Invalid otherwise.
    explicit XlsWriter(std::string_view sheet_name);

    // Cell values; writing a cell again replaces its value. A row or column beyond the format's
    // limits is ErrorKind::Invalid (naming the cell), and the sheet is unchanged.
    // `cp874` is CP874 text; an empty text makes an empty cell (readers see no value either way).
    void set_text(std::uint32_t row, std::uint32_t col, std::string_view cp874);
    // `decimals` < 0 shows the number in the General format; 0 .. 10 shows that many decimals.
    void set_number(std::uint32_t row, std::uint32_t col, double value, int decimals = -1);
    // An amount scaled by 10^scale (satang with scale 2), shown with `scale` decimals. Exact for
    // every amount a ledger can hold (below 2^53 satang).
    void set_scaled(std::uint32_t row, std::uint32_t col, std::int64_t value, int scale);

    // Column width in characters of the default font (as a spreadsheet program shows it), 0 .. 255.
    void set_column_width(std::uint32_t col, double chars);
    // Font colour of one cell, whether or not it holds a value (an empty coloured cell is written
    // as a blank cell). At most 56 distinct colours per workbook (ErrorKind::Invalid beyond).
    void set_font_color(std::uint32_t row, std::uint32_t col, Rgb rgb);

    // Room for `cells` cells of which `texts` are texts, taken at once instead of as the sheet
    // grows (a hint: more may still be written). Before the first text only.
    void reserve(std::size_t cells, std::size_t texts);

    // The complete file content.
    std::string build() const;
    // build() written to `path` through fs::write_atomic.
    void save(const stdfs::path& path) const;

  private:
    enum class Kind : std::uint8_t { Text, Number, Blank };
    struct CellRec {
        std::uint32_t row;
        std::uint16_t col;
        Kind kind;
        std::int8_t decimals;  // number format: -1 General
        union {
            double number;
            std::uint32_t sst;
        };
    };

    class Build;  // one run of build(), in the source file

    void check_cell(std::uint32_t row, std::uint32_t col) const;
    std::uint32_t intern(std::string_view cp874);

    std::string sheet_name_;      // CP874
    std::vector<CellRec> cells_;  // in the order written; a later write of a cell wins
    // Shared strings: their CP874 bytes one after the other in `arena_`, found again through an
    // open-addressing table of string indexes + 1 (0 = free) under the high half of the text's
    // hash, so that text allocates nothing per cell.
    std::string arena_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> strings_;  // offset, length in arena_
    std::vector<std::uint64_t> slots_;
    std::unordered_map<std::uint32_t, std::uint16_t> widths_;  // column -> 1/256 characters
    std::unordered_map<std::uint64_t, Rgb> colors_;            // row << 16 | col -> colour
    std::vector<Rgb> color_list_;                              // distinct colours, first use order
};

// Writes the chosen fields of the table's rows (deleted rows excluded, stored order) to `xls`: a
// first row of the field names as the table spells them, then one row per table row. C fields
// become text cells (blanks trimmed on the right), N and F fields numbers shown with the field's
// decimals, D fields text "dd/mm/yyyy" (Buddhist-era year) or empty, L fields "T" or "F".
// `fields` empty takes every field in table order; an unknown name is ErrorKind::NotFound. More
// than 65,535 rows is ErrorKind::Invalid and nothing is written. `sheet_name` as for XlsWriter;
// empty takes the table's name (cut to 31 characters).
void write_table(const stdfs::path& xls, const table::Table& t,
                 const std::vector<std::string>& fields = {}, std::string_view sheet_name = {});

}  // namespace kelvara::sheet
