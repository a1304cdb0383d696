// What the report screens share: the office name for the page headings, a report put together
// from its layout, rows and values, workbooks of report rows, and the negative-balance listing
// that the salary editing screen previews when it closes.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "reports/report.h"
#include "screens/salary_editing.h"
#include "screens/session.h"

namespace kelvara::screens {

// organize.name of the office's record, trimmed (UTF-8); empty without the table or a record.
std::string office_name();

// The name the save dialog offers for a report's PDF: what it is, the item, the months
// ("รายละเอียด_P03_มกราคม2570.pdf"); and a month (yymm) as it goes into a file name
// ("มกราคม2570", empty for no month).
std::string pdf_file_name(const std::string& layout, const std::string& item,
                          const std::vector<std::string>& months);
std::string month_for_file_name(const std::string& yymm);

// A report of layout `layout` (read from \Salary\rpt) over `rows`, with the office name and the
// month text (`month`) among its values as {office} and {month}.
reports::Report make_report(const std::string& layout, reports::Rows rows,
                            std::map<std::string, std::string> params, const std::string& month);

// Said when a month workbook holds more rows than a legacy sheet and was written as .xlsx.
std::string large_workbook_notice(const std::filesystem::path& written);

// Tells the user, through `notice`, when `written` is an .xlsx (large_workbook_notice).
template <class Notice>
void notice_if_large(const std::filesystem::path& written, Notice&& notice) {
    if (written.extension() == ".xlsx") notice(large_workbook_notice(written));
}

// The report bcritical over the persons of the negative-balance listing: PCODE, NAME, N01..N06,
// BALANCE; {xn01}..{xn06} the slot codes (empty for an empty slot), {xd01}..{xd06} the items'
// names.
reports::Report critical_report(const CriticalListing& listing, const Session& session);

}  // namespace kelvara::screens
