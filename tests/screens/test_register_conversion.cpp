// The register conversion screen model and its command line, on a real first-run data folder.
#include <gtest/gtest.h>

#include "base/cp874.h"
#include "cli/commands.h"
#include "register/distribution.h"
#include "register/reading.h"
#include "register/register_month.h"
#include "registers.h"
#include "screens/dialogs.h"
#include "screens/register_conversion.h"
#include "screens/shell.h"
#include "store/store.h"
#include "support/snapshot.h"
#include "tests/register/register_root.h"

namespace kelvara::screens {
namespace {

using table::RowId;
using table::Table;
namespace stdfs = std::filesystem;

struct Enabled {
    bool browse, receive, check, show_all, import, export_;
    bool operator==(const Enabled&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Enabled& e) {
    return os << e.browse << e.receive << e.check << e.show_all << e.import << e.export_;
}
Enabled enabled(const RegisterConversion& m) {
    return {m.browse_enabled(),   m.receive_enabled(), m.check_enabled(),
            m.show_all_enabled(), m.import_enabled(),  m.export_enabled()};
}

std::vector<std::string> pcodes(const RegisterConversion& m) {
    std::vector<std::string> out;
    for (const auto& p : m.persons()) out.push_back(p.pcode);
    return out;
}

class ConversionScreen : public testing::RegisterRoot {
  protected:
    ScriptedDialogs dialogs;
    Session session;

    bool exists(const stdfs::path& p) const { return stdfs::exists(p); }

    // The ledger's person codes and m01, in stored order.
    static std::vector<std::pair<std::string, std::string>> ledger() {
        Table t = store::open_table("BSala", table::OpenMode::Shared);
        std::vector<std::pair<std::string, std::string>> out;
        for (RowId r : t.rows()) out.emplace_back(t.text(r, "pcode"), t.text(r, "m01"));
        t.close();
        return out;
    }
};

TEST_F(ConversionScreen, StepsEnableEachOtherInOrderThroughATextRegister) {
    const stdfs::path file = write_cp874("PNSR.txt", testing::kTextRegister);
    RegisterConversion m(dialogs, session);
    m.open();
    EXPECT_TRUE(session.menu_locked);
    EXPECT_EQ(m.azfiletype(), "xls");
    EXPECT_EQ(m.xztype(), "1");
    EXPECT_TRUE(m.replace());
    EXPECT_EQ(enabled(m), (Enabled{true, false, false, false, false, false}));
    EXPECT_TRUE(m.persons().empty());
    EXPECT_EQ(m.count_label(), "");
    EXPECT_FALSE(m.receive());

    // A cancelled dialog leaves Receive disabled; the dialog offers the chosen extension.
    EXPECT_TRUE(m.choose_format(0));
    EXPECT_EQ(m.azfiletype(), "txt");
    EXPECT_TRUE(m.browse());
    EXPECT_FALSE(m.receive_enabled());
    dialogs.file_answers.push_back(file);
    EXPECT_TRUE(m.browse());
    EXPECT_EQ(m.file_box(), file.string());
    EXPECT_EQ(enabled(m), (Enabled{true, true, false, false, false, false}));

    // Receive reads and checks: only the incomplete record is listed, and counted.
    ASSERT_TRUE(m.receive()) << dialogs.last();
    EXPECT_EQ(m.file_box(), file.string());  // what was received stays in sight
    EXPECT_EQ(enabled(m), (Enabled{false, false, true, true, false, false}));
    EXPECT_EQ(pcodes(m), (std::vector<std::string>{"3100100000044"}));
    EXPECT_EQ(m.selected(), 0u);
    EXPECT_EQ(m.count_label(), "ข้อมูลที่แปลงมีผลไม่สมบูรณ์ จำนวน 1 ราย");
    EXPECT_TRUE(exists(registers::tmpexcel_file()));

    // Check once more rebuilds TmpFox; it is not offered again.
    EXPECT_TRUE(m.check());
    EXPECT_EQ(enabled(m), (Enabled{false, false, false, true, false, false}));
    EXPECT_EQ(pcodes(m).size(), 1u);

    EXPECT_TRUE(m.show_all());
    EXPECT_EQ(enabled(m), (Enabled{false, false, false, false, true, true}));
    EXPECT_EQ(pcodes(m),
              (std::vector<std::string>{"3100100000011", "3100100000022", "3100100000044"}));
    EXPECT_EQ(m.persons()[1].name, "นางสมศรี  มีสุข");
    EXPECT_EQ(m.persons()[1].bankid, "2345678901");

    // Import with the kind บำเหน็จ and the ledger replaced: the message names the error workbook.
    EXPECT_TRUE(m.choose_kind(1));
    ASSERT_TRUE(m.import()) << dialogs.last();
    EXPECT_NE(dialogs.last().find("เรียบร้อยแล้ว"), std::string::npos);
    EXPECT_EQ(enabled(m), (Enabled{false, false, false, false, false, true}));
    EXPECT_FALSE(exists(registers::tmpexcel_file()));
    EXPECT_TRUE(exists(registers::tmpfox_file()));
    EXPECT_EQ(ledger(),
              (std::vector<std::pair<std::string, std::string>>{
                  {"3100100000011", "2"}, {"3100100000022", "2"}, {"3100100000044", "2"}}));

    EXPECT_TRUE(m.export_workbooks());
    EXPECT_TRUE(m.export_workbooks());
    EXPECT_TRUE(exists(store::month_folder(session.xmonth, store::MonthPart::Convert)));

    m.close();
    EXPECT_FALSE(session.menu_locked);
    EXPECT_FALSE(exists(registers::tmpexcel_file()));
    EXPECT_FALSE(exists(registers::tmpfox_file()));
}

TEST_F(ConversionScreen, AWorkbookLeavesTheCountLabelEmptyAndClosingDeletesBothTables) {
    const stdfs::path file = write_xls("PNSR.xls", testing::kWorkbookRows);
    RegisterConversion m(dialogs, session);
    m.open();
    dialogs.file_answers.push_back(file);
    m.browse();
    // The chooser opens where the office keeps its downloaded registers.
    ASSERT_EQ(dialogs.chooser_starts.size(), 1u);
    EXPECT_EQ(dialogs.chooser_starts[0], store::download_folder());
    ASSERT_TRUE(m.receive()) << dialogs.last();
    EXPECT_EQ(m.incomplete(), 1u);
    EXPECT_EQ(m.count_label(), "");
    EXPECT_EQ(pcodes(m), (std::vector<std::string>{"3100100000022"}));
    EXPECT_TRUE(m.show_all());
    EXPECT_EQ(m.persons().size(), 2u);
    EXPECT_TRUE(exists(registers::tmpexcel_file()));
    m.close();
    EXPECT_FALSE(exists(registers::tmpexcel_file()));
    EXPECT_FALSE(exists(registers::tmpfox_file()));
}

TEST_F(ConversionScreen, ARefusedFileIsExplainedAndTheFileStaysChosen) {
    struct Case {
        const char* what;
        std::size_t format;
        stdfs::path file;
    };
    const std::vector<Case> cases = {
        {"web page as xls", 1, write_bytes("page.xls", "<html><table></table></html>")},
        {"text register as xls", 1, write_cp874("reg.xls", testing::kTextRegister)},
        {"workbook as txt", 0, write_xls("book.txt", testing::kWorkbookRows)},
        {"no person", 0, write_cp874("note.txt", {"PNSR", "บันทึกข้อความ", "ท้ายหน้า"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedDialogs d;
        RegisterConversion m(d, session);
        m.open();
        m.choose_format(c.format);
        d.file_answers.push_back(c.file);
        m.browse();
        EXPECT_FALSE(m.receive());
        ASSERT_EQ(d.texts().size(), 1u);
        EXPECT_FALSE(d.last().empty());
        EXPECT_EQ(enabled(m), (Enabled{true, true, false, false, false, false}));
        EXPECT_EQ(m.file_box(), c.file.string());
        EXPECT_TRUE(m.persons().empty());
        EXPECT_FALSE(exists(registers::tmpexcel_file()));
        EXPECT_FALSE(exists(registers::tmpfox_file()));
        m.close();
    }
    EXPECT_TRUE(ledger().empty());
}

// Puts the files of the root back as `files` holds them, removing every file it does not hold.
void put_back(const stdfs::path& root, const testing::Files& files) {
    table::Table::close_all();
    std::vector<stdfs::path> extra;
    for (const auto& e : stdfs::recursive_directory_iterator(root))
        if (e.is_regular_file() && e.path().filename().string()[0] != '.' &&
            !files.count(stdfs::relative(e.path(), root).generic_string()))
            extra.push_back(e.path());
    for (const stdfs::path& p : extra) stdfs::remove(p);
    for (const auto& [name, bytes] : files) std::ofstream(root / name, std::ios::binary) << bytes;
}

// Check pressed once more over the tables Receive checked keeps TmpFox: for every reading the
// working tables, the grid and everything the import then writes are byte for byte what a second
// rebuild of TmpFox (the readings run as the check runs them) gives. Show all and Export come in
// between, as the screen allows, and must leave the working tables as they were.
TEST_F(ConversionScreen, CheckingAnUnchangedRegisterAgainGivesWhatARebuildGives) {
    std::vector<std::string> multi = {"1", "3100100000011", "นาย สมชาย ใจดี", "100.00"};
    for (int i = 0; i < 9; ++i) multi.push_back("0.00");
    multi.insert(multi.end(), {"100.00", "006-1234567890", "0.00", "a 16th row", "a 17th row"});
    multi.insert(multi.end(), {"2", "3100100000022", "น.ส.สมศรี มีสุข", "200.00"});
    for (int i = 0; i < 9; ++i) multi.push_back("0.00");
    multi.insert(multi.end(), {"150.00", "030-2345678901", "7.00"});
    struct Case {
        const char* what;
        RegisterConversion::Format format;
        stdfs::path file;
    };
    const std::vector<Case> cases = {
        {"single-line text", RegisterConversion::Format::Text,
         write_cp874("PNSR.txt", testing::kTextRegister)},
        {"multi-line text", RegisterConversion::Format::Text, write_cp874("multi.txt", multi)},
        {"workbook", RegisterConversion::Format::Workbook,
         write_xls("PNSR.xls", testing::kWorkbookRows)},
    };
    const testing::Files start = testing::files_under(root_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rebuild: Receive's check and a second one, then the import as the screen runs it.
        Table excel = c.format == RegisterConversion::Format::Text
                          ? registers::receive_text(c.file)
                          : registers::receive_workbook(c.file);
        registers::CheckResult first = registers::check(excel);
        first.tmpfox.close();
        registers::CheckResult rebuilt = registers::check(excel);
        const std::string excel_rebuilt = testing::slurp(registers::tmpexcel_file());
        const std::string fox_rebuilt = testing::slurp(registers::tmpfox_file());
        std::vector<std::string> incomplete_rebuilt;
        for (RowId r : rebuilt.tmpfox.rows())
            if (registers::is_incomplete(rebuilt.tmpfox, r))
                incomplete_rebuilt.push_back(rebuilt.tmpfox.text(r, "pcode"));
        excel.close();
        const registers::ImportResult imported_rebuilt = registers::import_register(
            rebuilt.tmpfox, "1", true, started_.xmonth, registers::tmpexcel_file());
        ASSERT_TRUE(imported_rebuilt.ok) << imported_rebuilt.message;
        rebuilt.tmpfox.close();
        registers::delete_working_tables();  // as closing the screen does
        const testing::Files after_rebuilt = testing::files_under(root_);
        put_back(root_, start);

        RegisterConversion m(dialogs, session);
        m.open();
        m.choose_format(c.format);
        dialogs.file_answers.push_back(c.file);
        m.browse();
        ASSERT_TRUE(m.receive()) << dialogs.last();
        const std::string label = m.count_label();
        ASSERT_TRUE(m.show_all());
        ASSERT_TRUE(m.export_workbooks()) << dialogs.last();
        ASSERT_TRUE(m.check());
        EXPECT_EQ(enabled(m), (Enabled{false, false, false, true, true, true}));
        EXPECT_EQ(testing::slurp(registers::tmpexcel_file()), excel_rebuilt);
        EXPECT_EQ(testing::slurp(registers::tmpfox_file()), fox_rebuilt);
        EXPECT_EQ(pcodes(m), incomplete_rebuilt);
        EXPECT_EQ(m.incomplete(), rebuilt.incomplete);
        EXPECT_EQ(m.count_label(), label);
        ASSERT_TRUE(m.show_all());
        ASSERT_TRUE(m.import()) << dialogs.last();
        EXPECT_EQ(dialogs.last().rfind(imported_rebuilt.message, 0), 0u) << dialogs.last();
        m.close();
        // The export's workbooks are the only files the screen's way writes beside the import's.
        testing::Files after_screen = testing::files_under(root_);
        std::erase_if(after_screen, [&](const auto& f) {
            return !after_rebuilt.count(f.first) && f.first.find("Convert") != std::string::npos;
        });
        EXPECT_EQ(testing::differences(after_rebuilt, after_screen), "");
        put_back(root_, start);
    }
}

class ConvertCommand : public ConversionScreen {
  protected:
    int run(const cli::Args& args, std::string* out = nullptr) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        int rc = cli::run_convert(args);
        std::string o = ::testing::internal::GetCapturedStdout();
        ::testing::internal::GetCapturedStderr();
        if (out) *out = o;
        table::Table::close_all();
        return rc;
    }
};

TEST(RegisterMonth, TheHeadingNamesTheMonth) {
    const struct {
        const char* text;
        std::optional<std::string> month;
    } cases[] = {
        {"ประจำเดือน มกราคม 2570", "7001"},
        {"PNSR\nประจำเดือน : ธันวาคม 2569\nรอบการจ่าย 1", "6912"},
        {"ประจำเดือน  ธ.ค. 2569", "6912"},
        {"ประจำเดือน กรกฎาคม 2569", "6907"},  // not มกราคม's abbreviation or a shorter name
        {"ประจำเดือน 12/2569", std::nullopt},
        {"ทะเบียนจ่ายตรง", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(registers::month_of_heading(cp874::tis(c.text)), c.month) << c.text;
}

// A register whose heading names another month than the working month is asked about before
// the import, both months by name; No imports nothing and keeps Import for a second thought.
TEST_F(ConversionScreen, ARegisterOfAnotherMonthIsAskedAboutBeforeTheImport) {
    std::vector<std::string> lines = testing::kTextRegister;
    lines.insert(lines.begin() + 1, "ประจำเดือน : ธันวาคม 2568");
    const stdfs::path file = write_cp874("PNSR.txt", lines);
    RegisterConversion m(dialogs, session);
    m.open();
    ASSERT_TRUE(m.choose_format(0));
    dialogs.file_answers.push_back(file);
    ASSERT_TRUE(m.browse());
    ASSERT_TRUE(m.receive()) << dialogs.last();
    EXPECT_EQ(m.register_month(), "6812");
    EXPECT_EQ(m.register_month_text(), "เดือนธันวาคม 2568");
    ASSERT_TRUE(m.show_all());
    const auto before = ledger();
    dialogs.confirm_answers = {false};
    EXPECT_FALSE(m.import());
    EXPECT_EQ(dialogs.said.back().title, kConfirmTitle);
    const std::string question = dialogs.last();
    EXPECT_NE(question.find("เดือนธันวาคม 2568"), std::string::npos) << question;
    EXPECT_NE(question.find(month_text(session.xmonth)), std::string::npos) << question;
    EXPECT_EQ(question.find(session.xmonth), std::string::npos) << "months by name: " << question;
    EXPECT_TRUE(m.import_enabled());
    EXPECT_EQ(ledger(), before);
    ASSERT_TRUE(m.import()) << dialogs.last();  // yes: the user means it
    EXPECT_NE(dialogs.last().find("จำนวน 3 ราย"), std::string::npos) << dialogs.last();
    m.close();
}

TEST_F(ConvertCommand, ImportsOrExportsAndRefusesWhatItCannotRead) {
    const stdfs::path txt = write_cp874("PNSR.txt", testing::kTextRegister);
    std::string out;
    ASSERT_EQ(run({txt.string(), "--kind", "2"}, &out), 0) << out;
    EXPECT_NE(out.find("ข้อมูลที่แปลงมีผลไม่สมบูรณ์ จำนวน 1 ราย\n"), std::string::npos) << out;
    EXPECT_NE(out.find("ส่งออกข้อมูลไว้ที่"), std::string::npos) << out;
    EXPECT_EQ(ledger().size(), 3u);
    EXPECT_EQ(ledger()[0].second, "2");
    EXPECT_FALSE(exists(registers::tmpfox_file()));

    // --keep: the ledger keeps its rows; the register's persons get the new kind.
    const stdfs::path xls = write_xls("PNSR.xls", testing::kWorkbookRows);
    ASSERT_EQ(run({xls.string(), "--keep"}, &out), 0) << out;
    EXPECT_EQ(ledger().size(), 3u);
    EXPECT_EQ(ledger()[0].second, "1");

    ASSERT_EQ(run({xls.string(), "--export"}, &out), 0) << out;
    EXPECT_NE(out.find("ส่งออกข้อมูลไว้ที่"), std::string::npos);

    const stdfs::path bad = write_bytes("bad.xls", "<html></html>");
    EXPECT_EQ(run({bad.string()}, &out), 1);
    EXPECT_FALSE(out.empty());
    EXPECT_EQ(ledger().size(), 3u);
    EXPECT_EQ(run({(root_ / "reg.csv").string()}), 2);
    EXPECT_EQ(run({txt.string(), "--kind", "3"}), 2);
}

}  // namespace
}  // namespace kelvara::screens
