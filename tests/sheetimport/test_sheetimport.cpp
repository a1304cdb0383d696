// The item spreadsheet import (bexcel) and the code check (bexcel2): their models over the
// sheetimport operations, and the commands sheet and check, on a first-run data folder holding
// the demo register's six persons.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include "base/error.h"
#include "base/fs.h"
#include "screens/code_check.h"
#include "screens/dialogs.h"
#include "screens/item_sheet_import.h"
#include "screens/report_data.h"
#include "sheet/xls_reader.h"
#include "sheet_root.h"
#include "sheetimport/sheetimport.h"
#include "support/fault_fs.h"

namespace kelvara::screens {
namespace {

using namespace kelvara::testing;
using table::OpenMode;
using table::RowId;
using table::Table;
using Rows = std::vector<std::string>;

const std::vector<std::string> kItemFields = {"pcode", "name", "money", "mon_full", "tmp"};

// A creditor's sheet: a heading row, running numbers in column A, a row found by its
// identification number under another name, a person twice, a row nobody in the register holds,
// a row without a name and one with a zero amount.
SheetRows creditor_sheet() {
    return {
        {std::string("ลำดับที่"), std::string("ชื่อ นามสกุล"), std::string("จำนวนเงิน")},
        {1.0, std::string("นายสมชาย ใจดี"), 150.5},
        {std::string("1234567890123"), std::string("ชื่อใครก็ได้ ไม่ตรง"), std::string("1,200.00")},
        {std::string("A234567890123"), std::string("นายไม่มี ในทะเบียน"), 50.0},
        {3100100000033.0, std::string("   "), 70.0},
        {Empty{}, std::string("คนไม่มี ยศ"), 0.0},
        {6.0, std::string("นาย สมชาย ใจดี"), 49.5},
    };
}

class SheetImportTest : public SheetRoot {
  protected:
    void SetUp() override {
        SheetRoot::SetUp();
        // Somsri's identification number differs from her code.
        Table reg = store::open_table("SalaCode", OpenMode::Exclusive);
        for (RowId r : reg.rows())
            if (reg.text(r, "pcode") == kSomsri) reg.set_text(r, "person_id", "1234567890123");
        reg.save();
        reg.close();
        session.xmonth = xmonth;
        session.fmoney = "P02";
    }

    // Opens bexcel for `item` and reads `file`.
    std::unique_ptr<ItemSheetImport> read(const std::string& item, const stdfs::path& file,
                                          std::optional<bool> drop_zero = std::nullopt) {
        session.fmoney = item;
        auto screen = std::make_unique<ItemSheetImport>(dialogs, session);
        screen->open();
        if (drop_zero) screen->set_drop_zero(*drop_zero);
        EXPECT_TRUE(screen->choose_file(file));
        EXPECT_TRUE(screen->receive()) << dialogs.last();
        return screen;
    }

    static std::size_t grid_index(const ItemSheetImport& s, const std::string& name) {
        std::vector<CodeRow> g = s.grid();
        for (std::size_t i = 0; i < g.size(); ++i)
            if (g[i].name.find(name) != std::string::npos) return i;
        ADD_FAILURE() << "no grid row " << name;
        return 0;
    }

    Session session;
    ScriptedDialogs dialogs;
};

// --- Reading, checking, importing ------------------------------------------------------------

TEST_F(SheetImportTest, ASheetIsMatchedByNumberAndByNameAndImportedWithTheUnmatchedRowsMarkedN) {
    auto screen = read("P02", write_xls("p02.xls", creditor_sheet()));
    EXPECT_TRUE(screen->drop_zero());
    EXPECT_EQ(screen->heading(), "รับข้อมูลไฟล์ Excel รายการ " + std::string("เบิกหักฯ"));
    EXPECT_FALSE(screen->browse_enabled());
    EXPECT_FALSE(screen->receive_enabled());
    EXPECT_TRUE(screen->check_enabled());
    EXPECT_FALSE(screen->import_enabled());
    // The heading, the blank name and the zero amount are gone; the running numbers are no
    // identification numbers, and the 13 characters beginning with a letter are not one either.
    EXPECT_EQ(dump(sheetimport::tmpfox_file(), {"pcode", "opcode", "person_id", "money", "tmp"}),
              (Rows{std::string(kSomchai) + "|||150.50|",
                    std::string(kSomsri) + "|1234567890123|1234567890123|1200.00|", "|||50.00|1",
                    std::string(kSomchai) + "|||49.50|"}));
    EXPECT_EQ(screen->not_found(), "1");
    ASSERT_EQ(screen->grid().size(), 1u);
    EXPECT_EQ(screen->grid()[0].name, "นายไม่มี  ในทะเบียน");
    EXPECT_TRUE(screen->search().enabled());
    const std::vector<sheet::Row> unmatched =
        sheet::read_first_sheet(month("Temp") / ("T" + xmonth + "P02.xls"));
    ASSERT_EQ(unmatched.size(), 2u);
    EXPECT_EQ(unmatched[0][0].text, "PCODE");
    EXPECT_EQ(cp874::to_utf8(unmatched[1][1].text), "นายไม่มี  ในทะเบียน");
    EXPECT_EQ(unmatched[1][2].number, 50.0);

    EXPECT_FALSE(screen->import());  // "นำเข้าสู่ระบบ" waits for "ดูข้อมูลทั้งหมด"
    ASSERT_TRUE(screen->show_all());
    EXPECT_EQ(screen->grid().size(), 4u);
    ASSERT_TRUE(screen->import());
    EXPECT_EQ(dialogs.texts(),
              (Rows{"นำข้อมูลเข้าสู่ระบบเรียบร้อยแล้ว จำนวนเงิน  1,400.00  บาท", "คำนวณข้อมูลเรียบร้อยแล้ว"}));
    EXPECT_EQ(dump("P02", {"pcode", "money", "mon_full", "tmp", "seq_id"}),
              (Rows{std::string(kSomchai) + "|150.50|150.50|Y|00001",
                    std::string(kSomsri) + "|1200.00|1200.00|Y|00002", "|50.00|50.00|N|00003",
                    std::string(kSomchai) + "|49.50|49.50|Y|00004"}));
    EXPECT_EQ(ledger_amount(kSomchai, "p02"), "200.00");  // both rows of the person
    EXPECT_EQ(ledger_amount(kSomsri, "p02"), "1200.00");
    EXPECT_EQ(ledger_amount(kPrasert, "p02"), "0.00");
    EXPECT_EQ(catalogue_total("P02"), "1400.00");
    EXPECT_EQ(screen->new_total(), "1,400.00");
    EXPECT_TRUE(stdfs::exists(month("BackUp") / ("P02" + xmonth + ".dbf")));
    EXPECT_TRUE(stdfs::exists(month() / ("P02" + xmonth + ".xls")));
    // Only compute, clear and close are left; the working tables are gone.
    EXPECT_FALSE(screen->check_enabled() || screen->show_all_enabled() || screen->import_enabled());
    EXPECT_TRUE(screen->compute_enabled() && screen->clear_enabled());
    EXPECT_FALSE(stdfs::exists(sheetimport::tmpfox_file()));
    EXPECT_FALSE(stdfs::exists(sheetimport::tmpexcel_file()));

    screen->close();
    // Closing recomputed the person's totals.
    Table ledger = store::open_table("BSala", OpenMode::Shared);
    for (RowId r : ledger.rows())
        if (ledger.text(r, "pcode") == kSomsri) {
            EXPECT_EQ(ledger.money(r, "credit"), ledger.money(r, "p01") + ledger.money(r, "p02") +
                                                     ledger.money(r, "p03") +
                                                     ledger.money(r, "p04"));
            EXPECT_EQ(ledger.money(r, "balance"),
                      ledger.money(r, "debit") - ledger.money(r, "credit"));
        }
}

TEST_F(SheetImportTest, ZeroAmountsAreDroppedAtReadingOrAtTheImportAndARateTakesTheirPlace) {
    struct Case {
        const char* what;
        bool drop_zero;
        std::string prate;
        Rows imported;  // name|money|tmp of P03
    };
    const std::string rate = "25.00";
    const std::vector<Case> cases = {
        {"box ticked",
         true,
         "0",
         {"นายสมชาย  ใจดี|150.50|Y", "ชื่อใครก็ได้  ไม่ตรง|1200.00|Y", "นายไม่มี  ในทะเบียน|50.00|N",
          "นายสมชาย  ใจดี|49.50|Y"}},
        // Unticked, the heading and the zero row reach the import, which drops them.
        {"box unticked",
         false,
         "0",
         {"นายสมชาย  ใจดี|150.50|Y", "ชื่อใครก็ได้  ไม่ตรง|1200.00|Y", "นายไม่มี  ในทะเบียน|50.00|N",
          "นายสมชาย  ใจดี|49.50|Y"}},
        // With a rate every row takes it; the heading finds nobody and stays without a code.
        {"rate, box unticked",
         false,
         rate,
         {"ชื่อ  นามสกุล|25.00|N", "นายสมชาย  ใจดี|25.00|Y", "ชื่อใครก็ได้  ไม่ตรง|25.00|Y",
          "นายไม่มี  ในทะเบียน|25.00|N", "คนไม่มี  ยศ|25.00|N", "นายสมชาย  ใจดี|25.00|Y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_catalogue("P03", "prate", c.prate);
        set_catalogue("P03", "unit", "บาท");
        auto screen = read("P03", write_xls("p03.xls", creditor_sheet()), c.drop_zero);
        ASSERT_TRUE(screen->show_all());
        ASSERT_TRUE(screen->import());
        screen->close();
        EXPECT_EQ(dump("P03", {"name", "money", "tmp"}), c.imported);
    }
}

TEST_F(SheetImportTest, ARateIsTheDeductionAtEveryComputeAndFullAmountsAreRaisedToIt) {
    // In baht: the sheet said 10.00 and 150.50; every compute makes them the rate, and the
    // lower full amount rises with it.
    set_catalogue("P03", "prate", "25.00");
    set_catalogue("P03", "unit", "บาท");
    auto screen = read("P03",
                       write_xls("p03.xls", {{1.0, std::string("นายสมชาย ใจดี"), 10.0},
                                             {2.0, std::string("นางสมศรี มีสุข"), 150.5}}),
                       true);
    EXPECT_TRUE(screen->drop_zero()) << "set by the test";
    ASSERT_TRUE(screen->show_all() && screen->import());
    EXPECT_EQ(dump("P03", {"money", "mon_full", "tmp"}), (Rows{"25.00|25.00|Y", "25.00|150.50|D"}));

    // A percentage of an income item: 1.00 % of D01, half up to the satang; a row whose person
    // is not in the ledger gets 0.
    set_catalogue("P03", "prate", "1.00");
    set_catalogue("P03", "unit", "D01");
    {
        Table p03 = store::open_table("P03", OpenMode::Exclusive);
        add_row(p03, {{"pcode", kBoonmee}, {"name", "x"}, {"money", "1.00"}, {"mon_full", "1.00"}});
        add_row(
            p03,
            {{"pcode", "3999999999999"}, {"name", "y"}, {"money", "9.00"}, {"mon_full", "9.00"}});
        p03.save();
    }
    screen->close();
    session.fmoney = "P03";
    ItemSheetImport again(dialogs, session);
    again.open();
    ASSERT_TRUE(again.compute());
    // D01: Somchai 28500.00, Somsri 19200.00, Boonmee 15750.50.
    EXPECT_EQ(dump("P03", {"money", "mon_full", "tmp"}),
              (Rows{"285.00|285.00|Y", "192.00|192.00|Y", "157.51|157.51|Y", "0.00|9.00|C"}));
    EXPECT_EQ(again.new_total(), "634.51");
}

TEST_F(SheetImportTest, HandCodesAreCheckedAgainAndNewPersonsReachTheRegisterWithTheirSheetNames) {
    SheetRows rows = creditor_sheet();
    rows.push_back({Empty{}, std::string("นางสาวใหม่ ชื่อเล่น"), 30.0});
    rows.push_back({Empty{}, std::string("ไม่รู้ยศ คนนี้"), 20.0});
    rows.push_back({std::string("9876543210123"), std::string("นายหนึ่ง สองสาม"), 10.0});
    auto screen = read("P02", write_xls("p02.xls", rows));
    EXPECT_EQ(screen->not_found(), "4");
    // A new code for a row with a known title, a code the register holds for another, one for a
    // row whose title is unknown, and a new code for the row that brought its own number.
    ASSERT_TRUE(screen->set_code(grid_index(*screen, "ในทะเบียน"), "3100100000099"));
    ASSERT_TRUE(screen->set_code(grid_index(*screen, "ชื่อเล่น"), kPrasert));
    ASSERT_TRUE(screen->set_code(grid_index(*screen, "คนนี้"), "3100100000088"));
    ASSERT_TRUE(screen->set_code(grid_index(*screen, "สองสาม"), "3100100000077"));
    // An edited name does not reach the register; the sheet's own text does.
    ASSERT_TRUE(screen->set_name(grid_index(*screen, "ในทะเบียน"), "นายแก้ไข แล้ว"));
    EXPECT_FALSE(screen->set_code(0, "12345678901234"));  // 14 characters
    ASSERT_TRUE(screen->show_all());
    // A five-digit code is cleared by the next check, and the row is matched by name again.
    ASSERT_TRUE(screen->set_code(grid_index(*screen, "นายสมชาย"), "12345"));
    ASSERT_TRUE(screen->check());
    EXPECT_EQ(screen->pass(), 3);
    EXPECT_FALSE(screen->import_enabled()) << "every check asks for ดูข้อมูลทั้งหมด again";
    EXPECT_EQ(screen->not_found(), "0");
    EXPECT_FALSE(screen->search().enabled());
    EXPECT_EQ(dump(sheetimport::tmpfox_file(), {"pcode"})[0], kSomchai);
    ASSERT_TRUE(screen->show_all() && screen->import());

    const Rows reg =
        dump("SalaCode", {"pcode", "title", "fname", "lname", "name", "person_id", "tmp"});
    EXPECT_EQ(reg.size(), 8u);
    EXPECT_EQ(reg[6], "3100100000099|003|ไม่มี|ในทะเบียน|นายไม่มี  ในทะเบียน||1");
    EXPECT_EQ(reg[7], "3100100000077|003|หนึ่ง|สองสาม|นายหนึ่ง  สองสาม|9876543210123|1");
    screen->close();
}

TEST_F(SheetImportTest, ClearWithoutTheBoxKeepsTheRowsForTheNextComputeAndWithItEmptiesTheItem) {
    auto screen = read("P02", write_xls("p02.xls", creditor_sheet()));
    ASSERT_TRUE(screen->show_all() && screen->import());
    const stdfs::path xls = month() / ("P02" + xmonth + ".xls");
    const auto before = files();
    dialogs.said.clear();

    // No: nothing changes, the box is unticked all the same.
    screen->set_for_good(true);
    dialogs.confirm_answers = {false};
    ASSERT_TRUE(screen->clear());
    EXPECT_FALSE(screen->for_good());
    EXPECT_EQ(files(), before);
    EXPECT_EQ(dialogs.said.back().title, kConfirmTitle);
    EXPECT_EQ(dialogs.last(), ItemSheetImport::kClearForGoodQuestion);

    ASSERT_TRUE(screen->clear());
    EXPECT_EQ(dialogs.texts()[1], ItemSheetImport::kClearQuestion);
    EXPECT_EQ(dialogs.last(), "เคลียร์ข้อมูลเป็น ศูนย์ เรียบร้อยแล้ว");
    EXPECT_EQ(screen->new_total(), "0.00");
    EXPECT_EQ(ledger_amount(kSomchai, "p02"), "0.00");
    EXPECT_EQ(catalogue_total("P02"), "0.00");
    EXPECT_FALSE(stdfs::exists(xls));
    EXPECT_EQ(dump("P02", {"pcode"}).size(), 4u);
    ASSERT_TRUE(screen->compute());
    EXPECT_EQ(ledger_amount(kSomchai, "p02"), "200.00");
    EXPECT_EQ(screen->new_total(), "1,400.00");

    screen->set_for_good(true);
    ASSERT_TRUE(screen->clear());
    EXPECT_TRUE(dump("P02", {"pcode"}).empty());
    EXPECT_TRUE(stdfs::exists(month("BackUp") / ("P02" + xmonth + ".dbf")));
    ASSERT_TRUE(screen->compute());
    EXPECT_EQ(ledger_amount(kSomchai, "p02"), "0.00");
    EXPECT_EQ(screen->new_total(), "0.00");
}

// A sheet that brings no row to post - only a heading, or rows nobody in the register holds -
// is refused at the import, as a register without a person is: the item keeps its rows, its
// ledger column and its total.
TEST_F(SheetImportTest, ASheetWithoutAUsableRowIsRefusedAndTheItemKept) {
    const std::string amount = ledger_amount(kBoonmee, "p02");
    ASSERT_NE(amount, "0.00");  // the register gave her P02
    std::string total = catalogue_total("P02");
    const auto rows = dump("P02", {"pcode", "money"});
    const SheetRows nobody = {creditor_sheet()[0], creditor_sheet()[3], creditor_sheet()[4]};
    for (const SheetRows& sheet : {SheetRows{creditor_sheet()[0]}, nobody}) {
        auto screen = read("P02", write_xls("unusable.xls", sheet));
        ASSERT_TRUE(screen->show_all());
        EXPECT_FALSE(screen->import());
        EXPECT_NE(dialogs.last().find("ไม่มีแถวที่นำเข้าได้"), std::string::npos) << dialogs.last();
        EXPECT_NE(dialogs.last().find("รายการ P02 คงเดิม"), std::string::npos) << dialogs.last();
        EXPECT_EQ(catalogue_total("P02"), total);
        screen->close();  // which adds the ledger column up into the catalogue
        total = catalogue_total("P02");
        EXPECT_EQ(ledger_amount(kBoonmee, "p02"), amount);
        EXPECT_EQ(dump("P02", {"pcode", "money"}), rows);
    }
}

TEST_F(SheetImportTest, AnItemTableOfAnOlderReleaseGetsItsSeqIdAtTheImport) {
    const stdfs::path bak = root_ / "Salary" / "Bdat" / "P04.bak";
    {
        table::Layout old = store::item_table_layout();
        old.pop_back();  // seq_id
        Table t = Table::create(store::table_file("P04"), old);
        std::ofstream(bak) << "old copy";
    }
    auto screen = read("P04", write_xls("p04.xls", creditor_sheet()));
    ASSERT_TRUE(screen->show_all() && screen->import());
    EXPECT_EQ(dump("P04", {"seq_id"}), (Rows{"00001", "00002", "00003", "00004"}));
    EXPECT_FALSE(stdfs::exists(bak));
}

// --- Refusals and failures -------------------------------------------------------------------

TEST_F(SheetImportTest, AFileThatIsNoWorkbookIsRefusedAndChangesNothing) {
    const stdfs::path good = write_xls("good.xls", creditor_sheet());
    std::string truncated = slurp(good);
    truncated.resize(truncated.size() / 2);
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"page.xls", "<html><table><tr><td>1</td></tr></table></html>", "HTML"},
        {"list.xls", "1,นายสมชาย ใจดี,150.50\n", "text"},
        {"empty.xls", "", "ว่างเปล่า"},
        {"zip.xlsx", std::string("PK\x03\x04", 4) + "not really an archive", "ไม่ได้"},
        {"half.xls", truncated, "แฟ้ม"},
    };
    auto screen = std::make_unique<ItemSheetImport>(dialogs, session);
    screen->open();
    const auto before = files();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(root_ / c.name, std::ios::binary) << c.bytes;
        dialogs.said.clear();
        ASSERT_TRUE(screen->choose_file(root_ / c.name));
        EXPECT_FALSE(screen->receive());
        ASSERT_EQ(dialogs.said.size(), 1u);
        EXPECT_NE(dialogs.last().find(c.says), std::string::npos) << dialogs.last();
        EXPECT_EQ(files(), before);
        // Back to the chosen file: another may be picked.
        EXPECT_TRUE(screen->browse_enabled());
        EXPECT_TRUE(screen->receive_enabled());
        EXPECT_FALSE(screen->check_enabled());
    }
}

TEST_F(SheetImportTest, AnImportThatFailsAtAnyWriteLeavesEveryFileAsItWas) {
    SheetRows rows = creditor_sheet();
    rows.push_back({Empty{}, std::string("นายใหม่ มาแล้ว"), 30.0});
    auto screen = read("P02", write_xls("p02.xls", rows));
    ASSERT_TRUE(screen->set_code(grid_index(*screen, "มาแล้ว"), "3100100000099"));
    ASSERT_TRUE(screen->show_all());
    const auto before = files();
    bool completed = false;
    int step = 1;
    for (; !completed && step < 2000; ++step) {
        FaultFileSystem faults(step);
        {
            fs::ScopedFileSystem scoped(faults);
            // Done once it says so: a failure after the commit (tidying the journal) changes
            // nothing.
            completed = screen->import();
        }
        if (!completed) {
            ASSERT_EQ(files(), before) << "failure at step " << step;
            ASSERT_TRUE(screen->import_enabled());
        }
    }
    ASSERT_TRUE(completed);
    EXPECT_GT(step, 10);
    EXPECT_EQ(dump("SalaCode", {"pcode"}).size(), 7u);
    EXPECT_EQ(ledger_amount(kSomchai, "p02"), "200.00");
}

// --- The code check --------------------------------------------------------------------------

TEST_F(SheetImportTest, TheCodeCheckMatchesInPlaceKeepsHandCodesAndHoldsEditsUntilSaved) {
    {
        Table p02 = store::open_table("P02", OpenMode::Exclusive);
        p02.empty();
        add_row(p02, {{"name", "นางสมศรี มีสุข"}, {"money", "10.00"}, {"mon_full", "10.00"}});
        add_row(p02, {{"name", "นายใครก็ไม่รู้ จักเลย"}, {"money", "20.00"}, {"mon_full", "20.00"}});
        add_row(p02, {{"pcode", kPrasert},
                      {"name", "นายประเสริฐ วงศ์ไทย"},
                      {"money", "30.00"},
                      {"mon_full", "30.00"}});
        p02.save();
    }
    const std::string on_disk = slurp(store::table_file("P02"));
    {
        CodeCheck screen(dialogs, session);
        screen.open();
        EXPECT_EQ(screen.heading(), "ตรวจรหัสบุคคล รายการที่ P02  เบิกหักฯ");
        EXPECT_EQ(screen.not_found(), "2");
        EXPECT_EQ(screen.grid().size(), 2u);
        EXPECT_TRUE(screen.check_enabled() && screen.search().enabled());
        ASSERT_TRUE(screen.check());
        EXPECT_EQ(screen.not_found(), "1");
        ASSERT_EQ(screen.grid().size(), 1u);
        // A five-digit code typed here stays through a check.
        ASSERT_TRUE(screen.set_code(0, "12345"));
        ASSERT_TRUE(screen.check());
        EXPECT_EQ(screen.not_found(), "0");
        EXPECT_FALSE(screen.search().enabled());
        screen.close();  // nothing kept with บันทึก
    }
    EXPECT_EQ(slurp(store::table_file("P02")), on_disk);

    CodeCheck screen(dialogs, session);
    screen.open();
    ASSERT_TRUE(screen.check());
    ASSERT_TRUE(screen.set_code(0, kBoonmee));
    dialogs.said.clear();
    ASSERT_TRUE(screen.save());
    EXPECT_TRUE(dialogs.said.empty()) << "บันทึก computes without the message";
    EXPECT_EQ(dump("P02", {"pcode", "tmp"}),
              (Rows{std::string(kSomsri) + "|Y", std::string(kBoonmee) + "|Y",
                    std::string(kPrasert) + "|Y"}));
    EXPECT_EQ(ledger_amount(kBoonmee, "p02"), "20.00");
    EXPECT_EQ(screen.grid().size(), 3u);  // every row after a compute
    EXPECT_EQ(screen.new_total(), "60.00");
    ASSERT_TRUE(screen.compute());
    EXPECT_EQ(dialogs.last(), "คำนวณข้อมูลเรียบร้อยแล้ว");
    EXPECT_TRUE(stdfs::exists(month() / ("P02" + xmonth + ".xls")));
    screen.close();

    // No row without a code: every control but ปิด stays disabled.
    CodeCheck done(dialogs, session);
    done.open();
    EXPECT_FALSE(done.check_enabled() || done.save_enabled() || done.show_all_enabled() ||
                 done.compute_enabled() || done.search().enabled());
    EXPECT_TRUE(done.close_enabled());
    EXPECT_FALSE(done.why_disabled().empty());
}

TEST_F(SheetImportTest, ACodeCheckComputeThatFailsLeavesTheFilesAndKeepsTheEdits) {
    {
        Table p02 = store::open_table("P02", OpenMode::Exclusive);
        p02.empty();
        add_row(p02, {{"name", "นายใครก็ไม่รู้ จักเลย"}, {"money", "20.00"}, {"mon_full", "20.00"}});
        p02.save();
    }
    CodeCheck screen(dialogs, session);
    screen.open();
    ASSERT_TRUE(screen.set_code(0, kSomchai));
    const auto before = files();
    bool completed = false;
    int failures = 0;
    for (int step = 1; !completed && step < 500; ++step) {
        FaultFileSystem faults(step);
        {
            fs::ScopedFileSystem scoped(faults);
            completed = screen.compute();
        }
        failures += !completed;
        if (!completed) {
            ASSERT_EQ(files(), before) << "failure at step " << step;
            ASSERT_EQ(screen.grid().at(0).pcode, kSomchai) << "step " << step;
        }
    }
    ASSERT_TRUE(completed);
    EXPECT_GT(failures, 5);
    EXPECT_EQ(ledger_amount(kSomchai, "p02"), "20.00");
}

TEST_F(SheetImportTest, TheRegisterSearchListsEntriesByGivenNameOrSurname) {
    CodeCheck screen(dialogs, session);
    {
        Table p02 = store::open_table("P02", OpenMode::Exclusive);
        add_row(p02, {{"name", "x y"}, {"money", "1.00"}});
        p02.save();
    }
    screen.open();
    RegisterSearchBoxes& s = screen.search();
    s.set_fname("สม");
    ASSERT_TRUE(s.search_enabled());
    ASSERT_TRUE(s.search());
    ASSERT_EQ(s.found().size(), 3u);  // สมชาย, สมศรี, สมบัติ
    EXPECT_EQ(s.found()[0].pcode, kSomchai);
    EXPECT_EQ(s.found()[0].name, "นายสมชาย  ใจดี");
    s.focus_lname();
    EXPECT_EQ(s.fname(), "");
    s.set_lname("วงศ์");
    ASSERT_TRUE(s.search());
    ASSERT_EQ(s.found().size(), 1u);
    EXPECT_EQ(s.found()[0].pcode, kPrasert);
    s.set_lname("  ");
    EXPECT_FALSE(s.search_enabled());
    s.set_lname("'; DROP --");
    ASSERT_TRUE(s.search());
    EXPECT_TRUE(s.found().empty());
}

// --- The commands ----------------------------------------------------------------------------

std::pair<int, std::string> run(int (*command)(const cli::Args&), const cli::Args& args) {
    std::ostringstream out;
    std::streambuf* old = std::cout.rdbuf(out.rdbuf());
    int rc = command(args);
    std::cout.rdbuf(old);
    return {rc, out.str()};
}

TEST_F(SheetImportTest, TheCommandsImportComputeClearAndCheck) {
    const stdfs::path xls = write_xls("p02.xls", creditor_sheet());
    auto [rc, out] = run(cli::run_sheet, {"p02", xls.string()});
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out,
              "นำข้อมูลเข้าสู่ระบบเรียบร้อยแล้ว จำนวนเงิน  1,400.00  บาท\nคำนวณข้อมูลเรียบร้อยแล้ว\n"
              "ไม่พบจำนวน 1 ราย\n");
    std::tie(rc, out) = run(cli::run_check, {"P02"});
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(
        out,
        "คำนวณข้อมูลเรียบร้อยแล้ว\nไม่พบจำนวน 1 ราย\nseq_id,name,money\n00003,นายไม่มี  ในทะเบียน,50.00\n");
    std::tie(rc, out) = run(cli::run_sheet, {"P02", "--clear"});
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out, "ข้อมูลจะถูกเคลียร์เป็น ศูนย์ทุกคน แน่ใจหรือไม่ ?\nเคลียร์ข้อมูลเป็น ศูนย์ เรียบร้อยแล้ว\n");
    EXPECT_EQ(ledger_amount(kSomchai, "p02"), "0.00");
    std::tie(rc, out) = run(cli::run_sheet, {"P02", "--compute"});
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(ledger_amount(kSomchai, "p02"), "200.00");

    std::ofstream(root_ / "list.xls") << "a,b,c\n";
    const auto before = files();
    std::tie(rc, out) = run(cli::run_sheet, {"P02", (root_ / "list.xls").string()});
    EXPECT_EQ(rc, 1);
    EXPECT_NE(out.find("ไม่ใช่แฟ้ม Excel"), std::string::npos);
    EXPECT_EQ(files(), before);
    EXPECT_EQ(run(cli::run_sheet, {"P02"}).first, 2);
    EXPECT_EQ(run(cli::run_sheet, {"P02", "--for-good"}).first, 2);
    EXPECT_EQ(run(cli::run_sheet, {"P77", "--compute"}).first, 1);
}

// An item past 65,535 rows: the compute writes its month workbook as the .xlsx and says so.
TEST_F(SheetImportTest, AComputeSaysWhenTheMonthWorkbookIsAnXlsx) {
    {
        Table p02 = store::open_table("P02");
        testing::add_item_rows(p02, 70000);
    }
    Table::close_all();
    auto [rc, out] = run(cli::run_sheet, {"P02", "--compute"});
    EXPECT_EQ(rc, 0) << out;
    const stdfs::path xlsx = month() / ("P02" + xmonth + ".xlsx");
    EXPECT_TRUE(stdfs::exists(xlsx));
    EXPECT_NE(out.find(large_workbook_notice(xlsx)), std::string::npos) << out;
}

}  // namespace
}  // namespace kelvara::screens
