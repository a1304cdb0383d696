// How one worksheet cell goes into one field of a table: the rules that read_into_table() (legacy
// workbooks) and rows_into_table() (newer ones) share, written once here, and how messages name a
// cell. Private to the sheet library.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/xls_reader.h"
#include "table/table.h"

namespace kelvara::sheet::detail {

namespace stdfs = std::filesystem;

// "แถว 3 คอลัมน์ B": the cell at 0-based `row` and `col`, as messages name it.
std::string cell_name(std::size_t row, std::size_t col);

// The code of a cell's text as the reader holds it: the legacy reader keeps the sheet's texts in
// UTF-8 until a C field needs them, the newer-workbook reader has them in CP874 already.
enum class TextCode { Utf8, Cp874 };

// A decimal number read exactly and rounded half away from zero to `decimals` decimals.
struct Decimal {
    bool ok = false;       // the text is a number
    bool too_big = false;  // ... but one beyond 64 bits
    std::int64_t value = 0;
};

// Optional blanks (space, tab, line ends, and the no-break space that spreadsheets put around
// numbers, in the text's own code), an optional leading minus, digits with optional thousands
// commas between them, an optional point and decimals (any number, rounded), optional blanks.
Decimal parse_decimal(std::string_view s, int decimals, TextCode code);

// True when `value` (scaled by 10^decimals) fits a dBase number field of `width`, written with
// its sign, at least one integer digit, and the point and decimals when there are any.
bool fits(std::int64_t value, int width, int decimals);

// A cell's value, ready to be stored into a field of the table.
struct Prepared {
    enum Kind { None, Text, Scaled } kind = None;
    std::string text;  // CP874
    std::int64_t scaled = 0;
};

// Where a cell is, for the messages about it.
struct CellPlace {
    const stdfs::path& file;
    std::size_t row;
    std::size_t col;
};

[[noreturn]] void refuse_too_wide(const CellPlace& at, const table::Field& field,
                                  std::string_view value, TextCode code);
[[noreturn]] void refuse_no_values(const CellPlace& at, const table::Field& field);

// The value of one cell for `field`, by the rules of read_into_table() (xls_reader.h). `kind` and
// `number` are the cell's; for a text cell `text` is its text in `code`, and `cp874()` gives it in
// CP874 (asked for only when a C field takes the text).
template <class Cp874Text>
Prepared prepare_cell(const table::Field& field, Cell::Kind kind, double number,
                      std::string_view text, TextCode code, Cp874Text&& cp874,
                      const CellPlace& at) {
    Prepared p;
    switch (field.type) {
        case 'C':
            if (kind == Cell::Text) {
                // Only what the field holds is kept: a long text in many cells (a shared string)
                // must not cost its whole length once per cell.
                p.kind = Prepared::Text;
                const std::string& text = cp874();
                p.text.assign(text, 0,
                              std::min(text.size(), static_cast<std::size_t>(field.width)));
            } else if (kind == Cell::Number) {
                p.kind = Prepared::Text;
                p.text = number_text(number);
            }
            break;
        case 'N':
        case 'F': {
            Decimal d;
            if (kind == Cell::Number)
                d = parse_decimal(number_text(number), field.decimals, TextCode::Utf8);
            else if (kind == Cell::Text)
                d = parse_decimal(text, field.decimals, code);
            p.kind = Prepared::Scaled;
            p.scaled = d.ok ? d.value : 0;
            if (d.too_big || (d.ok && !fits(d.value, field.width, field.decimals))) {
                if (kind == Cell::Number)
                    refuse_too_wide(at, field, number_text(number), TextCode::Utf8);
                refuse_too_wide(at, field, text, code);
            }
            break;
        }
        default:
            if (kind != Cell::Empty) refuse_no_values(at, field);
            break;
    }
    return p;
}

// Appends one row to `t` per row of `prepared`, value k into field k. Should the engine refuse a
// value anyway, the rows appended so far are taken back out (all pending changes, when the table
// had none before) and the error passed on. Returns the number of rows appended.
std::size_t append_prepared(table::Table& t, const std::vector<std::vector<Prepared>>& prepared);

}  // namespace kelvara::sheet::detail
