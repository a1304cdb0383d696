// Reading the first worksheet of a legacy workbook (.xls: BIFF8 of Excel 97 to 2003, and
// BIFF5/BIFF7 of Excel 5 and 95, whose text is in the workbook's code page), and telling such a
// workbook from the other files a user may pick by mistake (a web page saved as .xls, a text
// register, a newer .xlsx workbook). Our own reader, beside our writer (compound_file.h, biff.h):
// every length, offset and count in the file is checked against the bytes that are there before it
// is used, and nothing is allocated by what the file claims, so a damaged or crafted file gets a
// refusal.
//
// Every failure is a kelvara::Error with a Thai message naming the file: ErrorKind::NotFound for a
// missing file, Layout for a file that is no legacy workbook (the message says what it is instead)
// or a workbook protected by a password, Corrupt for a damaged workbook (the message says what is
// wrong), Encoding for text that code page 874 cannot hold (naming the cell, e.g. "แถว 3 คอลัมน์
// B").
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kelvara::table {
class Table;
}

namespace kelvara::sheet {

namespace stdfs = std::filesystem;

// What a file is, told by its first bytes.
enum class FileKind {
    Workbook,  // a compound file (D0 CF 11 E0 A1 B1 1A E1), the container of legacy workbooks
    Empty,     // no bytes at all
    Html,   // a web page or HTML table (what some sites save under .xls), optional BOM/blanks then
            // '<'
    Xlsx,   // a ZIP archive, as a newer workbook (.xlsx) is
    Text,   // plain text or CSV: printable bytes, UTF-8 or Thai code page text
    Other,  // anything else
};

// Looks at the first bytes of `path`. ErrorKind::NotFound when it does not exist, Io when it
// cannot be read.
FileKind sniff(const stdfs::path& path);

// The Thai message for a file of `kind` that was expected to be a legacy workbook.
std::string not_a_workbook_message(FileKind kind, const stdfs::path& path);

struct Cell {
    enum Kind { Empty, Number, Text };
    Kind kind = Empty;
    double number = 0;  // Number
    std::string text;   // Text, CP874 (dates and times arrive as text "YYYY-MM-DD", "HH:MM:SS")
};

using Row = std::vector<Cell>;

// Every row of the first worksheet up to the last one with a cell record (a blank formatted cell
// counts), each with as many cells as the sheet's widest row (missing cells Empty). Rows and
// columns before the first used ones are included, so that row r and column c here are row r and
// column c of the sheet. A number cell in a date or time format arrives as text (above); a
// formula as its last computed value; a boolean as the number 0 or 1; an error value as Empty.
// Every cell holds its own text: a sheet whose cells' texts together pass 128 MB is refused
// (TooWide); read_into_table() keeps of each only what its field takes.
std::vector<Row> read_first_sheet(const stdfs::path& xls);

// The number of columns of the first worksheet: the size of every row read_first_sheet() gives
// (0 for a sheet without cells), found without laying the cells out.
std::size_t first_sheet_width(const stdfs::path& xls);

// Appends one row to `t` per row of the first worksheet, the cell of column k into field k;
// columns beyond the table's fields are ignored. Pending in the table until the caller saves.
//   - C fields: text as it stands (cut to the width, as the engine does); a number written
//     without exponent and without a needless decimal part (12, 12.5, a 13-digit identification
//     number stays its 13 digits).
//   - N and F fields: a number cell is that number, rounded half away from zero to the field's
//     decimals; a text that holds a number ("1,234.50", "-12", blanks around) is that number;
//     any other text and an empty cell are 0. A number that does not fit the field is
//     ErrorKind::TooWide naming the cell.
//   - D, L and other fields take no values from the sheet: a non-empty cell for one is
//     ErrorKind::Layout naming the cell.
// On any error nothing is appended: the table's rows are as before the call. Returns the number
// of rows appended.
std::size_t read_into_table(const stdfs::path& xls, table::Table& t);

// How a number cell reads as text: no exponent, no needless decimal part, at most the digits
// that tell the double apart ("12", "12.5", "3101700123456", "-0.25").
std::string number_text(double value);

}  // namespace kelvara::sheet
