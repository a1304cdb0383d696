// The person register and person adding windows bind their models; the rules are tested on the
// models.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "app/person_adding_screen.h"
#include "app/person_register_screen.h"
#include "app/qt_dialogs.h"
#include "app/qt_text.h"
#include "enter_on_boxes.h"
#include "fits_window.h"
#include "qt_app.h"
#include "store/store.h"
#include "tests/screens/person_root.h"
#include "tests/support/snapshot.h"
#include "ui_person_adding_screen.h"
#include "ui_person_register_screen.h"

namespace kelvara::app {
namespace {

using testing::kSomchai;
using testing::kSomsri;

// A 13-digit code, the full length the code box takes, of a person who is not in the ledger when a
// test starts.
const std::string kNew = "1101700203450";

class RegisterWindowTest : public testing::PersonRoot {
  protected:
    // Qt needs its application object before the first widget, so it is asked for here and not in
    // each test.
    void SetUp() override {
        PersonRoot::SetUp();
        testing::qt_app();
    }
};

// Gives the shown texts of one column from the top row down, and an empty list for a search that
// found nobody.
QStringList view_column(QTableView* view, int c) {
    QStringList out;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        out << view->model()->index(r, c).data().toString();
    return out;
}

// The selected text is replaced by the first key. The keys arrive one at a time, so a box that
// refuses a character too many has already taken those before it.
void type_into(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
    }
}

// The ASSERT returns from this helper only: the failure is recorded, but the calling test goes on.
void show_active(QWidget& w) {
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

// Follows the ledger through one run of the window: Somchai's account is edited, a new person is
// offered, added and shown, and the same person is deleted again. Each part starts from the state
// the one before it left, so their order matters.
TEST_F(RegisterWindowTest, SearchEditDeleteAndAddThroughTheWidgets) {
    PersonRegisterScreen screen(session, dialogs);
    ASSERT_TRUE(screen.opened());
    show_active(screen);
    // The menu stays locked as long as the window is open; the end of the test checks that closing
    // frees it.
    EXPECT_TRUE(session.menu_locked);
    Ui::PersonRegisterScreen& f = screen.form();
    testing::expect_captions({{screen.windowTitle(), screens::PersonRegister::kCaption},
                              {f.search_caption->text(), screens::PersonRegister::kListCaption},
                              {f.result_list->model()->headerData(1, Qt::Horizontal).toString(),
                               screens::PersonRegister::kDetailTitle}});
    // isVisibleTo tells whether the button itself is hidden, whatever the state of the window. It
    // appears only after a search for a code that is not in the ledger.
    EXPECT_FALSE(f.offer_button->isVisibleTo(&screen));
    // Through accessibility the boxes are told apart by their captions.
    EXPECT_EQ(f.detail_given_label->buddy(), f.detail_given);
    EXPECT_EQ(f.detail_given->accessibleName(), qs(screens::PersonRegister::kDetailGiven));
    EXPECT_EQ(f.detail_surname->accessibleName(), qs(screens::PersonRegister::kDetailSurname));
    EXPECT_NE(f.given_box->accessibleName(), f.surname_box->accessibleName());
    EXPECT_FALSE(f.given_box->accessibleName().isEmpty());
    EXPECT_EQ(f.save_button->accessibleName(), testing::without_mnemonic(f.save_button->text()));
    // No person is listed yet, so there is nobody to edit; the tooltip must give a text while the
    // button is off.
    EXPECT_FALSE(f.edit_button->isEnabled());
    EXPECT_FALSE(f.edit_button->toolTip().isEmpty());

    // A given-name fragment.
    type_into(f.given_box, "ชาย");
    QTest::mouseClick(f.search_button, Qt::LeftButton);
    testing::expect_fits_window(&screen, "after a search");
    EXPECT_EQ(f.search_caption->text(), "ค้นตาม  ชื่อตัว  =  ชาย");
    EXPECT_EQ(view_column(f.result_list, 0), (QStringList{qs(kSomchai)}));
    EXPECT_EQ(view_column(f.result_list, 1), (QStringList{"นาย"}));
    // The first person found fills the detail boxes without a click, but they stay closed until
    // Edit is pressed.
    EXPECT_EQ(f.detail_code->text(), qs(kSomchai));
    EXPECT_EQ(f.detail_title->currentText(), "นาย");
    EXPECT_FALSE(f.detail_given->isEnabled());

    // Edit: the boxes open, the rest closes until Save.
    QTest::mouseClick(f.edit_button, Qt::LeftButton);
    testing::expect_fits_window(&screen, "editing");
    EXPECT_TRUE(f.detail_given->isEnabled());
    // Searching or closing now would leave an edit half done, so both wait until it is saved.
    EXPECT_FALSE(f.search_button->isEnabled());
    EXPECT_FALSE(f.close_button->isEnabled());
    type_into(f.detail_account, "5550001111");
    QTest::mouseClick(f.save_button, Qt::LeftButton);
    EXPECT_EQ(ledger_value(kSomchai, "bankid"), "5550001111");
    EXPECT_TRUE(f.close_button->isEnabled());

    // A 14th digit is refused with a message and cut nowhere: the box keeps its 13 digits.
    type_into(f.code_box, qs(kNew) + "9");
    // The "9" makes 14 characters, and the message must give that count. Only its beginning is
    // compared, up to the number.
    EXPECT_NE(dialogs.last().find("ยาวได้ไม่เกิน 13 ตัวอักษร (ที่พิมพ์มี 14"), std::string::npos)
        << dialogs.last();
    EXPECT_EQ(f.code_box->text(), qs(kNew));
    // A 13-digit code not in the ledger offers adding; the adding window's two passes.
    type_into(f.code_box, qs(kNew));
    // Typing in one search box empties the others, so the search goes by the code alone.
    EXPECT_EQ(f.given_box->text(), "");
    QTest::mouseClick(f.search_button, Qt::LeftButton);
    ASSERT_TRUE(f.offer_button->isVisibleTo(&screen));
    EXPECT_EQ(f.offer_button->text(), "เพิ่มข้อมูล");
    // Set on the last line of the callback, so it stays false if the callback is not called or one
    // of its ASSERTs leaves it early.
    bool added = false;
    screen.open_adding = [&](const std::string& code) {
        PersonAddingScreen adding(session, dialogs, code, &screen);
        ASSERT_TRUE(adding.opened());
        show_active(adding);
        Ui::PersonAddingScreen& a = adding.form();
        EXPECT_EQ(a.code_box->text(), qs(kNew));
        testing::expect_captions({{adding.windowTitle(), screens::PersonAdding::kCaption},
                                  {a.check_button->text(), screens::PersonAdding::kCheck}});
        EXPECT_FALSE(a.check_button->isEnabled());
        EXPECT_FALSE(a.save_button->isEnabled());
        // Row 9 is P03 and column 2 its amount. The amounts cannot be typed in the first pass,
        // which is for the person's title and names.
        ASSERT_EQ(a.amount_list->rowCount(), 11);
        EXPECT_EQ(a.amount_list->item(9, 0)->text(), "P03");
        EXPECT_FALSE(a.amount_list->item(9, 2)->flags() & Qt::ItemIsEditable);
        a.title_list->setCurrentIndex(3);  // นาย
        // A combo box sends activated only for a choice made by the user, not for setCurrentIndex,
        // so the signal is sent by hand after the index is set.
        emit a.title_list->activated(3);
        type_into(a.given_box, "ทดสอบ");
        type_into(a.surname_box, "ระบบดี");
        ASSERT_TRUE(a.check_button->isEnabled());
        QTest::mouseClick(a.check_button, Qt::LeftButton);
        EXPECT_EQ(dialogs.last(), screens::PersonAdding::kReady);
        // The first save ends the first pass: the check button turns into "แก้ไข" and the names
        // are closed. Pressing it again starts the second pass, where the amounts open.
        QTest::mouseClick(a.save_button, Qt::LeftButton);
        EXPECT_EQ(a.check_button->text(), "แก้ไข");
        EXPECT_FALSE(a.given_box->isEnabled());
        QTest::mouseClick(a.check_button, Qt::LeftButton);
        ASSERT_TRUE(a.amount_list->item(9, 2)->flags() & Qt::ItemIsEditable);
        // Puts the text in the cell directly, without opening an editor; the flag checked above
        // shows that a user could type there too.
        a.amount_list->item(9, 2)->setText("100.00");
        QTest::mouseClick(a.save_button, Qt::LeftButton);
        EXPECT_EQ(dialogs.last(), screens::PersonAdding::kSaved);
        EXPECT_EQ(a.amount_list->item(9, 2)->text(), "100.00");  // shown as "###,###,###.##"
        QTest::mouseClick(a.close_button, Qt::LeftButton);
        added = true;
    };
    QTest::mouseClick(f.offer_button, Qt::LeftButton);
    ASSERT_TRUE(added);
    // Back in the register, the new person is listed without another search, and the offer button
    // now leads to editing instead of adding.
    EXPECT_EQ(view_column(f.result_list, 0), (QStringList{qs(kNew)}));
    EXPECT_EQ(f.offer_button->text(), "แก้ไขข้อมูล");
    EXPECT_EQ(ledger_value(kNew, "p03"), "100.00");

    // Delete, save, close: the ledger row goes for good.
    QTest::mouseClick(f.delete_button, Qt::LeftButton);
    // Delete only marks the person; until Save or Cancel settles it the window cannot be closed.
    EXPECT_FALSE(f.close_button->isEnabled());
    QTest::mouseClick(f.save_button, Qt::LeftButton);
    EXPECT_EQ(f.result_list->model()->rowCount(), 0);
    // The 100.00 given in the adding window had put the person in the P03 table. The deletion
    // clears that row as well as the ledger's.
    EXPECT_TRUE(table_column("P03", "pcode").empty());
    QTest::mouseClick(f.close_button, Qt::LeftButton);
    EXPECT_FALSE(screen.model().is_open());
    EXPECT_FALSE(session.menu_locked);
    // An empty value means that the ledger has no such row. Somsri's row shows that the others
    // were left alone.
    EXPECT_EQ(ledger_value(kNew, "pcode"), "");
    EXPECT_EQ(ledger_value(kSomsri, "pcode"), kSomsri);
}

// Saving a deletion asks first, naming the person, with No as the default: Enter on the question
// writes nothing, and after "ยกเลิก" the person stays.
TEST_F(RegisterWindowTest, EnterOnTheDeletionQuestionDeletesNothing) {
    QWidget main_window;
    main_window.show();
    // Real message boxes are used here instead of the fixture's `dialogs`, because the default
    // button is what is tested.
    QtDialogs asking(&main_window);
    PersonRegisterScreen screen(session, asking, &main_window);
    ASSERT_TRUE(screen.opened());
    show_active(screen);
    Ui::PersonRegisterScreen& f = screen.form();
    type_into(f.code_box, qs(kSomsri));
    QTest::mouseClick(f.search_button, Qt::LeftButton);
    ASSERT_EQ(view_column(f.result_list, 0), (QStringList{qs(kSomsri)}));
    // Taken after the search, just before Delete, so any difference found later comes from the
    // deletion.
    const testing::Files before = testing::files_under(store::data_folder());

    // Must exist before the clicks: a message box holds up the click that opens it until it is
    // answered, here by Enter.
    testing::EnterOnBoxes enter;
    QTest::mouseClick(f.delete_button, Qt::LeftButton);
    EXPECT_TRUE(enter.boxes.empty());  // asked when the deletion is saved
    QTest::mouseClick(f.save_button, Qt::LeftButton);
    // An ASSERT, since boxes[0] is read next.
    ASSERT_EQ(enter.boxes.size(), 1u);
    EXPECT_TRUE(enter.boxes[0].text.contains(qs(kSomsri))) << enter.boxes[0].text.toStdString();
    EXPECT_EQ(enter.boxes[0].default_button, "ไม่ใช่");
    EXPECT_EQ(testing::differences(before, testing::files_under(store::data_folder())), "");
    EXPECT_FALSE(f.close_button->isEnabled());  // the deletion waits for "บันทึก" or "ยกเลิก"

    QTest::mouseClick(f.cancel_button, Qt::LeftButton);
    QTest::mouseClick(f.close_button, Qt::LeftButton);
    EXPECT_FALSE(screen.model().is_open());
    // Still the one question from Save: neither Cancel nor Close asked another.
    EXPECT_EQ(enter.boxes.size(), 1u);
    EXPECT_EQ(ledger_value(kSomsri, "pcode"), kSomsri);
}

}  // namespace
}  // namespace kelvara::app
