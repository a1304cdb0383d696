#include "screens/safety.h"

#include <algorithm>

#include "base/error.h"
#include "base/text.h"
#include "safety/undo.h"
#include "store/store.h"
#include "store/undo.h"

namespace kelvara::screens {

bool undo_last_operation(Dialogs& dialogs) {
    try {
        const std::optional<store::UndoRecord> record = store::last_operation();
        if (!record) {
            dialogs.notice("ไม่มีการทำงานที่ย้อนได้ (ย้อนได้เฉพาะการทำงานล่าสุดเพียงครั้งเดียว)");
            return false;
        }
        if (!dialogs.confirm("ย้อนการทำงาน \"" + record->shown() + "\" เมื่อ " + record->when +
                             " โดย " + record->account +
                             " ข้อมูลที่การทำงานนั้นเปลี่ยนจะกลับเป็นเหมือนก่อนทำ แน่ใจหรือไม่ ?"))
            return false;
        const std::string done = safety::undo_last();
        dialogs.notice("ย้อน \"" + done + "\" เรียบร้อยแล้ว ข้อมูลกลับเป็นเหมือนก่อนการทำงานนั้น");
        return true;
    } catch (const Error& e) {
        dialogs.error_box(e.message());
        return false;
    }
}

const std::vector<std::string>& AuditListing::columns() {
    static const std::vector<std::string> c = {
        "วันเวลา", "เดือน", "ผู้ใช้ระบบ", "การทำงาน", "ตาราง", "เลขประจำตัว", "รายการ", "ค่าเดิม", "ค่าใหม่"};
    return c;
}

std::string AuditListing::trimmed(const std::string& s) {
    return std::string(text::trim_set(s, " \t"));
}

bool AuditListing::refresh() {
    if (!filter_.month.empty() && !store::is_month(filter_.month)) {
        dialogs_.notice("เดือนต้องเป็นปีและเดือน 4 หลัก (ปปดด) เช่น 6903");
        return false;
    }
    try {
        records_ = audit::read(filter_);
    } catch (const Error& e) {
        dialogs_.error_box("อ่านประวัติการแก้ไขข้อมูลไม่ได้: " + e.message());
        return false;
    }
    std::reverse(records_.begin(), records_.end());
    return true;
}

std::vector<std::string> AuditListing::cells(std::size_t row) const {
    const audit::Record& r = records_.at(row);
    return {r.when, r.month, r.account, r.operation, r.table, r.person, r.item, r.before, r.after};
}

}  // namespace kelvara::screens
