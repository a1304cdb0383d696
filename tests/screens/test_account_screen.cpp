#include <fstream>

#include "accounts/passwords.h"
#include "accounts/settings.h"
#include "accounts/users.h"
#include "base/cp874.h"
#include "base/fs.h"
#include "screens/accounts.h"
#include "tests/accounts/accounts_root.h"

namespace kelvara::screens {
namespace {

using table::OpenMode;
using table::Table;

// The default administrator "administrator" (00001, password "first-pw"), a second administrator
// "boss" (00003) and a user "somchai" (00004, password "user-pw").
class AccountScreen : public testing::AccountsRootTest {
  protected:
    void SetUp() override {
        AccountsRootTest::SetUp();
        accounts::set_admin_password("first-pw");
        ASSERT_EQ(accounts::ensure_default_account(), accounts::DefaultAccount::Created);
        Table t = Table::open(accounts::user_table_path(), OpenMode::Shared);
        add_row(t, "boss", "1", "00003", "boss-pw");
        add_row(t, "somchai", "2", "00004", "user-pw");
        t.save();
    }
    static void add_row(Table& t, const char* name, const char* level, const char* ecode,
                        const char* pw) {
        auto r = t.append_blank();
        t.set_text(r, "cusername", name);
        accounts::set_password(t, r, pw);
        t.set_text(r, "clevel", level);
        t.set_text(r, "cfname", cp874::tis("ชื่อ"));
        t.set_text(r, "clname", cp874::tis("สกุล"));
        t.set_text(r, "ecode", ecode);
    }
    void log_in_as(const char* ecode, const char* level) {
        session.xecode = ecode;
        session.secure = *accounts::level_of(level);
    }
    std::string table_bytes() { return fs::real().read_file(accounts::user_table_path()); }
    std::string stored(const char* name, const char* field) {
        Table t = Table::open(accounts::user_table_path(), OpenMode::Shared);
        auto r = accounts::find_login(t, name);
        return r ? t.text(*r, field) : std::string("<none>");
    }
    bool select_name(Accounts& s, const std::string& name) {
        for (std::size_t i = 0; i < s.account_count(); ++i) {
            if (!s.select(i)) return false;
            if (s.user_name == name) return true;
        }
        return false;
    }

    ScriptedDialogs dialogs;
    Session session;
};

TEST_F(AccountScreen, FirstAdministratorSeesAllAndMayChangeThem) {
    log_in_as("00001", "1");
    Accounts s(dialogs, session);
    s.open();
    EXPECT_TRUE(session.menu_locked);
    EXPECT_EQ(s.account_count(), 3u);
    EXPECT_EQ(s.user_name, "administrator");
    EXPECT_EQ(s.level_index(), 0);
    EXPECT_TRUE(s.password.empty());
    EXPECT_TRUE(s.edit_enabled() && s.add_enabled() && s.delete_enabled());
    EXPECT_TRUE(s.edit_visible() && !s.save_visible() && !s.boxes_enabled());
    EXPECT_FALSE(s.level_enabled());

    ASSERT_TRUE(s.edit());
    EXPECT_TRUE(s.save_visible() && s.cancel_visible() && !s.edit_visible() && !s.add_visible());
    EXPECT_FALSE(s.delete_enabled());
    EXPECT_TRUE(s.boxes_enabled() && s.picture_button_enabled() && !s.level_enabled());
    EXPECT_FALSE(s.next());  // no moving away from an edit
    EXPECT_TRUE(s.save_enabled());
    s.first_name = "  ";
    EXPECT_FALSE(s.save_enabled());
    EXPECT_FALSE(s.save());
    ASSERT_TRUE(s.cancel());

    s.close();
    EXPECT_FALSE(session.menu_locked);
}

TEST_F(AccountScreen, UserSeesOnlyHimselfWithEveryButtonDisabled) {
    log_in_as("00004", "2");
    Accounts s(dialogs, session);
    s.open();
    EXPECT_EQ(s.user_name, "somchai");
    EXPECT_EQ(s.level_index(), 1);
    EXPECT_FALSE(s.edit_enabled() || s.add_enabled() || s.delete_enabled());
    EXPECT_FALSE(s.edit() || s.add() || s.remove() || s.next() || s.select(0));
    for (const auto& line : s.account_list()) EXPECT_FALSE(line.starts_with("administrator"));
    EXPECT_EQ(s.user_name, "somchai");
    EXPECT_TRUE(dialogs.said.empty());
}

TEST_F(AccountScreen, OtherAdministratorDoesNotSeeTheFirstOne) {
    log_in_as("00003", "1");
    Accounts s(dialogs, session);
    s.open();
    EXPECT_EQ(s.user_name, "boss");
    EXPECT_EQ(s.account_count(), 2u);
    EXPECT_FALSE(select_name(s, "administrator"));
}

TEST_F(AccountScreen, AddBesideAndDuplicateRefused) {
    log_in_as("00001", "1");
    Accounts s(dialogs, session);
    s.open();

    ASSERT_TRUE(s.add());
    EXPECT_EQ(s.current_ecode(), "00002");  // the smallest free code, the hidden one counted
    EXPECT_EQ(s.level_index(), 1);
    EXPECT_TRUE(s.user_name.empty() && !s.preview_visible());
    s.user_name = " admin ";
    s.first_name = "สมหญิง";
    s.last_name = "ดีใจ";
    EXPECT_FALSE(s.save_enabled());  // an added account needs a password
    s.password = "new-pw";
    ASSERT_TRUE(s.save());
    EXPECT_EQ(s.user_name, "admin");
    EXPECT_TRUE(s.password.empty());
    EXPECT_EQ(stored("admin", "clevel"), "2");
    EXPECT_EQ(stored("admin", "ecode"), "00002");
    EXPECT_EQ(stored("admin", "cfname"), cp874::tis("สมหญิง"));
    EXPECT_TRUE(accounts::verify_password("new-pw", stored("admin", "cpwd")));

    std::string before = table_bytes();
    ASSERT_TRUE(s.add());
    EXPECT_EQ(s.current_ecode(), "00005");
    s.user_name = "administrator ";
    s.first_name = "ก";
    s.last_name = "ข";
    s.password = "x";
    EXPECT_FALSE(s.save());
    EXPECT_EQ(dialogs.last(), "ชื่อผู้ใช้  \" administrator \"  มีในระบบแล้ว โปรดกำหนดใหม่");
    EXPECT_EQ(table_bytes(), before);
    EXPECT_FALSE(s.edit_mode());
    EXPECT_EQ(s.account_count(), 4u);  // the added account is gone; the last one is shown
    EXPECT_EQ(s.user_name, "admin");

    // Renaming an account to another's name is refused the same way and changes nothing.
    ASSERT_TRUE(select_name(s, "boss"));
    ASSERT_TRUE(s.edit());
    s.user_name = "somchai";
    EXPECT_FALSE(s.save());
    EXPECT_EQ(s.user_name, "boss");
    EXPECT_EQ(table_bytes(), before);
}

TEST_F(AccountScreen, EmptyPasswordBoxKeepsThePassword) {
    log_in_as("00001", "1");
    Accounts s(dialogs, session);
    s.open();
    ASSERT_TRUE(s.edit());
    s.last_name = "ใหม่";
    ASSERT_TRUE(s.save());
    EXPECT_EQ(stored("administrator", "clname"), cp874::tis("ใหม่"));
    EXPECT_TRUE(accounts::verify_password("first-pw", stored("administrator", "cpwd")));

    ASSERT_TRUE(s.edit());
    s.password = " second-pw ";
    ASSERT_TRUE(s.save());
    EXPECT_TRUE(accounts::verify_password("second-pw", stored("administrator", "cpwd")));
    EXPECT_FALSE(accounts::verify_password("first-pw", stored("administrator", "cpwd")));
}

TEST_F(AccountScreen, CancelDiscardsAnAddedAccount) {
    log_in_as("00001", "1");
    Accounts s(dialogs, session);
    s.open();
    ASSERT_TRUE(select_name(s, "boss"));
    std::string before = table_bytes();
    ASSERT_TRUE(s.add());
    s.user_name = "temp";
    ASSERT_TRUE(s.cancel());
    EXPECT_EQ(s.user_name, "boss");
    EXPECT_EQ(s.account_count(), 3u);
    s.close();
    EXPECT_EQ(table_bytes(), before);
}

TEST_F(AccountScreen, TooLongOrUnencodableTextStaysInEditMode) {
    log_in_as("00001", "1");
    Accounts s(dialogs, session);
    s.open();
    std::string before = table_bytes();
    for (const char* name : {"a-name-of-16-ch.", "ชื่อ😀"}) {
        ASSERT_TRUE(s.edit() || s.edit_mode());
        s.user_name = name;
        EXPECT_FALSE(s.save()) << name;
        EXPECT_TRUE(s.edit_mode());
        EXPECT_FALSE(dialogs.last().empty());
    }
    ASSERT_TRUE(s.cancel());
    EXPECT_EQ(table_bytes(), before);
}

TEST_F(AccountScreen, DeleteOnlyUserLevelAccounts) {
    log_in_as("00001", "1");
    Accounts s(dialogs, session);
    s.open();
    ASSERT_TRUE(select_name(s, "boss"));
    EXPECT_FALSE(s.remove());
    EXPECT_EQ(dialogs.last(), kCannotDeleteAdmin);

    ASSERT_TRUE(select_name(s, "somchai"));
    const std::size_t before = s.account_count();
    dialogs.confirm_answers = {false};  // asked first, naming the account; No deletes nothing
    EXPECT_FALSE(s.remove());
    EXPECT_EQ(dialogs.said.back().title, kConfirmTitle);
    EXPECT_EQ(dialogs.last().rfind("ลบผู้ใช้ระบบ somchai", 0), 0u) << dialogs.last();
    EXPECT_EQ(s.account_count(), before);
    ASSERT_TRUE(s.remove());
    EXPECT_EQ(dialogs.last(), kDeleted);
    EXPECT_EQ(s.current_index(), 0u);
    EXPECT_EQ(s.user_name, "administrator");
    EXPECT_EQ(s.account_count(), 2u);
    s.close();
    Table t = Table::open(accounts::user_table_path(), OpenMode::Shared);
    EXPECT_EQ(t.all_row_count(), 2u);  // packed
    EXPECT_FALSE(accounts::find_login(t, "somchai"));
}

TEST_F(AccountScreen, DeleteDisabledWithOneAccount) {
    Table::open(accounts::user_table_path(), OpenMode::Shared).close();
    {
        Table t = Table::open(accounts::user_table_path(), OpenMode::Shared);
        t.delete_row(1);
        t.delete_row(2);
        t.pack();
    }
    log_in_as("00001", "1");
    Accounts s(dialogs, session);
    s.open();
    EXPECT_FALSE(s.delete_enabled());
    EXPECT_FALSE(s.remove());
}

// Each disabled control says why, as the state that disables it: a user may change nothing, an
// administrator browsing must press "แก้ไข" or "เพิ่ม" first, one in edit mode must save or cancel
// first, and "บันทึก" names the boxes still blank.
TEST_F(AccountScreen, DisabledControlsSayWhy) {
    log_in_as("00004", "2");
    {
        Accounts user(dialogs, session);
        user.open();
        for (const std::string& why :
             {user.edit_why_not(), user.add_why_not(), user.delete_why_not(),
              user.navigation_why_not(), user.boxes_why_not()})
            EXPECT_EQ(why, Accounts::kAdminOnly);
        EXPECT_EQ(user.level_why_not(), Accounts::kLevelFixed);
    }
    log_in_as("00001", "1");
    Accounts s(dialogs, session);
    s.open();
    EXPECT_EQ(s.boxes_why_not(), Accounts::kBrowseOnly);
    EXPECT_EQ(s.save_why_not(), Accounts::kInBrowse);
    EXPECT_EQ(s.cancel_why_not(), Accounts::kInBrowse);

    ASSERT_TRUE(s.add());
    for (const std::string& why : {s.delete_why_not(), s.navigation_why_not()})
        EXPECT_EQ(why, Accounts::kInEdit);
    EXPECT_EQ(s.save_why_not(), "กรอกก่อนบันทึก: ชื่อผู้ใช้, รหัสผ่าน, ชื่อ, นามสกุล");
    s.user_name = "somsri";
    s.last_name = "ใจดี";
    EXPECT_EQ(s.save_why_not(), "กรอกก่อนบันทึก: รหัสผ่าน, ชื่อ");
    ASSERT_TRUE(s.cancel());
    // An edited account keeps its password when the box is left empty.
    ASSERT_TRUE(s.edit());
    s.first_name = " ";
    EXPECT_FALSE(s.save_enabled());
    EXPECT_EQ(s.save_why_not(), "กรอกก่อนบันทึก: ชื่อ");
    ASSERT_TRUE(s.cancel());
    s.close();

    // The last account cannot go.
    {
        Table t = Table::open(accounts::user_table_path(), OpenMode::Shared);
        t.delete_row(1);
        t.delete_row(2);
        t.pack();
    }
    Accounts alone(dialogs, session);
    alone.open();
    ASSERT_FALSE(alone.delete_enabled());
    EXPECT_EQ(alone.delete_why_not(), Accounts::kLastAccount);
}

TEST_F(AccountScreen, PictureChosenOrMissing) {
#ifdef _WIN32
    GTEST_SKIP() << "a stored C:\\ path stands for the root, which is C:\\ itself on Windows "
                    "but a temporary folder in this test: the chosen picture maps elsewhere";
#endif
    auto picture = root_ / "Salary" / "Pic" / "me.jpg";
    std::filesystem::create_directories(picture.parent_path());
    std::ofstream(picture) << "jpg";
    log_in_as("00001", "1");
    Accounts s(dialogs, session);
    s.open();
    EXPECT_FALSE(s.choose_picture());  // the button is off outside edit mode
    ASSERT_TRUE(s.edit());
    dialogs.file_answers = {picture, root_ / "gone.bmp"};
    ASSERT_TRUE(s.choose_picture());
    EXPECT_TRUE(s.preview_visible());
    EXPECT_EQ(s.preview_file(), picture);
    ASSERT_TRUE(s.save());
    EXPECT_EQ(stored("administrator", "cpicture"), picture.string());
    EXPECT_EQ(session.userpicture, picture.string());  // the logged-in account's own picture

    ASSERT_TRUE(s.edit());
    ASSERT_TRUE(s.choose_picture());
    EXPECT_FALSE(s.preview_visible());
    EXPECT_EQ(s.picture(), "C:\\Salary\\Pic\\001.jpg");
    EXPECT_FALSE(s.choose_picture());  // cancelled: nothing changes
    EXPECT_EQ(s.picture(), "C:\\Salary\\Pic\\001.jpg");
    ASSERT_TRUE(s.save());
    EXPECT_EQ(stored("administrator", "cpicture"), "C:\\Salary\\Pic\\001.jpg");

    // A stored C: path is found under the root.
    std::ofstream(root_ / "Salary" / "Pic" / "001.jpg") << "jpg";
    ASSERT_TRUE(s.next());
    ASSERT_TRUE(s.previous());
    EXPECT_TRUE(s.preview_visible());
}

}  // namespace
}  // namespace kelvara::screens
