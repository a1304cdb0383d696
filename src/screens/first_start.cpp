#include "screens/first_start.h"

#include "accounts/passwords.h"
#include "accounts/settings.h"
#include "accounts/users.h"
#include "base/error.h"
#include "base/paths.h"
#include "store/journal.h"
#include "store/store.h"
#include "table/table.h"

namespace kelvara::screens {

namespace stdfs = std::filesystem;

namespace {

// Characters, not bytes: a Thai password counts as typed.
std::size_t characters(const std::string& utf8) {
    std::size_t n = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

bool blank(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

}  // namespace

FirstStart::FirstStart(Dialogs& dialogs, Session& session, store::StartupResult& start)
    : dialogs_(dialogs), session_(session), start_(start) {}

bool FirstStart::needs_password() {
    if (accounts::admin_password_digest()) return false;
    const stdfs::path users = accounts::user_table_path();
    std::error_code ec;
    if (!stdfs::exists(users, ec)) return true;
    return table::Table::open(users, table::OpenMode::Shared).rows().empty();
}

std::string FirstStart::password_intro() {
    return std::string(kPasswordIntro) + " (อย่างน้อย " + std::to_string(kLeastPassword) + " ตัวอักษร)";
}

std::string FirstStart::demo_folder_taken(const std::filesystem::path& dat) {
    return "มีโฟลเดอร์ " + dat.string() + " อยู่แล้ว ไม่ได้เขียนข้อมูลตัวอย่างทับ";
}

bool FirstStart::set_password(std::string& first, std::string& second) {
    std::string refusal;
    if (blank(first))
        refusal = "กรุณาพิมพ์รหัสผ่าน";
    else if (characters(first) < static_cast<std::size_t>(kLeastPassword))
        refusal = "รหัสผ่านต้องยาวอย่างน้อย " + std::to_string(kLeastPassword) + " ตัวอักษร";
    else if (first != second)
        refusal = "รหัสผ่านที่พิมพ์ทั้งสองครั้งไม่ตรงกัน กรุณาพิมพ์ใหม่";
    if (refusal.empty()) {
        try {
            accounts::set_admin_password(first);
        } catch (const Error& e) {
            refusal = "บันทึกรหัสผ่านไม่ได้: " + e.message();
        }
    }
    accounts::wipe(first);
    accounts::wipe(second);
    if (!refusal.empty()) {
        dialogs_.notice(refusal);
        return false;
    }
    return true;
}

stdfs::path FirstStart::reference_folder() { return store::velmira_folder(); }

bool FirstStart::reference_tables_found() {
    std::error_code ec;
    return stdfs::exists(paths::child(reference_folder(), "datecfg.dbf"), ec);
}

std::string FirstStart::from_dat_line() const {
    return "แฟ้มอ้างอิง (datecfg.dbf และแฟ้มอื่น) ที่คัดลอกมาไว้ใน " + reference_folder().string();
}

std::string FirstStart::from_dat_disabled_reason() const {
    if (reference_tables_found()) return {};
    return "ไม่พบ datecfg.dbf ใน " + reference_folder().string() +
           " คัดลอกโฟลเดอร์ Dat ของระบบ Velmira มาไว้ที่นั่นก่อน";
}

bool FirstStart::start_again() {
    try {
        start_ = store::run_startup();
        session_.start(start_);
    } catch (const Error& e) {
        dialogs_.notice(e.message());
        return false;
    }
    if (start_.recovery.any()) dialogs_.notice(store::recovery_message(start_.recovery));
    if (!start_.has_datecfg) {
        dialogs_.notice("ยังไม่มีข้อมูลกำหนดเดือน (datecfg) กรุณาเลือกวิธีเริ่มต้นระบบอีกครั้ง");
        return false;
    }
    return true;
}

}  // namespace kelvara::screens
