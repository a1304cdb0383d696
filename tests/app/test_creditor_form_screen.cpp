// The creditor form screen shows its model and passes the user's choices to it; the rules are
// tested on the model.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "app/creditor_form_screen.h"
#include "fits_window.h"
#include "qt_app.h"
#include "tests/creditor/creditor_root.h"
#include "ui_creditor_form_screen.h"

namespace kelvara::app {
namespace {

using CreditorScreenBinding = testing::CreditorRoot;

TEST_F(CreditorScreenBinding, GridJoinListAndPreparingThroughTheWidgets) {
    testing::qt_app();
    add_person("3100100000011", "หนึ่ง", {{"p02", "1.00"}, {"p03", "2.00"}});
    CreditorFormScreen screen(session, dialogs);
    ASSERT_TRUE(screen.opened());
    screen.show();
    Ui::CreditorFormScreen& f = screen.form();
    EXPECT_EQ(screen.windowTitle(), "จัดทำแบบ สรจ.6");
    ASSERT_EQ(f.item_grid->rowCount(), 2);
    EXPECT_EQ(f.item_grid->item(1, 0)->text(), "P03");
    EXPECT_EQ(f.item_grid->item(1, 2)->text(), "2.00");
    EXPECT_EQ(f.main_count->text(), "2");
    EXPECT_FALSE(f.output_choice->isEnabled());
    EXPECT_EQ(f.output_choice->currentText(), "ไฟล์ Excel");

    f.item_grid->setCurrentCell(1, 0);
    EXPECT_EQ(f.status->text(), "เจ้าหนี้หลัก");
    EXPECT_EQ(f.join_list->count(), 2);
    f.join_list->setCurrentIndex(0);
    emit f.join_list->activated(0);  // P02
    EXPECT_EQ(f.status->text(), "เจ้าหนี้หักร่วมรายการอื่น");
    EXPECT_EQ(f.item_grid->item(1, 0)->background().color(), QColor(0xFF, 0xC0, 0xCB));
    QTest::mouseClick(f.save_button, Qt::LeftButton);
    EXPECT_EQ(f.main_count->text(), "1");

    QTest::mouseClick(f.prepare_button, Qt::LeftButton);
    testing::expect_fits_window(&screen, "prepared");
    EXPECT_EQ(f.item_grid->rowCount(), 2) << "the items stay listed after preparing";
    EXPECT_EQ(f.main_count->text(), "1");
    EXPECT_TRUE(f.file_display->toPlainText().contains("ไฟล์ สรจ.6=  "));
    EXPECT_TRUE(std::filesystem::exists(store::month_folder("6903") / "สรจ6_6903.xls"));
    QTest::mouseClick(f.close_button, Qt::LeftButton);
    EXPECT_FALSE(session.menu_locked);
}

}  // namespace
}  // namespace kelvara::app
