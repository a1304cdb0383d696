// The detail listing model on a small month: what it lists and enables, the workbook of an item
// (read back with xlrd), the report it hands over (laid out: the catalogue's totals), its opening
// from the salary editing screen, and an item without its table.
#include <gtest/gtest.h>

#include "base/error.h"
#include "reports/report.h"
#include "screens/detail_listing.h"
#include "screens/dialogs.h"
#include "screens/report_data.h"
#include "screens/session.h"
#include "support/report_month.h"

namespace kelvara::screens {
namespace {

using testing::xlrd_rows;

class DetailListingTest : public testing::ReportMonth {
  protected:
    Session session;
    ScriptedDialogs dialogs;

    std::vector<std::string> codes(const std::vector<ListingItemRow>& rows) {
        std::vector<std::string> out;
        for (const ListingItemRow& r : rows) out.push_back(r.dcode);
        return out;
    }
};

TEST_F(DetailListingTest, ListsTheItemsWithMoneyAndChoosesTheFirstIncomeItem) {
    DetailListing screen(dialogs, session);
    screen.open();
    EXPECT_TRUE(session.menu_locked);
    EXPECT_EQ(screen.caption(), "พิมพ์รายละเอียดข้อมูลเดือน 26 มีนาคม 2569");
    // Items whose total is 0 are not listed at all.
    EXPECT_EQ(codes(screen.income()), (std::vector<std::string>{"D01", "D02"}));
    EXPECT_EQ(codes(screen.deductions()), (std::vector<std::string>{"P01", "P03"}));
    EXPECT_EQ(screen.income()[0].ddesc, "บำนาญ");
    EXPECT_EQ(screen.income()[0].money, 6445050);
    EXPECT_EQ(screen.income_total(), 6545050);
    EXPECT_EQ(screen.deduction_total(), 485000);
    EXPECT_EQ(screen.balance_total(), 6060050);
    EXPECT_EQ(session.fmoney, "D01");
    EXPECT_EQ(session.fdesc, "บำนาญ");
    EXPECT_EQ(session.xcaption, "26 มีนาคม 2569");
    EXPECT_TRUE(screen.print_enabled());
    EXPECT_EQ(screen.output(), DetailListing::Output::Screen);
    EXPECT_TRUE(std::filesystem::is_directory(month("Temp")));

    ASSERT_TRUE(screen.select(DetailListing::List::Deductions, 1));
    EXPECT_EQ(session.fmoney, "P03");
    EXPECT_TRUE(screen.deductions()[1].highlighted);
    EXPECT_EQ(screen.deductions()[1].colour(), 0x00FF00u);
    EXPECT_EQ(screen.income()[0].colour(), 0xFFFF80u);
    EXPECT_FALSE(screen.select(DetailListing::List::Income, 5));
    screen.close();
    EXPECT_FALSE(session.menu_locked);
}

TEST_F(DetailListingTest, WithoutIncomePrintWaitsForADeductionRow) {
    {
        table::Table t = store::open_table("BDesc");
        for (table::RowId r : t.rows())
            if (t.text(r, "dcode")[0] == 'D') t.set_money(r, "money", 0);
        t.save();
    }
    DetailListing screen(dialogs, session);
    screen.open();
    EXPECT_TRUE(screen.income().empty());
    EXPECT_FALSE(screen.print_enabled());
    EXPECT_THROW(screen.print(), Error);
    ASSERT_TRUE(screen.select(DetailListing::List::Deductions, 0));
    EXPECT_TRUE(screen.print_enabled());
}

TEST_F(DetailListingTest, TheWorkbookHoldsTheItemTableAsStored) {
    DetailListing screen(dialogs, session);
    screen.open();
    screen.set_output(DetailListing::Output::Excel);
    screen.print();
    const std::filesystem::path xls = month("D016903.xls");
    EXPECT_EQ(dialogs.last(), export_message(xls));
    auto rows = xlrd_rows(xls);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"PCODE", "NAME", "MONEY", "MON_FULL", "TMP"}));
    EXPECT_EQ(rows[3], (std::vector<std::string>{"3100100000033", "นางบุญมี  ศรีสวัสดิ์", "15750.00",
                                                 "16000.00", "D"}));
    // A row that found no person keeps its amount here.
    EXPECT_EQ(rows[5],
              (std::vector<std::string>{"9999999999999", "คนนอก  ทะเบียน", "77.00", "77.00", "N"}));
    EXPECT_TRUE(dialogs.reports.empty());
}

// Past 65,535 rows the listing is the .xlsx of the same stem, said as the month workbooks say it.
TEST_F(DetailListingTest, SeventyThousandRowsGoIntoAnXlsx) {
    add_persons(70000);
    std::filesystem::create_directories(month());
    std::ofstream(month("D016903.xls")) << "earlier";
    DetailListing screen(dialogs, session);
    screen.open();
    screen.set_output(DetailListing::Output::Excel);
    screen.print();
    const std::filesystem::path xlsx = month("D016903.xlsx");
    ASSERT_EQ(dialogs.said.size(), 2u);
    EXPECT_EQ(dialogs.texts()[0], large_workbook_notice(xlsx));
    EXPECT_EQ(dialogs.texts()[1], export_message(xlsx));
    EXPECT_FALSE(std::filesystem::exists(month("D016903.xls")));
    EXPECT_EQ(testing::openpyxl_rows(xlsx),
              "70006 | ('PCODE', 'NAME', 'MONEY', 'MON_FULL', 'TMP') | ('3100000070000', "
              "'นายทดสอบ 70000', 70000.25, 70000.25, 'Y')\n");
}

TEST_F(DetailListingTest, TheReportListsEveryRowAndAddsUpToTheCatalogue) {
    item_table("D01",
               {{"3100100000011", "นายสมชาย  ใจดี", "28500.00", "28500.00", "Y"},
                {"3100100000022", "ว่าที่ร้อยตรีหญิงเพ็ญศรี  ศรีสุวรรณวงศ์", "19200.50", "19200.50", "1"},
                {"3100100000033", "นางบุญมี  ศรีสวัสดิ์", "15750.00", "16000.00", "D"},
                {"3100100000055", "นางติดลบ  มากมาย", "1000.00", "1000.00", "2"}});
    DetailListing screen(dialogs, session);
    screen.open();
    screen.print();
    screen.set_output(DetailListing::Output::Printer);
    screen.print();
    ASSERT_EQ(dialogs.reports.size(), 2u);
    EXPECT_EQ(dialogs.reports[0].output, ReportOutput::Screen);
    EXPECT_EQ(dialogs.reports[1].output, ReportOutput::Printer);
    const reports::Report& r = dialogs.reports[0].report;
    EXPECT_EQ(r.layout.name, "babbp1");
    EXPECT_EQ(r.data.rows.size(), 4u);
    EXPECT_EQ(r.params.at("item"), "D01");
    EXPECT_EQ(r.params.at("item_name"), "บำนาญ");
    EXPECT_EQ(r.params.at("month"), "26 มีนาคม 2569");
    // The marks said in words on the pages: the posting's, and the register import's on a row not
    // posted since ("1": in the ledger before, "2": added to it by the import).
    std::vector<std::string> marks;
    for (const auto& row : r.data.rows) marks.push_back(std::get<std::string>(row.back()));
    EXPECT_EQ(marks, (std::vector<std::string>{"ครบ", "รายเดิม", "ไม่ครบ", "รายใหม่"}));
    EXPECT_EQ(r.params.at("office"), "สำนักงานเขตพื้นที่การศึกษาประถมศึกษาตัวอย่าง เขต 1");
    // The PDF is offered under a name that says what it is, in the month's folder.
    EXPECT_EQ(r.file_name, "รายละเอียด_D01_มีนาคม2569.pdf");
    EXPECT_EQ(r.folder, store::month_folder("6903"));

    reports::Document doc = reports::lay_out(r, reports::FixedMeasure(), Date{2026, 3, 15});
    ASSERT_EQ(doc.pages.size(), 1u);
    ASSERT_EQ(doc.totals.size(), 6u);
    EXPECT_EQ(doc.totals[3], screen.income()[0].money);  // MONEY adds up to BDesc.money
    bool title = false;
    for (const reports::Text& t : doc.pages[0].texts) title |= t.text == "รายละเอียดบำนาญ (D01)";
    EXPECT_TRUE(title);
}

TEST_F(DetailListingTest, FromTheSalaryScreenTheLockStaysAndTheSharedValuesComeBack) {
    session.fmoney = "P03";
    session.fdesc = "P03=หนี้";
    session.xcaption = "ข้อความเดิม";
    session.ena(true);
    {
        DetailListing screen(dialogs, session, DetailListing::Opener::SalaryEditing);
        screen.open();
        EXPECT_EQ(session.fmoney, "D01");
        screen.select_code("P01");
        EXPECT_EQ(session.fmoney, "P01");
        screen.close();
    }
    EXPECT_TRUE(session.menu_locked);
    EXPECT_EQ(session.fmoney, "P03");
    EXPECT_EQ(session.fdesc, "P03=หนี้");
    EXPECT_EQ(session.xcaption, "ข้อความเดิม");
}

TEST_F(DetailListingTest, AnItemWithoutItsTableIsSaidAndNothingProduced) {
    std::filesystem::remove(store::table_file("D02"));
    DetailListing screen(dialogs, session);
    screen.open();
    ASSERT_TRUE(screen.select_code("D02"));
    for (DetailListing::Output o : {DetailListing::Output::Screen, DetailListing::Output::Excel}) {
        screen.set_output(o);
        try {
            screen.print();
            ADD_FAILURE() << "printed";
        } catch (const Error& e) {
            EXPECT_NE(e.message().find("ไม่พบแฟ้มข้อมูลของรายการ D02"), std::string::npos);
        }
    }
    EXPECT_TRUE(dialogs.reports.empty());
    EXPECT_FALSE(std::filesystem::exists(month("D026903.xls")));
}

}  // namespace
}  // namespace kelvara::screens
