// The per-person amount screen and the item person insert screen, on a real first-run data folder
// with three persons, and the amount command.
#include <gtest/gtest.h>

#include "base/error.h"
#include "cli/commands.h"
#include "ledger/persons.h"
#include "person_root.h"
#include "screens/item_person_insert.h"
#include "screens/person_amounts.h"
#include "screens/report_data.h"
#include "screens/salary_editing.h"

namespace kelvara::screens {
namespace {

using testing::kBoonmee;
using testing::kSomchai;
using testing::kSomsri;
using testing::sheet_text;
using Field = PersonAmounts::Field;
using table::Table;
namespace stdfs = std::filesystem;

class AmountScreenTest : public testing::PersonRoot {
  protected:
    void SetUp() override {
        PersonRoot::SetUp();
        // P03: Somchai's register row, Somsri's, a person the ledger does not know, and a second
        // row of Somchai's.
        make_item("P03", {{{"pcode", kSomchai},
                           {"name", "นายสมชาย  ใจดี"},
                           {"money", "150.00"},
                           {"mon_full", "150.00"},
                           {"seq_id", "00009"}},
                          {{"pcode", kSomsri},
                           {"name", "นางสมศรี  มีสุข"},
                           {"money", "200.00"},
                           {"mon_full", "200.00"}},
                          {{"pcode", "9999999999999"},
                           {"name", "คนนอก"},
                           {"money", "10.00"},
                           {"mon_full", "10.00"}},
                          {{"pcode", kSomchai},
                           {"name", "นายสมชาย  ใจดี"},
                           {"money", "0.00"},
                           {"mon_full", "0.00"}}});
        session.fmoney = "P03";
        session.fdesc = "P03=หนี้";
    }

    std::vector<std::string> listed(const PersonAmounts& s) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < s.row_count(); ++i) {
            AmountRow r = s.row(i);
            out.push_back(r.pcode + " " + money::format_plain(r.money) + "/" +
                          money::format_plain(r.mon_full) + " " + r.seq_id);
        }
        return out;
    }
    // The current row given `amount`, saved.
    void save_first(PersonAmounts& s, Field field, const std::string& text,
                    const std::string& amount) {
        ASSERT_TRUE(s.boxes().fill(dialogs, field, text));
        ASSERT_TRUE(s.search());
        s.set_new_amount(amount);
        ASSERT_TRUE(s.save());
    }
};

TEST_F(AmountScreenTest, SearchesListTheItemRowsOfLedgerPersons) {
    PersonAmounts s(dialogs, session);
    s.open();
    EXPECT_EQ(s.title(), "แก้ไขรายการ P03=หนี้");
    EXPECT_EQ(s.list_caption(), "");
    EXPECT_EQ(s.row_count(), 0u);
    EXPECT_FALSE(s.save_enabled());
    // Opening renumbers seq_id to the row positions.
    EXPECT_EQ(table_column("P03", "seq_id"),
              (std::vector<std::string>{"00001", "00002", "00003", "00004"}));

    // One character cannot be searched.
    s.boxes().fill(dialogs, Field::Code, "3");
    EXPECT_FALSE(s.search_enabled());
    EXPECT_FALSE(s.search());

    // A code beginning: every row of the item whose person's code begins with it, a person with
    // two rows twice, the row of a person the ledger lacks never.
    ASSERT_TRUE(s.boxes().fill(dialogs, Field::Code, "31001"));
    ASSERT_TRUE(s.search());
    EXPECT_EQ(s.list_caption(), "ค้นตาม  รหัสบุคคล  =  31001");
    EXPECT_EQ(listed(s), (std::vector<std::string>{kSomchai + " 150.00/150.00 00001",
                                                   kSomsri + " 200.00/200.00 00002",
                                                   kSomchai + " 0.00/0.00 00004"}));
    EXPECT_EQ(session.xxgo, "pcode");
    EXPECT_EQ(session.xedit, "31001");
    EXPECT_EQ(s.current(), 0u);
    EXPECT_EQ(s.current_code(), kSomchai);
    EXPECT_EQ(s.current_name(), "นายสมชาย  ใจดี");
    EXPECT_EQ(s.current_amount(), "150.00");
    EXPECT_EQ(s.new_amount(), "150.00");
    EXPECT_TRUE(s.save_enabled());

    // Names search the ledger's names from their beginning; entering a box empties the others.
    ASSERT_TRUE(s.boxes().fill(dialogs, Field::Surname, "มีส"));
    EXPECT_EQ(s.boxes().text(Field::Code), "");
    ASSERT_TRUE(s.search());
    EXPECT_EQ(s.list_caption(), "ค้นตาม  นามสกุล  =  มีส");
    EXPECT_EQ(listed(s), (std::vector<std::string>{kSomsri + " 200.00/200.00 00002"}));
    ASSERT_TRUE(s.boxes().fill(dialogs, Field::GivenName, "ชาย"));  // not at the beginning
    ASSERT_TRUE(s.search());
    EXPECT_EQ(s.row_count(), 0u);
    EXPECT_FALSE(s.save_enabled());

    ASSERT_TRUE(s.view_all());
    EXPECT_EQ(s.list_caption(), "ดูข้อมูลทั้งหมด");
    EXPECT_EQ(s.row_count(), 3u);

    // Text that code page 874 cannot hold is refused with a message; the box keeps its text.
    EXPECT_FALSE(s.boxes().fill(dialogs, Field::GivenName, "สม😀"));
    EXPECT_NE(dialogs.last().find("😀"), std::string::npos);
    EXPECT_EQ(s.close(), std::nullopt);
}

TEST_F(AmountScreenTest, ARegisterRowLoweredKeepsItsRequestAndPostsAsDiffering) {
    {
        PersonAmounts s(dialogs, session);
        s.open();
        save_first(s, Field::Code, "31001", "100.00");
        EXPECT_EQ(s.save_count(), 1);
        EXPECT_FALSE(s.save_enabled());  // until a row is selected again
        EXPECT_EQ(listed(s)[0], kSomchai + " 100.00/150.00 00001");
        // Closing posts: Somchai's two rows add up, the outsider's row adds nothing.
        EXPECT_EQ(s.close(), money::Satang{30000});
    }
    EXPECT_EQ(table_column("P03", "tmp"), (std::vector<std::string>{"D", "Y", "N", "C"}));
    EXPECT_EQ(ledger_value(kSomchai, "p03"), "100.00");
    EXPECT_EQ(ledger_value(kSomsri, "p03"), "200.00");
    EXPECT_EQ(catalogue_money("P03"), "300.00");
    EXPECT_TRUE(stdfs::exists(month_backup("P03")));
    auto cells = sheet_text(month_xls("P03"));
    ASSERT_EQ(cells.size(), 5u);
    EXPECT_EQ(cells[0], (std::vector<std::string>{"PCODE", "NAME", "MONEY", "MON_FULL", "TMP"}));
    EXPECT_EQ(cells[1], (std::vector<std::string>{kSomchai, "นายสมชาย  ใจดี", "100", "150", "D"}));
    EXPECT_EQ(cells[3][2], "0");  // "N": nothing reached the ledger
    EXPECT_TRUE(session.xxgo.empty());
}

TEST_F(AmountScreenTest, ZeroGivesCAndSavingUnchangedStillPosts) {
    {
        PersonAmounts s(dialogs, session);
        s.open();
        save_first(s, Field::Surname, "มีสุข", "0");
        s.close();
    }
    EXPECT_EQ(table_column("P03", "tmp")[1], "C");
    EXPECT_EQ(ledger_value(kSomsri, "p03"), "0.00");
    EXPECT_EQ(sheet_text(month_xls("P03"))[2][2], "0");

    stdfs::remove(month_xls("P03"));
    {
        Table t = store::open_table("BSala");
        t.set_money(*ledger::find_person(t, kSomchai), "p03", 99900);  // out of line
        t.save();
    }
    {
        PersonAmounts s(dialogs, session);
        s.open();
        save_first(s, Field::Code, "31001", "150.00");  // unchanged
        s.close();
    }
    EXPECT_EQ(ledger_value(kSomchai, "p03"), "150.00");
    EXPECT_TRUE(stdfs::exists(month_xls("P03")));
}

TEST_F(AmountScreenTest, ClosingWithoutASaveWritesNothingEvenAfterAnInsert) {
    const std::string ledger_before = testing::slurp(store::table_file("BSala"));
    const std::string bdesc_before = testing::slurp(store::table_file("BDesc"));
    {
        PersonAmounts s(dialogs, session);
        s.open();
        ItemPersonInsert insert(dialogs, session);
        insert.open();
        ASSERT_TRUE(insert.boxes().fill(dialogs, ItemPersonInsert::Field::Code, "31002"));
        ASSERT_TRUE(insert.search());
        ASSERT_TRUE(insert.add());
        s.after_insert();
        EXPECT_EQ(s.close(), std::nullopt);
    }
    EXPECT_EQ(testing::slurp(store::table_file("BSala")), ledger_before);
    EXPECT_EQ(testing::slurp(store::table_file("BDesc")), bdesc_before);
    EXPECT_FALSE(stdfs::exists(month_xls("P03")));
    EXPECT_FALSE(stdfs::exists(month_backup("P03")));
}

TEST_F(AmountScreenTest, AnInsertedPersonIsShownAtZeroAndPostsInFull) {
    PersonAmounts s(dialogs, session);
    s.open();
    ASSERT_TRUE(s.boxes().fill(dialogs, Field::GivenName, "บุญ"));
    ASSERT_TRUE(s.search());
    EXPECT_EQ(s.row_count(), 0u);
    {
        ItemPersonInsert insert(dialogs, session);
        insert.open();
        // The last search was copied into its box and run at once.
        EXPECT_EQ(insert.title(), "แก้ไขรายการ P03=หนี้");
        EXPECT_EQ(insert.boxes().text(ItemPersonInsert::Field::GivenName), "บุญ");
        EXPECT_EQ(insert.list_caption(), "ค้นตาม  ชื่อตัว  =  บุญ");
        ASSERT_EQ(insert.row_count(), 1u);
        EXPECT_EQ(insert.row(0).pcode, kBoonmee);
        EXPECT_EQ(insert.chosen_caption(), "บุคคลที่เลือก  นางสาวบุญมี  ศรีสมชาย");
        ASSERT_TRUE(insert.add());
        EXPECT_TRUE(session.xinsert);
        EXPECT_EQ(session.xspcode, kBoonmee);
    }
    // The row is in the table at 0, its name split, every seq_id renumbered.
    EXPECT_EQ(table_column("P03", "seq_id").back(), "00005");
    EXPECT_EQ(table_column("P03", "title").back(), "004");
    EXPECT_EQ(table_column("P03", "fname").back(), "บุญมี");
    EXPECT_EQ(table_column("P03", "lname").back(), "ศรีสมชาย");
    EXPECT_EQ(table_column("P03", "tmp").back(), "");

    s.after_insert();
    EXPECT_EQ(s.list_caption(), "ค้นตาม  รหัสบุคคล  =  " + kBoonmee);
    ASSERT_EQ(s.row_count(), 1u);
    EXPECT_EQ(s.row(0).money, 0);
    s.set_new_amount("1,250.50");
    ASSERT_TRUE(s.save());
    EXPECT_EQ(listed(s)[0], kBoonmee + " 1250.50/1250.50 00005");
    s.close();
    EXPECT_EQ(table_column("P03", "tmp").back(), "Y");
    EXPECT_EQ(ledger_value(kBoonmee, "p03"), "1250.50");
}

TEST_F(AmountScreenTest, InsertClosedWithoutAddingChangesNothing) {
    session.xspcode = "old";
    ItemPersonInsert insert(dialogs, session);
    insert.open();
    EXPECT_EQ(insert.chosen_caption(), "คนที่เลือก");
    EXPECT_FALSE(insert.add_enabled());
    insert.close();
    EXPECT_EQ(session.xspcode, "");
    EXPECT_EQ(table_column("P03", "pcode").size(), 4u);
}

TEST_F(AmountScreenTest, AmountsThatCannotBeReadOrStoredAreRefused) {
    PersonAmounts s(dialogs, session);
    s.open();
    ASSERT_TRUE(s.boxes().fill(dialogs, Field::Code, "31001"));
    ASSERT_TRUE(s.search());
    for (const char* bad : {"abc", "1.234", "", "1000000000.00"}) {
        SCOPED_TRACE(bad);
        dialogs.said.clear();
        s.set_new_amount(bad);
        EXPECT_FALSE(s.save());
        EXPECT_EQ(dialogs.said.size(), 1u);
    }
    EXPECT_EQ(s.save_count(), 0);
    EXPECT_EQ(table_column("P03", "money")[0], "150.00");
    // A negative amount is taken as typed (a refund).
    s.set_new_amount("-5");
    EXPECT_TRUE(s.save());
    s.close();
    EXPECT_EQ(ledger_value(kSomchai, "p03"), "-5.00");
}

TEST_F(AmountScreenTest, TheSalaryScreenShowsTheNewTotalAfterwards) {
    SalaryEditing salary(dialogs, session);
    salary.open();
    ASSERT_TRUE(salary.select_code("P03"));
    ASSERT_TRUE(salary.edit_amounts_enabled());
    {
        PersonAmounts s(dialogs, session);
        s.open();
        save_first(s, Field::Code, "31001", "1000");
        s.close();
    }
    salary.refresh();
    EXPECT_EQ(salary.deductions()[2].dcode, "P03");
    EXPECT_EQ(salary.deductions()[2].money, 120000);
    salary.close();
}

// A save is one job with its posting: one that cannot write the item's month files leaves
// the item table, the ledger and the catalogue as they were.
TEST_F(AmountScreenTest, ASaveThatCannotWriteItsMonthFilesSavesNothing) {
    const std::string ledger_before = testing::slurp(store::table_file("BSala"));
    const std::string bdesc_before = testing::slurp(store::table_file("BDesc"));
    // A folder where the month spreadsheet goes: the last file of the posting cannot be written.
    stdfs::create_directories(month_xls("P03"));
    PersonAmounts s(dialogs, session);
    s.open();  // renumbers the item's seq_id, a step of its own
    const std::string item_before = testing::slurp(store::table_file("P03"));
    ASSERT_TRUE(s.boxes().fill(dialogs, Field::Code, "31001"));
    ASSERT_TRUE(s.search());
    s.set_new_amount("100.00");
    EXPECT_THROW(s.save(), Error);
    EXPECT_FALSE(s.is_open());
    EXPECT_EQ(testing::slurp(store::table_file("BSala")), ledger_before);
    EXPECT_EQ(testing::slurp(store::table_file("BDesc")), bdesc_before);
    EXPECT_EQ(testing::slurp(store::table_file("P03")), item_before);
    EXPECT_FALSE(stdfs::exists(month_backup("P03")));
}

TEST_F(AmountScreenTest, TheSalaryScreenGoesOnAfterAFailedPost) {
    SalaryEditing salary(dialogs, session);
    salary.open();
    ASSERT_TRUE(salary.select_code("P03"));
    stdfs::create_directories(month_xls("P03"));
    {
        PersonAmounts s(dialogs, session);
        s.open();
        ASSERT_TRUE(s.boxes().fill(dialogs, Field::Code, "31001"));
        ASSERT_TRUE(s.search());
        s.set_new_amount("1000");
        EXPECT_THROW(s.save(), Error);  // every file put back, every table closed
    }
    salary.refresh();  // takes its tables back
    EXPECT_EQ(salary.deductions()[2].money, 35000);
    EXPECT_NO_THROW(salary.close());
    EXPECT_TRUE(stdfs::exists(store::ledger_backup_file("6903")));
}

TEST_F(AmountScreenTest, AmountCommandSavesOneRowAndPosts) {
    Table::close_all();
    ::testing::internal::CaptureStdout();
    int status = cli::run_amount({"P03", kSomsri, "1,000.00"});
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("P03 1,150.00"), std::string::npos) << out;
    EXPECT_EQ(ledger_value(kSomsri, "p03"), "1000.00");
    EXPECT_EQ(table_column("P03", "tmp")[1], "D");

    ::testing::internal::CaptureStdout();
    status = cli::run_amount({"P03", kBoonmee, "5.00"});  // no row in P03
    out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("ไม่พบเลขประจำตัวประชาชน"), std::string::npos) << out;
    ::testing::internal::CaptureStdout();
    status = cli::run_amount({"P03", kSomsri, "12x"});
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ledger_value(kSomsri, "p03"), "1000.00");
}

// An item past 65,535 rows: its month workbook is the .xlsx, and the command says so.
TEST_F(AmountScreenTest, AmountCommandSaysWhenTheMonthWorkbookIsAnXlsx) {
    {
        Table p03 = store::open_table("P03");
        testing::add_item_rows(p03, 70000);
    }
    Table::close_all();
    ::testing::internal::CaptureStdout();
    const int status = cli::run_amount({"P03", kSomsri, "1,000.00"});
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0) << out;
    const stdfs::path xlsx = store::month_folder("6903") / "P036903.xlsx";
    EXPECT_TRUE(stdfs::exists(xlsx));
    EXPECT_NE(out.find(large_workbook_notice(xlsx)), std::string::npos) << out;
}

}  // namespace
}  // namespace kelvara::screens
