#include "screens/accounts.h"

#include <system_error>

#include "accounts/passwords.h"
#include "accounts/users.h"
#include "base/cp874.h"
#include "base/error.h"
#include "base/paths.h"
#include "store/fields.h"
#include "store/store.h"

namespace kelvara::screens {

namespace fu = store::fields::user;

using accounts::trim_blanks;
using table::RowId;

namespace {

// The picture an account gets when the chosen file does not exist.
constexpr const char* kMissingPicture = "C:\\Salary\\Pic\\001.jpg";

std::string utf8(const table::Table& t, RowId row, std::string_view field) {
    return cp874::to_utf8(t.text(row, field));
}

// The real file of a stored picture path, when it exists.
std::optional<std::filesystem::path> existing_picture(const std::string& stored_utf8) {
    if (trim_blanks(stored_utf8).empty()) return std::nullopt;
    try {
        std::filesystem::path p = paths::map_user_path(trim_blanks(stored_utf8));
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) return p;
    } catch (const Error&) {
        // A stored path that leads outside the root is shown as missing.
    }
    return std::nullopt;
}

// `text` in CP874, refused with a message naming the box when it does not fit `width` bytes.
std::string field_text(const std::string& text, int width, const char* caption) {
    std::string out = cp874::from_utf8(text);
    if (out.size() > static_cast<std::size_t>(width))
        throw Error(ErrorKind::TooWide, std::string("ข้อความในช่อง ") + caption + " ยาวเกิน " +
                                            std::to_string(width) + " ตัวอักษร");
    return out;
}

}  // namespace

std::string duplicate_user_message(const std::string& user_name) {
    return "ชื่อผู้ใช้  \" " + user_name + " \"  มีในระบบแล้ว โปรดกำหนดใหม่";
}

Accounts::Accounts(Dialogs& dialogs, Session& session) : dialogs_(dialogs), session_(session) {}

Accounts::~Accounts() {
    try {
        close();
    } catch (...) {
        // Closing only discards buffered changes; nothing is left to report here.
    }
}

void Accounts::open() {
    session_.ena(true);
    try {
        // A table of the earlier system has a cpwd too narrow for the safe form; it is widened
        // once, before the shared open, so that a saved password always fits.
        accounts::widen_password_field();
        table_ = table::Table::open(accounts::user_table_path(), table::OpenMode::Shared);
    } catch (...) {
        session_.ena(false);
        throw;
    }
    edit_mode_ = adding_ = false;
    refresh_visible();
    current_ = 0;
    for (std::size_t i = 0; i < visible_.size(); ++i) {
        if (trim_blanks(utf8(table_, visible_[i], fu::ecode)) == session_.xecode) {
            current_ = i;
            break;
        }
    }
    show_current();
}

bool Accounts::is_admin() const { return session_.secure == accounts::Level::Administrator; }

bool Accounts::edit_enabled() const {
    return is_open() && !edit_mode_ && is_admin() && !visible_.empty();
}

bool Accounts::add_enabled() const { return is_open() && !edit_mode_ && is_admin(); }

bool Accounts::delete_enabled() const {
    return is_open() && !edit_mode_ && is_admin() && !visible_.empty() && table_.rows().size() > 1;
}

bool Accounts::save_enabled() const {
    return edit_mode_ && !trim_blanks(user_name).empty() && !trim_blanks(first_name).empty() &&
           !trim_blanks(last_name).empty() && (!adding_ || !trim_blanks(password).empty());
}

std::string Accounts::browse_why_not() const { return edit_mode_ ? kInEdit : kAdminOnly; }

std::string Accounts::edit_why_not() const {
    if (edit_mode_ || !is_admin()) return browse_why_not();
    return kNoAccount;
}

std::string Accounts::delete_why_not() const {
    if (edit_mode_ || !is_admin()) return browse_why_not();
    return visible_.empty() ? kNoAccount : kLastAccount;
}

std::string Accounts::save_why_not() const {
    if (!edit_mode_) return kInBrowse;
    std::string blank;
    auto wanted = [&blank](const std::string& box, const char* caption) {
        if (!trim_blanks(box).empty()) return;
        if (!blank.empty()) blank += ", ";
        blank += caption;
    };
    wanted(user_name, kUserNameBox);
    if (adding_) wanted(password, kPasswordBox);
    wanted(first_name, kFirstNameBox);
    wanted(last_name, kLastNameBox);
    return kFillFirst + blank;
}

std::vector<std::string> Accounts::account_list() const {
    std::vector<std::string> out;
    for (RowId r : visible_) {
        out.push_back(utf8(table_, r, fu::cusername) + "  " + utf8(table_, r, fu::cfname) + " " +
                      utf8(table_, r, fu::clname));
    }
    return out;
}

bool Accounts::navigation_enabled() const { return is_open() && !edit_mode_ && is_admin(); }

bool Accounts::select(std::size_t index) {
    if (!navigation_enabled() || index >= visible_.size()) return false;
    current_ = index;
    show_current();
    return true;
}

bool Accounts::next() { return select(current_ + 1); }

bool Accounts::previous() { return current_ > 0 && select(current_ - 1); }

std::string Accounts::current_ecode() const {
    if (!is_open() || current_ >= visible_.size()) return {};
    return trim_blanks(utf8(table_, visible_[current_], fu::ecode));
}

void Accounts::refresh_visible() {
    visible_.clear();
    bool first_admin = session_.xecode == accounts::kFirstAdminCode;
    std::size_t f = table_.field(fu::ecode);
    for (RowId r : table_.rows()) {
        if (!first_admin && trim_blanks(table_.text(r, f)) == accounts::kFirstAdminCode) continue;
        visible_.push_back(r);
    }
}

void Accounts::show_row(RowId row) {
    user_name = utf8(table_, row, fu::cusername);
    accounts::wipe(password);
    first_name = utf8(table_, row, fu::cfname);
    last_name = utf8(table_, row, fu::clname);
    const std::optional<accounts::Level> level =
        accounts::level_of(trim_blanks(table_.text(row, fu::clevel)));
    level_index_ = level == accounts::Level::Administrator ? 0 : 1;
    picture_ = utf8(table_, row, fu::cpicture);
    auto file = existing_picture(picture_);
    preview_visible_ = file.has_value();
    preview_file_ = file.value_or(std::filesystem::path());
}

void Accounts::show_current() {
    if (current_ < visible_.size()) {
        show_row(visible_[current_]);
        return;
    }
    user_name.clear();
    accounts::wipe(password);
    first_name.clear();
    last_name.clear();
    level_index_ = 1;
    picture_.clear();
    preview_visible_ = false;
    preview_file_.clear();
}

void Accounts::show_after(const std::string& ecode) {
    refresh_visible();
    current_ = visible_.empty() ? 0 : visible_.size() - 1;
    for (std::size_t i = 0; i < visible_.size(); ++i) {
        if (!ecode.empty() && trim_blanks(utf8(table_, visible_[i], fu::ecode)) == ecode) {
            current_ = i;
            break;
        }
    }
    show_current();
}

void Accounts::leave_edit_mode() {
    edit_mode_ = false;
    adding_ = false;
}

bool Accounts::edit() {
    if (!edit_enabled()) return false;
    shown_ecode_ = current_ecode();
    edit_mode_ = true;
    adding_ = false;
    return true;
}

bool Accounts::add() {
    if (!add_enabled()) return false;
    shown_ecode_ = current_ecode();
    RowId row = accounts::append_account(table_);
    refresh_visible();
    for (std::size_t i = 0; i < visible_.size(); ++i)
        if (visible_[i] == row) current_ = i;
    show_row(row);
    preview_visible_ = false;
    preview_file_.clear();
    edit_mode_ = true;
    adding_ = true;
    return true;
}

bool Accounts::choose_picture() {
    if (!picture_button_enabled()) return false;
    auto chosen = dialogs_.choose_file(kPictureBox, {"jpg", "bmp", "gif"}, store::pic_folder());
    if (!chosen) return false;
    std::error_code ec;
    if (std::filesystem::is_regular_file(*chosen, ec)) {
        picture_ = chosen->string();
        preview_file_ = *chosen;
        preview_visible_ = true;
    } else {
        picture_ = kMissingPicture;
        preview_file_.clear();
        preview_visible_ = false;
    }
    return true;
}

bool Accounts::save() {
    if (!save_enabled() || current_ >= visible_.size()) return false;
    RowId row = visible_[current_];
    std::string name = trim_blanks(user_name);

    // Every value is checked before anything goes into the buffer, so that a refused value leaves
    // the screen in edit mode with nothing half applied.
    std::string name_cp874, first_cp874, last_cp874, picture_cp874;
    try {
        name_cp874 = field_text(name, accounts::kUserNameWidth, kUserNameBox);
        first_cp874 = field_text(first_name, 15, kFirstNameBox);
        last_cp874 = field_text(last_name, 15, kLastNameBox);
        picture_cp874 = field_text(picture_, 100, kPictureBox);
    } catch (const Error& e) {
        dialogs_.notice(e.message());
        return false;
    }

    std::string ecode = trim_blanks(utf8(table_, row, fu::ecode));
    if (accounts::find_other_with_name(table_, name_cp874, row)) {
        bool was_adding = adding_;
        table_.revert();
        leave_edit_mode();
        accounts::wipe(password);
        dialogs_.notice(duplicate_user_message(name));
        // An added account is gone now, so the last account is shown in its place.
        show_after(was_adding ? std::string() : ecode);
        return false;
    }

    try {
        accounts::save_account(table_, row,
                               {name_cp874, first_cp874, last_cp874, picture_cp874, password});
    } catch (...) {
        accounts::wipe(password);
        throw;
    }
    accounts::wipe(password);

    leave_edit_mode();
    show_after(ecode);
    // The background shows the logged-in account's own picture, so only a change to that account
    // moves it.
    if (preview_visible_ && ecode == session_.xecode) session_.userpicture = trim_blanks(picture_);
    return true;
}

bool Accounts::cancel() {
    if (!edit_mode_) return false;
    table_.revert();
    leave_edit_mode();
    show_after(shown_ecode_);
    return true;
}

bool Accounts::remove() {
    if (!delete_enabled()) return false;
    RowId row = visible_[current_];
    if (accounts::level_of(trim_blanks(table_.text(row, fu::clevel))) != accounts::Level::User) {
        dialogs_.notice(kCannotDeleteAdmin);
        return false;
    }
    if (!dialogs_.confirm("ลบผู้ใช้ระบบ " + utf8(table_, row, fu::cusername) + "  " +
                          utf8(table_, row, fu::cfname) + " " + utf8(table_, row, fu::clname) +
                          " ผู้ใช้นี้จะเข้าสู่ระบบไม่ได้อีก และนำกลับคืนไม่ได้ ต้องการลบหรือไม่"))
        return false;
    accounts::delete_account(table_, row);
    refresh_visible();
    current_ = 0;
    show_current();
    dialogs_.notice(kDeleted);
    return true;
}

void Accounts::close() {
    if (!table_.valid()) return;
    accounts::wipe(password);
    table_.revert();
    table_.close();
    leave_edit_mode();
    visible_.clear();
    session_.ena(false);
}

}  // namespace kelvara::screens
