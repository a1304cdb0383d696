// The reports as PDF files, through the command line and the Qt painter, read back by poppler's
// pdftotext and pdfinfo: the Thai texts (compared without their marks and blanks, which text
// extraction does not always keep in place), the amounts, the page count, one unit per page.
#include <gtest/gtest.h>

#include "base/error.h"
#include "cli/commands.h"
#include "reportpaint/painter.h"
#include "reportpaint/pdf_file.h"
#include "reports/report.h"
#include "support/report_month.h"
#include "support/thai_text.h"

namespace kelvara::reportpaint {
namespace {

using testing::bare;
using testing::run_output;

class PdfTest : public testing::ReportMonth {
  protected:
    // Runs `kelvara-cli report ARGS` in this process; its output.
    int report(const cli::Args& args, std::string* out = nullptr) {
        ::testing::internal::CaptureStdout();
        int rc = 0;
        try {
            rc = cli::run_report(args);
        } catch (...) {
            ::testing::internal::GetCapturedStdout();
            throw;
        }
        std::string text = ::testing::internal::GetCapturedStdout();
        if (out) *out = text;
        return rc;
    }
    std::string pdf_text(const std::filesystem::path& pdf) {
        return run_output("pdftotext -layout '" + pdf.string() + "' - 2>/dev/null");
    }
    int pages(const std::filesystem::path& pdf) {
        std::string info = run_output("pdfinfo '" + pdf.string() + "' 2>/dev/null");
        std::size_t at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
    }
    ::testing::AssertionResult shows(const std::string& text, const std::string& thai) {
        if (bare(text).find(bare(thai)) != std::string::npos) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no \"" << thai << "\" in\n" << text;
    }
};

TEST_F(PdfTest, TheDetailListingAsPdf) {
    const auto pdf = root_ / "detail.pdf";
    std::string out;
    ASSERT_EQ(report({"detail", "D01", "--pdf", pdf.string()}, &out), 0);
    EXPECT_NE(out.find("บันทึกรายงานไว้ที่  " + pdf.string() + "  เรียบร้อยแล้ว (1 หน้า)"),
              std::string::npos)
        << out;
    EXPECT_EQ(pages(pdf), 1);
    const std::string text = pdf_text(pdf);
    for (const char* t :
         {"สำนักงานเขตพื้นที่การศึกษาประถมศึกษาตัวอย่าง เขต 1", "รายละเอียดบำนาญ (D01)",
          "ประจำเดือน 26 มีนาคม 2569", "หน้า 1/1", "วันที่พิมพ์ 15 มีนาคม 2569", "ชื่อ - นามสกุล",
          "นางบุญมี  ศรีสวัสดิ์", "ว่าที่ร้อยตรีหญิงเพ็ญศรี", "ศรีสุวรรณวงศ์", "รวมทั้งสิ้น"})
        EXPECT_TRUE(shows(text, t));
    for (const char* amount : {"28,500.00", "19,200.50", "16,000.00", "64,527.50"})
        EXPECT_NE(text.find(amount), std::string::npos) << amount;

    ASSERT_EQ(report({"detail", "D01", "--xls"}, &out), 0);
    EXPECT_NE(out.find("D016903.xls"), std::string::npos);
}

TEST_F(PdfTest, TheSummaryAsPdfAllUnitsAndOneUnitPerPage) {
    const auto all = root_ / "summary.pdf", units = root_ / "units.pdf";
    ASSERT_EQ(report({"summary", "--pdf", all.string()}), 0);
    EXPECT_EQ(pages(all), 1);
    std::string text = pdf_text(all);
    for (const char* t : {"แบบสรุปรายรับ-รายจ่าย ประจำเดือน 26 มีนาคม 2569", "บำนาญ", "รายรับ", "คงเหลือ",
                          "นายสมชาย  ใจดี"})
        EXPECT_TRUE(shows(text, t));
    for (const char* amount : {"64,450.50", "65,450.50", "4,850.00", "60,600.50", "-1,500.00"})
        EXPECT_NE(text.find(amount), std::string::npos) << amount;

    ASSERT_EQ(report({"summary", "--per-unit", "--columns", "D01,P03", "--pdf", units.string()}),
              0);
    EXPECT_EQ(pages(units), 3);
    text = pdf_text(units);
    EXPECT_TRUE(shows(text, "หน่วยงาน 101 โรงเรียนบ้านหนองน้ำ"));
    EXPECT_TRUE(shows(text, "รวม โรงเรียนบ้านสวนวิทยา"));
    EXPECT_NE(text.find("20,200.50"), std::string::npos);  // D01 of unit 201
}

TEST_F(PdfTest, TheNegativeBalancesAfterTheSalaryScreenCloses) {
    const auto pdf = root_ / "negative.pdf";
    std::string out;
    ASSERT_EQ(report({"negative", "--pdf", pdf.string()}, &out), 0);
    EXPECT_EQ(pages(pdf), 1);
    const std::string text = pdf_text(pdf);
    EXPECT_TRUE(shows(text, "รายชื่อผู้มียอดเงินคงเหลือติดลบ"));
    EXPECT_TRUE(shows(text, "นางติดลบ  มากมาย"));
    EXPECT_FALSE(shows(text, "นายสมชาย"));
    EXPECT_NE(text.find("-1,500.00"), std::string::npos);
    EXPECT_NE(text.find("P03"), std::string::npos);
}

TEST_F(PdfTest, CommandErrors) {
    std::string out;
    EXPECT_EQ(report({"detail", "D01"}), 2);
    EXPECT_EQ(report({"detail", "D01", "--xls", "--pdf", "x.pdf"}), 2);
    EXPECT_EQ(report({"creditorz", "--xls"}), 2);
    EXPECT_EQ(report({"detail", "D05", "--xls"}, &out), 1);  // no money this month
    EXPECT_NE(out.find("ไม่มีรายการ D05"), std::string::npos);
    EXPECT_THROW(report({"summary", "--columns", "D09", "--xls"}), Error);
}

TEST(QtMeasure, ThaiBreaksAtWordEnds) {
    ensure_gui();
    QtMeasure m(QStringLiteral("Loma"));
    const std::string text = "บำเหน็จค้ำประกัน";
    const double width = m.width("บำเหน็จค้ำ", 10, false) + 1;
    std::vector<std::string> lines = reports::break_lines(text, width, 10, false, m);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0] == "บำเหน็จค้ำ" || lines[0] == "บำเหน็จ") << lines[0];
    EXPECT_EQ(lines[0] + lines[1], text);
    EXPECT_GT(m.width("นายสมชาย", 10, false), m.width("นาย", 10, false));
    EXPECT_DOUBLE_EQ(m.width("1,234.50", 20, false), 2 * m.width("1,234.50", 10, false));
}

TEST(PdfWriter, AnEmptyDocumentIsRefusedAndAFileIsWrittenWhole) {
    reports::Document empty;
    EXPECT_THROW(write_pdf(empty, "/nonexistent/x.pdf"), Error);
    reports::Report r;
    r.layout =
        reports::parse_layout(R"({"columns": [{"caption": "ชื่อ", "field": "NAME"}]})", "t.json");
    r.data.fields = {"NAME"};
    r.data.rows.push_back({std::string("ผู้ใหญ่ลี่")});
    reports::Document doc = lay_out(r);
    const testing::TempFolder dir("paint");
    const auto file = dir / "test.pdf";
    write_pdf(doc, file);
    EXPECT_EQ(testing::slurp(file).substr(0, 5), "%PDF-");
    // The font is embedded, and poppler reads the file without complaint.
    const std::string fonts = run_output("pdffonts '" + file.string() + "' 2>&1");
    EXPECT_NE(fonts.find("CID TrueType      Identity-H       yes"), std::string::npos) << fonts;
    EXPECT_EQ(run_output("pdftotext '" + file.string() + "' /dev/null 2>&1"), "");
    // Shaped Thai comes back whole, tone marks in their places.
    EXPECT_NE(run_output("pdftotext '" + file.string() + "' - 2>/dev/null").find("ผู้ใหญ่ลี่"),
              std::string::npos);
    // Qt's writer, for fonts ours cannot embed, gives the same pages.
    const auto qt_file = dir / "test-qt.pdf";
    ASSERT_TRUE(write_pdf_with_qt(doc, qt_file));
    const std::string info = run_output("pdfinfo '" + qt_file.string() + "' 2>/dev/null");
    ASSERT_NE(info.find("Pages:"), std::string::npos) << info;
    EXPECT_EQ(std::stoi(info.substr(info.find("Pages:") + 6)), 1);
    QImage page = page_image(doc, 0, 50);
    EXPECT_EQ(page.width(), static_cast<int>(doc.width * 50 / 72 + 0.5));
}

}  // namespace
}  // namespace kelvara::reportpaint
