#include "screens/shell.h"

#include <algorithm>
#include <array>
#include <system_error>

#include "base/cp874.h"
#include "base/error.h"
#include "base/paths.h"
#include "base/thaidate.h"
#include "base/version.h"
#include "store/store.h"

namespace kelvara::screens {

namespace {

// The screens that exist in this build. A menu entry whose screen is missing stays disabled
// rather than opening a placeholder.
constexpr std::array kBuiltScreens = {
    Opens::accounts,         Opens::salary_editing,
    Opens::item_maintenance, Opens::register_conversion,
    Opens::creditor_form,    Opens::working_month,
    Opens::office_settings,  Opens::banks,
    Opens::person_register,  Opens::publication,
    Opens::backup,           Opens::restore,
    Opens::detail_listing,   Opens::income_expense_summary,
    Opens::nothing,          Opens::about,
    Opens::shutdown,         Opens::undo_last,
    Opens::audit_trail,      Opens::month_history,
    Opens::year_end,
};

std::vector<MenuPad> make_pads() {
    return {
        {"เมนูหลัก",
         "CTRL+M",
         'M',
         {
             {"แก้ไขเงินเดือน", Opens::salary_editing, {}},
             {"แก้ไขรายการ", Opens::item_maintenance, {}},
             {"แก้ไขบุคลากร", Opens::person_register, {}},
             {"แปลงข้อมูล", Opens::register_conversion, {}},
             {"เตรียมข้อมูลสู่อินเทอร์เน็ต", Opens::publication, {}},
             {"ย้อนการทำงานล่าสุด", Opens::undo_last, {}},
             {"ประวัติการแก้ไขข้อมูล", Opens::audit_trail, {}},
             {"ประวัติเดือน", Opens::month_history, {}},
         }},
        {"งานพิมพ์เอกสาร",
         "CTRL+P",
         'P',
         {
             {"พิมพ์รายละเอียดข้อมูล", Opens::detail_listing, {}},
             {"พิมพ์แบบสรุปรายรับ-จ่าย", Opens::income_expense_summary, {}},
             {"พิมพ์เอกสาร สรจ.6", Opens::creditor_form, {}},
             {"เอกสารสิ้นปี", Opens::year_end, {}},
         }},
        {"ผู้ดูแลระบบ",
         "CTRL+D",
         'D',
         {
             {"กำหนดเดือน", Opens::working_month, {}},
             {"กำหนดผู้ใช้ระบบ", Opens::accounts, {}},
             {"กำหนดสำนักงาน", Opens::office_settings, {}},
             {"กำหนดธนาคาร", Opens::banks, {}},
             // No entry for the critical items: the salary screen's negative-balance listing
             // chooses them from the stored slots and the catalogue's deductions, and an entry
             // that did nothing when chosen only left the user guessing.
             {"สำรองข้อมูล",
              Opens::submenu,
              {
                  {"สำรองข้อมูล", Opens::backup, {}},
                  {"นำกลับมาใช้", Opens::restore, {}},
              }},
         }},
        {"ออกจากระบบ",
         "CTRL+Q",
         'Q',
         {
             {"เกี่ยวกับโปรแกรม", Opens::about, {}},
             {"ปิดโปรแกรม", Opens::shutdown, {}},
         }},
    };
}

bool is_file(const std::filesystem::path& p) {
    std::error_code ec;
    return !p.empty() && std::filesystem::is_regular_file(p, ec);
}

}  // namespace

std::string MenuPad::caption() const { return prompt + " (" + key + ")"; }

const std::vector<MenuPad>& menu_pads() {
    static const std::vector<MenuPad> pads = make_pads();
    return pads;
}

bool screen_built(Opens opens) {
    return std::find(kBuiltScreens.begin(), kBuiltScreens.end(), opens) != kBuiltScreens.end();
}

bool entry_enabled(const MenuEntry& entry) {
    if (entry.opens == Opens::submenu)
        return std::any_of(entry.children.begin(), entry.children.end(),
                           [](const MenuEntry& e) { return entry_enabled(e); });
    return screen_built(entry.opens);
}

std::optional<Opens> choose(const MenuEntry& entry) {
    if (!entry_enabled(entry) || entry.opens == Opens::nothing || entry.opens == Opens::submenu)
        return std::nullopt;
    return entry.opens;
}

std::string entry_text(Opens opens) {
    struct Find {
        static const MenuEntry* in(const std::vector<MenuEntry>& entries, Opens opens) {
            for (const MenuEntry& e : entries) {
                if (e.opens == opens) return &e;
                if (const MenuEntry* child = in(e.children, opens)) return child;
            }
            return nullptr;
        }
    };
    for (const MenuPad& pad : menu_pads())
        if (const MenuEntry* e = Find::in(pad.entries, opens)) return e->text;
    return {};
}

std::filesystem::path default_background() { return paths::map("\\Salary\\Pic\\001.jpg"); }

std::filesystem::path window_icon() { return paths::map("\\Salary\\PIC\\Salary.ICO"); }

std::filesystem::path background_picture(const Session& session) {
    if (!session.userpicture.empty()) {
        try {
            std::filesystem::path own = paths::map_user_path(session.userpicture);
            if (is_file(own)) return own;
        } catch (const Error&) {
            // A stored path that leads outside the root is treated like a deleted picture.
        }
    }
    return default_background();
}

std::string month_text(std::string_view yymm) {
    if (!store::is_month(yymm)) return {};
    int yy = (yymm[0] - '0') * 10 + (yymm[1] - '0');
    int mm = (yymm[2] - '0') * 10 + (yymm[3] - '0');
    return "เดือน" + cp874::to_utf8(thai_month_name(mm)) + " " + std::to_string(2500 + yy);
}

StatusLine status_line(const Session& session) {
    StatusLine line;
    line.month = month_text(session.xmonth);
    line.user = session.showuser;
    line.data_folder = store::data_folder().string();
    return line;
}

About::~About() {
    if (open_) close();
}

std::string About::update_line() const { return "อัพเดท ล่าสุดเมื่อวันที่  " + session_.xverdate; }

std::string About::version_line() { return std::string("รุ่น ") + kVersion; }

void About::open() {
    if (open_) return;
    open_ = true;
    session_.ena(true);
}

void About::close() {
    if (!open_) return;
    open_ = false;
    session_.ena(false);
}

std::string close_screens_first(const std::string& open_screen_title) {
    return open_screen_title.empty() ? std::string("ปิดหน้าจอที่เปิดอยู่ก่อนออกจากโปรแกรม")
                                     : "ปิดหน้าจอ \"" + open_screen_title + "\" ก่อนออกจากโปรแกรม";
}

std::string data_in_use_text(const std::filesystem::path& data_folder) {
    return "ข้อมูลในโฟลเดอร์ " + data_folder.string() +
           " กำลังใช้งานอยู่ในโปรแกรม Kelvara อีกหน้าต่างหนึ่ง กรุณาใช้งานต่อในหน้าต่างนั้น "
           "หรือปิดหน้าต่างนั้นก่อนแล้วเปิดโปรแกรมใหม่";
}

}  // namespace kelvara::screens
