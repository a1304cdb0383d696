#include "accounts/passwords.h"
#include "accounts/settings.h"
#include "accounts/users.h"
#include "base/cp874.h"
#include "screens/login.h"
#include "tests/accounts/accounts_root.h"

namespace kelvara::screens {
namespace {

using table::OpenMode;
using table::Table;
using Outcome = Login::Outcome;

class LoginTest : public testing::AccountsRootTest {
  protected:
    void SetUp() override {
        AccountsRootTest::SetUp();
        accounts::set_admin_password("first-pw");
    }
    Outcome attempt(Login& login, const char* name, const char* pw) {
        login.user_name = name;
        login.password = pw;
        return login.ok();
    }
    // Adds a user-level account beside the default one.
    void add_user(const char* name, const char* pw) {
        Table t = Table::open(accounts::user_table_path(), OpenMode::Shared);
        auto r = t.append_blank();
        t.set_text(r, "cusername", name);
        accounts::set_password(t, r, pw);
        t.set_text(r, "clevel", "2");
        t.set_text(r, "cfname", cp874::tis("สมชาย"));
        t.set_text(r, "clname", cp874::tis("ใจดี"));
        t.set_text(r, "cpicture", "C:\\Salary\\Pic\\001.jpg");
        t.set_text(r, "ecode", "00002");
        t.save();
    }
    ScriptedDialogs dialogs;
    Session session;
};

TEST_F(LoginTest, FirstStartCreatesTheAdministratorWhoLogsIn) {
    Login login(dialogs, session);
    ASSERT_TRUE(login.open());
    EXPECT_EQ(login.attempts(), 0);
    EXPECT_TRUE(login.user_name.empty() && login.password.empty());
    EXPECT_EQ(login.update_line(), std::string("อัพเดทวันที่ ") + kVerDate);

    login.main_caption = "  ระบบบำนาญ ";
    EXPECT_EQ(attempt(login, "administrator", "first-pw "), Outcome::LoggedIn);
    EXPECT_TRUE(dialogs.said.empty());
    EXPECT_EQ(session.xecode, "00001");
    EXPECT_EQ(session.secure, accounts::Level::Administrator);
    EXPECT_EQ(session.showuser, "ผู้ใช้ระบบ  ข้อมูลบำนาญ สถานะเป็น : ผู้ดูแลระบบ");
    EXPECT_EQ(login.main_caption,
              "ระบบบำนาญ  ผู้ใช้ระบบปัจจุบันคือ ผู้ใช้ระบบ  ข้อมูลบำนาญ สถานะเป็น : ผู้ดูแลระบบ");
    EXPECT_EQ(session.userpicture, "C:\\SALARY\\PIC\\BLISS.BMP");
    EXPECT_TRUE(login.password.empty());

    // A second start finds the account and adds none.
    Login again(dialogs, session);
    ASSERT_TRUE(again.open());
    EXPECT_EQ(Table::open(accounts::user_table_path(), OpenMode::Shared).rows().size(), 1u);
}

TEST_F(LoginTest, WithoutTheSettingNoAccountIsMade) {
    std::filesystem::remove(accounts::settings_file());
    Login login(dialogs, session);
    EXPECT_FALSE(login.open());
    EXPECT_EQ(dialogs.last(), kInstallUnfinished);
    EXPECT_FALSE(std::filesystem::exists(accounts::user_table_path()));
    EXPECT_EQ(attempt(login, "administrator", "anything"), Outcome::Stay);
    EXPECT_EQ(dialogs.last(), kLoginRefused);
}

// A failure empties the password; the second warns that the next one ends the program, the
// third ends it. The third try is checked: the right password then logs in.
TEST_F(LoginTest, TheSecondFailureWarnsAndTheThirdEnds) {
    Login login(dialogs, session);
    ASSERT_TRUE(login.open());
    EXPECT_EQ(attempt(login, "administrator", "wrong"), Outcome::Stay);
    EXPECT_TRUE(login.password.empty());
    EXPECT_EQ(attempt(login, "", "first-pw"), Outcome::Stay);  // an empty box counts
    EXPECT_EQ(login.attempts(), 2);
    EXPECT_EQ(attempt(login, "administrator", "wrong-again"), Outcome::EndProgram);
    EXPECT_EQ(dialogs.texts(),
              (std::vector<std::string>{kLoginRefused, kLoginLastTry, kLoginEnds}));
    for (const auto& s : dialogs.said) EXPECT_EQ(s.title, kNoticeTitle);
    EXPECT_TRUE(session.showuser.empty());

    Login second(dialogs, session);
    ASSERT_TRUE(second.open());
    EXPECT_EQ(attempt(second, "administrator", "wrong"), Outcome::Stay);
    EXPECT_EQ(attempt(second, "administrator", "wrong"), Outcome::Stay);
    EXPECT_EQ(attempt(second, "administrator", "first-pw"), Outcome::LoggedIn);
}

TEST_F(LoginTest, EveryFailureLooksTheSameAndSecondAttemptWorks) {
    Login first(dialogs, session);
    ASSERT_TRUE(first.open());
    add_user("somchai", "user-pw");
    const char* failures[][2] = {
        {"Administrator", "first-pw"},  // letter case counts
        {"administrator", ""},          // empty password box
        {"nobody", "first-pw"},         // no such account
        {"administrator", "user-pw"},   // another account's password
    };
    for (const auto& f : failures) {
        Login login(dialogs, session);
        ASSERT_TRUE(login.open());
        dialogs.said.clear();
        EXPECT_EQ(attempt(login, f[0], f[1]), Outcome::Stay) << f[0] << "/" << f[1];
        EXPECT_EQ(dialogs.texts(), std::vector<std::string>{kLoginRefused});
        EXPECT_EQ(attempt(login, " somchai ", "user-pw "), Outcome::LoggedIn) << f[0];
    }
    EXPECT_EQ(session.secure, accounts::Level::User);
    EXPECT_EQ(session.xecode, "00002");
    EXPECT_EQ(session.showuser, "สมชาย  ใจดี สถานะเป็น : ผู้ใช้งาน ");
}

TEST_F(LoginTest, LegacyPasswordCannotLogIn) {
    Login login(dialogs, session);
    ASSERT_TRUE(login.open());
    {
        Table t = Table::open(accounts::user_table_path(), OpenMode::Shared);
        t.set_text(0, "cpwd", "xy#z");
        t.save();
    }
    EXPECT_EQ(attempt(login, "administrator", "xy#z"), Outcome::Stay);
    EXPECT_EQ(dialogs.last(), kLoginRefused);
}

TEST_F(LoginTest, CloseEndsTheProgram) {
    Login login(dialogs, session);
    EXPECT_EQ(login.close(), Outcome::EndProgram);
}

}  // namespace
}  // namespace kelvara::screens
