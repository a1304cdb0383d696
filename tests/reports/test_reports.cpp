// The report engine without widgets: the layouts the program brings along, damaged layouts, line
// breaks of long Thai names, page breaks with carried totals, groups with subtotals on pages of
// their own, and the page headings numbered "หน้า n/N" once the count is known.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "base/error.h"
#include "base/paths.h"
#include "reports/report.h"
#include "store/report_layouts.h"
#include "support/table_rows.h"
#include "support/temp_folder.h"

namespace kelvara::reports {
namespace {

namespace stdfs = std::filesystem;

// The print date handed to every layout here. It is a fixed day so that the heading can be checked
// word for word: the year 2026 is printed in the Buddhist era, 2026 + 543 = 2569.
const Date kToday{2026, 3, 15};

// Compares whole texts, not parts of them, so a heading is found only when it was drawn as one
// piece with its placeholders already filled in.
bool has(const Page& p, const std::string& text) {
    for (const Text& t : p.texts)
        if (t.text == text) return true;
    return false;
}

// The text drawn right of the label `label` on the same line (the first total column).
std::string after(const Page& p, const std::string& label) {
    // Goes by the order of `texts`, not by coordinates: the amount must directly follow its label
    // in the list. The first match wins, and a label that is missing or last gives an empty
    // string, which no formatted amount equals. Writing the bound as `i + 1 < size` also keeps an
    // empty page from wrapping round below zero.
    for (std::size_t i = 0; i + 1 < p.texts.size(); ++i)
        if (p.texts[i].text == label) return p.texts[i + 1].text;
    return {};
}

// `extra` is pasted in just before the closing brace, so it has to start with a comma, as the
// group layout further down does. The amount is the third column, which is why the tests look for
// its total at index 2.
Layout simple_layout(const std::string& extra = {}) {
    return parse_layout(R"({
      "page": {"orientation": "portrait"},
      "heading": {"lines": ["{office}", "ประจำเดือน {month}"]},
      "columns": [
        {"caption": "ลำดับ", "value": "#", "width_mm": 12},
        {"caption": "ชื่อ - นามสกุล", "field": "NAME", "width_mm": 40},
        {"caption": "จำนวนเงิน", "field": "MONEY", "format": "amount", "total": true, "width_mm": 30}
      ],
      "carry": true,
      "totals": "รวมทั้งสิ้น")" +
                            extra + "}",
                        "test.json");
}

// Row i gets 100 * (i + 1) satang, so the amounts run 1.00, 2.00, up to n.00 and any total can be
// worked out as a triangular number. Without `unit_of_half` all rows belong to unit 101; with it
// the first n / 2 rows stay in 101 and the rest move to the given unit, already in group order.
Report report_of(Layout layout, std::size_t n, const std::string& unit_of_half = {}) {
    Report r;
    r.layout = std::move(layout);
    r.data.fields = {"NAME", "MONEY", "SCODE"};
    for (std::size_t i = 0; i < n; ++i)
        r.data.rows.push_back(
            {std::string("นายสมชาย  ใจดี"), money::Satang(100 * (i + 1)),
             std::string(i < n / 2 || unit_of_half.empty() ? "101" : unit_of_half)});
    r.params = {{"office", "สำนักงานทดสอบ"}, {"month", "31 มีนาคม 2569"}};
    return r;
}

TEST(ReportLayouts, EveryLayoutTheProgramBringsIsReadable) {
    std::set<std::string> names;
    for (const store::ReportLayoutFile& f : store::report_layouts())
        names.insert(std::string(f.name));
    // The whole set is compared, so adding, renaming or dropping a built-in layout fails here
    // until this list is changed with it.
    EXPECT_EQ(names, (std::set<std::string>{"bbabb6.json", "bcritical.json", "babbp1.json",
                                            "pbabb1.json", "pbabb1s.json", "pbabbd.json",
                                            "bhistory.json", "baudit.json", "bprevimp.json",
                                            "year50.json", "yearlist.json", "yearperson.json"}));
    for (const store::ReportLayoutFile& f : store::report_layouts()) {
        SCOPED_TRACE(std::string(f.name));
        Layout l = parse_layout(f.bytes, std::string(f.name));
        // A listing has columns, a form (the certificate) its texts.
        EXPECT_EQ(l.columns.empty(), l.form.has_value());
        if (l.form) EXPECT_FALSE(l.form->texts.empty());
    }
}

TEST(ReportLayouts, ADamagedLayoutNamesTheFileAndTheFault) {
    // Each case pairs a layout holding one fault with a piece of the message that must describe
    // it. A width of 900, for instance, has to be answered with the permitted range of 3 to 400.
    const struct {
        const char* json;
        const char* fault;
    } cases[] = {
        {R"({"columns": [ {"field": "A"} )", "รูปแบบ JSON ผิดที่ตำแหน่ง"},
        {R"({"colums": []})", "ไม่รู้จักคีย์ \"colums\""},
        {R"({"columns": []})", "ต้องมี \"columns\""},
        {R"({"columns": [{"caption": "x"}]})", "ต้องมี \"field\" หรือ \"value\""},
        {R"({"columns": [{"field": "A", "width_mm": 900}]})", "ต้องอยู่ระหว่าง 3 ถึง 400"},
        {R"({"columns": [{"field": "A", "align": "middle"}]})", "\"align\" ต้องเป็น"},
        {R"({"columns": [{"field": "A", "total": true}]})", "คอลัมน์ที่รวมยอดต้องเป็นจำนวนเงิน"},
        {R"({"columns": [{"value": "F01 + ", "format": "amount"}]})", "ไม่ครบ"},
        {R"({"columns": [{"field": "A"}], "page": {"orientation": "sideways"}})",
         "\"orientation\""},
        {R"({"columns": [{"field": "A", "stretch": "yes"}]})", "ต้องเป็น true หรือ false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            // Has to throw: the failure after it is reached only when a damaged layout was
            // accepted. The file name is passed in merely to be quoted in the message, since no
            // file is read here.
            parse_layout(c.json, "babbp1.json");
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Layout);
            EXPECT_NE(e.message().find("babbp1.json"), std::string::npos) << e.message();
            EXPECT_NE(e.message().find(c.fault), std::string::npos) << e.message();
        }
    }
}

// `root_` is initialised from `folder_`, so the two members must stay declared in this order.
// load_layout takes just a name, and the tests rely on it looking below this folder.
class LayoutFolder : public ::testing::Test {
  protected:
    testing::RootFolder folder_{"rpt"};
    stdfs::path root_ = folder_.path();
};

TEST_F(LayoutFolder, AMissingLayoutIsWrittenAndAnEditedOneIsKept) {
    Layout l = load_layout("pbabb1s");
    EXPECT_TRUE(l.landscape);
    ASSERT_TRUE(l.group.has_value());
    EXPECT_TRUE(l.group->new_page);
    // Only pbabb1s was asked for, yet babbp1.json must be there as well: loading from an empty
    // folder writes out more than the one layout requested.
    const stdfs::path file = root_ / "Salary" / "rpt" / "babbp1.json";
    ASSERT_TRUE(stdfs::exists(file));

    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the next line loads it. A named stream could still be holding it in its buffer.
    std::ofstream(file) << R"({"title": "ของสำนักงาน", "columns": [{"field": "NAME"}]})";
    EXPECT_EQ(load_layout("babbp1").title, "ของสำนักงาน");
    // Installing again must leave the office's file alone, because its bytes are not those of a
    // layout the program wrote.
    store::install_report_layouts();
    EXPECT_EQ(load_layout("babbp1").title, "ของสำนักงาน");

    std::ofstream(file) << R"({"title": )";
    try {
        load_layout("babbp1");
        ADD_FAILURE() << "a damaged layout was read";
    } catch (const Error& e) {
        EXPECT_NE(e.message().find("babbp1.json"), std::string::npos);
        // The error carries the path separately from the message, so a caller can find the damaged
        // file without picking the text apart.
        EXPECT_EQ(e.file(), file);
    }
    EXPECT_THROW(load_layout("nosuch"), Error);
}

// A summary layout still exactly as an earlier version wrote it (captions "{DE01}\n{DN01}", the
// column code over its name) is brought up to date; one the office changed by a byte is kept.
TEST_F(LayoutFolder, AnUneditedEarlierLayoutIsBroughtUpToDate) {
    store::install_report_layouts();
    const stdfs::path file = root_ / "Salary" / "rpt" / "pbabb1.json";
    std::string current;
    {
        // Read and written in binary because an earlier layout is recognised by its exact bytes; a
        // converted line ending would make it look like an edited one.
        std::ifstream in(file, std::ios::binary);
        current.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_NE(current.find("{DH01}"), std::string::npos);
    std::string earlier = current;
    // Rebuilds the earlier file from the current one. For k = 3 the six bytes "{DH03}" become
    // "{DE03}\n{DN03}", where the backslash and n are two characters in the file and turn into a
    // line break only when the JSON is parsed.
    for (int k = 1; k <= 14; ++k) {
        const std::string n = (k < 10 ? "0" : "") + std::to_string(k);
        const std::size_t at = earlier.find("{DH" + n + "}");
        ASSERT_NE(at, std::string::npos);
        earlier.replace(at, 6, "{DE" + n + "}\\n{DN" + n + "}");
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << earlier;
    store::install_report_layouts();
    EXPECT_EQ(load_layout("pbabb1").columns[3].caption, "{DH01}");

    // A trailing blank means nothing to JSON but changes the bytes, so the file now counts as
    // edited by the office and must keep its old captions.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << earlier << ' ';
    store::install_report_layouts();
    EXPECT_EQ(load_layout("pbabb1").columns[3].caption, "{DE01}\n{DN01}");
}

// The detail listing's layout as the earlier version wrote it, whose status column was too
// narrow for the marks said in words ("รายใหม่" broke over two lines, doubling every row), is
// brought up to date.
TEST_F(LayoutFolder, TheDetailListingsEarlierLayoutGetsItsWiderStatusColumn) {
    store::install_report_layouts();
    const stdfs::path file = root_ / "Salary" / "rpt" / "babbp1.json";
    std::string earlier;
    {
        std::ifstream in(file, std::ios::binary);
        earlier.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Taken while the current layout is still on disk, as the value that the update has to
    // restore.
    const double wide = load_layout("babbp1").columns[5].width;
    // Each replacement touches the first match only. The two widths shift together, 54 + 20 = 60 +
    // 14 = 74 mm, so the other column gives up what the status column gains.
    for (const auto& [now, was] :
         {std::pair<std::string, std::string>{"\"width_mm\": 54", "\"width_mm\": 60"},
          {"\"width_mm\": 20", "\"width_mm\": 14"}}) {
        const std::size_t at = earlier.find(now);
        ASSERT_NE(at, std::string::npos) << now;
        earlier.replace(at, now.size(), was);
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << earlier;
    // Proves that the replacement hit the status column and that loading alone does not update the
    // file. Without this check the final comparison could pass on a layout that had never been
    // narrowed.
    ASSERT_LT(load_layout("babbp1").columns[5].width, wide);
    store::install_report_layouts();
    EXPECT_EQ(load_layout("babbp1").columns[5].width, wide);
}

TEST(ReportLines, LongThaiNamesBreakAtBlanksElseBetweenCharacters) {
    FixedMeasure m;
    // 10 points wide at size 10 is two characters; 40 points eight.
    EXPECT_EQ(break_lines("นายสมชาย  ใจดี", 200, 10, false, m),
              (std::vector<std::string>{"นายสมชาย  ใจดี"}));
    // At 5 points a character, 45 points hold nine, while the whole name needs 14. The break falls
    // at the blanks, and both of them are dropped instead of starting the second line.
    EXPECT_EQ(break_lines("นายสมชาย  ใจดี", 45, 10, false, m),
              (std::vector<std::string>{"นายสมชาย", "ใจดี"}));
    // Without blanks: never a mark or a following vowel at a line's start, never a leading vowel
    // at its end, and nothing lost.
    const std::string name = "ว่าที่ร้อยตรีหญิงเพ็ญศรีสำราญ";
    std::vector<std::string> lines = break_lines(name, 20, 10, false, m);
    ASSERT_GT(lines.size(), 2u);
    std::string joined;
    for (const std::string& l : lines) {
        SCOPED_TRACE(l);
        EXPECT_LE(m.width(l, 10, false), 20.0);
        // A Thai character takes three bytes in UTF-8, so three bytes from either end are exactly
        // one character. This needs every line to be non-empty and purely Thai, which holds for
        // this name.
        const std::string first = l.substr(0, 3), last = l.substr(l.size() - 3);
        for (const char* mark : {"่", "้", "ี", "ิ", "ั", "็", "ำ", "า", "ะ"}) EXPECT_NE(first, mark);
        for (const char* lead : {"เ", "แ", "โ", "ใ", "ไ"}) EXPECT_NE(last, lead);
        joined += l;
    }
    // The name has no blanks to drop at a break, so the lines put end to end must give it back
    // exactly.
    EXPECT_EQ(joined, name);
}

TEST(ReportPages, RowsBreakOntoPagesWithTotalsCarriedAndTheCountKnown) {
    FixedMeasure m;
    const std::size_t n = 130;
    Document doc = lay_out(report_of(simple_layout(), n), m, kToday);
    ASSERT_GE(doc.pages.size(), 3u);
    EXPECT_EQ(doc.row_count, n);
    const std::string of = "/" + std::to_string(doc.pages.size());
    // Added up again from the amounts as drawn, independently of the engine. When a page is
    // entered it holds the sum of the pages before, to compare with the amount brought forward;
    // once the page's rows are added it must equal the amount carried on.
    money::Satang sum = 0;
    for (std::size_t i = 0; i < doc.pages.size(); ++i) {
        const Page& p = doc.pages[i];
        SCOPED_TRACE(i);
        EXPECT_TRUE(has(p, "หน้า " + std::to_string(i + 1) + of));
        EXPECT_TRUE(has(p, "วันที่พิมพ์ 15 มีนาคม 2569"));
        EXPECT_TRUE(has(p, "สำนักงานทดสอบ"));
        EXPECT_TRUE(has(p, "ประจำเดือน 31 มีนาคม 2569"));
        EXPECT_TRUE(has(p, "จำนวนเงิน"));
        // What a page brings forward is what the pages before it added up to.
        if (i > 0) {
            EXPECT_EQ(after(p, "ยอดยกมา"), money::format(sum));
        }
        // A row is drawn as number, name, amount, so the name at t + 1 marks a row and t + 2 is
        // its amount. Total lines lack the name and are not counted.
        for (std::size_t t = 0; t + 2 < p.texts.size(); ++t)
            if (p.texts[t + 1].text == "นายสมชาย  ใจดี") sum += *money::parse(p.texts[t + 2].text);
        if (i + 1 < doc.pages.size()) {
            EXPECT_EQ(after(p, "ยอดยกไป"), money::format(sum));
        }
        for (const Text& t : p.texts) EXPECT_LE(t.y + t.h, doc.height - 42.5 + 0.01);
    }
    // 130 rows give 130 * 131 / 2 = 8515 baht, or 851500 satang.
    const money::Satang expected = 100 * static_cast<money::Satang>(n * (n + 1) / 2);
    EXPECT_EQ(sum, expected);
    EXPECT_EQ(after(doc.pages.back(), "รวมทั้งสิ้น"), money::format(expected));
    // There is one entry per column, in column order; a column that is not totalled has no value,
    // which is different from a total of 0.
    ASSERT_EQ(doc.totals.size(), 3u);
    EXPECT_EQ(doc.totals[2], expected);
    EXPECT_FALSE(doc.totals[1].has_value());
    EXPECT_FALSE(has(doc.pages.back(), "ยอดยกไป"));

    // An empty listing is still a page, with its headings and a total of 0.
    Document empty = lay_out(report_of(simple_layout(), 0), m, kToday);
    ASSERT_EQ(empty.pages.size(), 1u);
    EXPECT_TRUE(has(empty.pages[0], "หน้า 1/1"));
    EXPECT_EQ(after(empty.pages[0], "รวมทั้งสิ้น"), "0.00");
}

TEST(ReportPages, EachGroupHasPagesOfItsOwnWithItsSubtotal) {
    FixedMeasure m;
    Layout l =
        simple_layout(R"(, "group": {"field": "SCODE", "heading": "หน่วยงาน {group} {group_name}",
                                  "subtotal": "รวม {group_name}", "new_page": true})");
    Report r = report_of(l, 100, "201");  // 50 rows of 101, then 50 of 201
    r.group_names = {{"101", "โรงเรียนบ้านหนองน้ำ"}, {"201", "โรงเรียนบ้านสวนวิทยา"}};
    Document doc = lay_out(r, m, kToday);
    // Each unit takes two pages, numbered within the unit.
    ASSERT_EQ(doc.pages.size(), 4u);
    EXPECT_TRUE(has(doc.pages[0], "หน้า 1/2"));
    EXPECT_TRUE(has(doc.pages[1], "หน้า 2/2"));
    EXPECT_TRUE(has(doc.pages[2], "หน้า 1/2"));
    for (std::size_t i : {0u, 1u}) EXPECT_TRUE(has(doc.pages[i], "หน่วยงาน 101 โรงเรียนบ้านหนองน้ำ"));
    EXPECT_TRUE(has(doc.pages[3], "หน่วยงาน 201 โรงเรียนบ้านสวนวิทยา"));
    // Rows 1 to 50 belong to unit 101: 50 * 51 / 2 = 1275.00. Unit 201 gets the remainder, 5050 -
    // 1275 = 3775.00, and the grand total of 5050.00 stands on the last page beside that unit's
    // subtotal.
    EXPECT_EQ(after(doc.pages[1], "รวม โรงเรียนบ้านหนองน้ำ"), money::format(100 * 50 * 51 / 2));
    EXPECT_EQ(after(doc.pages[3], "รวม โรงเรียนบ้านสวนวิทยา"),
              money::format(100 * (100 * 101 / 2 - 50 * 51 / 2)));
    EXPECT_EQ(after(doc.pages[3], "รวมทั้งสิ้น"), money::format(100 * 100 * 101 / 2));
    // Numbers restart with each unit; a unit's second page brings forward only its own rows.
    EXPECT_EQ(after(doc.pages[3], "ยอดยกมา"), after(doc.pages[2], "ยอดยกไป"));
    // The third page opens the second unit. The carried sum starts afresh there, so nothing is
    // brought forward from the first unit.
    EXPECT_FALSE(has(doc.pages[2], "ยอดยกมา"));
}

TEST(ReportPages, ColumnsFollowTheirParametersAndAWideTableIsNarrowedToThePage) {
    FixedMeasure m;
    std::string cols;
    for (int k = 1; k <= 14; ++k) {
        std::string n = (k < 10 ? "0" : "") + std::to_string(k);
        // The parameter DE01 does two jobs for its column: `when` shows the column only if the
        // parameter is given, and the caption prints its value. The amount itself comes from field
        // F01.
        cols += R"(, {"caption": "{DE)" + n + R"(}", "value": "F)" + n +
                R"(", "format": "amount", "total": true, "width_mm": 30, "when": "DE)" + n + "\"}";
    }
    Layout l = parse_layout(R"({"page": {"orientation": "landscape"},
        "columns": [{"caption": "ชื่อ", "field": "NAME", "width_mm": 50})" +
                                cols + "]}",
                            "wide.json");
    Report r;
    r.layout = l;
    r.data.fields = {"NAME"};
    r.data.rows.push_back({std::string("นายสมชาย")});
    for (int k = 1; k <= 14; ++k) {
        std::string n = (k < 10 ? "0" : "") + std::to_string(k);
        r.data.fields.push_back("F" + n);
        r.data.rows[0].push_back(money::Satang(123456789));
    }
    r.params = {{"DE01", "D01"}, {"DE02", "P02"}};
    // Two of the 14 parameters are set, so only their columns join the name column; the others
    // vanish even though the data holds amounts for them.
    Document few = lay_out(r, m, kToday);
    EXPECT_EQ(few.columns, (std::vector<std::string>{"ชื่อ", "D01", "P02"}));

    for (int k = 3; k <= 14; ++k)
        r.params["DE" + std::string(k < 10 ? "0" : "") + std::to_string(k)] = "X";
    // With every parameter set the columns ask for 50 + 14 * 30 = 470 mm, which has to be squeezed
    // into the page width.
    Document all = lay_out(r, m, kToday);
    EXPECT_EQ(all.columns.size(), 15u);
    // `smallest` starts above any size expected, so if no amount is drawn in full it stays at 100
    // and the check below 10 fails.
    float right = 0, smallest = 100;
    for (const Text& t : all.pages[0].texts) {
        right = std::max(right, t.x + t.w);
        if (t.text == "1,234,567.89") smallest = std::min(smallest, t.size);
    }
    EXPECT_LE(right, all.width);
    EXPECT_LT(smallest, 10.0f);  // narrowed, and no amount cut
    EXPECT_EQ(all.totals[14], 123456789);

    // Index 0 is NAME, so index 3 is F03. The layout still refers to F03, and the error must name
    // the field that the data no longer has.
    r.data.fields[3] = "X03";
    try {
        lay_out(r, m, kToday);
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_NE(e.message().find("ไม่มีช่อง F03"), std::string::npos) << e.message();
    }
}

// The headings stand centred on the page even where its margins differ, and figures keep clear
// of their cell's right rule.
TEST(ReportPages, HeadingsAreCentredOnThePageAndFiguresKeepClearOfTheRule) {
    FixedMeasure m;
    Layout l = parse_layout(R"({
      "page": {"orientation": "portrait", "margins_mm": [15, 5, 15, 40]},
      "heading": {"lines": ["ประจำเดือน {month}"]},
      "columns": [
        {"caption": "ชื่อ", "field": "NAME", "width_mm": 40},
        {"caption": "จำนวนเงิน", "field": "MONEY", "format": "amount", "width_mm": 30}]})",
                            "centre.json");
    Report r = report_of(l, 1);
    Document doc = lay_out(r, m, kToday);
    // These flags show that both texts were really met; otherwise the position checks inside the
    // loop could be skipped without a failure.
    bool heading = false, amount = false;
    for (const Text& t : doc.pages[0].texts) {
        if (t.text == "ประจำเดือน 31 มีนาคม 2569") {
            heading = true;
            EXPECT_NEAR(t.x + t.w / 2, doc.width / 2, 0.01);
        }
        if (t.text == "1.00") {
            amount = true;
            // The table, centred between the margins, ends at its right edge.
            const double right =
                40 * 72 / 25.4 + (doc.width - 45 * 72 / 25.4 - 70 * 72 / 25.4) / 2 + 70 * 72 / 25.4;
            // The left margin is 40 mm, both side margins take 45 mm and the table 70 mm, with 72
            // / 25.4 turning millimetres into points. On a page 210 mm wide the table would end at
            // 40 + (210 - 45 - 70) / 2 + 70 = 157.5 mm, and the figure must stop at least 4.5
            // points before that.
            EXPECT_LE(t.x + t.w, right - 4.5);
        }
    }
    EXPECT_TRUE(heading);
    EXPECT_TRUE(amount);
}

TEST(ReportPages, ExpressionsAddAndSubtractFields) {
    FixedMeasure m;
    Report r;
    r.layout = parse_layout(R"({"columns": [
        {"caption": "สุทธิ", "value": "A + B - C - 1.50", "format": "amount", "total": true}]})",
                            "sum.json");
    r.data.fields = {"A", "B", "C"};
    // B is given as text on purpose: an expression takes amounts stored as satang and amounts
    // written out as text alike.
    r.data.rows.push_back({money::Satang(1000), std::string("2.00"), money::Satang(50)});
    Document doc = lay_out(r, m, kToday);
    EXPECT_TRUE(has(doc.pages[0], "10.00"));  // 10.00 + 2.00 - 0.50 - 1.50
    // Text that is no amount must stop the report with an error instead of counting as 0 in the
    // sum.
    r.data.rows[0][1] = std::string("สองบาท");
    EXPECT_THROW(lay_out(r, m, kToday), Error);
}

}  // namespace
}  // namespace kelvara::reports
