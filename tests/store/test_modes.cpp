// Permissions: a file the program rewrites keeps the mode the office gave it, what the program
// makes under the root is its owner's only (files 0600, folders 0700), backups too, whatever the
// umask, and a root that others may enter is named in a notice at start, on stderr.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "backup/backup.h"
#include "base/fs.h"
#include "cli/commands.h"
#include "store/journal.h"
#include "store/startup.h"
#include "store/store.h"
#include "support/data_folder.h"
#include "table/table.h"

namespace kelvara {
namespace {

namespace stdfs = std::filesystem;

unsigned mode_of(const stdfs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// The umask of an office whose new files everyone may read, for the test's length.
class OpenUmask {
  public:
    OpenUmask() : old_(::umask(022)) {}
    ~OpenUmask() { ::umask(old_); }

  private:
    mode_t old_;
};

class Modes : public testing::FirstRunFolder {
  protected:
    OpenUmask umask_;
};

TEST_F(Modes, ARewrittenFileKeepsItsMode) {
    const stdfs::path bsala = store::table_file("BSala"), made = store::working_file("Made.txt");
    fs::write_atomic(made, "old");
    ::chmod(bsala.c_str(), 0640);
    ::chmod(made.c_str(), 0604);
    {
        table::Table t = store::open_table("BSala");
        t.set_text(t.append_blank(), 0, "X");
        t.save();
    }
    table::Table::close_all();
    fs::write_atomic(made, "new");
    EXPECT_EQ(mode_of(bsala), 0640u);
    EXPECT_EQ(mode_of(made), 0604u);
}

TEST_F(Modes, WhatTheProgramMakesUnderTheRootIsTheOwnersOnly) {
    // The first run made the data folder's tables, the month's folders and the journal's.
    const stdfs::path month = store::ensure_month_folder("6903", {store::MonthPart::Convert});
    {
        store::FileScope scope;
        scope.keep(store::working_file("Made.txt"));
        fs::write_atomic(store::working_file("Made.txt"), "made");
        scope.commit();
    }
    std::size_t files = 0;
    for (const auto& e : stdfs::recursive_directory_iterator(root_ / "Salary")) {
        if (e.is_directory())
            EXPECT_EQ(mode_of(e.path()) & 077, 0u) << e.path();
        else if (e.is_regular_file() && ++files)
            EXPECT_EQ(mode_of(e.path()) & 077, 0u) << e.path();
    }
    EXPECT_GT(files, 20u);
    EXPECT_EQ(mode_of(month) & 077, 0u);
    EXPECT_EQ(mode_of(month.parent_path()) & 077, 0u);

    const stdfs::path out = root_ / "out";
    stdfs::create_directories(out);
    const backup::BackupResult made = backup::make_backup(out, "6903");
    EXPECT_EQ(mode_of(made.bd), 0600u);
}

TEST_F(Modes, ARootOthersMayEnterIsNamedAtStartOnStderr) {
    ::chmod(root_.c_str(), 0755);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(cli::run_start({}), 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "6903\n");
    EXPECT_NE(err.find(root_.string()), std::string::npos) << err;
    EXPECT_NE(err.find("เปิดให้ผู้ใช้อื่น"), std::string::npos) << err;

    ::chmod(root_.c_str(), 0700);
    ::testing::internal::CaptureStderr();
    cli::run_start({});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace kelvara
