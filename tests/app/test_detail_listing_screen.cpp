// The detail listing window binds its model: lists, colours, totals, the output choice and "พิมพ์"
// act through it; the salary editing screen's "พิมพ์" opens it over itself. The preview window shows
// the pages and pages through them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "app/detail_listing_screen.h"
#include "app/report_preview.h"
#include "app/salary_editing_screen.h"
#include "fits_window.h"
#include "long_report.h"
#include "qt_app.h"
#include "reportpaint/painter.h"
#include "support/report_month.h"
#include "ui_detail_listing_screen.h"
#include "ui_salary_editing_screen.h"

namespace kelvara::app {
namespace {

using DetailWindowTest = testing::WindowTest<testing::ReportMonth>;

TEST_F(DetailWindowTest, ShowsTheModelAndPrintsThroughIt) {
    DetailListingScreen screen(session, dialogs, screens::DetailListing::Opener::Menu);
    ASSERT_TRUE(screen.opened());
    Ui::DetailListingScreen& ui = screen.form();
    EXPECT_EQ(screen.windowTitle(), "พิมพ์รายละเอียดข้อมูลเดือน 26 มีนาคม 2569");
    ASSERT_EQ(ui.income_list->rowCount(), 2);
    ASSERT_EQ(ui.deduction_list->rowCount(), 2);
    EXPECT_EQ(ui.income_list->item(0, 0)->text(), "บำนาญ");
    EXPECT_EQ(ui.income_list->item(0, 1)->text(), "64,450.50");
    EXPECT_EQ(ui.income_total->text(), "65,450.50");
    EXPECT_EQ(ui.balance_total->text(), "60,600.50");
    EXPECT_EQ(testing::without_mnemonic(ui.excel_choice->text()), "ไฟล์ Excel");
    EXPECT_TRUE(ui.screen_choice->isChecked());
    EXPECT_TRUE(ui.print_button->isEnabled());
    testing::expect_captions(
        {{ui.income_box->title(), screens::DetailListing::kIncomeTitle},
         {ui.income_list->horizontalHeaderItem(1)->text(), screens::DetailListing::kAmountColumn},
         {ui.output_box->title(), screens::DetailListing::kOutputTitle},
         {ui.close_button->text(), screens::DetailListing::kClose}});

    QRect cell = ui.deduction_list->visualItemRect(ui.deduction_list->item(1, 0));
    QTest::mouseClick(ui.deduction_list->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(session.fmoney, "P03");
    EXPECT_EQ(ui.deduction_list->item(1, 0)->background().color(), QColor(0, 255, 0));

    ui.excel_choice->click();
    item_table("P03", {{"3100100000011", "นายสมชาย  ใจดี", "1500.00", "1500.00", "Y"}});
    QTest::mouseClick(ui.print_button, Qt::LeftButton);
    EXPECT_EQ(dialogs.last(), screens::export_message(month("P036903.xls")));
    ui.printer_choice->click();
    QTest::mouseClick(ui.print_button, Qt::LeftButton);
    testing::expect_fits_window(&screen, "printed");
    ASSERT_EQ(dialogs.reports.size(), 1u);
    EXPECT_EQ(dialogs.reports[0].output, screens::ReportOutput::Printer);

    EXPECT_TRUE(session.menu_locked);
    QTest::mouseClick(ui.close_button, Qt::LeftButton);
    EXPECT_FALSE(session.menu_locked);
}

TEST_F(DetailWindowTest, TheSalaryScreensPrintOpensTheListingOverIt) {
    SalaryEditingScreen salary(session, dialogs);
    ASSERT_TRUE(salary.opened());
    QRect cell =
        salary.form().deduction_list->visualItemRect(salary.form().deduction_list->item(2, 0));
    QTest::mouseClick(salary.form().deduction_list->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(session.fmoney, "P03");
    ASSERT_TRUE(salary.form().print_button->isEnabled());
    QString seen;
    QTimer::singleShot(0, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (auto* listing = qobject_cast<DetailListingScreen*>(w)) {
            seen = listing->windowTitle();
            listing->form().close_button->click();
        }
    });
    QTest::mouseClick(salary.form().print_button, Qt::LeftButton);
    EXPECT_EQ(seen, "พิมพ์รายละเอียดข้อมูลเดือน 26 มีนาคม 2569");
    EXPECT_EQ(session.fmoney, "P03");  // the salary screen's current item, given back
    EXPECT_TRUE(session.menu_locked);
    salary.form().close_button->click();
}

TEST_F(DetailWindowTest, ThePreviewPagesThroughTheReport) {
    ReportPreview preview(reportpaint::lay_out(testing::long_listing()), root_, "babbp1.pdf");
    ASSERT_GT(preview.page_count(), 1u);
    EXPECT_EQ(preview.page(), 0u);
    preview.show();
    preview.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&preview));
    // PageDown and PageUp turn the pages wherever the focus is, the page's scroll area too.
    QWidget* scroll = preview.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    scroll->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    EXPECT_EQ(preview.page(), 1u);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
    EXPECT_EQ(preview.page(), 0u);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    EXPECT_EQ(preview.page(), 1u);
    // The fitted width says the size it shows, and the page fills the width beside the bar.
    const int shown = preview.shown_percent();
    EXPECT_EQ(preview.zoom_list()->currentText(), QString("พอดีความกว้าง (%1 %)").arg(shown));
    auto* page = preview.findChildren<QLabel*>().back();
    EXPECT_GT(page->width(), scroll->width() * 8 / 10);
    auto* label = preview.findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    preview.set_zoom(50);
    preview.show_page(99);
    EXPECT_EQ(preview.page(), preview.page_count() - 1);
    // The buttons show the model's captions, and on the last page the two that go on wait and
    // say why; the page buttons turn the page.
    using screens::ReportViewer;
    const auto buttons = preview.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 7);
    testing::expect_captions({{buttons[0]->text(), ReportViewer::kFirstCaption},
                              {buttons[1]->text(), ReportViewer::kPreviousCaption},
                              {buttons[2]->text(), ReportViewer::kNextCaption},
                              {buttons[3]->text(), ReportViewer::kLastCaption},
                              {buttons[4]->text(), ReportViewer::kPrintCaption},
                              {buttons[5]->text(), ReportViewer::kPdfCaption},
                              {buttons[6]->text(), ReportViewer::kCloseCaption}});
    for (QPushButton* next : {buttons[2], buttons[3]}) {
        EXPECT_FALSE(next->isEnabled());
        EXPECT_EQ(next->toolTip(), QString::fromUtf8(ReportViewer::kAtLast));
    }
    EXPECT_TRUE(buttons[1]->isEnabled());
    EXPECT_TRUE(buttons[1]->toolTip().isEmpty());
    buttons[1]->click();
    EXPECT_EQ(preview.page(), preview.page_count() - 2);
    buttons[0]->click();
    EXPECT_EQ(preview.page(), 0u);
    EXPECT_EQ(buttons[0]->toolTip(), QString::fromUtf8(ReportViewer::kAtFirst));
}

}  // namespace
}  // namespace kelvara::app
