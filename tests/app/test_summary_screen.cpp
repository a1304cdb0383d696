// The summary window binds its model: the heading, the column grid with its ticks, the counts, the
// choices and the two print buttons act through it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include "app/summary_screen.h"
#include "fits_window.h"
#include "qt_app.h"
#include "support/report_month.h"
#include "ui_summary_screen.h"

namespace kelvara::app {
namespace {

using SummaryWindowTest = testing::WindowTest<testing::ReportMonth>;

TEST_F(SummaryWindowTest, ShowsTheModelAndActsThroughIt) {
    SummaryScreen screen(session, dialogs);
    ASSERT_TRUE(screen.opened());
    Ui::SummaryScreen& ui = screen.form();
    EXPECT_EQ(screen.windowTitle(), "พิมพ์แบบสรุปรายรับ-รายจ่าย");
    EXPECT_EQ(ui.heading->text(), "สำนักงานเขตพื้นที่การศึกษาประถมศึกษาตัวอย่าง เขต 1");
    QTableWidget* grid = ui.column_grid;
    ASSERT_EQ(grid->rowCount(), 11);
    using S = screens::IncomeExpenseSummary;
    testing::expect_captions({{grid->horizontalHeaderItem(0)->text(), S::kTickColumn},
                              {grid->horizontalHeaderItem(1)->text(), S::kCodeColumn},
                              {grid->horizontalHeaderItem(3)->text(), S::kAmountColumn},
                              {ui.select_all->text(), S::kSelectAll},
                              {ui.excel_choice->text(), S::output_choices()[2].c_str()},
                              {ui.print_data_button->text(), S::kPrintData}});
    // The list shows all its rows at once.
    screen.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->verticalScrollBar()->maximum(), 0) << grid->height();
    // It keeps that size: a window that cannot be resized gets no resize handle under it.
    EXPECT_EQ(screen.minimumSize(), screen.maximumSize());
    EXPECT_EQ(grid->item(2, 1)->text(), "D01");
    // The report's own columns show no field name (PCODE) and no amount where there is none.
    EXPECT_EQ(grid->item(0, 1)->text(), "");
    EXPECT_EQ(grid->item(0, 2)->text(), "รหัสบุคคล");
    EXPECT_EQ(grid->item(0, 3)->text(), "");
    EXPECT_EQ(grid->item(2, 3)->text(), "64,450.50");
    EXPECT_EQ(grid->item(0, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(grid->item(2, 0)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(ui.select_all->isChecked()) << "two rows chosen is not every row";
    EXPECT_EQ(ui.limit_value->text(), "11");
    EXPECT_EQ(ui.count_value->text(), "2");
    EXPECT_TRUE(ui.all_units_choice->isChecked());
    EXPECT_TRUE(ui.screen_choice->isChecked());
    EXPECT_FALSE(ui.print_data_button->isEnabled());
    EXPECT_EQ(ui.print_data_button->toolTip().toStdString(), screen.model().print_data_why_not());
    EXPECT_FALSE(ui.print_data_button->toolTip().isEmpty());

    // Ticking D01 in the grid selects it; unticking NAME changes nothing.
    grid->item(2, 0)->setCheckState(Qt::Checked);
    EXPECT_EQ(ui.count_value->text(), "3");
    grid->item(1, 0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(grid->item(1, 0)->checkState(), Qt::Checked);
    EXPECT_TRUE(ui.print_data_button->isEnabled());

    ui.screen_choice->click();
    EXPECT_EQ(grid->rowCount(), 9);  // the spreadsheet-only rows are hidden
    ui.select_all->click();          // ticked: every amount chosen
    EXPECT_EQ(ui.count_value->text(), "9");
    EXPECT_TRUE(ui.select_all->isChecked());
    ui.select_all->click();  // unticked: amounts deselected
    EXPECT_EQ(ui.count_value->text(), "2");
    ui.select_all->click();
    EXPECT_EQ(ui.count_value->text(), "9");

    ui.per_unit_choice->click();
    ui.excel_choice->click();
    EXPECT_EQ(grid->rowCount(), 11);
    QTest::mouseClick(ui.print_data_button, Qt::LeftButton);
    EXPECT_NE(dialogs.last().find("ส่งออกไฟล์ไว้ที่โฟล์เดอร์"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(month("School/S6903_101.xls")));
    QTest::mouseClick(ui.print_list_button, Qt::LeftButton);
    testing::expect_fits_window(&screen, "listed");
    EXPECT_TRUE(std::filesystem::exists(root_ / "Dunafel_Desc6903.xls"));

    EXPECT_TRUE(session.menu_locked);
    QTest::mouseClick(ui.cancel_button, Qt::LeftButton);
    EXPECT_FALSE(session.menu_locked);
}

}  // namespace
}  // namespace kelvara::app
