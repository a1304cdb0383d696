// The salary editing screen model and its command, on a real first-run data folder (the demo's
// reference tables taken over by the start-up), with persons and item tables put in by the engine.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/cp874.h"
#include "base/error.h"
#include "base/fs.h"
#include "base/money.h"
#include "base/paths.h"
#include "cli/commands.h"
#include "demo/office.h"
#include "ledger/ledger.h"
#include "screens/dialogs.h"
#include "screens/salary_editing.h"
#include "screens/session.h"
#include "sheet/xls_reader.h"
#include "store/catalogue.h"
#include "store/startup.h"
#include "store/store.h"
#include "support/data_folder.h"
#include "support/fault_fs.h"
#include "support/outside.h"
#include "support/table_rows.h"
#include "table/table.h"

namespace kelvara::screens {
namespace {

namespace stdfs = std::filesystem;
using table::OpenMode;
using table::RowId;
using table::Table;

using testing::add_row;
using testing::run_output;
using testing::sheet_text;
using testing::slurp;
using testing::Values;

// A table as dbfread sees it: one line per record, "FIELD=value" joined by "|".
std::string dbfread_dump(const stdfs::path& dbf, const std::string& fields) {
    // Reads the table with an independent library, so a backup is checked without the program's
    // own table code. The fields come out in the order asked for, which lets a test compare whole
    // lines.
    std::string script =
        "import sys, dbfread\n"
        "for r in dbfread.DBF(sys.argv[1]):\n"
        "    print('|'.join('%s=%s' % (f, r[f]) for f in sys.argv[2].split(',')))\n";
    stdfs::path py = dbf.parent_path() / "dump_probe.py";
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before Python starts.
    std::ofstream(py) << script;
    std::string out = run_output(std::string(KELVARA_PYTHON) + " " + py.string() + " " +
                                 dbf.string() + " " + fields);
    // The script stood beside the table, in a folder that files() may compare, so it must not stay
    // there.
    stdfs::remove(py);
    return out;
}

// Gives each test its own started data folder, a session and scripted dialogs. The helpers put
// rows straight into the tables, so they are meant to run before the screen opens; the screen then
// works on the same session object, which is why tests can read the lock and the current item from
// it.
class SalaryScreenTest : public testing::FirstRunFolder {
  protected:
    // The base class must run first, because the session is copied from the start-up it performs.
    void SetUp() override {
        FirstRunFolder::SetUp();
        session = started_;
        // month() and backup() have this month written into their paths: year 69, month 03. With
        // another month the tests would look in the wrong folders.
        ASSERT_EQ(session.xmonth, "6903");
        // The ledger as the salary editing screen leaves it (with scode), for add_person().
        ledger::rebuild_ledger_layout(ledger::LedgerVariant::SalaryEditing);
    }

    // A new catalogue item, stored last as the item screen appends it; with `column` the ledger
    // gets its column too.
    void add_item(const std::string& code, const std::string& name, bool column = true) {
        {
            // The inner block saves and drops the table before the ledger is rebuilt, so the
            // rebuild finds the new item in the catalogue. The tmp field gets the first letter of
            // the code, D for income or P for a deduction.
            Table t = store::open_table("BDesc");
            add_row(t, {{"dcode", code}, {"ddesc", name}, {"tmp", code.substr(0, 1)}});
            t.save();
        }
        if (column) ledger::rebuild_ledger_layout(ledger::LedgerVariant::SalaryEditing);
    }
    void add_person(const Values& values) {
        Table t = store::open_table("BSala");
        add_row(t, values);
        t.save();
    }
    void make_item(const std::string& code, const std::vector<Values>& rows) {
        // Puts a new table in place of one the start-up may have left, so it holds exactly the
        // given rows.
        Table t = store::create_table(code, store::item_table_layout());
        for (const Values& v : rows) add_row(t, v);
        t.save();
    }
    void set_slots(const std::array<std::string, 6>& slots) {
        Table t = store::open_table("DateCfg");
        // The slots count from 0 but the fields run from n01 to n06, all in the first row.
        for (std::size_t k = 0; k < 6; ++k)
            t.set_text(t.rows().front(), "n0" + std::to_string(k + 1), slots[k]);
        t.save();
    }
    std::vector<std::string> codes(const std::vector<SalaryItemRow>& rows) {
        std::vector<std::string> out;
        for (const SalaryItemRow& r : rows) out.push_back(r.dcode);
        return out;
    }
    // Without a name this is the month folder itself.
    stdfs::path month(const std::string& name = "") { return root_ / "b6903" / name; }
    stdfs::path backup(const std::string& name) { return root_ / "Salary" / "BackB69" / name; }

    // Every file of the data folder and the month folders that closing writes, by path.
    std::map<std::string, std::string> files() {
        // The snapshot holds whole file contents, so comparing two of them finds a changed, added
        // or removed file. Folders themselves are not recorded: creating an empty one makes no
        // difference.
        std::map<std::string, std::string> out;
        // The listing does not go into subfolders, so BANK is named separately.
        for (const stdfs::path& dir :
             {root_ / "Salary" / "Bdat", root_ / "Salary" / "BackB69", month(), month("BANK")}) {
            if (!stdfs::exists(dir)) continue;
            // Files whose name starts with a dot are left out of the comparison.
            for (const auto& e : stdfs::directory_iterator(dir))
                if (e.is_regular_file() && e.path().filename().string()[0] != '.')
                    out[e.path().string()] = slurp(e.path());
        }
        // Recorded only when present, so erasing the listing counts as a change just as rewriting
        // it does.
        if (stdfs::exists(root_ / "TmpxSal.xls")) out["TmpxSal"] = slurp(root_ / "TmpxSal.xls");
        return out;
    }

    Session session;
    ScriptedDialogs dialogs;
};

// --- Opening ---------------------------------------------------------------------------------

TEST_F(SalaryScreenTest, OpensOnAnEmptyLedgerWithEveryItemAtZero) {
    SalaryEditing screen(dialogs, session);
    screen.open();
    EXPECT_TRUE(session.menu_locked);
    // The catalogue is split by kind of item. Its ZAB record belongs to neither list.
    EXPECT_EQ(codes(screen.income()),
              (std::vector<std::string>{"D01", "D02", "D03", "D04", "D05", "D06", "D07"}));
    EXPECT_EQ(codes(screen.deductions()), (std::vector<std::string>{"P01", "P02", "P03", "P04"}));
    EXPECT_EQ(screen.income().front().ddesc, "D01=บำนาญ");
    EXPECT_EQ(screen.deductions().back().ddesc, "P04=บำเหน็จค้ำประกัน");
    for (const auto* list : {&screen.income(), &screen.deductions()})
        for (const SalaryItemRow& r : *list) {
            // Amounts are whole satang, so 100.00 is held as 10000.
            EXPECT_EQ(r.money, 0) << r.dcode;
            // The colour of a row that is not highlighted; a selected row changes to 0x00FF00.
            EXPECT_EQ(r.colour(), 0xFFFF80u) << r.dcode;
        }
    EXPECT_EQ(SalaryEditing::shown(screen.income_total()), "0.00");
    EXPECT_EQ(screen.deduction_total(), 0);
    EXPECT_EQ(screen.balance_total(), 0);
    EXPECT_EQ(screen.title(), "แก้ไขจำนวนเงิน 26 มีนาคม 2569");
    EXPECT_EQ(session.xcaption, "26 มีนาคม 2569");

    // The first income item is current, but nothing is selected yet.
    EXPECT_EQ(session.fmoney, "D01");
    // Having a current item is not the same as having a selection: the buttons that work on one
    // item stay off until a row is selected.
    EXPECT_FALSE(screen.has_selection());
    EXPECT_FALSE(screen.edit_amounts_enabled());
    EXPECT_FALSE(screen.calculate_enabled());
    EXPECT_FALSE(screen.check_codes_enabled());
    EXPECT_FALSE(screen.print_enabled());
    // This works on the deductions as a whole, so it needs no selected row.
    EXPECT_TRUE(screen.compute_all_enabled());

    // Compute all and closing write into the month's folders and the year's backup folder, so
    // these must exist once the screen is open.
    for (const char* part : {"BANK", "BackUp", "Temp"})
        EXPECT_TRUE(stdfs::is_directory(month(part)));
    EXPECT_TRUE(stdfs::is_directory(root_ / "Salary" / "BackB69"));
    EXPECT_FALSE(screen.progress_visible());
}

// Opening repairs what an appended item leaves undone: it adds the ledger column, recomputes the
// balances and sorts the catalogue.
TEST_F(SalaryScreenTest, AnAddedItemGetsItsRowAndALedgerColumnAndTheCatalogueIsPutInCodeOrder) {
    add_person({{"pcode", "1001"}, {"d01", "100.00"}, {"p02", "30.00"}});
    add_item("P05", "รายการจ่ายP05", false);  // stored after ZAB, no ledger column yet
    SalaryEditing screen(dialogs, session);
    screen.open();

    ASSERT_EQ(screen.deductions().size(), 5u);
    EXPECT_EQ(screen.deductions().back().ddesc, "P05=รายการจ่ายP05");
    EXPECT_EQ(screen.deductions().back().money, 0);
    // The ledger's 100.00 less 30.00 gives 70.00, held as 10000, 3000 and 7000 satang.
    EXPECT_EQ(screen.income_total(), 10000);
    EXPECT_EQ(screen.deduction_total(), 3000);
    EXPECT_EQ(screen.balance_total(), 7000);

    // The person's row was stored before the column existed, so the new field must read as zero
    // and not as blank.
    EXPECT_EQ(table_column("BSala", "p05"), (std::vector<std::string>{"0.00"}));
    EXPECT_EQ(table_column("BSala", "balance"), (std::vector<std::string>{"70.00"}));
    std::vector<std::string> order = table_column("BDesc", "dcode");
    // P05 was stored after ZAB and must now come before it, since codes sort D, P, Z.
    EXPECT_EQ(order.back(), "ZAB");
    EXPECT_EQ(order[order.size() - 2], "P05");
    // The description must move together with its code; sorting the codes alone would give P05
    // another item's name.
    EXPECT_EQ(table_column("BDesc", "ddesc")[order.size() - 2], "รายการจ่ายP05");
    EXPECT_EQ(table_column("BDesc", "money")[0], "100.00");  // D01's total from the ledger
}

// Three buttons need just a selection, while printing depends on the current item's total being
// above 0.
TEST_F(SalaryScreenTest, SelectingARowMakesItCurrentAndEnablesByItsTotal) {
    add_person({{"pcode", "1001"}, {"d01", "100.00"}});
    SalaryEditing screen(dialogs, session);
    screen.open();
    EXPECT_TRUE(screen.print_enabled());  // the current item D01 has a total above 0

    // The index counts from 0 within its own list, so 1 is P02.
    ASSERT_TRUE(screen.select(SalaryEditing::List::Deductions, 1));
    EXPECT_EQ(session.fmoney, "P02");
    EXPECT_EQ(session.fdesc, "P02=เบิกหักฯ");
    // Nobody in the ledger has an amount in p02, so there is nothing to print.
    EXPECT_FALSE(screen.print_enabled());
    EXPECT_TRUE(screen.edit_amounts_enabled());
    EXPECT_TRUE(screen.calculate_enabled());
    EXPECT_TRUE(screen.check_codes_enabled());
    EXPECT_EQ(screen.deductions()[1].colour(), 0x00FF00u);

    ASSERT_TRUE(screen.select_code("D01"));
    EXPECT_TRUE(screen.print_enabled());
    // Counted over both lists, because selecting an income item must also clear the highlight
    // among the deductions.
    int highlighted = 0;
    for (const auto* list : {&screen.income(), &screen.deductions()})
        for (const SalaryItemRow& r : *list) highlighted += r.highlighted;
    EXPECT_EQ(highlighted, 1);
    EXPECT_TRUE(screen.income()[0].highlighted);

    // An index past the end is refused with false and the current item stays as it was.
    EXPECT_FALSE(screen.select(SalaryEditing::List::Income, 99));
    EXPECT_EQ(session.fmoney, "D01");
    // The screens behind the four buttons are all part of this build.
    for (auto child : {SalaryEditing::Child::EditAmounts, SalaryEditing::Child::Calculate,
                       SalaryEditing::Child::CheckCodes, SalaryEditing::Child::Print})
        EXPECT_TRUE(SalaryEditing::child_built(child));
    EXPECT_TRUE(SalaryEditing::child_built(SalaryEditing::Child::Print));
}

// Opening takes the menu lock before the screen is usable, so a failure on the way must give it
// back; otherwise the menu would stay locked with no open screen to release it.
TEST_F(SalaryScreenTest, OpeningWithoutAMonthReleasesTheLock) {
    // The stored month and the session's copy are both taken away, so open() has none to work
    // with.
    stdfs::remove(store::table_file("DateCfg"));
    session.xmonth.clear();
    SalaryEditing screen(dialogs, session);
    EXPECT_THROW(screen.open(), Error);
    EXPECT_FALSE(session.menu_locked);
    EXPECT_FALSE(screen.is_open());
}

// --- Compute all -----------------------------------------------------------------------------

TEST_F(SalaryScreenTest, ComputeAllPostsTheDeductionsExceptP01) {
    add_item("P05", "รายการจ่ายP05");
    // The columns start with amounts that differ from the item tables, so each expected value
    // below shows whether it came from a table or stayed as it was.
    add_person({{"pcode", "1001"},
                {"d01", "10000.00"},
                {"p01", "500.00"},
                {"p02", "100.00"},
                {"p03", "200.00"},
                {"p04", "40.00"},
                {"p05", "50.00"}});
    add_person({{"pcode", "1002"}, {"d01", "8000.00"}, {"p02", "300.00"}});
    // P01's table differs from its column: compute all must not post it.
    make_item("P01", {{{"pcode", "1002"}, {"money", "999.00"}, {"mon_full", "999.00"}}});
    // For 1001 the money of 150.00 is to be posted, not the full 200.00. Person 9999 is not in the
    // ledger, and 1002 has no row here, so the 300.00 in that column must become 0.
    make_item("P02", {{{"pcode", "1001"}, {"money", "150.00"}, {"mon_full", "200.00"}},
                      {{"pcode", "9999"}, {"money", "70.00"}, {"mon_full", "70.00"}}});
    stdfs::remove(store::table_file("P03"));  // seeded from the ledger
    // P04 keeps the start-up's empty table: its column becomes 0. P05 has no table yet.

    SalaryEditing screen(dialogs, session);
    screen.open();
    // A selection made beforehand shows whether the lists keep their highlight when they are
    // refreshed.
    screen.select_code("P02");
    std::vector<int> seen;
    std::vector<bool> visible;
    // The visibility and the text are read inside the callback, since both must already be up to
    // date when the caller is told of the progress.
    screen.compute_all([&](int percent) {
        seen.push_back(percent);
        visible.push_back(screen.progress_visible());
        EXPECT_EQ(screen.progress_text(), std::to_string(percent) + " %");
    });
    // Four items are posted, P02 to P05, so each adds 25; the last report is 99 and not 100.
    EXPECT_EQ(seen, (std::vector<int>{25, 50, 75, 99}));
    EXPECT_EQ(visible, (std::vector<bool>(4, true)));
    EXPECT_FALSE(screen.progress_visible());

    EXPECT_EQ(table_column("BSala", "d01"), (std::vector<std::string>{"10000.00", "8000.00"}));
    // The 999.00 in P01's own table must not appear here.
    EXPECT_EQ(table_column("BSala", "p01"), (std::vector<std::string>{"500.00", "0.00"}));
    EXPECT_EQ(table_column("BSala", "p02"), (std::vector<std::string>{"150.00", "0.00"}));
    EXPECT_EQ(table_column("BSala", "p03"), (std::vector<std::string>{"200.00", "0.00"}));
    EXPECT_EQ(table_column("BSala", "p04"), (std::vector<std::string>{"0.00", "0.00"}));
    // The item had no table, so one is made from the ledger and the 50.00 comes back unchanged.
    EXPECT_EQ(table_column("BSala", "p05"), (std::vector<std::string>{"50.00", "0.00"}));
    // Posting marks each row of the item table: D for 1001, which was found in the ledger, and N
    // for 9999, which was not.
    EXPECT_EQ(table_column("P02", "tmp"), (std::vector<std::string>{"D", "N"}));
    // A blank mark shows that P01's table was passed over as well as its column.
    EXPECT_EQ(table_column("P01", "tmp"), (std::vector<std::string>{""}));

    // Lists and totals follow the catalogue; the highlight stays.
    std::map<std::string, money::Satang> totals;
    for (const SalaryItemRow& r : screen.deductions()) totals[r.dcode] = r.money;
    EXPECT_EQ(totals,
              (std::map<std::string, money::Satang>{
                  {"P01", 50000}, {"P02", 15000}, {"P03", 20000}, {"P04", 0}, {"P05", 5000}}));
    // 500.00 + 150.00 + 200.00 + 0 + 50.00 = 900.00. P01 still counts in the total though it was
    // not posted.
    EXPECT_EQ(screen.deduction_total(), 90000);
    EXPECT_TRUE(screen.deductions()[1].highlighted);
    // D01 to D07 take the places 0 to 6 and P01 place 7, so P02 stands at 8.
    EXPECT_EQ(table_column("BDesc", "money")[8], "150.00");  // P02 in the catalogue

    // The month spreadsheets, every field with amounts as stored; no backup copies.
    EXPECT_FALSE(stdfs::exists(month("P016903.xls")));
    for (const char* code : {"P02", "P03", "P04", "P05"})
        EXPECT_TRUE(stdfs::exists(month(std::string(code) + "6903.xls"))) << code;
    EXPECT_TRUE(stdfs::is_empty(month("BackUp")));
    auto p02 = sheet_text(month("P026903.xls"));
    // One row of field names and the two stored rows.
    ASSERT_EQ(p02.size(), 3u);
    EXPECT_EQ(p02[0].size(), store::item_table_layout().size());
    EXPECT_EQ((std::vector<std::string>{p02[0][0], p02[0][2], p02[0][4]}),
              (std::vector<std::string>{"PCODE", "MONEY", "TMP"}));
    EXPECT_EQ((std::vector<std::string>{p02[2][0], p02[2][2], p02[2][4]}),
              (std::vector<std::string>{"9999", "70", "N"}));  // as stored, though not posted
    // The seeded table takes the ledger's widths (lname 30).
    Table p03 = store::open_table("P03", OpenMode::Shared);
    EXPECT_EQ(p03.layout()[p03.field("lname")].width, 30);
}

// Repeats the action with the failure one step later each time, until it runs through. After every
// failed run the files must equal the first snapshot and the screen must still be usable.
TEST_F(SalaryScreenTest, AFailedComputeAllLeavesEveryFileAsBefore) {
    add_person({{"pcode", "1001"}, {"d01", "100.00"}, {"p02", "10.00"}, {"p03", "20.00"}});
    // The missing table makes the action create a file too, so undoing it must also remove what
    // was newly made.
    stdfs::remove(store::table_file("P03"));
    SalaryEditing screen(dialogs, session);
    screen.open();
    // Taken once, before the loop: each failed run has to lead back to this same state.
    const auto before = files();
    bool completed = false;
    // The limit ends the loop if the action never completes; the check after it then fails.
    for (int step = 1; !completed && step < 400; ++step) {
        testing::FaultFileSystem faults(step);
        // A failure after the commit (tidying the journal up) leaves the action done.
        completed = true;
        {
            // The faulty file system is in force for the action alone, so the comparison
            // afterwards is not disturbed by it.
            fs::ScopedFileSystem scoped(faults);
            try {
                screen.compute_all();
            } catch (const Error&) {
                completed = false;
            }
        }
        if (!completed) {
            ASSERT_EQ(files(), before) << "failure at step " << step;
            // The next round uses the same screen, so a failure must not close it.
            ASSERT_TRUE(screen.is_open());
            // Still p02's 10.00 from the opening: the amounts in memory must not run ahead of the
            // files.
            EXPECT_EQ(screen.deductions()[1].money, 1000);
        }
    }
    EXPECT_TRUE(completed);
    // P02's table is empty, so the column is cleared, while P03's table is seeded from the ledger
    // and gives its 20.00 back.
    EXPECT_EQ(table_column("BSala", "p02"), (std::vector<std::string>{"0.00"}));
    EXPECT_EQ(table_column("BSala", "p03"), (std::vector<std::string>{"20.00"}));
}

// --- Closing ---------------------------------------------------------------------------------

TEST_F(SalaryScreenTest, ClosingWritesTheMonthBackupsAndTheBankExportEvenWhenNothingChanged) {
    add_person({{"pcode", "1001"}, {"d01", "12345.67"}, {"p02", "45.67"}, {"bankid", "111-1"}});
    SalaryEditing screen(dialogs, session);
    screen.open();
    screen.close();
    EXPECT_FALSE(session.menu_locked);
    EXPECT_FALSE(screen.is_open());
    // A table left open here could hand old contents to the next user of the ledger.
    EXPECT_FALSE(Table::is_open(store::table_file("BSala")));

    std::string besc = dbfread_dump(backup("Besc6903.dbf"), "DCODE,MONEY,BALANCE");
    // In the catalogue's backup an item's balance equals its own money.
    EXPECT_NE(besc.find("DCODE=D01|MONEY=12345.67|BALANCE=12345.67\n"), std::string::npos) << besc;
    EXPECT_NE(besc.find("DCODE=P02|MONEY=45.67|BALANCE=45.67\n"), std::string::npos);
    EXPECT_NE(besc.find("DCODE=ZAB"), std::string::npos);
    std::string bala = dbfread_dump(backup("Bala6903.dbf"), "PCODE,DEBIT,CREDIT,BALANCE,P02");
    // 12345.67 less 45.67 is 12300.00, which Python prints as 12300.0.
    EXPECT_EQ(bala, "PCODE=1001|DEBIT=12345.67|CREDIT=45.67|BALANCE=12300.0|P02=45.67\n");

    auto bank = sheet_text(month("BANK/Desc6903.xls"));
    ASSERT_EQ(bank.size(), 3u);  // the names and the two items above 0
    EXPECT_EQ(bank[0], (std::vector<std::string>{"DCODE", "DDESC", "MONEY", "BANKID"}));
    EXPECT_EQ(bank[1][0], "D01");
    // The description is exported without the code in front that the screen's lists show.
    EXPECT_EQ(bank[1][1], "บำนาญ");
    EXPECT_EQ(bank[1][2], "12345.67");
    EXPECT_EQ(bank[2][0], "P02");

    // A second close with nothing changed writes them again.
    stdfs::remove(backup("Besc6903.dbf"));
    stdfs::remove(backup("Bala6903.dbf"));
    SalaryEditing again(dialogs, session);
    again.open();
    again.close();
    EXPECT_TRUE(stdfs::exists(backup("Besc6903.dbf")));
    EXPECT_TRUE(stdfs::exists(backup("Bala6903.dbf")));
    // Closing in the ordinary case must not put any message to the user.
    EXPECT_TRUE(dialogs.said.empty());
}

// Closing builds each name as title, given name, two spaces and surname, with the spaces around
// the parts trimmed, and fills in missing unit codes.
TEST_F(SalaryScreenTest, ClosingSetsNamesAndUnitCodes) {
    add_person({{"pcode", "1001"}, {"title", ""}, {"fname", " สมชาย "}, {"lname", "ใจดี "}});
    add_person({{"pcode", "1002"},
                {"title", "005"},
                {"fname", "สมศรี"},
                {"lname", "มีสุข"},
                {"scode", "101"}});
    add_person({{"pcode", "1003"}, {"title", "999"}});  // a title code not in titles
    {
        // A given name of 30 characters and a surname of 20: the name is cut at 40.
        Table t = store::open_table("BSala");
        RowId r = t.rows().back();
        // These are single cp874 bytes, one for each character, so lengths in bytes and in
        // characters agree.
        t.set_text(r, "fname", std::string(30, '\xa1'));
        t.set_text(r, "lname", std::string(20, '\xa2'));
        t.save();
    }
    SalaryEditing screen(dialogs, session);
    screen.open();
    screen.close();
    std::vector<std::string> names = table_column("BSala", "name");
    EXPECT_EQ(names[0], "สมชาย  ใจดี");
    // The code 005 is looked up and its title joined to the given name without a space. The
    // unknown code 999 of the third person adds nothing.
    EXPECT_EQ(names[1], "นางสมศรี  มีสุข");
    // 30 characters, 2 spaces and 8 of the surname's 20 make up the 40 that fit. The comparison is
    // made in cp874, where one character is one byte.
    EXPECT_EQ(cp874::from_utf8(names[2]), std::string(30, '\xa1') + "  " + std::string(8, '\xa2'));
    // Three units: only blank unit codes take the first unit's code.
    EXPECT_EQ(table_column("BSala", "scode"), (std::vector<std::string>{"000", "101", "000"}));
}

TEST_F(SalaryScreenTest, WithOneUnitEveryRowTakesItsCode) {
    {
        Table school = store::open_table("school");
        // The row ids are listed once before anything is deleted, so both deletions refer to the
        // same listing.
        std::vector<RowId> rows = school.rows();
        school.delete_row(rows[1]);
        school.delete_row(rows[2]);
        school.save();
    }
    add_person({{"pcode", "1001"}, {"scode", "101"}});
    add_person({{"pcode", "1002"}});
    SalaryEditing screen(dialogs, session);
    screen.open();
    screen.close();
    // The first person's 101 is overwritten too, unlike with several units, where a code already
    // set is kept.
    EXPECT_EQ(table_column("BSala", "scode"), (std::vector<std::string>{"000", "000"}));
}

// A slot keeps its code if that is one of the deductions. The remaining slots are filled from left
// to right with the unused deductions, highest code first, and P00 marks a slot for which none is
// left.
TEST(CriticalItems, SlotsKeepTheirItemsAndTheRestTakeTheHighestCodes) {
    const std::vector<std::string> p01_p05 = {"P01", "P02", "P03", "P04", "P05"};
    struct Case {
        std::array<std::string, 6> slots;
        std::vector<std::string> deductions;
        std::array<std::string, 6> chosen;
    } cases[] = {
        {{"P02", "P03", "", "P09", "", ""}, p01_p05, {"P02", "P03", "P05", "P04", "P01", "P00"}},
        {{"", "", "", "", "", ""}, {"P01", "P02"}, {"P02", "P01", "P00", "P00", "P00", "P00"}},
        // Not deduction items: an income code, the month-end record, the empty mark itself.
        {{"D01", "ZAB", "P00", "P01", "P02", "P03"},
         p01_p05,
         {"P05", "P04", "P00", "P01", "P02", "P03"}},
        {{"P01", "P02", "P03", "P04", "P05", "P06"},
         {"P01", "P02", "P03", "P04", "P05", "P06", "P07"},
         {"P01", "P02", "P03", "P04", "P05", "P06"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(choose_critical_items(c.slots, c.deductions), c.chosen) << c.slots[0];
}

// The chosen codes need three characters of text, so closing must bring unsuitable slot fields to
// that form before it stores them.
TEST_F(SalaryScreenTest, ClosingChoosesTheCriticalItemsAndWidensTheirFields) {
    add_item("P05", "รายการจ่ายP05");
    set_slots({"P02", "P03", "", "P09", "", ""});
    {
        // n03 as a one-character field and n05 as a number, as a taken-over DateCfg may have.
        Table t = store::open_table("DateCfg");
        table::Layout l = t.layout();
        l[t.field("n03")].width = 1;
        l[t.field("n05")] = table::Field::N("n05", 3, 0);
        // The layout was changed as a copy; this call applies it to the table.
        t.restructure(l);
    }
    SalaryEditing screen(dialogs, session);
    screen.open();
    CriticalListing listing = screen.close();

    std::vector<std::string> slots;
    Table cfg = store::open_table("DateCfg", OpenMode::Shared);
    for (int k = 1; k <= 6; ++k) {
        const table::Field& f = cfg.layout()[cfg.field("n0" + std::to_string(k))];
        // All six fields are checked, since the two altered ones must end up like the others.
        EXPECT_EQ(f.type, 'C');
        EXPECT_EQ(f.width, 3);
        slots.push_back(cfg.text(cfg.rows().front(), f.name));
    }
    EXPECT_EQ(slots, (std::vector<std::string>{"P02", "P03", "P05", "P04", "P01", "P00"}));
    // The stored table marks the unused slot with P00, while the listing returned to the caller
    // leaves it blank.
    EXPECT_EQ(listing.slot_codes,
              (std::array<std::string, 6>{"P02", "P03", "P05", "P04", "P01", ""}));
    EXPECT_EQ(
        table_column("BDesc", "tmp"),
        (std::vector<std::string>{"D", "D", "D", "D", "D", "D", "D", "P", "P", "P", "P", "P", ""}));
}

// Closing lists the persons whose deductions exceed their income, with the amounts of the six
// critical items.
TEST_F(SalaryScreenTest, NegativeBalancesAreListedAndTheListingErasedWhenThereAreNone) {
    // P03 and P02 keep the first two slots, P04 and P01 fill the next two, and the last two stay
    // empty.
    set_slots({"P03", "P02", "", "", "", ""});
    add_person(
        {{"pcode", "1001"}, {"fname", "ก"}, {"lname", "ข"}, {"d01", "100.00"}, {"p02", "300.00"}});
    // 500.00 less 10.00 stays above 0, so this person must be missing from the listing.
    add_person({{"pcode", "1002"}, {"d01", "500.00"}, {"p02", "10.00"}});
    add_person({{"pcode", "1003"}, {"d01", "100.00"}, {"p03", "150.25"}});
    SalaryEditing screen(dialogs, session);
    screen.open();
    CriticalListing listing = screen.close();

    ASSERT_EQ(listing.rows.size(), 2u);
    EXPECT_EQ(listing.rows[0].pcode, "1001");
    EXPECT_EQ(listing.rows[0].name, "ก  ข");
    EXPECT_EQ(listing.rows[0].balance, -20000);
    // The amounts follow the order of the slots and not that of the codes.
    EXPECT_EQ(listing.rows[1].critical[0], 15025);  // P03 in the first slot
    EXPECT_FALSE(
        listing.rows[1].critical[4].has_value());  // four deduction items: slots 5, 6 empty
    auto sheet = sheet_text(root_ / "TmpxSal.xls");
    ASSERT_EQ(sheet.size(), 3u);
    EXPECT_EQ(sheet[0], (std::vector<std::string>{"Pcode", "NAME", "N01", "N02", "N03", "N04",
                                                  "N05", "N06", "Balance"}));
    EXPECT_EQ(sheet[1],
              (std::vector<std::string>{"1001", "ก  ข", "0", "300", "0", "0", "", "", "-200"}));
    EXPECT_EQ(sheet[2][0], "1003");
    EXPECT_EQ(sheet[2][8], "-50.25");

    {
        Table t = store::open_table("BSala");
        // Without these two deductions both balances rise to 100.00 and nobody is left below 0.
        t.set_money(t.rows()[0], "p02", 0);
        t.set_money(t.rows()[2], "p03", 0);
        t.save();
    }
    SalaryEditing again(dialogs, session);
    again.open();
    EXPECT_TRUE(again.close().rows.empty());
    // The file from the first close must be gone, or it would show negative balances that no
    // longer exist.
    EXPECT_FALSE(stdfs::exists(root_ / "TmpxSal.xls"));
}

// Fails the close one step later in each round. Unlike compute all, a failed close still ends the
// screen, so each round opens a new one.
TEST_F(SalaryScreenTest, AFailedCloseLeavesEveryFileAsItWas) {
    // This person has a name to build and a negative balance, so the ledger and the listing are
    // both among the files to be restored.
    add_person({{"pcode", "1001"},
                {"title", "005"},
                {"fname", "ก"},
                {"d01", "100.00"},
                {"p02", "300.00"}});
    add_person({{"pcode", "1002"}, {"d01", "500.00"}});
    // P09 is not in the catalogue, so closing also has to change the slots in DateCfg.
    set_slots({"P09", "", "", "", "", ""});
    // An older listing is in place, so a failed close has to leave this one and not merely remove
    // its own.
    std::ofstream(root_ / "TmpxSal.xls") << "old";
    bool completed = false;
    int step = 1;
    for (; !completed && step < 400; ++step) {
        SalaryEditing screen(dialogs, session);
        screen.open();
        // Taken after opening, because opening may itself write files that a failed close need not
        // undo.
        const auto before = files();
        testing::FaultFileSystem faults(step);
        // A failure after the commit (tidying the journal up) leaves the close done.
        completed = true;
        {
            fs::ScopedFileSystem scoped(faults);
            try {
                screen.close();
            } catch (const Error&) {
                completed = false;
            }
        }
        // Holds after success and failure alike; otherwise the next round could not start from a
        // released menu.
        EXPECT_FALSE(session.menu_locked);
        EXPECT_FALSE(screen.is_open());
        if (!completed) ASSERT_EQ(files(), before) << "failure at step " << step;
    }
    EXPECT_TRUE(completed);
    // Shows that closing really was interrupted at many different points before it first ran
    // through.
    EXPECT_GT(step, 10);
    // With a blank surname the name ends after the given name, without the two spaces.
    EXPECT_EQ(table_column("BSala", "name")[0], "นางก");
}

// --- The command -----------------------------------------------------------------------------

TEST_F(SalaryScreenTest, CommandComputesAndCloses) {
    // A name keeps the row through the start-up's cleaning.
    add_person({{"pcode", "1001"}, {"fname", "ก"}, {"d01", "1000.00"}, {"p02", "1500.00"}});
    // Differs from the ledger's 1500.00, so the printed 2,000.00 proves that the posting took
    // place.
    make_item("P02", {{{"pcode", "1001"}, {"money", "2000.00"}, {"mon_full", "2000.00"}}});
    ::testing::internal::CaptureStdout();
    int status = cli::run_salary({"--compute-all"});
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    // 1000.00 less 2000.00 leaves one person at -1000.00, so the output ends with the count of
    // negative balances and the path of their listing.
    EXPECT_EQ(out,
              "รายรับ 1,000.00\nรายจ่าย 2,000.00\nคงเหลือ -1,000.00\n"
              "ยอดคงเหลือติดลบ 1 ราย  " +
                  (root_ / "TmpxSal.xls").string() + "\n");
    EXPECT_TRUE(stdfs::exists(backup("Bala6903.dbf")));
    EXPECT_TRUE(stdfs::exists(month("P026903.xls")));
    EXPECT_EQ(table_column("BSala", "balance"), (std::vector<std::string>{"-1000.00"}));

    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // An option the command does not know gives status 2. The output is captured just to keep it
    // out of the test log.
    status = cli::run_salary({"--all"});
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2);
}

// Counts the saves that put a new ledger in place.
class LedgerWrites : public testing::FaultFileSystem {
  public:
    int count = 0;
    void rename(const fs::stdfs::path& from, const fs::stdfs::path& to) override {
        // A saved table takes its final name by a rename, so counting renames to this name counts
        // finished saves of the ledger. The call is then passed on, so the save takes place.
        if (to.filename() == "BSala.dbf") ++count;
        FaultFileSystem::rename(from, to);
    }
};

// Opening changes the layout, compute all posts amounts and closing sets names. The three must
// reach the disk together in a single write of the ledger.
TEST_F(SalaryScreenTest, TheCommandWritesTheLedgerOnceWithTheOpeningsLayoutAndThePostings) {
    add_person({{"pcode", "1001"}, {"fname", "ก"}, {"d01", "1000.00"}, {"p02", "1500.00"}});
    make_item("P02", {{{"pcode", "1001"}, {"money", "2000.00"}, {"mon_full", "2000.00"}}});
    // An item without its column: the opening changes the ledger's layout.
    add_item("P05", "รายการจ่ายP05", false);
    make_item("P05", {{{"pcode", "1001"}, {"money", "30.00"}, {"mon_full", "30.00"}}});
    LedgerWrites writes;
    ::testing::internal::CaptureStdout();
    int status = 0;
    {
        // The block starts after the fixture's own saves, so those are not counted, and ends
        // before the results are read.
        fs::ScopedFileSystem use(writes);
        status = cli::run_job(cli::run_salary, {"--compute-all"}, "kelvara-cli salary");
    }
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(writes.count, 1);
    EXPECT_EQ(table_column("BSala", "p02"), (std::vector<std::string>{"2000.00"}));
    EXPECT_EQ(table_column("BSala", "p05"), (std::vector<std::string>{"30.00"}));
    // The postings of 2000.00 and 30.00 add up to 2030.00, which leaves 1000.00 - 2030.00 =
    // -1030.00 as the balance.
    EXPECT_EQ(table_column("BSala", "credit"), (std::vector<std::string>{"2030.00"}));
    EXPECT_EQ(table_column("BSala", "balance"), (std::vector<std::string>{"-1030.00"}));
    const std::vector<std::string> codes = table_column("BDesc", "dcode");
    const auto p05 = std::find(codes.begin(), codes.end(), "P05") - codes.begin();
    // If the code were missing, p05 would equal the size of the list and at() would throw instead
    // of reading past the end.
    EXPECT_EQ(table_column("BDesc", "money").at(static_cast<std::size_t>(p05)), "30.00");
    Table backup_copy = Table::open(backup("Bala6903.dbf"), OpenMode::Shared);
    // The month's backup must hold the amounts after posting: -1030.00 is -103000 satang.
    EXPECT_EQ(backup_copy.money(0, "balance"), -103000);
}

// Counts the whole readings of the ledger.
class LedgerReads : public LedgerWrites {
  public:
    int reads = 0;
    // Both ways of reading a whole file are counted, so the total does not depend on which one the
    // table code uses.
    fs::Bytes read_bytes(const fs::stdfs::path& path) override {
        if (path.filename() == "BSala.dbf") ++reads;
        return LedgerWrites::read_bytes(path);
    }
    std::string read_file(const fs::stdfs::path& path) override {
        if (path.filename() == "BSala.dbf") ++reads;
        return LedgerWrites::read_file(path);
    }
};

// The clean-up of rows without a person has to work on the same single reading of the ledger that
// the rest of the command uses.
TEST_F(SalaryScreenTest, TheCommandReadsTheLedgerOnceAndDropsTheRowsWithoutAPersonAsTheStartUp) {
    add_person({{"pcode", "1001"}, {"fname", "ก"}, {"d01", "1000.00"}});
    add_person({{"pcode", "1002"}, {"d01", "7.00"}});  // no name, a short code: dropped
    // Has no name either, but the 13-digit code is enough to keep the row.
    add_person({{"pcode", "1234567890123"}, {"d01", "5.00"}});
    // The fixture may have left the ledger open; closing it makes the command read the file
    // itself, so that the count is meaningful.
    Table::close_all();
    LedgerReads io;
    ::testing::internal::CaptureStdout();
    int status = 0;
    {
        fs::ScopedFileSystem use(io);
        // Without options the command just opens and closes the screen.
        status = cli::run_job(cli::run_salary, {}, "kelvara-cli salary");
    }
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(io.reads, 1);
    EXPECT_EQ(table_column("BSala", "pcode"), (std::vector<std::string>{"1001", "1234567890123"}));
    // 1000.00 + 5.00: the 7.00 of the dropped row must not be in the total.
    EXPECT_NE(out.find("รายรับ 1,005.00"), std::string::npos) << out;
    Table ledger = store::open_table("BSala", OpenMode::Shared);
    // This count includes rows merely marked as deleted, so 2 shows that the dropped row is gone
    // from the file.
    EXPECT_EQ(ledger.all_row_count(), 2u);  // packed
}

}  // namespace
}  // namespace kelvara::screens
