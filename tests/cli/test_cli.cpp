// kelvara-cli's own commands: demo, start, dump.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

#include "base/clock.h"
#include "base/cp874.h"
#include "base/fs.h"
#include "base/paths.h"
#include "cli/commands.h"
#include "support/outside.h"
#include "support/rename_count.h"
#include "support/temp_folder.h"
#include "table/table.h"

namespace kelvara::cli {
namespace {

namespace stdfs = std::filesystem;

struct CliRun {
    int status;
    std::string out;
};

class CliTest : public ::testing::Test {
  protected:
    CliRun run(int (*command)(const Args&), const Args& args) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        int status = command(args);
        std::string out = ::testing::internal::GetCapturedStdout();
        ::testing::internal::GetCapturedStderr();
        return {status, out};
    }
    testing::RootFolder folder_{"cli", Date{2026, 12, 22}};
    stdfs::path root_ = folder_.path();
};

TEST_F(CliTest, DemoThenStartThenDumpShowsTheTitlesInUtf8) {
    ASSERT_EQ(run(run_demo, {}).status, 0);
    EXPECT_TRUE(stdfs::exists(root_ / "Salary" / "Download" / "PNSR_demo.txt"));

    CliRun start = run(run_start, {});
    EXPECT_EQ(start.status, 0);
    EXPECT_EQ(start.out, "6912\n");  // December 2569

    CliRun dump = run(run_dump, {"titles"});
    ASSERT_EQ(dump.status, 0);
    std::istringstream lines(dump.out);
    std::string header, blank, first;
    std::getline(lines, header);
    std::getline(lines, blank);
    std::getline(lines, first);
    EXPECT_EQ(header, "TCODE,TNAME");
    EXPECT_EQ(blank, ",");  // the blank row the take-over puts first
    EXPECT_EQ(first, "001,เด็กชาย");
    EXPECT_NE(dump.out.find("005,นาง\n"), std::string::npos);
}

TEST_F(CliTest, TheDemoRegisterImportsEveryPersonComplete) {
    ASSERT_EQ(run(run_demo, {}).status, 0);
    CliRun convert = run(run_convert, {(root_ / "Salary" / "Download" / "PNSR_demo.txt").string()});
    EXPECT_EQ(convert.status, 0);
    EXPECT_EQ(convert.out.find("ไม่สมบูรณ์"), std::string::npos) << convert.out;
    CliRun ledger = run(run_dump, {"BSala"});
    EXPECT_EQ(std::count(ledger.out.begin(), ledger.out.end(), '\n'), 7);  // heading + six persons
    // The guarantee printed on the line below its person reaches P04.
    CliRun p04 = run(run_dump, {"P04"});
    EXPECT_NE(p04.out.find("3100100000022,นางสมศรี  มีสุข,350.00,350.00"), std::string::npos)
        << p04.out;
    // The summary of the month as converted says what to run first; after the salary step it is
    // made, and still after the item maintenance's closing (a renamed item) has taken the
    // ledger's unit column away again.
    CliRun early = run(run_report, {"summary", "--xls"});
    EXPECT_EQ(early.status, 1);
    EXPECT_NE(early.out.find("kelvara-cli salary"), std::string::npos) << early.out;
    ASSERT_EQ(run(run_salary, {}).status, 0);
    ASSERT_EQ(run(run_item, {"rename", "P02", "เบิกหักคืน"}).status, 0);
    CliRun summary = run(run_report, {"summary", "--columns", "D01,P03", "--xls"});
    EXPECT_EQ(summary.status, 0) << summary.out;
    EXPECT_TRUE(stdfs::exists(root_ / "b6912" / "School" / "Dunafel_Salary6912.xls"))
        << summary.out;
}

// The conversion as one command writes each table once: the working tables are not written and
// then rewritten, nor the ledger and the item tables emptied and then refilled.
TEST_F(CliTest, TheConversionWritesEveryTableOnce) {
    ASSERT_EQ(run(run_demo, {}).status, 0);
    ASSERT_EQ(run(run_start, {}).status, 0);
    for (const char* keep : {"", "--keep"}) {
        SCOPED_TRACE(keep);
        testing::RenameCount count;
        {
            fs::ScopedFileSystem scoped(count);
            Args args = {(root_ / "Salary" / "Download" / "PNSR_demo.txt").string()};
            if (*keep) args.push_back(keep);
            ASSERT_EQ(run(run_convert, args).status, 0);
        }
        // The second run finds every person registered: SalaCode stays as it is. The working
        // tables live in memory only: the command closes the screen, which would delete them.
        for (const char* table : {"BSala.dbf", "D01.dbf", "P01.dbf"})
            EXPECT_EQ(count.tables[table], 1) << table;
        for (const char* table : {"TmpExcel.dbf", "TmpFox.dbf"})
            EXPECT_EQ(count.tables[table], 0) << table;
        EXPECT_EQ(count.tables["SalaCode.dbf"], *keep ? 0 : 1);
        for (const auto& [table, times] : count.tables) EXPECT_LE(times, 1) << table;
    }
}

TEST_F(CliTest, DemoLeavesAnExistingFolderAlone) {
    ASSERT_EQ(run(run_demo, {}).status, 0);
    auto titles = root_ / "Salary" / "Dat" / "titles.dbf";
    auto before = stdfs::last_write_time(titles);
    CliRun again = run(run_demo, {});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(stdfs::last_write_time(titles), before);
    EXPECT_EQ(again.out.find("administrator"), std::string::npos);  // no second password
}

TEST_F(CliTest, StartWithoutAnyDateSettingsAsksForABackup) {
    CliRun start = run(run_start, {});
    EXPECT_EQ(start.status, 1);
    EXPECT_NE(start.out.find("datecfg"), std::string::npos);
}

TEST_F(CliTest, DumpShowsDeletedRowsOnlyWhenAsked) {
    stdfs::path file = root_ / "t.dbf";
    {
        table::Table t = table::Table::create(
            file, {table::Field::C("name", 10), table::Field::N("amount", 10, 2)});
        for (const char* name : {"ก, ข", "ค\"ง"}) {
            table::RowId r = t.append_blank();
            t.set_text(r, 0, cp874::tis(name));
            t.set_money(r, 1, -1250);
        }
        t.delete_row(0);
        t.save();
    }
    EXPECT_EQ(run(run_dump, {file.string()}).out, "NAME,AMOUNT\n\"ค\"\"ง\",-12.50\n");
    EXPECT_EQ(run(run_dump, {file.string(), "--deleted"}).out,
              "_deleted,NAME,AMOUNT\n*,\"ก, ข\",-12.50\n,\"ค\"\"ง\",-12.50\n");
}

// What the program prints for its own options: the version of the build, and -h and help as
// --help, for the program and for one command (usage, options one a line, an example).
TEST(CliProgram, VersionAndTheThreeWaysToAskForHelp) {
    auto program = [](const std::string& args) {
        std::string command = std::string(KELVARA_CLI) + " " + args + " 2>&1";
        int status = 0;
        std::string out = testing::run_output(command, &status);
        return CliRun{WEXITSTATUS(status), out};
    };
    CliRun version = program("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("kelvara-cli 0.", 0), 0u) << version.out;

    CliRun overview = program("--help");
    EXPECT_EQ(overview.status, 0);
    for (const char* same : {"-h", "help"}) {
        CliRun r = program(same);
        EXPECT_EQ(r.status, 0) << same;
        EXPECT_EQ(r.out, overview.out) << same;
    }
    CliRun convert = program("convert --help");
    EXPECT_EQ(program("help convert").out, convert.out);
    EXPECT_EQ(program("convert -h").out, convert.out);
    EXPECT_EQ(convert.out.rfind("Usage: kelvara-cli [--root DIR] convert FILE", 0), 0u);
    EXPECT_NE(convert.out.find("\nOptions:\n  --kind 1|2"), std::string::npos) << convert.out;
    EXPECT_NE(convert.out.find("\nExample:\n  kelvara-cli convert "), std::string::npos);

    EXPECT_EQ(program("help nosuch").status, 2);
    EXPECT_EQ(program("-x").status, 2);
}

TEST_F(CliTest, UsageErrorsExitTwo) {
    EXPECT_EQ(run(run_dump, {}).status, 2);
    EXPECT_EQ(run(run_dump, {"a", "b"}).status, 2);
    EXPECT_EQ(run(run_demo, {"x"}).status, 2);
    EXPECT_EQ(run(run_start, {"x"}).status, 2);
}

}  // namespace
}  // namespace kelvara::cli
