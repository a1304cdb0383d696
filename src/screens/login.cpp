#include "screens/login.h"

#include <system_error>

#include "accounts/passwords.h"
#include "accounts/users.h"
#include "base/cp874.h"
#include "base/error.h"
#include "store/fields.h"
#include "store/undo.h"
#include "table/table.h"

namespace kelvara::screens {

using accounts::trim_blanks;

Login::Login(Dialogs& dialogs, Session& session) : dialogs_(dialogs), session_(session) {}

std::string Login::update_line() const { return "อัพเดทวันที่ " + session_.xverdate; }

bool Login::open() {
    accounts::wipe(password);
    user_name.clear();
    attempts_ = 0;
    opened_ = true;
    if (accounts::ensure_default_account() == accounts::DefaultAccount::NoSetting) {
        dialogs_.notice(kInstallUnfinished);
        return false;
    }
    return true;
}

Login::Outcome Login::ok() {
    if (!opened_) {
        // Keep what was typed: open() would clear the boxes.
        std::string name = user_name, typed = password;
        accounts::wipe(password);
        if (!open()) {
            accounts::wipe(typed);
            return Outcome::Stay;
        }
        user_name = std::move(name);
        password = std::move(typed);
    }

    ++attempts_;

    // A failure empties the password box; the second warns that the next one ends the program,
    // the third ends it. The third try is checked like the others: a right password then logs in.
    auto refuse = [this] {
        accounts::wipe(password);
        if (attempts_ >= 3) {
            dialogs_.notice(kLoginEnds);
            return Outcome::EndProgram;
        }
        dialogs_.notice(attempts_ == 2 ? kLoginLastTry : kLoginRefused);
        return Outcome::Stay;
    };
    std::string name = trim_blanks(user_name);
    if (name.empty() || trim_blanks(password).empty()) return refuse();

    std::string name_cp874;
    try {
        name_cp874 = cp874::from_utf8(name);
    } catch (const Error&) {
        return refuse();  // no stored name can hold a character outside the code page
    }

    std::error_code ec;
    if (!std::filesystem::exists(accounts::user_table_path(), ec)) return refuse();
    table::Table users = table::Table::open(accounts::user_table_path(), table::OpenMode::Shared);
    std::optional<table::RowId> row = accounts::find_login(users, name_cp874);
    if (!row) return refuse();

    session_.xecode = cp874::to_utf8(trim_blanks(users.text(*row, store::fields::user::ecode)));
    if (!accounts::verify_password(password,
                                   users.raw(*row, users.field(store::fields::user::cpwd)))) {
        return refuse();
    }

    // An account of a level the system does not know has a user's rights.
    session_.secure = accounts::level_of(trim_blanks(users.text(*row, store::fields::user::clevel)))
                          .value_or(accounts::Level::User);
    session_.showuser =
        cp874::to_utf8(trim_blanks(users.text(*row, store::fields::user::cfname))) + "  " +
        cp874::to_utf8(trim_blanks(users.text(*row, store::fields::user::clname))) +
        " สถานะเป็น : " +
        (session_.secure == accounts::Level::Administrator ? "ผู้ดูแลระบบ" : "ผู้ใช้งาน ");
    main_caption = trim_blanks(main_caption) + "  ผู้ใช้ระบบปัจจุบันคือ " + session_.showuser;
    session_.userpicture = cp874::to_utf8(users.text(*row, store::fields::user::cpicture));
    store::set_account(name);  // the audit trail and the undo name the login
    accounts::wipe(password);
    return Outcome::LoggedIn;
}

}  // namespace kelvara::screens
