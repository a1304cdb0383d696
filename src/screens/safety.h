// The menu's safety net: "ย้อนการทำงานล่าสุด" (the undo of the last operation, after a confirmation
// naming it) and the audit trail's listing with its filters.
#pragma once

#include <string>
#include <vector>

#include "safety/audit.h"
#include "screens/dialogs.h"

namespace kelvara::screens {

// Names the last operation and, confirmed, undoes it; every outcome is said through `dialogs`.
// True when it was undone.
bool undo_last_operation(Dialogs& dialogs);

// The audit trail's listing: the filters (month yymm, person code, item code, account) and the
// records that pass them, newest first.
class AuditListing {
  public:
    // What the screen shows: its caption, the filters' captions and tooltips, its buttons.
    static constexpr const char* kCaption = "ประวัติการแก้ไขข้อมูล";
    static constexpr const char* kMonthCaption = "เดือน (ปปดด)";
    static constexpr const char* kMonthTip = "เดือนที่ทำงานเมื่อแก้ไข เช่น 6903 เว้นว่างไว้ได้ทุกเดือน";
    static constexpr const char* kPersonCaption = "เลขประจำตัว";
    static constexpr const char* kPersonTip = "เลขประจำตัวประชาชน 13 หลัก เว้นว่างไว้ได้ทุกคน";
    static constexpr const char* kItemCaption = "รายการ";
    static constexpr const char* kItemTip = "รหัสรายการ เช่น P05 เว้นว่างไว้ได้ทุกรายการ";
    static constexpr const char* kAccountCaption = "ผู้ใช้ระบบ";
    static constexpr const char* kAccountTip = "ชื่อผู้ใช้ระบบ (ขึ้นต้นด้วย) เว้นว่างไว้ได้ทุกคน";
    static constexpr const char* kShowCaption = "แสดง";
    static constexpr const char* kPrintCaption = "พิมพ์";
    static constexpr const char* kNothingToPrint = "ไม่มีรายการที่จะพิมพ์";
    static constexpr const char* kCloseCaption = "ปิด";

    explicit AuditListing(Dialogs& dialogs) : dialogs_(dialogs) {}

    static const std::vector<std::string>& columns();  // the grid's headings
    // "จำนวน n รายการ": how many records are listed.
    std::string count_text() const {
        return "จำนวน " + std::to_string(records().size()) + " รายการ";
    }

    void set_month(const std::string& yymm) { filter_.month = trimmed(yymm); }
    void set_person(const std::string& pcode) { filter_.person = trimmed(pcode); }
    void set_item(const std::string& code) { filter_.item = trimmed(code); }
    void set_account(const std::string& text) { filter_.account = trimmed(text); }

    // Reads the records again; false (with a message) for a month that is no yymm or an
    // unreadable table.
    bool refresh();
    const std::vector<safety::audit::Record>& records() const { return records_; }
    // The cells of a row, in the columns' order.
    std::vector<std::string> cells(std::size_t row) const;

    // "พิมพ์": the records listed (newest first) as the report baudit (its heading names
    // the filters), to the preview or the printer.
    void print(ReportOutput output);
    reports::Report report() const;

  private:
    static std::string trimmed(const std::string& s);
    Dialogs& dialogs_;
    safety::audit::Filter filter_;
    std::vector<safety::audit::Record> records_;
};

}  // namespace kelvara::screens
