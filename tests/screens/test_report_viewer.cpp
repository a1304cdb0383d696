/*
 * Checks the model behind a report preview: turning pages, the texts it shows and the zoom
 * choices. A viewer is built from a title and a page count; its page index counts from 0, while
 * the texts count from 1. Moves beyond either end are clamped, and the two can_go answers follow
 * from where the index then stands.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "screens/report_viewer.h"

namespace kelvara::screens {
namespace {

TEST(ReportViewer, ThePageButtonsTurnWithinTheReportAndSayWhyTheyWait) {
    using Step = std::function<void(ReportViewer&)>;
    struct Case {
        const char* name;
        std::size_t pages;
        std::vector<Step> steps;
        std::size_t page;
        bool back, on;
    };
    const Step next = [](ReportViewer& v) { v.next(); };
    const Step previous = [](ReportViewer& v) { v.previous(); };
    const Step first = [](ReportViewer& v) { v.first(); };
    const Step last = [](ReportViewer& v) { v.last(); };
    // Far beyond any page count in the table, so it must land on the last page: index 2 of 3.
    const Step past_end = [](ReportViewer& v) { v.go_to(99); };
    const Case cases[] = {
        {"opens on the first page", 3, {}, 0, false, true},
        {"next, then next again", 3, {next, next}, 2, true, false},
        {"next stops at the last page", 3, {next, next, next, next}, 2, true, false},
        {"previous stops at the first page", 3, {previous, previous}, 0, false, true},
        {"last, then previous", 3, {last, previous}, 1, true, true},
        {"first from the middle", 3, {next, first}, 0, false, true},
        {"a page past the end is the last", 3, {past_end}, 2, true, false},
        {"one page: nowhere to go", 1, {next, last, past_end}, 0, false, false},
        {"no pages: nothing to turn", 0, {next, last, past_end}, 0, false, false},
    };
    for (const Case& c : cases) {
        // A new viewer for each case, so the steps start from page 0.
        ReportViewer viewer("รายงาน", c.pages);
        for (const Step& step : c.steps) step(viewer);
        EXPECT_EQ(viewer.page(), c.page) << c.name;
        EXPECT_EQ(viewer.can_go_back(), c.back) << c.name;
        EXPECT_EQ(viewer.can_go_on(), c.on) << c.name;
    }
    ReportViewer viewer("x", 2);
    // Both reasons are read while the viewer stands on the first of two pages, so why_not_on()
    // gives its text even when going on is possible.
    EXPECT_EQ(viewer.why_not_back(), "อยู่ที่หน้าแรกแล้ว");
    EXPECT_EQ(viewer.why_not_on(), "อยู่ที่หน้าสุดท้ายแล้ว");
}

TEST(ReportViewer, TitlePageAndProgressTexts) {
    ReportViewer viewer("สรุปรายรับรายจ่าย", 12);
    EXPECT_EQ(viewer.title(), "ดูรายงาน - สรุปรายรับรายจ่าย");
    // Index 2 is the third page, hence 3/12 in the text.
    viewer.go_to(2);
    EXPECT_EQ(viewer.page_text(), "หน้า 3/12");
    EXPECT_EQ(ReportViewer("x", 0).page_text(), "");
    EXPECT_EQ(ReportViewer::progress_text(3, 12), "หน้า 3 จาก 12");
}

TEST(ReportViewer, ZoomChoicesStartWithTheFittedWidth) {
    // The 0 stands for the fitted width; the others are percentages.
    const std::vector<int> expected = {0, 50, 75, 100, 125, 150, 200};
    EXPECT_EQ(ReportViewer::zooms(), expected);
    EXPECT_EQ(ReportViewer::zoom_caption(0), "พอดีความกว้าง");
    EXPECT_EQ(ReportViewer::zoom_caption(75), "75 %");
    EXPECT_EQ(ReportViewer::fitted_caption(83), "พอดีความกว้าง (83 %)");
    EXPECT_EQ(ReportViewer("x", 1).zoom(), 0);  // the preview opens fitted to its width
}

}  // namespace
}  // namespace kelvara::screens
