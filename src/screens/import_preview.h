// What the import screens share about the import preview: the share that counts as a change (the
// setting preview_share_percent, 10% when it is not set), the preview as a report (layout
// bprevimp in \Salary\rpt), and the step before an import that builds the preview and asks the
// user through Dialogs::preview_import whether to go on.
#pragma once

#include <functional>
#include <string>

#include "preview/preview.h"
#include "reports/report.h"
#include "screens/dialogs.h"

namespace kelvara::screens {

// What the preview window shows: its caption, the grids' headings, its buttons and their tips.
struct PreviewTexts {
    static constexpr const char* kCaption = "ตรวจสอบข้อมูลก่อนนำเข้าสู่ระบบ";
    static constexpr const char* kKindColumn = "ประเภท";
    static constexpr const char* kBasisColumn = "เทียบกับ";
    static constexpr const char* kPcodeColumn = "เลขประจำตัวประชาชน";
    static constexpr const char* kNameColumn = "ชื่อ - นามสกุล";
    static constexpr const char* kItemColumn = "รายการ";
    static constexpr const char* kBeforeColumn = "ก่อน";
    static constexpr const char* kAfterColumn = "หลัง";
    static constexpr const char* kShareColumn = "ร้อยละ";
    static constexpr const char* kItemNameColumn = "ชื่อรายการ";
    static constexpr const char* kLastMonthColumn = "เดือนก่อน ";
    static constexpr const char* kMonthColumn = "เดือนปัจจุบัน";
    static constexpr const char* kAfterImportColumn = "หลังนำเข้า";
    static constexpr const char* kTotalsCaption = "ยอดรวมรายการ";
    static constexpr const char* kPrintCaption = "พิมพ์";
    static constexpr const char* kPrintTip = "แสดงรายการตรวจสอบเป็นรายงาน เพื่อพิมพ์หรือบันทึกเป็น PDF";
    static constexpr const char* kImportCaption = "นำเข้าสู่ระบบ";
    static constexpr const char* kImportTip = "นำข้อมูลเข้าสู่ระบบต่อไป";
    static constexpr const char* kCancelCaption = "ยกเลิก";
    static constexpr const char* kCancelTip = "ไม่นำเข้า ข้อมูลในระบบไม่มีการเปลี่ยนแปลง";
};

// "ไม่พบรายการที่ต้องตรวจสอบ", or how many findings there are (the grid sorts by a column).
std::string preview_count_text(const preview::Preview& p);

// The preview's share in tenths of a percent: `option` when it is given (the command line's
// --share), else the setting, else 10%. kelvara::Error (Invalid) for a share that is no percent.
int preview_share(const std::string& option = {});

// The report bprevimp over the findings, then one row per item total ("ยอดรวม"); {what} names the
// import, {basis} says against what and which share counts.
reports::Report preview_report(const preview::Preview& p, const std::string& what);

// The sentence under the preview's heading: against which months, which share counts.
std::string preview_summary(const preview::Preview& p);

// Before an import: builds the preview and shows it; true to go on with the import. A preview
// that cannot be built (a month backup that cannot be read) is told, and the user chooses whether
// to import without it.
bool preview_before_import(Dialogs& dialogs, const std::function<preview::Preview()>& build,
                           const std::string& what);

}  // namespace kelvara::screens
