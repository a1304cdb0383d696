// "ประวัติเดือน": the month backups kept, two of them compared (item totals, persons new and gone,
// the persons' items that changed) and one person's amounts over the months of a year. The rules
// are the month history's (safety/history.h); this model holds what the screen shows, what is
// enabled and why not, and hands the comparison to the report engine (layout bhistory).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "reports/report.h"
#include "safety/history.h"
#include "screens/dialogs.h"

namespace kelvara::screens {

class MonthHistory {
  public:
    // What the screen shows: its caption, the captions of its parts and controls, the tooltips
    // and the busy texts.
    static constexpr const char* kCaption = "ประวัติเดือน";
    static constexpr const char* kKeptCaption = "ข้อมูลสำรองรายเดือน";
    static constexpr const char* kKeptTip = "เดือนที่มีข้อมูลสำรอง (เขียนเมื่อปิดหน้าจอแก้ไขเงินเดือน)";
    static constexpr const char* kEarlierTip = "เดือนที่เปรียบเทียบ (เดือนก่อน)";
    static constexpr const char* kLaterTip = "เดือนที่เปรียบเทียบ (เดือนหลัง)";
    static constexpr const char* kCompareCaption = "เปรียบเทียบ";
    static constexpr const char* kPrintCaption = "พิมพ์";
    static constexpr const char* kPrintFirst = "กดปุ่ม เปรียบเทียบ ก่อนพิมพ์";
    static constexpr const char* kEarlierCaption = "เดือนก่อน";
    static constexpr const char* kLaterCaption = "เดือนหลัง";
    static constexpr const char* kPersonsTip = "ดับเบิลคลิกเพื่อดูจำนวนเงินของบุคคลตลอดปี";
    static constexpr const char* kTotalsTab = "ยอดรวมแต่ละรายการ";
    static constexpr const char* kPersonsTab = "บุคคลใหม่และบุคคลที่ออก";
    static constexpr const char* kChangedTab = "จำนวนเงินที่เปลี่ยนรายบุคคล";
    static constexpr const char* kPcodeTip = "เลขประจำตัวประชาชน 13 หลัก";
    static constexpr const char* kYearTip = "ปี พ.ศ. 2 หลักท้าย เช่น 69 เว้นว่างไว้ได้ทุกปี";
    static constexpr const char* kShowCaption = "แสดง";
    static constexpr const char* kPcodeCaption = "เลขประจำตัว";
    static constexpr const char* kYearCaption = "ปี พ.ศ. (ปป)";
    static constexpr const char* kYearTab = "รายบุคคลตลอดปี";
    static constexpr const char* kCloseCaption = "ปิด";
    static constexpr const char* kMonthColumn = "เดือน";
    static constexpr const char* kMonthNameColumn = "ชื่อเดือน";
    static constexpr const char* kCompareBusy = "กำลังเปรียบเทียบข้อมูลสองเดือน...";
    static constexpr const char* kPersonBusy = "กำลังอ่านข้อมูลสำรองรายเดือน...";

    // Reads the months kept and chooses the last two.
    explicit MonthHistory(Dialogs& dialogs);

    // The months kept, oldest first (yymm), and how the list shows each ("เดือนมีนาคม 2569").
    const std::vector<std::string>& months() const { return months_; }
    static std::string month_caption(const std::string& yymm);
    // Reads the months again; false (with a message) when the folders cannot be read.
    bool refresh_months();

    // The two months to compare (yymm); the older is always compared to the newer.
    void set_months(const std::string& first, const std::string& second);
    const std::string& earlier() const { return earlier_; }
    const std::string& later() const { return later_; }
    bool can_compare() const { return compare_tip().empty(); }
    std::string compare_tip() const;  // why "เปรียบเทียบ" is disabled, "" when it is not

    // "เปรียบเทียบ": false, with a message, when a backup cannot be read.
    bool compare();
    const std::optional<safety::MonthComparison>& comparison() const { return comparison_; }
    // The grids of the comparison: headings, and rows whose amounts are reports::Value amounts.
    static const std::vector<std::string>& totals_columns();
    static const std::vector<std::string>& persons_columns();
    static const std::vector<std::string>& changed_columns();
    reports::Rows totals_rows() const;
    reports::Rows persons_rows() const;
    reports::Rows changed_rows() const;
    // A line telling what the comparison found.
    std::string comparison_summary() const;
    // "พิมพ์": the comparison as the report bhistory, to the preview or the printer.
    bool can_print() const { return comparison_.has_value(); }
    void print(ReportOutput output);
    reports::Report comparison_report() const;

    // One person over a year: the person code and the year (yy, Buddhist era).
    void set_person(const std::string& pcode) { pcode_ = trimmed(pcode); }
    void set_year(const std::string& yy) { year_ = trimmed(yy); }
    const std::string& year() const { return year_; }
    std::string person_tip() const;  // why "แสดง" is disabled, "" when it is not
    // "แสดง": false, with a message, for a code or year that is wrong or a person in no backup.
    bool show_person();
    const std::optional<safety::PersonHistory>& person() const { return person_; }
    // The month column, one column per item, then income, deductions and net of the month.
    std::vector<std::string> person_columns() const;
    reports::Rows person_rows() const;

  private:
    static std::string trimmed(const std::string& s);
    Dialogs& dialogs_;
    std::vector<std::string> months_;
    std::string earlier_, later_;
    std::optional<safety::MonthComparison> comparison_;
    std::string pcode_, year_;
    std::optional<safety::PersonHistory> person_;
};

}  // namespace kelvara::screens
