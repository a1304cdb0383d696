// The first worksheet of a workbook the user picked, whichever of the two workbook formats it is:
// a legacy workbook (.xls, through read_first_sheet / read_into_table) or a newer one (.xlsx,
// through read_xlsx_first_sheet). The format is told by the file's first bytes (sniff), not by
// its name, so a workbook saved under the other extension is read all the same. Anything else -
// a web page, a text or CSV file, an empty file - is refused with ErrorKind::Layout and the
// message of not_a_workbook_message, and nothing is read.
#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

#include "sheet/xls_reader.h"

namespace kelvara::table {
class Table;
}

namespace kelvara::sheet {

// True for the two kinds this reads.
bool is_readable_workbook(FileKind kind);

// Every row of the first worksheet, as read_first_sheet() gives them.
std::vector<Row> read_any_first_sheet(const stdfs::path& file);

// Appends one row to `t` per row of the first worksheet, the cell of column k into field k, with
// exactly the cell rules of read_into_table() (text cut to the width, number cells as text
// without exponent, numeric text read into N fields, other text 0, a number too wide refused
// naming the cell, D/L fields taking no values). On any error nothing is appended. Returns the
// number of rows appended.
std::size_t read_any_into_table(const stdfs::path& file, table::Table& t);

// The rules of read_into_table() applied to rows already read (CP874 text): what
// read_any_into_table() does for a newer workbook. `file` names the source in messages.
std::size_t rows_into_table(const std::vector<Row>& rows, const stdfs::path& file, table::Table& t);

}  // namespace kelvara::sheet
