// The creditor form: main and joined creditors, the per-person amounts, the three workbooks (read
// back with our reader and with xlrd for widths, colours and cell types), and the screen model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>

#include "base/cp874.h"
#include "base/error.h"
#include "base/paths.h"
#include "cli/commands.h"
#include "creditor/creditor_form.h"
#include "creditor_root.h"
#include "ledger/ledger.h"
#include "screens/creditor_form.h"
#include "screens/dialogs.h"
#include "sheet/xls_reader.h"
#include "store/store.h"
#include "support/data_folder.h"
#include "support/outside.h"
#include "support/table_rows.h"

namespace kelvara::screens {
namespace {

namespace stdfs = std::filesystem;
using table::Table;
using testing::add_row;
using testing::Values;

using testing::Rows;
using testing::run_output;
using testing::sheet_text;
using CreditorFormTest = testing::CreditorRoot;

// P02 main with P03 joined to it, P04 main; a person owing nothing is left out and the sequence
// numbers keep the gap; the three files hold what the office sends.
TEST_F(CreditorFormTest, MainAndJoinedCreditorsFillTheThreeWorkbooks) {
    add_person("3100100000011", "หนึ่ง", {{"p02", "100.00"}, {"p03", "50.00"}});
    add_person("3100100000022", "สอง", {{"d01", "9000.00"}});
    add_person("3100100000033", "สาม", {{"p04", "30.25"}});
    set_mcode("P03", "P02");

    CreditorForm form(dialogs, session);
    form.open();
    EXPECT_TRUE(session.menu_locked);
    ASSERT_EQ(form.items().size(), 3u);
    EXPECT_EQ(form.main_count(), 2u);
    EXPECT_TRUE(form.items()[1].joined);
    EXPECT_EQ(form.items()[1].colour(), CreditorForm::kJoinedColour);
    ASSERT_TRUE(form.prepare()) << dialogs.last();

    EXPECT_EQ(sheet_text(month_file("BDesc_6903.xls"), true),
              (Rows{{"SEQ_ID", "NAME", "PCODE", "CHANAME", "CREDIT", "N01", "N02"},
                    {"ลำดับที่", "ชื่อ - นามสกุล", "เลขประจำตัวประชาชน", "จังหวัด", "รวมเป็นเงิน",
                     "เจ้าหนี้รายที่1", "เจ้าหนี้รายที่2"},
                    {"", "", "", "", "", "เบิกหักฯ", "บำเหน็จค้ำประกัน"}}));
    EXPECT_EQ(sheet_text(month_file("BSala_6903.xls"), true),
              (Rows{{"SEQ_ID", "NAME", "PCODE", "CHANAME", "CREDIT", "N01", "N02"},
                    {"1", "นายหนึ่ง  ทดสอบ", "3100100000011", "นครทดสอบ", "150", "150", "0"},
                    {"3", "นายสาม  ทดสอบ", "3100100000033", "นครทดสอบ", "30.25", "0", "30.25"}}));

    Rows f = sheet_text(month_file("สรจ6_6903.xls"), true);
    ASSERT_EQ(f.size(), 12u);
    EXPECT_EQ(f[0][0], "แบบแจ้งรายการเจ้าหนี้ของผู้รับเบี้ยหวัดบำนาญปกติ ของส่วนราชการผู้เบิก");
    EXPECT_EQ(f[0][15], "(แบบ สรจ.6)");
    EXPECT_EQ(f[1], (std::vector<std::string>{"ประจำเดือน", "มีนาคม", "พ.ศ.", "2569"}));
    EXPECT_EQ(f[2], (std::vector<std::string>{"รหัสหน่วยงาน", "20004", "ชื่อส่วนราชการผู้เบิก",
                                              "สำนักงานเขตพื้นที่การศึกษาประถมศึกษาทดสอบ เขต 1"}));
    EXPECT_EQ(f[3], (std::vector<std::string>{"กรม", "สพฐ.", "กระทรวง", "ศึกษาธิการ"}));
    EXPECT_EQ(f[4][5].substr(0, 30), std::string("รายการที่ผู้รับบำเหน็จบำนาญปกติ").substr(0, 30));
    EXPECT_EQ(f[5],
              (std::vector<std::string>{"", "", "", "", "", "เบิกหักฯ", "บำเหน็จค้ำประกัน", "เจ้าหนี้รายที่3",
                                        "เจ้าหนี้รายที่4", "เจ้าหนี้รายที่5", "เจ้าหนี้รายที่6", "เจ้าหนี้รายที่7",
                                        "เจ้าหนี้รายที่8", "เจ้าหนี้รายที่9", "เจ้าหนี้รายที่10", "หมายเหตุ"}));
    EXPECT_EQ(f[6],
              (std::vector<std::string>{"1", "นายหนึ่ง  ทดสอบ", "3100100000011", "นครทดสอบ", "150",
                                        "150", "0", "0", "0", "0", "0", "0", "0", "0", "0"}));
    EXPECT_EQ(f[7][0], "3");
    EXPECT_TRUE(f[8].empty());
    EXPECT_EQ(f[9][10], "ลงชื่อ    " + std::string(35, '_') + "     ผู้เบิก");
    EXPECT_EQ(f[10][10], std::string(14, ' ') + "(" + std::string(34, '_') + " )");
    EXPECT_EQ(f[11][10], "ตำแหน่ง   " + std::string(35, '_'));

    ASSERT_EQ(form.file_display().size(), 4u);
    EXPECT_EQ(form.file_display()[3], "ไฟล์ สรจ.6=  " + month_file("สรจ6_6903.xls").string());

    // An independent reader: widths, the blue cells, numbers as numbers and codes as text.
    std::string probe =
        "import sys, xlrd\n"
        "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
        "s = b.sheet_by_index(0)\n"
        "print([round(s.colinfo_map[c].width / 256) for c in range(16)])\n"
        "blue = sorted((r, c) for r in range(6) for c in range(16)\n"
        "    if b.colour_map.get(b.font_list[b.xf_list[s.cell_xf_index(r, "
        "c)].font_index].colour_index) == (0, 0, 255))\n"
        "print(blue)\n"
        "print([s.cell_type(6, c) for c in range(6)])\n";
    stdfs::path py = root_ / "probe.py";
    std::ofstream(py) << probe;
    std::string out = run_output(std::string(KELVARA_PYTHON) + " " + py.string() + " '" +
                                 month_file("สรจ6_6903.xls").string() + "'");
    EXPECT_EQ(out,
              "[12, 28, 17, 15, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12]\n"
              "[(1, 1), (1, 3), (2, 1), (2, 3), (3, 1), (3, 3)]\n"
              "[1, 1, 1, 1, 2, 2]\n");
    // The two lists as xlrd sees them: the per-person amounts are numbers, codes are text.
    std::string types =
        "import sys, xlrd\n"
        "for f in sys.argv[1:]:\n"
        "    s = xlrd.open_workbook(f).sheet_by_index(0)\n"
        "    print(s.nrows, [s.cell_type(s.nrows - 1, c) for c in range(s.ncols)])\n";
    std::ofstream(py) << types;
    out = run_output(std::string(KELVARA_PYTHON) + " " + py.string() + " '" +
                     month_file("BDesc_6903.xls").string() + "' '" +
                     month_file("BSala_6903.xls").string() + "'");
    EXPECT_EQ(out, "3 [0, 0, 0, 0, 0, 1, 1]\n3 [1, 1, 1, 1, 2, 2, 2]\n");
    form.close();
    EXPECT_FALSE(session.menu_locked);
}

// LibreOffice opens the form as the pension office would: its cells come out of a CSV export.
TEST_F(CreditorFormTest, LibreOfficeReadsTheForm) {
    if (!stdfs::exists("/usr/bin/soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    add_person("3100100000011", "หนึ่ง", {{"p02", "1,234.50"}});
    CreditorForm form(dialogs, session);
    form.open();
    ASSERT_TRUE(form.prepare());
    form.close();
    const stdfs::path out = root_ / "lo";
    std::string cmd = "cd '" + root_.string() + "' && /usr/bin/soffice --headless --norestore " +
                      "-env:UserInstallation=file://" + (root_ / "profile").string() +
                      " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir '" +
                      out.string() + "' '" + month_file("สรจ6_6903.xls").string() +
                      "' >/dev/null 2>&1";
    ASSERT_EQ(testing::run_status(cmd), 0);
    std::string csv = testing::slurp(out / "สรจ6_6903.csv");
    EXPECT_NE(csv.find("ประจำเดือน,มีนาคม,พ.ศ.,2569"), std::string::npos) << csv;
    EXPECT_NE(csv.find("รหัสหน่วยงาน,20004,"), std::string::npos);
    EXPECT_NE(csv.find("\n1,นายหนึ่ง  ทดสอบ,3100100000011,นครทดสอบ,1234.50,1234.50,0.00,"),
              std::string::npos)
        << csv;
}

// Catalogue rules: the last of two items joined to one main creditor wins; an item joined to an
// item that is no main creditor is left off; a main creditor without money keeps its number and
// its joined item's amounts appear nowhere; P01 is never a creditor, whatever its mcode.
TEST_F(CreditorFormTest, NumberingAndJoiningFollowTheCatalogue) {
    add_items(8);
    add_person("3100100000011", "หนึ่ง",
               {{"p01", "5.00"},
                {"p03", "10.00"},
                {"p05", "1.00"},
                {"p06", "2.00"},
                {"p07", "4.00"},
                {"p08", "8.00"}});
    set_mcode("P05", "P03");  // joined to P03, then replaced by P06
    set_mcode("P06", "P03");
    set_mcode("P07", "P08");
    set_mcode("P08", "P02");  // P08 is joined itself: P07 has no main creditor
    set_mcode("P01", "P01");

    CreditorForm form(dialogs, session);
    form.open();
    ASSERT_TRUE(form.prepare());
    const creditor::Listing& l = form.listing();
    std::vector<std::string> numbers;
    for (const creditor::Creditor& c : l.creditors)
        numbers.push_back(c.number + "=" + c.dcode + "+" + c.dcode2 + (c.marked ? "*" : ""));
    // P02 and P04 have no money: numbered, not marked. P08 joins P02, which has none.
    EXPECT_EQ(numbers, (std::vector<std::string>{"N01=P02+P08", "N02=P03+P06*", "N03=P04+"}));
    ASSERT_EQ(l.owing().size(), 1u);
    EXPECT_EQ(l.owing()[0]->credit, 1200);  // P03 10.00 + P06 2.00
    Rows f = sheet_text(month_file("สรจ6_6903.xls"), true);
    EXPECT_EQ(f[5][5], "เจ้าหนี้รายที่1");
    EXPECT_EQ(f[5][6], "หนี้");
    EXPECT_EQ(f[6][4], "12");
    EXPECT_EQ(f[6][5], "0");
    EXPECT_EQ(f[6][6], "12");
}

// The join list: a main creditor offers every creditor item with money, a joined item only its
// main creditor and itself. Changes wait until "บันทึก"; "ยกเลิก" drops them; preparing keeps them.
TEST_F(CreditorFormTest, JoinChoicesPendingChangesAndPreparingKeepsThem) {
    add_person("3100100000011", "หนึ่ง", {{"p02", "1.00"}, {"p03", "2.00"}, {"p04", "3.00"}});
    CreditorForm form(dialogs, session);
    form.open();
    ASSERT_EQ(form.items().size(), 3u);
    form.select(1);  // P03
    EXPECT_EQ(form.status_text(), CreditorForm::kMainStatus);
    std::vector<std::string> codes;
    for (const auto& c : form.join_choices()) codes.push_back(c.code);
    EXPECT_EQ(codes, (std::vector<std::string>{"P02", "P03", "P04"}));
    ASSERT_TRUE(form.set_join("P02"));
    EXPECT_EQ(form.status_text(), CreditorForm::kJoinedStatus);
    codes.clear();
    for (const auto& c : form.join_choices()) codes.push_back(c.code);
    EXPECT_EQ(codes, (std::vector<std::string>{"P02", "P03"}));
    EXPECT_FALSE(form.set_join("P04"));
    EXPECT_EQ(form.main_count(), 3u);  // counted again only at "บันทึก"
    form.cancel();
    EXPECT_EQ(form.join_code(), "P03");

    ASSERT_TRUE(form.set_join("P04"));
    ASSERT_TRUE(form.prepare());
    EXPECT_FALSE(form.has_pending());
    EXPECT_EQ(form.main_count(), 2u);
    EXPECT_EQ(form.listing().owing()[0]->amounts,
              (std::vector<money::Satang>{100, 500}));  // P02; P04 with P03
    form.close();
    Table bdesc = store::open_table("BDesc", table::OpenMode::Shared);
    for (table::RowId r : bdesc.rows())
        if (bdesc.text(r, "dcode") == "P03") EXPECT_EQ(bdesc.text(r, "mcode"), "P04");
}

// Names without title on request; a negative balance blocks the preparing with the notice.
TEST_F(CreditorFormTest, PlainNamesAndANegativeBalanceBlocks) {
    add_person("3100100000011", "หนึ่ง", {{"d01", "10.00"}, {"p02", "1.00"}});
    {
        CreditorForm form(dialogs, session);
        form.open();
        form.set_name_choice(1);
        ASSERT_TRUE(form.prepare());
        EXPECT_EQ(form.listing().owing()[0]->name, cp874::tis("หนึ่ง  ทดสอบ"));
    }
    add_person("3100100000022", "สอง", {{"d01", "0.00"}, {"p02", "5.00"}});
    CreditorForm form(dialogs, session);
    form.open();
    // The refusal names whom to put right: code, name and balance.
    EXPECT_EQ(dialogs.last(), std::string(CreditorForm::kNegative) +
                                  " (ยอดคงเหลือติดลบ 1 ราย)\n3100100000022  " + "นายสอง  ทดสอบ" +
                                  "  ยอดคงเหลือ -5.00");
    EXPECT_FALSE(form.prepare_enabled());
    EXPECT_FALSE(form.prepare());
}

// Creditors above the form's ten are in the two lists and in the total, and a notice names them.
TEST_F(CreditorFormTest, CreditorsBeyondTenAreNamedInANotice) {
    add_items(13);
    Values amounts;
    for (int k = 2; k <= 13; ++k) {
        char code[4];
        std::snprintf(code, sizeof code, "p%02d", k);
        amounts.push_back({code, "1.00"});
    }
    amounts.push_back({"d01", "100.00"});
    add_person("3100100000011", "หนึ่ง", amounts);
    CreditorForm form(dialogs, session);
    form.open();
    ASSERT_TRUE(form.prepare());
    EXPECT_NE(dialogs.last().find("P12"), std::string::npos) << dialogs.last();
    EXPECT_NE(dialogs.last().find("P13"), std::string::npos);
    Rows list = sheet_text(month_file("BSala_6903.xls"), true);
    EXPECT_EQ(list[0].size(), 5u + 12u);
    EXPECT_EQ(list[1][4], "12");
    Rows f = sheet_text(month_file("สรจ6_6903.xls"), true);
    EXPECT_EQ(f[6][4], "12");
    EXPECT_EQ(f[6].size(), 15u);  // F..O: ten creditors
}

// With no creditor money at all: five fixed columns, no person rows, numbered headings.
TEST_F(CreditorFormTest, NoCreditorWithMoney) {
    add_person("3100100000011", "หนึ่ง", {{"d01", "100.00"}});
    CreditorForm form(dialogs, session);
    form.open();
    EXPECT_TRUE(form.items().empty());
    ASSERT_TRUE(form.prepare());
    EXPECT_EQ(sheet_text(month_file("BDesc_6903.xls"), true)[0].size(), 5u);
    EXPECT_EQ(sheet_text(month_file("BSala_6903.xls"), true).size(), 1u);
    Rows f = sheet_text(month_file("สรจ6_6903.xls"), true);
    ASSERT_EQ(f.size(), 10u);
    EXPECT_EQ(f[5][5], "เจ้าหนี้รายที่1");
    EXPECT_EQ(f[5][14], "เจ้าหนี้รายที่10");
}

// The command line: joins as the screen allows them (a join the list does not offer is refused
// and writes nothing), then prepares.
TEST_F(CreditorFormTest, CommandJoinsThenPrepares) {
    add_person("3100100000011", "หนึ่ง", {{"p02", "1.00"}, {"p03", "2.00"}});
    auto run = [](const cli::Args& args) {
        ::testing::internal::CaptureStdout();
        int status = 1;
        std::string refused;
        try {
            status = cli::run_report(args);
        } catch (const kelvara::Error& e) {  // as the program's main() reports it
            refused = e.message();
        }
        std::string out = ::testing::internal::GetCapturedStdout() + refused;
        return std::make_pair(status, out);
    };
    auto [refused, why] = run({"creditor", "--join", "P03=P09"});
    EXPECT_EQ(refused, 1);
    EXPECT_NE(why.find("P09"), std::string::npos);
    EXPECT_FALSE(stdfs::exists(month_file("BSala_6903.xls")));

    const stdfs::path pdf = root_ / "form.pdf";
    auto [status, out] =
        run({"creditor", "--join", "p03=p02", "--plain-names", "--pdf", pdf.string()});
    if (status == 1 && out.find("บันทึกเป็น PDF ไม่ได้") != std::string::npos)
        GTEST_SKIP() << "built without the PDF writer (it paints with Qt): " << out;
    EXPECT_EQ(status, 0) << out;
    // The form for paper: the report layout bbabb6 rendered to PDF, its text read back.
    std::string text = run_output("pdftotext -layout '" + pdf.string() + "' -");
    EXPECT_NE(text.find("3100100000011"), std::string::npos) << text;
    EXPECT_NE(text.find("นครทดสอบ"), std::string::npos) << text;
    EXPECT_NE(text.find("20004"), std::string::npos) << text;
    EXPECT_NE(out.find("ไฟล์ สรจ.6=  "), std::string::npos) << out;
    Rows list = sheet_text(month_file("BSala_6903.xls"), true);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1],
              (std::vector<std::string>{"1", "หนึ่ง  ทดสอบ", "3100100000011", "นครทดสอบ", "3", "3"}));
    EXPECT_EQ(run({"report"}).first, 2);
}

}  // namespace
}  // namespace kelvara::screens
