// Reading the first worksheet of a newer workbook (.xlsx, Office Open XML): a ZIP archive of XML
// parts. The first sheet is the first <sheet> of xl/workbook.xml, found through the workbook's
// relationships; its cells are read from <sheetData>, text from the shared strings table or
// inline, numbers as they stand.
//
// The result has the shape read_first_sheet() gives for a legacy workbook: every row of the
// sheet from row 1 to the last used one, each with as many cells as the widest row, missing
// cells Empty, so that row r and column c here are row r and column c of the sheet. Text is CP874;
// a formula cell gives its cached value; a boolean reads as the number 0 or 1; an error value
// (#N/A, ...) reads as its text. A number shown as a date or a time (by a built-in or custom
// number format of its style) reads as text "YYYY-MM-DD", "HH:MM:SS" or "YYYY-MM-DD HH:MM:SS",
// as the legacy reader gives date cells (1900 and 1904 date systems).
//
// The archive comes from outside and is read with bounds: an entry's stated size is checked
// against the file's size and a limit before it is read (a claim beyond what the file can hold is
// named as such), the sheet and its shared strings are read in pieces rather than whole or as a
// tree, rows and cell references beyond the format's 1,048,576 rows and 16,384 columns are
// refused, a sheet whose rows and columns would make an unreasonably large grid is refused before
// the grid is allocated, and so is one whose cells' texts together pass 128 MB. Every failure is a
// kelvara::Error naming the file: NotFound when it does not exist, Corrupt for a damaged archive or
// XML, Layout for an archive that is no workbook or a workbook without sheets, Encoding for text
// that code page 874 cannot hold (naming the cell, "แถว 3 คอลัมน์ B"), TooWide for a grid too large
// to read.
#pragma once

#include <filesystem>
#include <vector>

#include "sheet/xls_reader.h"

namespace kelvara::table {
class Table;
}

namespace kelvara::sheet {

std::vector<Row> read_xlsx_first_sheet(const stdfs::path& xlsx);

// The first sheet into `t` by the rules of rows_into_table() (any_sheet.h), without laying out
// the grid: only the columns the table has fields for are kept, of a text only the characters
// the widest field can take (256) are converted, and a shared string is converted once for all
// the cells that show it. The sheet and its strings are read in pieces, never whole. On any error
// nothing is appended. Returns the number of rows appended.
std::size_t read_xlsx_into_table(const stdfs::path& xlsx, table::Table& t);

}  // namespace kelvara::sheet
