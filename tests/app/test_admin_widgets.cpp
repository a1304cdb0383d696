// The working-month, office and bank screens show their models and pass clicks and typing to them;
// the rules are tested on the models.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTreeWidget>

#include "app/bank_screen.h"
#include "app/office_settings_screen.h"
#include "app/working_month_screen.h"
#include "fits_window.h"
#include "qt_app.h"
#include "screens/dialogs.h"
#include "tests/admin/admin_root.h"
#include "ui_bank_screen.h"
#include "ui_office_settings_screen.h"
#include "ui_working_month_screen.h"

namespace kelvara::app {
namespace {

// Types text as the keyboard would (QTest::keyClicks takes only ASCII).
void type(QWidget* w, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, c == ' ' ? Qt::Key_Space : Qt::Key_unknown,
                        Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

using AdminWidgets = testing::WindowTest<testing::AdminRoot>;

TEST_F(AdminWidgets, WorkingMonthScreen) {
    set_month("5810", "5902", "26/02/2016");
    WorkingMonthScreen screen(session, dialogs);
    ASSERT_TRUE(screen.opened());
    screen.show();
    screen.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    Ui::WorkingMonthScreen& f = screen.form();
    EXPECT_EQ(screen.windowTitle(), "กำหนดเดือนในการทำงาน");
    EXPECT_EQ(testing::without_mnemonic(f.month_label->text()), "ประจำเดือน");
    EXPECT_EQ(f.month_list->currentText(), "กุมภาพันธ์");
    EXPECT_EQ(f.year_list->count(), 2);
    EXPECT_EQ(f.year_list->currentText(), "2559");
    EXPECT_EQ(f.date_box->text(), "26/02/2559");
    EXPECT_EQ(testing::without_mnemonic(f.ok_button->text()), "ตกลง");

    // A date that is no date stays as typed and disables "ตกลง", saying why at once and in the
    // button's tooltip.
    f.date_box->setFocus();
    f.date_box->selectAll();
    QTest::keyClicks(f.date_box, "31022559");
    QTest::keyClick(f.date_box, Qt::Key_Return);
    EXPECT_FALSE(f.ok_button->isEnabled());
    EXPECT_FALSE(f.ok_button->toolTip().isEmpty());
    EXPECT_EQ(f.date_box->text(), "31/02/2559");
    EXPECT_NE(dialogs.last().find("ไม่ใช่วันที่ในปฏิทิน"), std::string::npos) << dialogs.last();

    f.month_list->setCurrentIndex(2);
    emit f.month_list->activated(2);
    f.date_box->setFocus();
    f.date_box->selectAll();
    QTest::keyClicks(f.date_box, "30032559");
    QTest::keyClick(f.date_box, Qt::Key_Return);
    EXPECT_TRUE(f.ok_button->isEnabled());
    EXPECT_NE(QApplication::focusWidget(), f.date_box) << "Enter moves on";
    QTest::mouseClick(f.ok_button, Qt::LeftButton);
    EXPECT_FALSE(screen.model().is_open());
    EXPECT_FALSE(session.menu_locked);
    EXPECT_EQ(session.xmonth, "5903");
    EXPECT_EQ(zab("bankid"), "30/03/2016");
}

TEST_F(AdminWidgets, OfficeSettingsScreen) {
    OfficeSettingsScreen screen(session, dialogs);
    ASSERT_TRUE(screen.opened());
    screen.show();
    screen.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    Ui::OfficeSettingsScreen& f = screen.form();
    EXPECT_EQ(screen.windowTitle(), "กำหนดค่าเริ่มต้นสำนักงาน");
    EXPECT_EQ(testing::without_mnemonic(f.name_label->text()), "ชื่อองค์กร");
    EXPECT_EQ(f.address2_label->text(), "");
    EXPECT_EQ(f.tax_no_box->text(), "0994000000001");
    EXPECT_EQ(f.name_label->buddy(), f.name_box);
    EXPECT_EQ(f.name_box->accessibleName(), "ชื่อองค์กร");

    // Letters in the office code and a blank office name are refused at their box, with the
    // typed text kept and the screen open.
    f.org_id_box->setFocus();
    f.org_id_box->selectAll();
    QTest::keyClicks(f.org_id_box, "AB12");
    QTest::keyClick(f.org_id_box, Qt::Key_Tab);
    EXPECT_NE(dialogs.last().find("ต้องเป็นตัวเลขเท่านั้น"), std::string::npos) << dialogs.last();
    EXPECT_EQ(f.org_id_box->text(), "AB12");
    QTest::mouseClick(f.save_button, Qt::LeftButton);
    EXPECT_TRUE(screen.model().is_open());
    f.org_id_box->setFocus();
    f.org_id_box->selectAll();
    QTest::keyClicks(f.org_id_box, "1012");
    f.name_box->setFocus();
    f.name_box->selectAll();
    QTest::keyClick(f.name_box, Qt::Key_Delete);
    QTest::mouseClick(f.save_button, Qt::LeftButton);
    EXPECT_TRUE(screen.model().is_open());
    EXPECT_NE(dialogs.last().find("ชื่อองค์กร"), std::string::npos) << dialogs.last();
    EXPECT_EQ(QApplication::focusWidget(), f.name_box);

    f.name_box->setFocus();
    f.name_box->selectAll();
    type(f.name_box, "สพป.ตัวอย่าง เขต 2");
    QTest::keyClick(f.name_box, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.nickname_box) << "Enter moves to the next box";
    EXPECT_EQ(screen.model().value(screens::OfficeSettings::box_of("name")), "สพป.ตัวอย่าง เขต 2");
    QTest::keyClicks(f.nickname_box, "x");  // typed and not left: the save takes it too
    QTest::mouseClick(f.save_button, Qt::LeftButton);
    EXPECT_FALSE(screen.model().is_open());
    EXPECT_FALSE(session.menu_locked);
    EXPECT_EQ(first("organize", "name"), "สพป.ตัวอย่าง เขต 2");
    EXPECT_EQ(first("organize", "nickname"), "x") << "the box is selected when Enter reaches it";
    EXPECT_EQ(rows_of("ketcode", {"ket"}), (std::vector<std::string>{"2"}));
}

TEST_F(AdminWidgets, BankScreen) {
    fill("BSala", {{{"pcode", "1000000000001"}, {"bankid", "1231111111"}, {"balance", "100"}}});
    BankScreenDialog screen(session, dialogs);
    ASSERT_TRUE(screen.opened());
    screen.show();
    screen.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    Ui::BankScreenForm& f = screen.form();
    EXPECT_EQ(f.grid->headerItem()->text(0), "ลำดับที่");
    EXPECT_EQ(f.grid->headerItem()->text(1), "ชื่อธนาคาร สาขา");
    EXPECT_EQ(f.grid->headerItem()->text(2), "รหัสธนาคาร");
    ASSERT_EQ(f.grid->topLevelItemCount(), 2);
    EXPECT_EQ(f.grid->topLevelItem(0)->text(2), "123");
    EXPECT_EQ(f.prefix_hint->text(), "ธนาคารออมสิน=6หลักแรก ธนาคารอื่น=3หลักแรกของเลขบัญชีธนาคาร");
    testing::expect_captions({{screen.windowTitle(), screens::BankScreen::kCaption},
                              {f.ktb_only->text(), screens::BankScreen::kKtbOnlyCaption}});
    EXPECT_FALSE(f.name_box->isEnabled());
    EXPECT_FALSE(f.name_box->toolTip().isEmpty());
    EXPECT_FALSE(f.delete_button->isEnabled()) << "the branch pays 100 baht";
    EXPECT_FALSE(f.delete_button->toolTip().isEmpty());
    EXPECT_FALSE(f.save_button->isEnabled());

    f.grid->setCurrentItem(f.grid->topLevelItem(1));
    EXPECT_EQ(screen.model().current(), 1u);
    EXPECT_TRUE(f.delete_button->isEnabled());
    EXPECT_EQ(f.name_box->text(), "ธนาคารออมสิน สาขาเมืองตัวอย่าง");

    QTest::mouseClick(f.edit_button, Qt::LeftButton);
    EXPECT_TRUE(f.name_box->isEnabled());
    EXPECT_FALSE(f.grid->isEnabled());
    testing::expect_fits_window(&screen, "editing a bank");
    EXPECT_FALSE(f.close_button->isEnabled());
    f.name_box->selectAll();
    type(f.name_box, "ออมสิน สาขาตลาด");
    QTest::keyClick(f.name_box, Qt::Key_Return);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "prefix_box");
    QTest::mouseClick(f.save_button, Qt::LeftButton);
    EXPECT_TRUE(f.grid->isEnabled());
    EXPECT_EQ(f.grid->topLevelItem(1)->text(1), "ออมสิน สาขาตลาด");

    f.ktb_only->setChecked(true);
    EXPECT_TRUE(screen.model().ktb_only());
    QTest::mouseClick(f.close_button, Qt::LeftButton);
    EXPECT_FALSE(screen.model().is_open());
    EXPECT_FALSE(session.menu_locked);
    EXPECT_EQ(rows_of("bank", {"bcode", "bank", "bname"}),
              (std::vector<std::string>{"001|020012|ออมสิน สาขาตลาด",
                                        "002|123|ธนาคารกรุงไทย สาขาเมืองตัวอย่าง"}));
}

// A save that changes a branch's role says so and closes the screen, the change written.
TEST_F(AdminWidgets, BankScreenClosesAfterARoleChange) {
    BankScreenDialog screen(session, dialogs);
    ASSERT_TRUE(screen.opened());
    screen.show();
    Ui::BankScreenForm& f = screen.form();
    f.grid->setCurrentItem(f.grid->topLevelItem(1));
    QTest::mouseClick(f.edit_button, Qt::LeftButton);
    ASSERT_TRUE(f.role_list->isEnabled());
    const std::string before = rows_of("bank", {"bcode", "bmain"})[1];
    const int other = 1 - f.role_list->currentIndex();
    f.role_list->setCurrentIndex(other);
    emit f.role_list->activated(other);
    QTest::mouseClick(f.save_button, Qt::LeftButton);
    EXPECT_EQ(dialogs.last(), screens::BankScreen::kRoleChanged);
    EXPECT_EQ(screen.result(), QDialog::Accepted);
    EXPECT_FALSE(screen.isVisible());
    EXPECT_FALSE(screen.model().is_open());
    EXPECT_FALSE(session.menu_locked);
    EXPECT_NE(rows_of("bank", {"bcode", "bmain"})[1], before);
}

}  // namespace
}  // namespace kelvara::app
