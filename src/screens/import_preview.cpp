#include "screens/import_preview.h"

#include "accounts/settings.h"
#include "base/error.h"
#include "screens/report_data.h"
#include "screens/shell.h"

namespace kelvara::screens {

int preview_share(const std::string& option) {
    std::string text = option;
    if (text.empty()) {
        const auto settings = accounts::read_settings();
        auto it = settings.find(std::string(preview::kShareSetting));
        if (it == settings.end()) return preview::kDefaultShareTenths;
        text = it->second;
    }
    const std::optional<int> share = preview::parse_share(text);
    if (!share)
        throw Error(ErrorKind::Invalid, "ร้อยละของยอดที่เปลี่ยน \"" + text +
                                            "\" ไม่ถูกต้อง ต้องเป็นตัวเลข 0 ถึง 1000 ทศนิยมไม่เกิน 1 ตำแหน่ง");
    return *share;
}

std::string preview_summary(const preview::Preview& p) {
    std::string out = "เทียบกับเดือนปัจจุบัน (" + month_text(p.month) + ")";
    out += p.last_month.empty() ? std::string(" (ไม่มีข้อมูลสำรองของเดือนก่อน)")
                                : " และเดือนก่อน (" + month_text(p.last_month) + ")";
    out += " แสดงยอดที่เปลี่ยนเกินร้อยละ " + preview::share_text(p.share_tenths);
    return out;
}

reports::Report preview_report(const preview::Preview& p, const std::string& what) {
    reports::Rows rows;
    rows.fields = {"KIND", "BASIS", "PCODE", "NAME", "ITEM", "BEFORE", "AFTER", "SHARE"};
    // Amounts as their text: a finding without an amount shows nothing, an amount of 0 shows 0.00.
    auto amount = [](const std::optional<money::Satang>& v) {
        return reports::Value(v ? money::format(*v) : std::string());
    };
    for (const preview::Finding& f : p.findings)
        rows.rows.push_back({preview::kind_text(f.kind),
                             preview::basis_text(f.basis, month_text(p.last_month)), f.pcode,
                             f.name, f.item, amount(f.before), amount(f.after),
                             f.share_tenths ? reports::Value(preview::share_text(*f.share_tenths))
                                            : reports::Value()});
    for (const preview::ItemTotal& t : p.totals) {
        rows.rows.push_back({std::string("ยอดรวม"), std::string("เดือนปัจจุบัน"), std::string(), t.name,
                             t.item, amount(t.month), amount(t.after), reports::Value()});
        if (t.last_month)
            rows.rows.push_back({std::string("ยอดรวม"), "เดือนก่อน " + month_text(p.last_month),
                                 std::string(), t.name, t.item, amount(t.last_month),
                                 amount(t.after), reports::Value()});
    }
    return make_report("bprevimp", std::move(rows), {{"what", what}, {"basis", preview_summary(p)}},
                       month_text(p.month));
}

bool preview_before_import(Dialogs& dialogs, const std::function<preview::Preview()>& build,
                           const std::string& what) {
    if (!dialogs.shows_import_preview()) return true;
    preview::Preview p;
    try {
        p = build();
    } catch (const Error& e) {
        return dialogs.confirm("ตรวจสอบข้อมูลก่อนนำเข้าไม่ได้: " + e.message() +
                               " ต้องการนำเข้าสู่ระบบโดยไม่ตรวจสอบหรือไม่ ?");
    }
    return dialogs.preview_import(p, what);
}

std::string preview_count_text(const preview::Preview& p) {
    if (p.findings.empty()) return "ไม่พบรายการที่ต้องตรวจสอบ";
    return "พบ " + std::to_string(p.findings.size()) + " รายการที่ควรตรวจสอบ (คลิกหัวคอลัมน์เพื่อเรียงลำดับ)";
}

}  // namespace kelvara::screens
