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
        // The capture has to end on the way out of an exception too: googletest allows one stdout
        // capture at a time, and a later CaptureStdout would abort the run. The exception then
        // goes on to the caller, and `out` stays untouched.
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
        // stoi skips the blanks after "Pages:" and stops at the line's end. When pdfinfo gives no
        // such line, as for a file it cannot read, the -1 fails a comparison with a real page
        // count.
        return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
    }
    ::testing::AssertionResult shows(const std::string& text, const std::string& thai) {
        // Both sides are stripped alike, line ends included, so a text the report wrapped onto two
        // lines can still match. A `thai` of nothing but marks and blanks would match anything.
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
    // Amounts are plain ASCII with no marks to lose, so they are searched in the raw text,
    // separators and decimals included.
    for (const char* amount : {"28,500.00", "19,200.50", "16,000.00", "64,527.50"})
        EXPECT_NE(text.find(amount), std::string::npos) << amount;

    // The same `out` is overwritten here. The file name joins the item D01 with 6903, the year
    // 2569 and month 3 of the heading.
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
    // The figures hang together: 65,450.50 less 4,850.00 leaves 60,600.50.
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
    // Here the stripping makes the check stricter: the name would be found even if extraction had
    // lost its marks or blanks. The summary test looks for the same person and expects him.
    EXPECT_FALSE(shows(text, "นายสมชาย"));
    EXPECT_NE(text.find("-1,500.00"), std::string::npos);
    EXPECT_NE(text.find("P03"), std::string::npos);
}

// What each of four independent readers extracts from a PDF, and whether that reader may put
// Thai marks elsewhere than the text has them (then names are compared without their marks).
struct Reader {
    const char* name;
    std::string command;  // {} for the file
    bool moves_marks;
};

std::vector<Reader> readers() {
    return {{"pdftotext", "pdftotext '{}' - 2>/dev/null", true},
            {"mutool", "mutool draw -q -F txt '{}' 2>/dev/null", false},
            {"pdfminer", "pdf2txt '{}' 2>/dev/null", false},
            {"txtwrite",
             "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=txtwrite -sOutputFile=- '{}' 2>/dev/null",
             false}};
}

// UTF-8 without blanks, SARA AM as the NIKHAHIT and SARA AA it is drawn with.
std::string unspaced(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\n' && c != '\t' && c != '\f') out += c;
    for (std::size_t at; (at = out.find("\u0E33")) != std::string::npos;)
        out.replace(at, 3, "\u0E4D\u0E32");
    return out;
}

TEST_F(PdfTest, EveryReaderFindsEveryName) {
    const auto detail = root_ / "detail.pdf", summary = root_ / "summary.pdf";
    ASSERT_EQ(report({"detail", "D01", "--pdf", detail.string()}), 0);
    ASSERT_EQ(report({"summary", "--pdf", summary.string()}), 0);
    // The summary's name column is narrow: the longest name goes on two lines there.
    const std::vector<std::string> names = {"นายสมชาย  ใจดี", "นางบุญมี  ศรีสวัสดิ์", "นางติดลบ  มากมาย",
                                            "คนนอก  ทะเบียน", "ว่าที่ร้อยตรีหญิงเพ็ญศรี  ศรีสุวรรณวงศ์"};
    const std::vector<std::string> summary_names = {"นายสมชาย  ใจดี", "นางบุญมี  ศรีสวัสดิ์",
                                                    "นางติดลบ  มากมาย", "ว่าที่ร้อยตรีหญิงเพ็ญศรี"};
    for (const Reader& r : readers())
        for (const auto& [pdf, wanted, title] :
             {std::tuple{detail, &names, "รายละเอียดบำนาญ (D01)"},
              std::tuple{summary, &summary_names, "แบบสรุปรายรับ-รายจ่าย ประจำเดือน 26 มีนาคม 2569"}}) {
            std::string cmd = r.command;
            cmd.replace(cmd.find("{}"), 2, pdf.string());
            const std::string text = run_output(cmd);
            std::vector<std::string> texts = *wanted;
            texts.push_back(title);
            for (const std::string& name : texts) {
                const bool found = r.moves_marks
                                       ? bare(text).find(bare(name)) != std::string::npos
                                       : unspaced(text).find(unspaced(name)) != std::string::npos;
                EXPECT_TRUE(found)
                    << r.name << " " << pdf.filename() << ": no \"" << name << "\" in\n"
                    << text;
            }
        }
}

TEST_F(PdfTest, CommandErrors) {
    std::string out;
    EXPECT_EQ(report({"detail", "D01"}), 2);
    EXPECT_EQ(report({"detail", "D01", "--xls", "--pdf", "x.pdf"}), 2);
    EXPECT_EQ(report({"creditorz", "--xls"}), 2);
    EXPECT_EQ(report({"detail", "D05", "--xls"}, &out), 1);  // no money this month
    EXPECT_NE(out.find("ไม่มีรายการ D05"), std::string::npos);
    // A column the screen does not list is its refusal, on standard output like the others.
    EXPECT_EQ(report({"summary", "--columns", "D09", "--xls"}, &out), 1);
    EXPECT_NE(out.find("ไม่มีรายการ D09 ในรายการที่เลือกได้"), std::string::npos) << out;
}

TEST(QtMeasure, ThaiBreaksAtWordEnds) {
    // Qt needs its GUI application object before fonts can be measured, so this goes ahead of
    // QtMeasure.
    ensure_gui();
    QtMeasure m(QStringLiteral("Loma"));
    const std::string text = "บำเหน็จค้ำประกัน";
    // The extra point keeps rounding from pushing the first part over the limit, while the whole
    // text stays too wide for one line.
    const double width = m.width("บำเหน็จค้ำ", 10, false) + 1;
    std::vector<std::string> lines = reports::break_lines(text, width, 10, false, m);
    ASSERT_EQ(lines.size(), 2u);
    // Both are word ends, and either is accepted. The text has no blanks to drop, so the two lines
    // joined must give it back exactly.
    EXPECT_TRUE(lines[0] == "บำเหน็จค้ำ" || lines[0] == "บำเหน็จ") << lines[0];
    EXPECT_EQ(lines[0] + lines[1], text);
    EXPECT_GT(m.width("นายสมชาย", 10, false), m.width("นาย", 10, false));
    // Widths must scale exactly with the font size; metrics rounded to whole pixels would fail
    // here.
    EXPECT_DOUBLE_EQ(m.width("1,234.50", 20, false), 2 * m.width("1,234.50", 10, false));
}

// A heading longer than its line goes on to the next at a word end, centred, clear of the page
// number and the print date beside it; nothing on the page touches another text. The page as
// pdftoppm draws it shows the office name on two lines.
TEST(PdfWriter, ALongHeadingWrapsClearOfThePageNumber) {
    ensure_gui();
    const std::string office =
        "สำนักงานเขตพื้นที่การศึกษาประถมศึกษาและมัธยมศึกษาจังหวัดพระนครศรีอยุธยา เขต 2 "
        "(ศูนย์บริการ)";
    reports::Report r;
    r.layout = reports::parse_layout(
        R"({"page": {"orientation": "portrait"},
            "heading": {"lines": ["{office}", "รายละเอียดบำนาญ"], "page_number": true,
                        "print_date": true},
            "columns": [{"caption": "ชื่อ", "field": "NAME", "stretch": true}]})",
        "t.json");
    r.params = {{"office", office}};
    r.data.fields = {"NAME"};
    r.data.rows.push_back({std::string("ผู้ใหญ่ลี่")});
    const reports::Document doc = lay_out(r);
    ASSERT_EQ(doc.pages.size(), 1u);
    QtMeasure m(QStringLiteral("Loma"));
    // Where each text is drawn: its box, narrowed to its width as aligned.
    struct Extent {
        double x0, x1, y0, y1;
        std::string text;
    };
    std::vector<Extent> drawn;
    std::string heading;
    for (const reports::Text& t : doc.pages[0].texts) {
        if (t.text.empty()) continue;
        const double w = m.width(t.text, t.size, t.bold);
        EXPECT_LE(w, t.w + 0.01) << t.text;
        double x = t.x;
        if (t.align == reports::Align::Right) x = t.x + t.w - w;
        if (t.align == reports::Align::Centre) x = t.x + (t.w - w) / 2;
        drawn.push_back({x, x + w, t.y, t.y + t.h, t.text});
        if (t.bold && t.y < 100) heading += t.text;
    }
    EXPECT_EQ(bare(heading), bare(office));
    for (std::size_t a = 0; a < drawn.size(); ++a)
        for (std::size_t b = a + 1; b < drawn.size(); ++b) {
            const Extent &p = drawn[a], &q = drawn[b];
            const bool apart =
                p.x1 <= q.x0 || q.x1 <= p.x0 || p.y1 <= q.y0 + 0.01 || q.y1 <= p.y0 + 0.01;
            EXPECT_TRUE(apart) << "\"" << p.text << "\" touches \"" << q.text << "\"";
        }
    const testing::TempFolder dir("heading");
    const auto file = dir / "heading.pdf";
    write_pdf(doc, file);
    EXPECT_TRUE(
        bare(run_output("pdftotext '" + file.string() + "' - 2>/dev/null")).find(bare("หน้า 1/1")) !=
        std::string::npos);
    if (const char* keep = std::getenv("KELVARA_KEEP_PNG"))
        std::system(
            ("pdftoppm -r 110 -png -singlefile '" + file.string() + "' '" + keep + "'").c_str());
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
    // The font is embedded as a subset with its ToUnicode map (the whole of Loma is over 50 KB
    // deflated), and poppler, qpdf and Ghostscript read the file without complaint.
    const std::string fonts = run_output("pdffonts '" + file.string() + "' 2>&1");
    EXPECT_NE(fonts.find("CID TrueType      Identity-H       yes yes yes"), std::string::npos)
        << fonts;
    EXPECT_LT(std::filesystem::file_size(file), 20000u);
    EXPECT_EQ(run_output("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage '" + file.string() +
                         "' 2>&1 | grep -v 'ICC support'"),
              "");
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
