// One-sheet workbooks of any size. A sheet that fits the legacy format (a header row and up to
// 65,535 data rows, 256 columns) is written as .xls through XlsWriter, as the office's templates
// and programs expect; a larger one is written as an Office Open XML workbook (.xlsx, up to
// 1,048,575 data rows and 16,384 columns) under the same name stem. The caller asks save() which
// file it wrote, and tells the user when it is the .xlsx.
//
// Both files are written through fs::write_atomic, and save() removes the other of the two names
// of the stem, so that a month folder never holds a stale .xls beside a current .xlsx (or the
// reverse). A FileScope over a workbook keeps both names (workbook_names()).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sheet/xls_writer.h"

namespace kelvara::sheet {

// The largest row and column index an .xlsx sheet can hold.
inline constexpr std::uint32_t xlsx_max_row = 1048575;
inline constexpr std::uint32_t xlsx_max_col = 16383;

// The two names a workbook of the stem of `xls` may take: the .xls first, then the .xlsx.
std::array<stdfs::path, 2> workbook_names(const stdfs::path& xls);

// The name a workbook whose highest row index is `last_row` is written under: `xls` itself (with
// the extension .xls) while the legacy format holds it, else the .xlsx of the same stem.
stdfs::path workbook_path(const stdfs::path& xls, std::uint32_t last_row);

// One row of a sheet that is written as its rows are made (save_xlsx_rows): set its cells in
// column order, as on a Workbook.
class SheetRow {
  public:
    void set_text(std::uint32_t col, std::string_view cp874);
    void set_scaled(std::uint32_t col, std::int64_t value, int scale);

  private:
    friend class RowStream;
    struct Cell {
        enum Kind : std::uint8_t { Text, Number, Blank };
        std::uint32_t col;
        Kind kind;
        std::int8_t decimals;
        double number;
        std::size_t at, length;  // of a text in arena_
    };
    std::vector<Cell> cells_;
    std::string arena_;
};

// Writes a sheet of rows 0 to `last_row` and columns 0 to `last_col` (both within the .xlsx
// limits) as the .xlsx of the stem of `xls`, from `fill`, called once per row in row order to set
// that row's cells; the sheet is never held whole. The file is the one a Workbook given the same
// cells saves as .xlsx, written in the same way (beside, flushed, renamed; the .xls of the stem
// removed). Returns the name written. For sheets past the legacy row limit, whose cells would
// take more memory than the table they come from.
stdfs::path save_xlsx_rows(const stdfs::path& xls, std::string_view sheet_name,
                           std::uint32_t last_row, std::uint32_t last_col,
                           const std::function<void(std::uint32_t row, SheetRow& cells)>& fill);

class Workbook {
  public:
    // `sheet_name` is CP874 text, 1 to 31 characters, none of : \ / ? * [ ]; ErrorKind::Invalid
    // otherwise.
    explicit Workbook(std::string_view sheet_name);

    // As XlsWriter's, with the limits of the .xlsx format. A later write of a cell wins.
    void set_text(std::uint32_t row, std::uint32_t col, std::string_view cp874);
    void set_number(std::uint32_t row, std::uint32_t col, double value, int decimals = -1);
    void set_scaled(std::uint32_t row, std::uint32_t col, std::int64_t value, int scale);
    void set_column_width(std::uint32_t col, double chars);
    void set_font_color(std::uint32_t row, std::uint32_t col, Rgb rgb);

    // Room for `cells` cells holding `text_bytes` bytes of text in all, taken at once instead of
    // as the sheet grows (a hint: more may still be written).
    void reserve(std::size_t cells, std::size_t text_bytes) {
        cells_.reserve(cells);
        arena_.reserve(text_bytes);
    }

    // The highest row index written so far (0 for a sheet of only a header or nothing).
    std::uint32_t last_row() const { return last_row_; }
    // True when the sheet no longer fits the legacy format.
    bool needs_xlsx() const { return last_row_ > max_row || last_col_ > max_col; }

    // Writes the sheet under workbook_path(xls, ...) (the .xlsx when needs_xlsx()), removes the
    // other name of the stem when it exists, and returns the name written.
    stdfs::path save(const stdfs::path& xls) const;

    // The .xlsx file content, whatever the size (tests; save() uses it for large sheets).
    std::string build_xlsx() const;

  private:
    enum class Kind : std::uint8_t { Text, Number, Blank };
    struct Cell {
        std::uint32_t row;
        std::uint16_t col;
        Kind kind;
        std::int8_t decimals;
        union {
            double number;
            std::uint64_t text;  // offset << 24 | length in arena_
        };
    };

    void check_cell(std::uint32_t row, std::uint32_t col);
    bool in_order() const;  // each cell written after the one before it in row, column order
    std::vector<Cell> ordered() const;  // row, column order; the last write of a cell wins
    std::string build_xls() const;
    void write_xlsx(const stdfs::path& out) const;  // the .xlsx (sheet/xlsx_writer.h) at `out`

    std::string sheet_name_;  // CP874
    std::vector<Cell> cells_;
    std::string arena_;  // the CP874 texts of the text cells, one after the other
    // Widths and colours in the order they were set (a later setting wins), replayed in that
    // order so that the .xls is the one XlsWriter makes from the same calls.
    std::vector<std::pair<std::uint32_t, double>> widths_;
    std::vector<std::pair<std::uint64_t, Rgb>> colors_;  // row << 16 | col, colour
    std::uint32_t last_row_ = 0;
    std::uint32_t last_col_ = 0;
};

}  // namespace kelvara::sheet
