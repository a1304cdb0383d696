// The income-expense summary model on a small month: the column list and its selection rules
// (the 16-row limit, PCODE and NAME fixed, "เลือกทั้งหมด", the output choices), the summary rows
// (who is in them, unit codes, slots), the workbooks (read back with xlrd: all units, one per unit,
// the column list) and the reports handed over.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/error.h"
#include "base/text.h"
#include "reports/report.h"
#include "screens/dialogs.h"
#include "screens/income_expense_summary.h"
#include "screens/report_data.h"
#include "screens/session.h"
#include "support/error_of.h"
#include "support/report_month.h"

namespace kelvara::screens {
namespace {

using testing::xlrd_rows;
using S = IncomeExpenseSummary;

class SummaryTest : public testing::ReportMonth {
  protected:
    Session session;
    ScriptedDialogs dialogs;

    static std::vector<std::string> listed_codes(const S& s) {
        std::vector<std::string> out;
        for (std::size_t i : s.listed()) out.push_back(s.columns()[i].dcode);
        return out;
    }
    static std::vector<std::string> selected_codes(const S& s) {
        std::vector<std::string> out;
        for (const SummaryColumn& c : s.columns())
            if (c.chk) out.push_back(c.dcode);
        return out;
    }
    static std::size_t listed_index(const S& s, const std::string& code) {
        for (std::size_t i = 0; i < s.listed().size(); ++i)
            if (s.columns()[s.listed()[i]].dcode == code) return i;
        ADD_FAILURE() << code << " not listed";
        return 0;
    }
    // Sets BDesc.money of the items (the screen lists by the catalogue's totals).
    void set_totals(const std::map<std::string, std::string>& totals) {
        table::Table t = store::open_table("BDesc");
        for (table::RowId r : t.rows()) {
            auto it = totals.find(text::trim(t.text(r, "dcode")));
            if (it != totals.end()) t.set_money(r, "money", *money::parse(it->second));
        }
        t.save();
    }
    void keep_units(const std::vector<std::string>& codes) {
        table::Table t = store::open_table("school");
        for (table::RowId r : t.rows())
            if (std::find(codes.begin(), codes.end(), text::trim(t.text(r, "scode"))) ==
                codes.end())
                t.delete_row(r);
        t.pack();
    }
};

TEST_F(SummaryTest, OpensWithPersonCodeAndNameSelectedAndPrintWaiting) {
    S screen(dialogs, session);
    screen.open();
    EXPECT_TRUE(session.menu_locked);
    EXPECT_EQ(screen.heading(), "สำนักงานเขตพื้นที่การศึกษาประถมศึกษาตัวอย่าง เขต 1");
    EXPECT_EQ(listed_codes(screen),
              (std::vector<std::string>{"PCODE", "NAME", "D01", "D02", "DEBIT", "P01", "P03",
                                        "CREDIT", "BALANCE", "BANKID", "PERSON_ID"}));
    const SummaryColumn& debit = screen.columns()[4];
    EXPECT_EQ(debit.ddesc, "รายรับ");
    EXPECT_EQ(debit.money, 6545050);
    EXPECT_EQ(screen.columns()[8].money, 6545050 - 485000);
    EXPECT_EQ(screen.columns()[9].cls, '9');
    EXPECT_EQ(screen.limit(), 11u);
    EXPECT_EQ(screen.selected_count(), 2u);
    EXPECT_FALSE(screen.select_all()) << "two rows chosen is not every row";
    EXPECT_FALSE(screen.print_data_enabled());
    EXPECT_THROW(screen.print_data(), Error);

    // Unticking PCODE or NAME has no effect; "เลือกทั้งหมด" ticks every row, and shows it.
    screen.tick(0, false);
    screen.tick(1, false);
    EXPECT_EQ(selected_codes(screen), (std::vector<std::string>{"PCODE", "NAME"}));
    screen.set_select_all(false);
    EXPECT_FALSE(screen.select_all());
    EXPECT_EQ(screen.selected_count(), 2u);
    EXPECT_TRUE(screen.print_data_enabled());
    screen.set_select_all(true);
    EXPECT_EQ(screen.selected_count(), 11u);
    EXPECT_TRUE(screen.select_all());
    screen.tick(2, false);
    EXPECT_FALSE(screen.select_all());
    screen.close();
    EXPECT_FALSE(session.menu_locked);
}

TEST_F(SummaryTest, SixteenColumnsOnScreenEighteenInAWorkbook) {
    set_totals({{"D01", "1"},
                {"D02", "1"},
                {"D03", "1"},
                {"D04", "1"},
                {"D05", "1"},
                {"D06", "1"},
                {"D07", "1"},
                {"P01", "1"},
                {"P02", "1"},
                {"P03", "1"},
                {"P04", "1"}});
    S screen(dialogs, session);
    screen.open();
    screen.set_output(S::Output::Screen);
    EXPECT_EQ(screen.listed().size(), 16u);
    screen.set_select_all(true);
    EXPECT_EQ(screen.selected_count(), 16u);
    EXPECT_EQ(screen.limit(), 16u);
    EXPECT_TRUE(screen.print_data_enabled());

    screen.set_output(S::Output::Excel);
    EXPECT_EQ(screen.listed().size(), 18u);
    screen.set_select_all(true);
    EXPECT_EQ(screen.selected_count(), 18u);
    EXPECT_EQ(screen.limit(), 16u);
    EXPECT_FALSE(screen.print_data_enabled());
    screen.tick(listed_index(screen, "D07"), false);
    EXPECT_FALSE(screen.print_data_enabled());
    screen.tick(listed_index(screen, "PERSON_ID"), false);
    EXPECT_TRUE(screen.print_data_enabled());

    // Back to the screen: the bank account is deselected and hidden.
    EXPECT_TRUE(screen.columns()[screen.listed()[listed_index(screen, "BANKID")]].chk);
    screen.set_output(S::Output::Screen);
    EXPECT_EQ(screen.listed().size(), 16u);
    for (const SummaryColumn& c : screen.columns()) {
        if (c.cls == '9') {
            EXPECT_FALSE(c.chk) << c.dcode;
        }
    }
}

TEST_F(SummaryTest, SummaryRowsHoldThePersonsWithMoneyAndTheirUnits) {
    S screen(dialogs, session);
    screen.open();
    screen.set_output(S::Output::Screen);
    screen.set_select_all(true);
    std::map<std::string, std::string> slots;
    reports::Rows rows = screen.summary_rows(&slots);
    // The person without money is in no summary; a blank unit falls under "001".
    ASSERT_EQ(rows.rows.size(), 4u);
    const std::size_t pcode = *rows.find("PCODE"), unit = *rows.find("SCODE"),
                      f01 = *rows.find("F01"), f07 = *rows.find("F07"), f08 = *rows.find("F08");
    EXPECT_EQ(std::get<std::string>(rows.rows[2][pcode]), "3100100000033");
    EXPECT_EQ(std::get<std::string>(rows.rows[2][unit]), "001");
    EXPECT_EQ(std::get<std::string>(rows.rows[1][unit]), "201");
    EXPECT_EQ(std::get<money::Satang>(rows.rows[0][f01]), 2850000);
    EXPECT_EQ(std::get<money::Satang>(rows.rows[3][f07]), 100000 - 250000);  // BALANCE
    EXPECT_TRUE(std::holds_alternative<std::monostate>(rows.rows[0][f08]));
    EXPECT_EQ(slots["DE01"], "D01");
    EXPECT_EQ(slots["DN01"], "บำนาญ");
    EXPECT_EQ(slots["DE03"], "DEBIT");
    EXPECT_EQ(slots["DE07"], "BALANCE");
    // The printed captions: an item's code over its name, the listing's own columns in Thai.
    EXPECT_EQ(slots["DH01"], "D01\nบำนาญ");
    EXPECT_EQ(slots["DH03"], "รายรับ");
    EXPECT_EQ(slots["DH07"], "คงเหลือ");
    EXPECT_EQ(slots["DE08"], "");
    EXPECT_EQ(std::get<std::string>(rows.rows[0][*rows.find("PERSON_ID")]), "1100100000011");

    keep_units({"101"});
    rows = screen.summary_rows();
    for (const auto& row : rows.rows) EXPECT_EQ(std::get<std::string>(row[unit]), "101");
}

// The ledger in the item layout (as the item maintenance's closing and the register import leave
// it), without the unit column that the salary screen adds: its rows are summarised as rows
// without a unit.
TEST_F(SummaryTest, ALedgerWithoutTheUnitColumnIsSummarised) {
    ledger::rebuild_ledger_layout(ledger::LedgerVariant::ItemMaintenance);
    ASSERT_FALSE(store::open_table("BSala", table::OpenMode::Shared).has_field("scode"));
    S screen(dialogs, session);
    screen.open();
    screen.set_output(S::Output::Screen);
    screen.set_select_all(true);
    reports::Rows rows = screen.summary_rows();
    ASSERT_EQ(rows.rows.size(), 4u);
    const std::size_t unit = *rows.find("SCODE");
    for (const auto& row : rows.rows) EXPECT_EQ(std::get<std::string>(row[unit]), "001");
    keep_units({"101"});
    screen.set_grouping(S::Grouping::PerUnit);
    screen.print_data();
    ASSERT_EQ(dialogs.reports.size(), 1u);
    for (const auto& row : dialogs.reports.back().report.data.rows)
        EXPECT_EQ(std::get<std::string>(row[unit]), "101");
}

// A month just taken from the register: the ledger has money, the catalogue no totals yet. The
// screen says what to open first instead of listing every item at 0.00; once one total is there
// it opens.
TEST_F(SummaryTest, AMonthWhoseTotalsAreNotAddedUpSaysWhatToRunFirst) {
    set_totals({{"D01", "0"}, {"D02", "0"}, {"P01", "0"}, {"P03", "0"}});
    S screen(dialogs, session);
    EXPECT_EQ(testing::error_of([&] { screen.open(); }).message(), S::kTotalsPending);
    EXPECT_FALSE(screen.is_open());
    EXPECT_FALSE(session.menu_locked);
    set_totals({{"D01", "64450.50"}});
    screen.open();
    EXPECT_TRUE(screen.is_open());
}

TEST_F(SummaryTest, AZeroTotalIsNotSelectedByAllAndTakesNoSlot) {
    set_totals({{"P01", "0"}, {"P03", "0"}});  // a month without deductions
    S screen(dialogs, session);
    screen.open();
    screen.set_output(S::Output::Screen);
    screen.set_select_all(true);
    EXPECT_FALSE(screen.columns()[screen.listed()[listed_index(screen, "CREDIT")]].chk);
    screen.tick(listed_index(screen, "CREDIT"), true);
    std::map<std::string, std::string> slots;
    screen.summary_rows(&slots);
    for (const auto& [k, v] : slots) EXPECT_NE(v, "CREDIT") << k;
}

TEST_F(SummaryTest, NoLedgerRowWithMoneyIsSaid) {
    {
        table::Table t = store::open_table("BSala");
        for (table::RowId r : t.rows())
            for (const char* f : {"debit", "credit"}) t.set_money(r, f, 0);
        t.save();
    }
    S screen(dialogs, session);
    screen.open();
    screen.set_output(S::Output::Excel);
    screen.set_select_all(false);
    screen.print_data();
    EXPECT_EQ(dialogs.last(), "ไม่มีข้อมูล");
    EXPECT_FALSE(std::filesystem::exists(month("School/Dunafel_Salary6903.xls")));
}

TEST_F(SummaryTest, TheWorkbookHasTheSelectedColumnsThenTheUnit) {
    // A month whose balance total is not above 0: BALANCE ticked by hand is exported with the
    // ledger's balances.
    set_totals({{"P03", "70000.00"}});
    S screen(dialogs, session);
    screen.open();
    screen.set_output(S::Output::Excel);
    screen.select_codes({"D01", "P03", "BALANCE", "PERSON_ID"});
    screen.print_data();
    const auto xls = month("School/Dunafel_Salary6903.xls");
    EXPECT_EQ(dialogs.last(), export_message(xls));
    auto rows = xlrd_rows(xls);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"PCODE", "NAME", "D01", "P03", "BALANCE",
                                                 "PERSON_ID", "SCODE"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"3100100000011", "นายสมชาย  ใจดี", "28500.00",
                                                 "1500.00", "27650.00", "1100100000011", "101"}));
    EXPECT_EQ(rows[4][4], "-1500.00");
    EXPECT_EQ(rows[3][6], "001");
    // The grid lists the selected rows until the next output choice.
    EXPECT_EQ(listed_codes(screen),
              (std::vector<std::string>{"PCODE", "NAME", "D01", "P03", "BALANCE", "PERSON_ID"}));
}

// Past 65,535 rows the summary is the .xlsx of the same stem, said as the month workbooks say it;
// per unit, only the unit that has that many.
TEST_F(SummaryTest, SeventyThousandRowsGoIntoAnXlsx) {
    add_persons(70000);
    S screen(dialogs, session);
    screen.open();
    screen.set_output(S::Output::Excel);
    screen.select_codes({"D01"});
    screen.print_data();
    const auto xlsx = month("School/Dunafel_Salary6903.xlsx");
    ASSERT_EQ(dialogs.said.size(), 2u);
    EXPECT_EQ(dialogs.texts()[0], large_workbook_notice(xlsx));
    EXPECT_EQ(dialogs.texts()[1], export_message(xlsx));
    EXPECT_FALSE(std::filesystem::exists(month("School/Dunafel_Salary6903.xls")));
    const std::string all = testing::openpyxl_rows(xlsx);
    EXPECT_EQ(all.substr(0, all.find(" | ('3100000070000'") + 2),
              "70005 | ('PCODE', 'NAME', 'D01', 'SCODE') |")
        << all;
    EXPECT_NE(all.find("('3100000070000', 'นายทดสอบ 70000', 70000.25, '101')"), std::string::npos)
        << all;

    dialogs.said.clear();
    screen.set_grouping(S::Grouping::PerUnit);
    screen.print_data();
    EXPECT_EQ(dialogs.texts().front(), large_workbook_notice(month("School/S6903_101.xlsx")));
    EXPECT_EQ(testing::openpyxl_rows(month("School/S6903_101.xlsx")).substr(0, 6), "70002 ");
    EXPECT_TRUE(std::filesystem::exists(month("School/S6903_201.xls")));
}

TEST_F(SummaryTest, OneWorkbookPerUnitAlsoForUnitsWithoutRows) {
    S screen(dialogs, session);
    screen.open();
    screen.set_output(S::Output::Excel);
    screen.set_grouping(S::Grouping::PerUnit);
    screen.select_codes({"D01"});
    screen.print_data();
    EXPECT_EQ(dialogs.last(), "ส่งออกไฟล์ไว้ที่โฟล์เดอร์  " + month("School").string() + "  เรียบร้อยแล้ว");
    const std::vector<std::string> head = {"PCODE", "NAME", "D01", "SCODE"};
    auto office = xlrd_rows(month("School/S6903_000.xls"));
    EXPECT_EQ(office, (std::vector<std::vector<std::string>>{head}));
    auto u101 = xlrd_rows(month("School/S6903_101.xls"));
    ASSERT_EQ(u101.size(), 2u);
    EXPECT_EQ(u101[1][0], "3100100000011");
    auto u201 = xlrd_rows(month("School/S6903_201.xls"));
    ASSERT_EQ(u201.size(), 3u);
    EXPECT_EQ(u201[2],
              (std::vector<std::string>{"3100100000055", "นางติดลบ  มากมาย", "1000.00", "201"}));
}

TEST_F(SummaryTest, TheReportsGetTheSlotsTheUnitsAndTheCatalogueTotals) {
    S screen(dialogs, session);
    screen.open();
    screen.set_output(S::Output::Screen);
    screen.set_select_all(true);
    screen.print_data();
    screen.set_grouping(S::Grouping::PerUnit);
    screen.set_output(S::Output::Printer);
    screen.set_select_all(true);
    screen.print_data();
    ASSERT_EQ(dialogs.reports.size(), 2u);
    const reports::Report& all = dialogs.reports[0].report;
    EXPECT_EQ(all.layout.name, "pbabb1");
    EXPECT_EQ(dialogs.reports[0].output, ReportOutput::Screen);
    reports::Document doc = reports::lay_out(all, reports::FixedMeasure(), Date{2026, 3, 15});
    // Sequence, code, name, then one column per slot: D01 D02 DEBIT P01 P03 CREDIT BALANCE.
    ASSERT_EQ(doc.columns.size(), 10u);
    EXPECT_EQ(doc.columns[3], "D01\nบำนาญ");
    for (std::size_t c = 3; c < 10; ++c) EXPECT_EQ(*doc.totals[c], screen.columns()[c - 1].money);

    const reports::Report& units = dialogs.reports[1].report;
    EXPECT_EQ(units.layout.name, "pbabb1s");
    EXPECT_EQ(dialogs.reports[1].output, ReportOutput::Printer);
    EXPECT_EQ(units.group_names.at("101"), "โรงเรียนบ้านหนองน้ำ");
    reports::Document per = reports::lay_out(units, reports::FixedMeasure(), Date{2026, 3, 15});
    EXPECT_EQ(per.pages.size(), 3u);  // units 101, 201 and 001, each on a page of its own
    // After printing the grid lists the selected rows with a total.
    EXPECT_EQ(listed_codes(screen),
              (std::vector<std::string>{"D01", "D02", "DEBIT", "P01", "P03", "CREDIT", "BALANCE"}));
}

TEST_F(SummaryTest, TheColumnListAsAWorkbookOrAReport) {
    S screen(dialogs, session);
    screen.open();
    screen.set_output(S::Output::Excel);
    screen.print_list();
    auto rows = xlrd_rows(root_ / "Dunafel_Desc6903.xls");
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"CHK", "DCODE", "DDESC", "MONEY", "TMP"}));
    EXPECT_EQ(rows[3], (std::vector<std::string>{"0.00", "D01", "บำนาญ", "64450.50", "0"}));
    EXPECT_EQ(rows[1][0], "1.00");
    screen.set_output(S::Output::Screen);
    screen.print_list();
    ASSERT_EQ(dialogs.reports.size(), 1u);
    EXPECT_EQ(dialogs.reports[0].report.layout.name, "pbabbd");
    EXPECT_EQ(dialogs.reports[0].report.data.rows.size(), 9u);
}

}  // namespace
}  // namespace kelvara::screens
