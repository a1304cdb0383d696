#include "screens/safety.h"

#include <algorithm>

#include "base/error.h"
#include "base/text.h"
#include "safety/undo.h"
#include "screens/report_data.h"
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
        records_ = safety::audit::read(filter_);
    } catch (const Error& e) {
        dialogs_.error_box("อ่านประวัติการแก้ไขข้อมูลไม่ได้: " + e.message());
        return false;
    }
    std::reverse(records_.begin(), records_.end());
    return true;
}

std::vector<std::string> AuditListing::cells(std::size_t row) const {
    const safety::audit::Record& r = records_.at(row);
    return {r.when, r.month, r.account, r.operation, r.table, r.person, r.item, r.before, r.after};
}

reports::Report AuditListing::report() const {
    reports::Rows rows;
    rows.fields = {"WHEN",   "MONTH", "ACCOUNT", "OPERATION", "TABLE",
                   "PERSON", "ITEM",  "BEFORE",  "AFTER"};
    for (std::size_t r = 0; r < records_.size(); ++r) {
        std::vector<reports::Value> row;
        for (std::string& cell : cells(r)) row.emplace_back(std::move(cell));
        rows.rows.push_back(std::move(row));
    }
    std::string filters;
    if (!filter_.month.empty()) filters += " เดือน " + filter_.month;
    if (!filter_.person.empty()) filters += " เลขประจำตัว " + filter_.person;
    if (!filter_.item.empty()) filters += " รายการ " + filter_.item;
    if (!filter_.account.empty()) filters += " ผู้ใช้ระบบ " + filter_.account;
    return make_report("baudit", std::move(rows), {{"filters", filters}}, {});
}

void AuditListing::print(ReportOutput output) {
    if (records_.empty()) {
        dialogs_.notice("ไม่มีรายการที่จะพิมพ์");
        return;
    }
    try {
        dialogs_.preview_report(report(), output);
    } catch (const Error& e) {
        dialogs_.error_box(e.message());
    }
}

}  // namespace kelvara::screens
