// The year's documents as PDF files from the command line, read back by poppler: a certificate
// page per person holding the identification number, the amounts and the amounts in Thai words;
// one unit's or one person's certificates; the listing's totals; a person's year. And the form
// layout's own faults.
#include <gtest/gtest.h>

#include "base/error.h"
#include "cli/commands.h"
#include "reports/report.h"
#include "support/cli_run.h"
#include "support/outside.h"
#include "support/thai_text.h"
#include "tests/yearend/year_fixture.h"
#include "yearend/documents.h"

namespace kelvara::yearend {
namespace {

using testing::bare;
using testing::fixture_persons;
using testing::fixture_sum;

class YearDocumentsTest : public ::testing::Test {
  protected:
    std::string pdf_text(const std::filesystem::path& pdf) {
        return testing::run_output("pdftotext -layout '" + pdf.string() + "' - 2>/dev/null");
    }
    int pages(const std::filesystem::path& pdf) {
        const std::string info = testing::run_output("pdfinfo '" + pdf.string() + "' 2>/dev/null");
        const std::size_t at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
    }
    ::testing::AssertionResult shows(const std::string& text, const std::string& thai) {
        if (bare(text).find(bare(thai)) != std::string::npos) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no \"" << thai << "\" in\n" << text;
    }
    testing::YearRoot root_;
};

TEST_F(YearDocumentsTest, ACertificatePerPersonWithTheAmountsInFiguresAndWords) {
    const std::filesystem::path pdf = root_.path() / "50tawi.pdf";
    const testing::CliRun r =
        testing::run_command(cli::run_year, {"2569", "--certificates", pdf.string()});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(pages(pdf), 4);
    const std::string text = pdf_text(pdf);
    EXPECT_TRUE(shows(text, "หนังสือรับรองการหักภาษี ณ ที่จ่าย"));
    EXPECT_TRUE(shows(text, "0994000123456"));
    EXPECT_TRUE(shows(text, "สำนักงานเขตพื้นที่การศึกษาประถมศึกษาทดสอบ เขต 1"));
    EXPECT_TRUE(shows(text, "หัก ณ ที่จ่าย"));
    // Page by page, in person code order: the person's number, amounts and words.
    std::vector<std::string> page_texts;
    for (std::size_t at = 0, next; at < text.size(); at = next + 1) {
        next = text.find('\f', at);
        if (next == std::string::npos) next = text.size();
        page_texts.push_back(text.substr(at, next - at));
    }
    for (std::size_t i = 0; i < fixture_persons().size(); ++i) {
        const testing::FixturePerson& f = fixture_persons()[i];
        const money::Satang income = fixture_sum(f, "D01") + fixture_sum(f, "D02");
        const money::Satang tax = fixture_sum(f, "P01");
        ASSERT_LT(i, page_texts.size());
        const std::string& page = page_texts[i];
        EXPECT_NE(page.find(f.id_number), std::string::npos) << page;
        EXPECT_NE(page.find(money::format(income)), std::string::npos) << f.pcode << page;
        EXPECT_NE(page.find(money::format(tax)), std::string::npos) << f.pcode << page;
        EXPECT_TRUE(shows(page, baht_words(tax)));
        EXPECT_TRUE(shows(page, baht_words(income)));
        EXPECT_TRUE(shows(page, f.name));
    }
    // The person without tax: nothing withheld, in words as on the form.
    EXPECT_TRUE(shows(page_texts[3], "ศูนย์บาทถ้วน"));
    // The one who joins in March is paid from March.
    EXPECT_TRUE(shows(page_texts[1], "มีนาคม - ธันวาคม"));
}

TEST_F(YearDocumentsTest, OneUnitsOrOnePersonsCertificates) {
    const std::filesystem::path unit = root_.path() / "unit.pdf", one = root_.path() / "one.pdf";
    EXPECT_EQ(testing::run_command(cli::run_year,
                                   {"2569", "--certificates", unit.string(), "--unit", "002"})
                  .status,
              0);
    EXPECT_EQ(pages(unit), 2);
    EXPECT_NE(pdf_text(unit).find("1100100099999"), std::string::npos);
    EXPECT_EQ(pdf_text(unit).find("3100100000011"), std::string::npos);
    EXPECT_EQ(testing::run_command(cli::run_year, {"2569", "--certificates", one.string(),
                                                   "--person", "3100100000022"})
                  .status,
              0);
    EXPECT_EQ(pages(one), 1);
    const testing::CliRun nobody = testing::run_command(
        cli::run_year, {"2569", "--certificates", one.string(), "--unit", "009"});
    EXPECT_EQ(nobody.status, 1);
    EXPECT_EQ(pages(one), 1);  // the earlier file is left as it was
}

TEST_F(YearDocumentsTest, TheListingAndAPersonsYearAsPdf) {
    const std::filesystem::path listing = root_.path() / "pnd1k.pdf";
    ASSERT_EQ(testing::run_command(cli::run_year, {"2569", "--listing", listing.string()}).status,
              0);
    const std::string text = pdf_text(listing);
    money::Satang income = 0, tax = 0;
    for (const testing::FixturePerson& f : fixture_persons()) {
        income += fixture_sum(f, "D01") + fixture_sum(f, "D02");
        tax += fixture_sum(f, "P01");
        EXPECT_NE(text.find(f.id_number), std::string::npos);
    }
    EXPECT_NE(text.find(money::format(income)), std::string::npos) << text;
    EXPECT_NE(text.find(money::format(tax)), std::string::npos) << text;
    EXPECT_TRUE(shows(text, "ภ.ง.ด.1ก"));
    EXPECT_TRUE(
        shows(text, "ไม่มีข้อมูลสำรองของเดือน มิ.ย. 2569"));  // the missing month, named on the listing
    EXPECT_TRUE(shows(text, "หน้า 1/1"));

    const std::filesystem::path person = root_.path() / "person.pdf";
    ASSERT_EQ(testing::run_command(cli::run_year,
                                   {"2569", "--person", "3100100000011", "--pdf", person.string()})
                  .status,
              0);
    const std::string p = pdf_text(person);
    EXPECT_TRUE(shows(p, "สหกรณ์"));
    EXPECT_NE(p.find(money::format(fixture_sum(fixture_persons()[0], "P02"))), std::string::npos)
        << p;
}

TEST(FormLayout, FaultsNameTheKey) {
    const char* bad[] = {
        R"({"form": {"texts": [{"x_mm": 1, "y_mm": 1, "w_mm": 10, "h_mm": 5, "txt": "a"}]}})",
        R"({"form": {"texts": [{"x_mm": 1, "y_mm": 1, "w_mm": 10, "text": "a"}]}})",
        R"({"form": {"boxes": [{"x_mm": 1, "y_mm": 1, "w_mm": 999, "h_mm": 5}]}})",
        R"({"form": {"texts": []}, "columns": [{"field": "A"}]})",
    };
    for (const char* json : bad) {
        try {
            reports::parse_layout(json, "x.json");
            ADD_FAILURE() << json;
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Layout) << json;
            EXPECT_NE(e.message().find("x.json"), std::string::npos) << e.message();
        }
    }
    // A page per row; a text too wide for its box is made smaller, a wrapped one broken.
    reports::Report r;
    r.layout = reports::parse_layout(
        R"({"form": {"texts": [
              {"x_mm": 10, "y_mm": 10, "w_mm": 20, "h_mm": 6, "text": "{NAME} {office}"},
              {"x_mm": 10, "y_mm": 20, "w_mm": 20, "h_mm": 20, "text": "{NAME} {NAME}", "wrap": true},
              {"x_mm": 10, "y_mm": 50, "w_mm": 40, "h_mm": 6, "text": "{PAID}"}],
            "boxes": [{"x_mm": 5, "y_mm": 5, "w_mm": 100, "h_mm": 50}]}})",
        "f.json");
    r.data.fields = {"NAME", "PAID"};
    r.data.rows = {{std::string("aaaaaaaaaa bbbbbbbbbb"), money::Satang{123456}},
                   {std::string("c"), money::Satang{0}}};
    r.params = {{"office", "X"}};
    const reports::Document doc = reports::lay_out(r, reports::FixedMeasure(), Date{2027, 1, 1});
    ASSERT_EQ(doc.pages.size(), 2u);
    // The lines are the pages' shared background; every text here has a field.
    ASSERT_EQ(doc.backgrounds.size(), 1u);
    EXPECT_EQ(doc.backgrounds[0].lines.size(), 4u);
    EXPECT_EQ(doc.pages[1].background, 0);
    EXPECT_EQ(doc.pages[0].texts[0].text, "aaaaaaaaaa bbbbbbbbbb X");
    EXPECT_LT(doc.pages[0].texts[0].size, 10.0f);
    EXPECT_GT(doc.pages[0].texts.size(), 4u);  // the wrapped text in lines
    EXPECT_EQ(doc.pages[0].texts.back().text, "1,234.56");
    EXPECT_EQ(doc.pages[1].texts[0].text, "c X");
    EXPECT_EQ(doc.pages[1].texts.back().text, "0.00");
}

}  // namespace
}  // namespace kelvara::yearend
