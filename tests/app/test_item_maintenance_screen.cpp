// The item maintenance screen shows its model and passes clicks and typing to it; the rules are
// tested on the model.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

#include "app/item_maintenance_screen.h"
#include "app/qt_dialogs.h"
#include "fits_window.h"
#include "qt_app.h"
#include "screens/dialogs.h"
#include "store/store.h"
#include "support/snapshot.h"
#include "support/table_rows.h"
#include "tests/screens/item_root.h"
#include "ui_item_maintenance_screen.h"

namespace kelvara::app {
namespace {

using ItemScreenBinding = testing::WindowTest<testing::ItemRoot>;

QStringList column(QTreeWidget* list, int c) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(c);
    return out;
}

TEST_F(ItemScreenBinding, ListsButtonsAndBoxesFollowTheModel) {
    ItemMaintenanceScreen screen(session, dialogs);
    ASSERT_TRUE(screen.opened());
    screen.show();
    Ui::ItemMaintenanceScreen& f = screen.form();
    EXPECT_EQ(screen.windowTitle(), "แก้ไขรายการ");
    EXPECT_EQ(f.item_list->headerItem()->text(0), "รหัส");
    EXPECT_EQ(f.item_list->headerItem()->text(1), "ชื่อรายการ");
    EXPECT_EQ(column(f.item_list, 0), (QStringList{"P01", "P02", "P03", "P04"}));
    EXPECT_EQ(f.side_list->currentText(), "รายจ่าย");
    EXPECT_EQ(f.old_name->text(), "ภาษี");
    EXPECT_FALSE(f.new_name->isEnabled());
    EXPECT_FALSE(f.delete_button->isEnabled());
    EXPECT_FALSE(f.cancel_button->isVisible());
    EXPECT_EQ(f.bank_list->count(), 7);
    EXPECT_EQ(f.bank_list->currentIndex(), -1);
    EXPECT_EQ(testing::without_mnemonic(f.add_button->text()), "เพิ่ม");
    EXPECT_EQ(testing::without_mnemonic(f.close_button->text()), "ปิด");

    // Choosing a row, typing a name and a rate.
    f.item_list->setCurrentItem(f.item_list->topLevelItem(2));
    EXPECT_EQ(screen.model().selected_code(), "P03");
    EXPECT_TRUE(f.new_name->isEnabled());
    f.new_name->selectAll();
    for (QChar c : QStringLiteral("หนี้ธนาคาร")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(f.new_name, &press);
    }
    EXPECT_EQ(screen.model().new_name(), "หนี้ธนาคาร");
    EXPECT_EQ(f.item_list->topLevelItem(2)->text(1), "หนี้ธนาคาร");
    // A name longer than the field (35) pasted in is refused whole with a message: nothing is
    // cut, and the box keeps the name it had.
    f.new_name->end(false);
    f.new_name->insert(QStringLiteral(" สหกรณ์ออมทรัพย์ครูจังหวัดตัวอย่าง"));
    EXPECT_NE(dialogs.last().find("ยาวได้ไม่เกิน 35"), std::string::npos) << dialogs.last();
    EXPECT_EQ(f.new_name->text(), "หนี้ธนาคาร");
    EXPECT_EQ(screen.model().new_name(), "หนี้ธนาคาร");
    f.rate->setFocus();
    f.rate->selectAll();
    QTest::keyClicks(f.rate, "12.5");
    QTest::keyClick(f.rate, Qt::Key_Return);
    EXPECT_EQ(screen.model().rate(), 1250);
    EXPECT_EQ(f.rate->text(), "12.50");

    // Add state, then save.
    QTest::mouseClick(f.add_button, Qt::LeftButton);
    testing::expect_fits_window(&screen, "adding an item");
    EXPECT_EQ(column(f.item_list, 0).back(), "P05");
    EXPECT_FALSE(f.close_button->isVisible());
    EXPECT_TRUE(f.cancel_button->isVisible());
    EXPECT_FALSE(f.item_list->isEnabled());
    EXPECT_FALSE(f.rate->isEnabled());
    EXPECT_EQ(f.new_name->text(), "รายการจ่ายP05");
    QTest::mouseClick(f.save_button, Qt::LeftButton);
    EXPECT_TRUE(f.close_button->isVisible());
    EXPECT_EQ(catalogue_value("P03", "ddesc"), "หนี้ธนาคาร");
    EXPECT_EQ(catalogue_value("P03", "prate"), "12.50");

    // The income side hides the deduction-only controls.
    f.side_list->setCurrentIndex(0);
    emit f.side_list->activated(0);
    EXPECT_EQ(column(f.item_list, 0).front(), "D01");
    EXPECT_FALSE(f.bank_list->isVisible());
    EXPECT_FALSE(f.unit_label->isVisible());

    QTest::mouseClick(f.close_button, Qt::LeftButton);
    EXPECT_FALSE(screen.model().is_open());
    EXPECT_FALSE(session.menu_locked);
    EXPECT_EQ(catalogue_codes().back(), "ZAB");
}

// Deleting an item asks through the program's own message box, naming the item's total and its
// rows, before anything is lost. No is the default: Enter and Escape on the question keep the item
// and its table; Yes deletes both.
TEST_F(ItemScreenBinding, DeletingAnItemAsksAndNoIsTheDefault) {
    {
        table::Table p03 = store::open_table("P03");
        for (const char* pcode : {"3100100000011", "3100100000022"})
            testing::add_row(p03, {{"pcode", pcode}, {"money", "8661750.00"}});
        p03.save();
        table::Table bdesc = store::open_table("BDesc");
        for (table::RowId r : bdesc.rows())
            if (bdesc.text(r, "dcode") == "P03") bdesc.set_money(r, "money", 1732350000);
        bdesc.save();
    }
    QtDialogs boxes;
    ItemMaintenanceScreen screen(session, boxes);
    ASSERT_TRUE(screen.opened());
    screen.show();
    boxes.set_parent(&screen);
    Ui::ItemMaintenanceScreen& f = screen.form();
    f.item_list->setCurrentItem(f.item_list->topLevelItem(2));
    ASSERT_EQ(screen.model().selected_code(), "P03");
    QTest::mouseClick(f.delete_button, Qt::LeftButton);
    ASSERT_FALSE(f.item_list->isEnabled()) << "in the delete state";

    // "บันทึก" with the question answered by `answer` on the box; what the box said.
    struct Asked {
        bool shown = false;
        QString text, default_button;
    };
    auto save_answering = [&](const std::function<void(QMessageBox*)>& answer) {
        Asked asked;
        QTimer::singleShot(50, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            asked.shown = true;
            asked.text = box->text();
            if (box->defaultButton()) asked.default_button = box->defaultButton()->text();
            answer(box);
        });
        QTest::mouseClick(f.save_button, Qt::LeftButton);
        return asked;
    };
    const testing::Files before = testing::files_under(root_);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        const Asked asked = save_answering([key](QMessageBox* box) { QTest::keyClick(box, key); });
        ASSERT_TRUE(asked.shown) << key;
        EXPECT_EQ(asked.default_button, "ไม่ใช่");
        for (const char* said : {"P03", "17,323,500.00 บาท", "2 ราย", "ย้อนการทำงานล่าสุด"})
            EXPECT_TRUE(asked.text.contains(QString::fromUtf8(said)))
                << said << " in " << asked.text.toStdString();
        EXPECT_EQ(testing::differences(before, testing::files_under(root_)), "")
            << "No deletes nothing";
        EXPECT_FALSE(f.item_list->isEnabled()) << "still in the delete state, to save or cancel";
    }

    const Asked yes = save_answering(
        [](QMessageBox* box) { QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton); });
    ASSERT_TRUE(yes.shown);
    EXPECT_TRUE(f.item_list->isEnabled());
    EXPECT_EQ(column(f.item_list, 0), (QStringList{"P01", "P02", "P04"}));
    QTest::mouseClick(f.close_button, Qt::LeftButton);
    EXPECT_EQ(catalogue_value("P03", "money"), "<none>");
    EXPECT_FALSE(has_table("P03"));
}

}  // namespace
}  // namespace kelvara::app
