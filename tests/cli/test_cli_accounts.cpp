#include <fstream>

#include "accounts/passwords.h"
#include "accounts/settings.h"
#include "accounts/users.h"
#include "base/error.h"
#include "base/fs.h"
#include "cli/commands.h"
#include "screens/login.h"
#include "tests/accounts/accounts_root.h"

namespace kelvara::cli {
namespace {

struct CliRun {
    int status;
    std::string out;
};

class CliAccounts : public testing::AccountsRootTest {
  protected:
    // The commands run the start-up checks first, which need the sibling system's reference
    // tables for the first run: the demo office provides them.
    void SetUp() override {
        testing::AccountsRootTest::SetUp();
        ::testing::internal::CaptureStdout();
        int status = run_demo({});
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(status, 0);
        // The demo also made an initial administrator password; these tests install their own.
        std::filesystem::remove(accounts::settings_file());
    }
    std::string file(const char* name, const std::string& body) {
        auto p = root_ / name;
        std::ofstream(p, std::ios::binary) << body;
        return p.string();
    }
    CliRun cli(int (*command)(const Args&), Args args) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        int status;
        try {
            status = command(args);
        } catch (const Error& e) {
            status = 1;  // as main() reports it
            std::cout << e.message() << "\n";
        }
        std::string out = ::testing::internal::GetCapturedStdout();
        ::testing::internal::GetCapturedStderr();
        return {status, out};
    }
};

TEST_F(CliAccounts, SetupThenLoginThenAddAUser) {
    std::string admin_pw = file("admin.pw", "s3cret-admin\n");
    std::string user_pw = file("user.pw", "user-pw\n");

    EXPECT_EQ(cli(run_login, {"administrator", "--password-file", admin_pw}).out,
              std::string(screens::kInstallUnfinished) + "\n");
    EXPECT_EQ(cli(run_setup, {"--admin-password-file", admin_pw}).status, 0);
    EXPECT_EQ(fs::real().read_file(accounts::settings_file()).find("s3cret"), std::string::npos);

    EXPECT_EQ(cli(run_login, {"administrator", "--password-file", user_pw}).status, 1);
    CliRun ok = cli(run_login, {"administrator", "--password-file", admin_pw});
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out, "ผู้ใช้ระบบ  ข้อมูลบำนาญ สถานะเป็น : ผู้ดูแลระบบ\n");

    CliRun added = cli(run_user, {"add", "somchai", "--first", "สมชาย", "--last", "ใจดี",
                                  "--password-file", user_pw});
    EXPECT_EQ(added.status, 0);
    EXPECT_EQ(added.out, "00002\n");
    EXPECT_EQ(cli(run_login, {"somchai", "--password-file", user_pw}).out,
              "สมชาย  ใจดี สถานะเป็น : ผู้ใช้งาน\n");

    CliRun dup = cli(run_user,
                     {"add", "somchai", "--first", "ก", "--last", "ข", "--password-file", user_pw});
    EXPECT_EQ(dup.status, 1);
    EXPECT_EQ(dup.out, "ชื่อผู้ใช้  \" somchai \"  มีในระบบแล้ว โปรดกำหนดใหม่\n");

    CliRun blank =
        cli(run_user, {"add", "x", "--first", " ", "--last", "ข", "--password-file", user_pw});
    EXPECT_EQ(blank.status, 1);
    EXPECT_FALSE(blank.out.empty());
}

TEST_F(CliAccounts, PasswdIsTheWayBackIntoALegacyAccount) {
    std::string admin_pw = file("admin.pw", "admin-pw");
    std::string new_pw = file("new.pw", "brand new\n");
    ASSERT_EQ(cli(run_setup, {"--admin-password-file", admin_pw}).status, 0);
    ASSERT_EQ(accounts::ensure_default_account(), accounts::DefaultAccount::Created);
    {
        table::Table t = table::Table::open(accounts::user_table_path());
        t.set_text(0, "cpwd", "legacy");
        t.save();
    }
    EXPECT_EQ(cli(run_login, {"administrator", "--password-file", admin_pw}).status, 1);
    EXPECT_EQ(cli(run_user, {"passwd", "nobody", "--password-file", new_pw}).status, 1);
    EXPECT_EQ(cli(run_user, {"passwd", "administrator", "--password-file", new_pw}).status, 0);
    EXPECT_EQ(cli(run_login, {"administrator", "--password-file", new_pw}).status, 0);
}

TEST_F(CliAccounts, UsageAndUnreadableInput) {
    std::string empty = file("empty.pw", "\n");
    struct Case {
        int (*command)(const Args&);
        Args args;
        int status;
    } cases[] = {
        {run_setup, {}, 2},
        {run_setup, {"--admin-password-file", empty}, 1},
        {run_setup, {"--admin-password-file", (root_ / "missing").string()}, 1},
        {run_user, {}, 2},
        {run_user, {"remove", "x"}, 2},
        {run_user, {"add", "x", "--first", "a", "--password-file", empty}, 2},
        {run_user, {"passwd", "x", "--password-file"}, 2},
        {run_login, {"administrator"}, 2},
        {run_login, {"a", "b", "--password-file", empty}, 2},
    };
    for (auto& c : cases) EXPECT_EQ(cli(c.command, c.args).status, c.status) << c.args.size();
    EXPECT_FALSE(std::filesystem::exists(accounts::settings_file()));
}

}  // namespace
}  // namespace kelvara::cli
