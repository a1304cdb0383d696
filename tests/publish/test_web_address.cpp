// The web address file, the browser window's and the web settings screen's models, and the
// web-address command.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/cp874.h"
#include "base/paths.h"
#include "cli/commands.h"
#include "publish/web_address.h"
#include "screens/browser.h"
#include "screens/web_settings.h"
#include "support/table_rows.h"
#include "support/temp_folder.h"

namespace kelvara::screens {
namespace {

namespace stdfs = std::filesystem;

class WebAddress : public ::testing::Test {
  protected:
    stdfs::path config() const { return root_ / "Salary" / "config.txt"; }
    void write_config(const std::string& bytes) {
        stdfs::create_directories(config().parent_path());
        std::ofstream(config(), std::ios::binary) << bytes;
    }
    std::string line(const std::string& address) {
        std::string l = address;
        l.resize(100, ' ');
        return l + "\r\n";
    }

    testing::RootFolder folder_{"web"};
    stdfs::path root_ = folder_.path();
    ScriptedDialogs dialogs;
    Session session;
};

TEST_F(WebAddress, TheFirstOpeningAsksAndStoresTheAnswer) {
    // Accepted without typing: the proposed answer.
    dialogs.input_answers.push_back(std::string("Web Programmer"));
    Browser browser(dialogs);
    EXPECT_EQ(browser.open(), std::optional<std::string>("Web Programmer"));
    EXPECT_EQ(testing::slurp(config()), line("Web Programmer"));
    browser.close();
    EXPECT_EQ(browser.configured(), "");

    // Twice without a change: the same address, no question.
    EXPECT_EQ(browser.open(), std::optional<std::string>("Web Programmer"));
    EXPECT_TRUE(dialogs.input_answers.empty());
    EXPECT_EQ(browser.navigate(""), std::nullopt);  // the address shown already
    EXPECT_EQ(browser.navigate("http://other.example/"),
              std::optional<std::string>("http://other.example/"));
    EXPECT_EQ(browser.current(), "http://other.example/");
    EXPECT_EQ(browser.navigate(""), std::optional<std::string>("Web Programmer"));
    EXPECT_EQ(browser.open("http://given.example/"),
              std::optional<std::string>("http://given.example/"));
}

TEST_F(WebAddress, ACancelledQuestionStoresCanceledWhichTheSettingsClear) {
    Browser browser(dialogs);  // no answer queued: the box is cancelled
    EXPECT_EQ(browser.open(), std::nullopt);
    EXPECT_EQ(testing::slurp(config()), line("Canceled"));

    WebSettings settings(dialogs, session);
    settings.open();
    EXPECT_TRUE(session.menu_locked);
    EXPECT_EQ(settings.address(), "");
    EXPECT_FALSE(stdfs::exists(config()));
    settings.close();
    EXPECT_FALSE(session.menu_locked);
    // Closing saves the (empty) address as leaving the box does.
    EXPECT_EQ(testing::slurp(config()), line(""));
}

TEST_F(WebAddress, TheSettingsScreenWritesWhatWasTypedBeforeTheBrowserOpens) {
    // A line holds the address in its first 100 characters; the rest of a longer line is no part
    // of it.
    write_config(line("http://old.example/") + std::string(120, 'x') + "\r\n");
    EXPECT_EQ(publish::read_address_lines(),
              (std::vector<std::string>{"http://old.example/", std::string(100, 'x')}));
    WebSettings settings(dialogs, session);
    settings.open();
    EXPECT_EQ(settings.address(), "http://old.example/");
    std::string shown;
    settings.on_send = [&] {
        Browser browser(dialogs);
        shown = browser.open().value_or("");
    };
    EXPECT_TRUE(settings.send("  http://new.example/upload.php  "));
    EXPECT_EQ(shown, "http://new.example/upload.php");
    // Every line read at opening holds the new address.
    EXPECT_EQ(testing::slurp(config()),
              line("http://new.example/upload.php") + line("http://new.example/upload.php"));
    EXPECT_EQ(publish::read_address_lines()->size(), 2u);

    // What the file cannot hold is refused and the file is left alone.
    EXPECT_FALSE(settings.leave_address(std::string(101, 'a')));
    EXPECT_FALSE(settings.leave_address("http://例え.jp/"));
    EXPECT_EQ(dialogs.texts().size(), 2u);
    EXPECT_EQ(publish::read_address(), "http://new.example/upload.php");
    settings.close();

    // Opened over a screen that holds the menu lock, it leaves the lock alone.
    session.ena(true);
    WebSettings over(dialogs, session);
    over.open();
    over.close();
    EXPECT_TRUE(session.menu_locked);
}

TEST_F(WebAddress, CommandLinePrintsAndSets) {
    auto run = [](const cli::Args& args, std::string* out = nullptr) {
        ::testing::internal::CaptureStdout();
        int rc = cli::run_web_address(args);
        std::string o = ::testing::internal::GetCapturedStdout();
        if (out) *out = o;
        return rc;
    };
    std::string out;
    EXPECT_EQ(run({}, &out), 1);
    EXPECT_EQ(out, "ยังไม่ได้กำหนดชื่อเว็บ\n");
    EXPECT_EQ(run({"http://pension.example/upload"}), 0);
    EXPECT_EQ(run({}, &out), 0);
    EXPECT_EQ(out, "http://pension.example/upload\n");
    EXPECT_EQ(testing::slurp(config()), line("http://pension.example/upload"));
}

}  // namespace
}  // namespace kelvara::screens
