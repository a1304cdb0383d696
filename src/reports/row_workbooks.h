// Report rows written to workbooks for the month's exports: each export writes its workbooks in
// one durable scope, so that a failure leaves every workbook as it was.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "reports/report.h"

namespace kelvara::reports {

// Writes `columns` of `rows` to a workbook: a first row of the column names, then one row per
// report row (text as text, amounts as numbers with two decimals). More rows than a legacy sheet
// holds (65,535) go into the .xlsx of the stem of `xls` instead (sheet::Workbook), and the other
// name of the stem is removed. Returns the name written. Refuses (ErrorKind::Invalid) more rows
// than a sheet holds at all and (ErrorKind::NotFound) a column that `rows` lacks. Keeps no scope
// of its own: export_rows() is the job.
std::filesystem::path write_rows_sheet(const std::filesystem::path& xls,
                                       const std::string& sheet_name, const Rows& rows,
                                       const std::vector<std::string>& columns);

// One workbook of an export.
struct RowsWorkbook {
    std::filesystem::path xls;
    std::string sheet_name;  // UTF-8
    Rows rows;
};

// Writes every workbook of `books` (write_rows_sheet() with `columns`) in one scope: all of them or
// none, each name of each workbook's stem as before on failure. Returns the names written, in the
// order of `books`.
std::vector<std::filesystem::path> export_rows(const std::vector<RowsWorkbook>& books,
                                               const std::vector<std::string>& columns);

// One line of an item list exported as a legacy sheet: CHK (1 or 0), DCODE, DDESC, MONEY, TMP.
struct ListedItem {
    bool chk = false;
    std::string dcode;
    std::string ddesc;  // UTF-8
    money::Satang money = 0;
    char cls = ' ';
};

// Writes `items` to the legacy sheet `xls` (sheet `sheet_name`) under the heads CHK, DCODE, DDESC,
// MONEY, TMP, in one scope: on failure the file is as before.
void export_item_list(const std::filesystem::path& xls, const std::string& sheet_name,
                      const std::vector<ListedItem>& items);

}  // namespace kelvara::reports
