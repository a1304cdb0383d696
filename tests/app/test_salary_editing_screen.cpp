// The salary editing window binds its model: the lists, colours, totals and enabled buttons come
// from the model, a click selects or acts through it. The rules themselves are tested on the model.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <filesystem>

#include "app/qt_text.h"
#include "app/salary_editing_screen.h"
#include "base/clock.h"
#include "base/cp874.h"
#include "base/money.h"
#include "base/paths.h"
#include "demo/office.h"
#include "fits_window.h"
#include "ledger/ledger.h"
#include "qt_app.h"
#include "screens/dialogs.h"
#include "store/startup.h"
#include "store/store.h"
#include "support/data_folder.h"
#include "table/table.h"
#include "ui_salary_editing_screen.h"

namespace kelvara::app {
namespace {

namespace stdfs = std::filesystem;

class SalaryWindowTest : public testing::WindowTest<testing::FirstRunFolder> {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        session = started_;
        ledger::rebuild_ledger_layout(ledger::LedgerVariant::SalaryEditing);
        table::Table t = store::open_table("BSala");
        table::RowId r = t.append_blank();
        t.set_text(r, "pcode", "1001");
        t.set_money(r, "d01", 1234567);
        t.set_money(r, "p02", 2000000);
        t.save();
    }
};

TEST_F(SalaryWindowTest, ShowsTheModelAndActsThroughIt) {
    SalaryEditingScreen screen(session, dialogs);
    ASSERT_TRUE(screen.opened());
    Ui::SalaryEditingScreen& ui = screen.form();
    EXPECT_EQ(screen.windowTitle(), "แก้ไขจำนวนเงิน 26 มีนาคม 2569");
    testing::expect_captions(
        {{ui.income_box->title(), screens::SalaryEditing::kIncomeTitle},
         {ui.deduction_box->title(), screens::SalaryEditing::kDeductionTitle},
         {ui.income_list->horizontalHeaderItem(0)->text(), screens::SalaryEditing::kItemColumn},
         {ui.income_list->horizontalHeaderItem(1)->text(), screens::SalaryEditing::kAmountColumn}});
    ASSERT_EQ(ui.income_list->rowCount(), 7);
    ASSERT_EQ(ui.deduction_list->rowCount(), 4);
    EXPECT_EQ(ui.income_list->item(0, 0)->text(), "D01=บำนาญ");
    EXPECT_EQ(ui.income_list->item(0, 1)->text(), "12,345.67");
    EXPECT_EQ(ui.income_list->item(0, 0)->background().color(), QColor(255, 255, 128));
    EXPECT_EQ(ui.income_total->text(), "12,345.67");
    EXPECT_EQ(ui.deduction_total->text(), "20,000.00");
    EXPECT_EQ(ui.balance_total->text(), "-7,654.33");
    EXPECT_TRUE(ui.income_total->isReadOnly());
    EXPECT_FALSE(ui.progress_bar->isVisibleTo(&screen));

    std::vector<std::pair<QPushButton*, QString>> buttons = {
        {ui.edit_amounts_button, "แก้ไขจำนวนเงิน"}, {ui.calculate_button, "คำนวณ/รับไฟล์ Excel"},
        {ui.check_codes_button, "ตรวจรหัส"},       {ui.print_button, "พิมพ์"},
        {ui.compute_all_button, "คำนวณทุกรายการ"}, {ui.close_button, "ปิด"}};
    for (auto& [button, caption] : buttons)
        EXPECT_EQ(testing::without_mnemonic(button->text()), caption);

    // Selecting a deduction row highlights it; the buttons of screens not built stay disabled.
    QRect cell = ui.deduction_list->visualItemRect(ui.deduction_list->item(1, 0));
    QTest::mouseClick(ui.deduction_list->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(session.fmoney, "P02");
    EXPECT_EQ(ui.deduction_list->item(1, 0)->background().color(), QColor(0, 255, 0));
    EXPECT_TRUE(screen.model().edit_amounts_enabled());
    for (QPushButton* b : {ui.edit_amounts_button, ui.calculate_button, ui.check_codes_button})
        EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
    EXPECT_TRUE(ui.print_button->isEnabled());  // P02 has a total; the detail listing is built
    EXPECT_TRUE(ui.compute_all_button->isEnabled());

    // Compute all: P02's empty table leaves the column at 0.
    QTest::mouseClick(ui.compute_all_button, Qt::LeftButton);
    testing::expect_fits_window(&screen, "opened");
    EXPECT_EQ(ui.deduction_list->item(1, 1)->text(), "0.00");
    EXPECT_EQ(ui.balance_total->text(), "12,345.67");
    EXPECT_EQ(ui.progress_text->text(), "99 %");
    testing::expect_fits_window(&screen, "after compute all");
    EXPECT_FALSE(ui.progress_bar->isVisibleTo(&screen));

    EXPECT_TRUE(session.menu_locked);
    QTest::mouseClick(ui.close_button, Qt::LeftButton);
    EXPECT_FALSE(session.menu_locked);
    EXPECT_FALSE(screen.opened());
    EXPECT_TRUE(stdfs::exists(root_ / "Salary" / "BackB69" / "Bala6903.dbf"));
    EXPECT_TRUE(dialogs.said.empty());
}

// Tab leaves the income list for the next control instead of wrapping round its rows, and goes
// on from the deductions to the buttons.
TEST_F(SalaryWindowTest, TabLeavesTheLists) {
    SalaryEditingScreen screen(session, dialogs);
    ASSERT_TRUE(screen.opened());
    screen.show();
    screen.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    Ui::SalaryEditingScreen& ui = screen.form();
    ui.income_list->setFocus();
    ui.income_list->setCurrentCell(6, 0);
    QTest::keyClick(ui.income_list, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), ui.deduction_list);
    QTest::keyClick(ui.deduction_list, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), ui.deduction_list);
    EXPECT_NE(QApplication::focusWidget(), ui.income_list);
    // "คำนวณทุกรายการ" shows its progress in room kept for it: the window keeps its size.
    const QSize before = screen.size();
    QTest::mouseClick(ui.compute_all_button, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen.size(), before);
    ui.close_button->click();
}

}  // namespace
}  // namespace kelvara::app
