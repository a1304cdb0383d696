// The import preview over the real screens and commands, on a first-run data folder holding the
// demo register's persons, a month as it stands and a last closed month changed from it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/cp874.h"
#include "base/error.h"
#include "cli/commands.h"
#include "ledger/persons.h"
#include "preview/preview.h"
#include "screens/dialogs.h"
#include "screens/import_preview.h"
#include "screens/item_sheet_import.h"
#include "screens/register_conversion.h"
#include "screens/session.h"
#include "store/journal.h"
#include "store/store.h"
#include "store/undo.h"
#include "support/cli_run.h"
#include "support/snapshot.h"
#include "table/table.h"
#include "tests/sheetimport/sheet_root.h"

namespace kelvara {
namespace {

namespace stdfs = std::filesystem;
using namespace kelvara::testing;

const std::string kWilai = "3100100000055";
const std::string kNew = "1101700203450";

// Only the findings of a preview's CSV (the header and the total lines left out).
std::string findings_of(const std::string& csv) {
    std::istringstream in(csv);
    std::string line, out;
    std::getline(in, line);
    while (std::getline(in, line))
        if (line.rfind("total/", 0) != 0) out += line + "\n";
    return out;
}

bool has_line(const std::string& csv, const std::string& line) {
    return csv.find("\n" + line + "\n") != std::string::npos;
}

class PreviewTest : public SheetRoot {
  protected:
    void SetUp() override {
        SheetRoot::SetUp();
        const int yy = std::stoi(xmonth.substr(0, 2)), mm = std::stoi(xmonth.substr(2));
        char prev[8];
        std::snprintf(prev, sizeof prev, "%02d%02d", mm == 1 ? yy - 1 : yy, mm == 1 ? 12 : mm - 1);
        last = prev;
    }

    // Every file of the month: the data folder, the month backups, the month's work folder
    // (working tables, locks and the journal left out), as saved.
    Files month_files() const {
        Files out;
        for (auto& [rel, bytes] : files_under(root_))
            if (rel.rfind("Salary/journal/", 0) != 0 && rel.rfind("Salary/Tmp", 0) != 0)
                out[rel] = std::move(bytes);
        return out;
    }

    std::string undo_manifest() const { return slurp(store::undo_folder() / "manifest"); }

    // A person row added to a ledger with one amount.
    static void add_person(table::Table& t, const std::string& pcode, const char* name,
                           const char* column, money::Satang amount) {
        const table::RowId r = t.append_blank();
        t.set_text(r, "pcode", pcode);
        t.set_text(r, "name", cp874::tis(name));
        t.set_money(r, column, amount);
    }

    // The last closed month: a copy of the ledger and the catalogue as they stand, then `edit`.
    template <typename Edit>
    void close_last_month(Edit&& edit) {
        table::Table::close_all();
        store::ensure_month_backup_folder(last);
        stdfs::copy_file(store::table_file("BSala"), store::ledger_backup_file(last));
        stdfs::copy_file(store::table_file("BDesc"), store::catalogue_backup_file(last));
        table::Table t = table::Table::open(store::ledger_backup_file(last));
        edit(t);
        t.save();
        table::Table::close_all();
    }

    std::string last;
};

// The demo register with person 2 on a second row (D07 100.00 only) against a month and a last
// month that differ from it: exactly the persons new, gone and changed are listed, and the
// preview - before the screen's import, cancelled there, and from the command line - changes
// no file of the month and keeps the undo record of the last real operation.
TEST_F(PreviewTest, TheRegisterPreviewListsExactlyWhatDiffersAndChangesNothing) {
    std::string text = slurp(root_ / "Salary" / "Download" / "PNSR_demo.txt");
    const std::size_t six = text.find("\n6 3100100000066");
    ASSERT_NE(six, std::string::npos);
    const std::size_t after_six = text.find('\n', six + 1);
    text.insert(after_six + 1,
                cp874::tis("7 3100100000022 นางสมศรี มีสุข  006-2345678901  0.00  0.00  0.00  "
                           "0.00  0.00  0.00  100.00  0.00  0.00  0.00  100.00\n"));
    // The totals row counts six persons: without it the register is read as it stands.
    const std::size_t totals = text.find(cp874::tis("\nรวม "));
    ASSERT_NE(totals, std::string::npos);
    text.erase(totals + 1, text.find('\n', totals + 1) - totals);
    const stdfs::path file = root_ / "PNSR_twice.txt";
    {
        std::ofstream out(file, std::ios::binary);
        out << text;
    }

    close_last_month([&](table::Table& t) {
        t.delete_row(*ledger::find_person(t, kPrasert));  // new against the last month only
        t.set_money(*ledger::find_person(t, kSomsri), "d01", 1800000);  // 6.7%: not listed
        t.set_money(*ledger::find_person(t, kWilai), "d01", 1150000);   // 12%: listed
        add_person(t, kNew, "นายทดสอบ  ลาออก", "d01", 1000000);
    });
    {
        table::Table t = store::open_table("BSala");
        t.delete_row(*ledger::find_person(t, kBoonmee));  // new against the month only
        add_person(t, kNew, "นายทดสอบ  ลาออก", "d01", 1000000);
        t.pack();
        t.save();
    }
    table::Table::close_all();
    // The last real operation: Somchai's P03 saved as 1,000.00 (the register says 1,500.00).
    ASSERT_EQ(run_command(cli::run_amount, {"P03", kSomchai, "1,000.00"}).status, 0);
    const std::string record = undo_manifest();
    ASSERT_NE(record.find("P03.dbf"), std::string::npos);
    const auto before = month_files();

    const std::string expected =
        "twice," + std::string(kSomsri) + ",นางสมศรี  มีสุข,,,,\n" + "new/month," + kBoonmee +
        ",นางสาวบุญมี  ศรีสวัสดิ์,,,,\n" + "new/last," + kPrasert + ",นายประเสริฐ  วงศ์ไทย,,,,\n" +
        "gone/both," + kNew + ",นายทดสอบ  ลาออก,,,,\n" + "changed/month," + kSomchai +
        ",นายสมชาย  ใจดี,P03,1000.00,1500.00,50\n" + "changed/both," + kSomsri +
        ",นางสมศรี  มีสุข,D07,0.00,100.00,\n" + "changed/last," + kWilai +
        ",นางวิไล  รักเรียน,D01,11500.00,12880.00,12\n";

    screens::ScriptedDialogs dialogs;
    screens::Session session;
    session.xmonth = xmonth;
    {
        screens::RegisterConversion screen(dialogs, session);
        screen.open();
        screen.choose_format(0);
        dialogs.file_answers.push_back(file);
        ASSERT_TRUE(screen.browse() && screen.receive() && screen.show_all()) << dialogs.last();
        // A face that shows no preview (the command line) is given none, and imports as told.
        {
            screens::ScriptedDialogs silent;
            silent.preview_answers.push_back(false);
            EXPECT_TRUE(screens::preview_before_import(
                silent, []() -> preview::Preview { throw Error(ErrorKind::Invalid, "built"); },
                "ทะเบียนจ่ายตรง"));
            EXPECT_TRUE(silent.previews.empty());
            EXPECT_TRUE(silent.texts().empty());
        }
        dialogs.show_import_previews = true;
        dialogs.preview_answers.push_back(false);
        EXPECT_FALSE(screen.import());
        EXPECT_TRUE(screen.import_enabled());
        ASSERT_EQ(dialogs.previews.size(), 1u);
        const preview::Preview& p = dialogs.previews.front();
        EXPECT_EQ(p.last_month, last);
        EXPECT_EQ(findings_of(preview::csv(p)), expected);
        const std::string csv = preview::csv(p);
        EXPECT_TRUE(has_line(csv, "total/month,,,P03,6000.00,6500.00,")) << csv;
        EXPECT_TRUE(has_line(csv, "total/last,,,P03,1500.00,6500.00,")) << csv;
        EXPECT_TRUE(has_line(csv, "total/month,,,D07,15000.00,15100.00,")) << csv;
        screen.close();
    }
    EXPECT_EQ(differences(before, month_files()), "");
    EXPECT_EQ(undo_manifest(), record);

    const auto [status, out] = run_command(cli::run_convert, {file.string(), "--preview"});
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), "kind,person,name,item,before,after,share\n");
    EXPECT_EQ(findings_of(out), expected);
    const auto wider = run_command(cli::run_convert, {file.string(), "--preview", "--share", "50"});
    EXPECT_EQ(findings_of(wider.out).find("P03"), std::string::npos) << wider.out;
    EXPECT_EQ(run_command(cli::run_convert, {file.string(), "--preview", "--share", "ten"}).status,
              2);
    EXPECT_EQ(differences(before, month_files()), "");
    EXPECT_EQ(undo_manifest(), record);

    // The record is still the amount's, and still undoes it.
    ASSERT_EQ(run_command(cli::run_undo, {"--yes"}).status, 0);
    EXPECT_EQ(ledger_amount(kSomchai, "p03"), "1500.00");
}

// The item sheet's preview: the rows the import would post (the same person twice, a code the
// ledger lacks) against the item's column of the month and of the last closed month.
TEST_F(PreviewTest, TheSheetPreviewComparesTheItemsColumn) {
    {
        table::Table salacode = store::open_table("SalaCode");
        const table::RowId r = salacode.append_blank();
        salacode.set_text(r, "pcode", kNew);
        salacode.set_text(r, "person_id", kNew);
        salacode.set_text(r, "name", cp874::tis("นายทดสอบ  ใหม่"));
        salacode.save();
    }
    close_last_month(
        [&](table::Table& t) { t.set_money(*ledger::find_person(t, kWilai), "p02", 10000); });
    const stdfs::path xls =
        write_xls("p02.xls", {{std::string(kSomchai), std::string("นายสมชาย ใจดี"), 150.5},
                              {std::string(kSomchai), std::string("นายสมชาย ใจดี"), 10.0},
                              {kNew, std::string("นายทดสอบ ใหม่"), 40.0}});
    const std::string expected =
        "twice," + std::string(kSomchai) + ",นายสมชาย  ใจดี,P02,,160.50,\n" + "new/both," +
        kSomchai + ",นายสมชาย  ใจดี,P02,,160.50,\n" + "gone/both," + kBoonmee +
        ",นางสาวบุญมี  ศรีสวัสดิ์,P02,12.00,,\n" + "gone/last," + kWilai +
        ",นางวิไล  รักเรียน,P02,100.00,,\n" + "not_in_ledger," + kNew + ",นายทดสอบ  ใหม่,P02,,40.00,\n";

    screens::ScriptedDialogs dialogs;
    screens::Session session;
    session.xmonth = xmonth;
    session.fmoney = "P02";
    {
        store::OperationGroup operation;  // the screen's work, one operation for the undo
        screens::ItemSheetImport screen(dialogs, session);
        screen.open();
        ASSERT_TRUE(screen.choose_file(xls) && screen.receive() && screen.show_all())
            << dialogs.last();
        const auto before = month_files();
        dialogs.show_import_previews = true;
        dialogs.preview_answers.push_back(false);
        EXPECT_FALSE(screen.import());
        EXPECT_TRUE(screen.import_enabled());
        EXPECT_EQ(differences(before, month_files()), "");
        ASSERT_EQ(dialogs.previews.size(), 1u);
        const std::string csv = preview::csv(dialogs.previews.front());
        EXPECT_EQ(findings_of(csv), expected);
        EXPECT_TRUE(has_line(csv, "total/month,,,P02,12.00,160.50,")) << csv;
        EXPECT_TRUE(has_line(csv, "total/last,,,P02,112.00,160.50,")) << csv;

        // Going on imports as before: both of Somchai's rows are posted, the unknown code is not.
        EXPECT_TRUE(screen.import()) << dialogs.last();
        EXPECT_EQ(ledger_amount(kSomchai, "p02"), "160.50");
        screen.close();
    }

    ASSERT_EQ(run_command(cli::run_undo, {"--yes"}).status, 0);
    const auto before = month_files();
    const std::string record = slurp(store::undo_folder() / "manifest");
    const auto [status, out] = run_command(cli::run_sheet, {"p02", xls.string(), "--preview"});
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(findings_of(out), expected);
    EXPECT_EQ(differences(before, month_files()), "");
    EXPECT_EQ(slurp(store::undo_folder() / "manifest"), record);
    EXPECT_EQ(run_command(cli::run_sheet, {"P02", "--compute", "--preview"}).status, 2);
}

// Working tables are no part of an undo record, and an operation that rewrites only them leaves
// the record of the last operation as it is.
TEST_F(PreviewTest, OperationsOnWorkingTablesLeaveTheUndoRecord) {
    ASSERT_EQ(run_command(cli::run_amount, {"P03", kSomchai, "1,000.00"}).status, 0);
    const std::string record = undo_manifest();
    {
        store::FileScope scope;
        scope.name("ทดสอบ");
        scope.keep_table(store::working_file("Tsort.dbf"));
        table::Table::create(store::working_file("Tsort.dbf"), {table::Field::C("a", 1)}).save();
        scope.commit();
    }
    table::Table::close_all();
    EXPECT_EQ(undo_manifest(), record);
    {
        store::FileScope scope;
        scope.keep_tables({store::working_file("Tsort.dbf"), store::table_file("P03")});
        table::Table::create(store::working_file("Tsort.dbf"), {table::Field::C("b", 1)}).save();
        table::Table t = store::open_table("P03");
        t.set_text(t.rows().front(), "name", "x");
        t.save();
        scope.commit();
    }
    table::Table::close_all();
    const std::optional<store::UndoRecord> r = store::last_operation();
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ(r->files.size(), 1u);
    EXPECT_EQ(r->files.front().path.filename(), "P03.dbf");
}

TEST(PreviewShare, PercentsAndTheirText) {
    EXPECT_EQ(preview::parse_share("10"), 100);
    EXPECT_EQ(preview::parse_share(" 12.5 "), 125);
    EXPECT_EQ(preview::parse_share("0"), 0);
    for (const char* bad : {"", "-1", "1.25", "abc", "10%", "1001", ".5"})
        EXPECT_FALSE(preview::parse_share(bad).has_value()) << bad;
    EXPECT_EQ(preview::share_text(100), "10");
    EXPECT_EQ(preview::share_text(-35), "-3.5");
}

}  // namespace
}  // namespace kelvara
