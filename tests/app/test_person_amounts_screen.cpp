// The per-person amount and item person insert windows bind their models, and the salary editing
// window opens the first and shows what it posted. The rules are tested on the models.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "app/item_person_insert_screen.h"
#include "app/person_amounts_screen.h"
#include "app/qt_text.h"
#include "app/salary_editing_screen.h"
#include "qt_app.h"
#include "tests/screens/person_root.h"
#include "ui_item_person_insert_screen.h"
#include "ui_person_amounts_screen.h"
#include "ui_salary_editing_screen.h"

namespace kelvara::app {
namespace {

using testing::kBoonmee;
using testing::kSomchai;
using testing::kSomsri;
namespace stdfs = std::filesystem;

// The item P03 starts with two people, Somchai at 150.00 and Somsri at 200.00. Boonmee is left out
// of it, so the insert window has someone to add.
class AmountWindowTest : public testing::PersonRoot {
  protected:
    void SetUp() override {
        PersonRoot::SetUp();
        testing::qt_app();
        // Both amounts of a row start equal, so a save that touches just one of them can be seen:
        // Somsri's row must go from 200.00 and 200.00 to 200.00 and 1,000.00.
        make_item("P03", {{{"pcode", kSomchai},
                           {"name", "นายสมชาย  ใจดี"},
                           {"money", "150.00"},
                           {"mon_full", "150.00"}},
                          {{"pcode", kSomsri},
                           {"name", "นางสมศรี  มีสุข"},
                           {"money", "200.00"},
                           {"mon_full", "200.00"}}});
    }

    // The per-person amount window of P03, shown and active.
    std::unique_ptr<PersonAmountsScreen> open_amounts() {
        // The session says which item the window works on, so both fields are set before the
        // window is built. In the salary window a click on the deduction row sets fmoney.
        session.fmoney = "P03";
        session.fdesc = "P03=หนี้";
        auto screen = std::make_unique<PersonAmountsScreen>(session, dialogs);
        // An ASSERT of gtest works only in a function returning void, so a failure comes back as
        // nullptr and the caller must check it before using the window.
        if (!screen->opened()) return nullptr;
        screen->show();
        screen->activateWindow();
        if (!QTest::qWaitForWindowActive(screen.get())) return nullptr;
        return screen;
    }
};

// Reads the text the view shows, row by row, and gives an empty list when there are no rows.
// Amounts therefore come with their commas, "1,000.00", where the ledger holds "1000.00".
QStringList view_column(QTableView* view, int c) {
    QStringList out;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        out << view->model()->index(r, c).data().toString();
    return out;
}

// Types Thai text as the keyboard would (QTest::keyClicks takes ASCII only).
void type_keys(QLineEdit* box, const QString& text) {
    // Each character is a key press of its own, carried by the event's text as the key code is
    // unknown. sendEvent returns after the box has handled it, so a check may follow directly. The
    // text goes in at the cursor, after what is there.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
    }
}

// With everything selected the first character replaces the old text. An empty `text` would send
// no key and leave the box as it was.
void type_into(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    type_keys(box, text);
}

// The click on the edit button runs the callback below before it returns, so the amount window
// lives and closes inside that click. What the salary window shows afterwards is the result.
TEST_F(AmountWindowTest, SalaryWindowOpensTheAmountWindowAndShowsThePostedTotal) {
    SalaryEditingScreen salary(session, dialogs);
    ASSERT_TRUE(salary.opened());
    salary.show();
    Ui::SalaryEditingScreen& sf = salary.form();
    EXPECT_FALSE(sf.edit_amounts_button->isEnabled());
    EXPECT_FALSE(sf.edit_amounts_button->toolTip().isEmpty());
    // Row 2 of the deductions is P03. An item view takes its mouse events on the viewport, and
    // visualItemRect gives the cell in the viewport's coordinates.
    QRect cell = sf.deduction_list->visualItemRect(sf.deduction_list->item(2, 0));
    QTest::mouseClick(sf.deduction_list->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(session.fmoney, "P03");
    ASSERT_TRUE(sf.edit_amounts_button->isEnabled());

    // An ASSERT inside the callback leaves only the callback, and a callback that is not called
    // fails nothing. The flag lets the test itself stop in both cases.
    bool opened = false;
    salary.open_edit_amounts = [&] {
        // The window is a local of the callback, so it is gone before `salary`, its parent, is
        // used again. It is shown without exec(), which would wait for a user.
        PersonAmountsScreen screen(session, dialogs, &salary);
        ASSERT_TRUE(screen.opened());
        screen.show();
        screen.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
        opened = true;
        Ui::PersonAmountsScreen& f = screen.form();
        EXPECT_EQ(screen.windowTitle(), "แก้ไขรายการ P03=หนี้");
        testing::expect_captions({{f.code_label->text(), screens::PersonAmounts::kCodeBox},
                                  {f.list_caption->text(), screens::PersonAmounts::kListCaption}});
        EXPECT_EQ(f.result_list->model()->headerData(2, Qt::Horizontal).toString(), "ยอดส่งหัก");
        EXPECT_EQ(f.result_list->model()->headerData(3, Qt::Horizontal).toString(), "ยอดหัก");
        // Nothing is listed or typed yet, so there is neither an amount to save nor a text to
        // search for.
        EXPECT_FALSE(f.save_button->isEnabled());
        EXPECT_FALSE(f.search_button->isEnabled());

        // Typing a code: the other boxes are emptied, the button enabled from two characters.
        type_into(f.given_box, "สม");
        type_into(f.code_box, "3");
        EXPECT_EQ(f.given_box->text(), "");
        EXPECT_FALSE(f.search_button->isEnabled());
        // Added to the "3" already there, making "31001". type_into would have replaced it.
        type_keys(f.code_box, "1001");
        EXPECT_TRUE(f.search_button->isEnabled());
        QTest::mouseClick(f.search_button, Qt::LeftButton);
        EXPECT_EQ(f.list_caption->text(), "ค้นตาม  รหัสบุคคล  =  31001");
        EXPECT_EQ(view_column(f.result_list, 0), (QStringList{qs(kSomchai), qs(kSomsri)}));
        EXPECT_EQ(view_column(f.result_list, 3), (QStringList{"150.00", "200.00"}));
        // The first row found becomes the current one without a click, and its amount is put in
        // the box for the new amount.
        EXPECT_EQ(f.current_code->text(), qs(kSomchai));
        EXPECT_EQ(f.new_amount->text(), "150.00");

        // The second row, a new amount, saved.
        f.result_list->setCurrentIndex(f.result_list->model()->index(1, 0));
        EXPECT_EQ(f.current_name->text(), "นางสมศรี  มีสุข");
        EXPECT_EQ(f.current_amount->text(), "200.00");
        type_into(f.new_amount, "1,000");
        QTest::mouseClick(f.save_button, Qt::LeftButton);
        // The save changes column 3 alone; column 2 keeps 200.00. The comma typed in "1,000" is
        // accepted and the amount is shown with two decimals.
        EXPECT_EQ(view_column(f.result_list, 3), (QStringList{"150.00", "1,000.00"}));
        EXPECT_EQ(view_column(f.result_list, 2), (QStringList{"150.00", "200.00"}));
        EXPECT_FALSE(f.save_button->isEnabled());
        QTest::mouseClick(f.close_button, Qt::LeftButton);
        EXPECT_FALSE(screen.model().is_open());
    };
    QTest::mouseClick(sf.edit_amounts_button, Qt::LeftButton);
    ASSERT_TRUE(opened);
    // The total is 150.00 + 1,000.00 = 1,150.00, up from 350.00. The ledger takes the person's own
    // amount, without the comma.
    EXPECT_EQ(sf.deduction_list->item(2, 1)->text(), "1,150.00");
    EXPECT_EQ(ledger_value(kSomsri, "p03"), "1000.00");
    QTest::mouseClick(sf.close_button, Qt::LeftButton);
}

TEST_F(AmountWindowTest, AddLeadsToTheInsertWindowAndShowsTheNewRow) {
    std::unique_ptr<PersonAmountsScreen> opened = open_amounts();
    // A null pointer ends the condition before isActiveWindow is called. The focus check below
    // needs an active window.
    ASSERT_TRUE(opened && opened->isActiveWindow());
    PersonAmountsScreen& screen = *opened;
    Ui::PersonAmountsScreen& f = screen.form();
    // Enter in a search box searches at once; the box keeps the focus and what was typed.
    type_into(f.surname_box, "ศรีสม");
    QTest::keyClick(f.surname_box, Qt::Key_Return);
    EXPECT_TRUE(f.surname_box->hasFocus());
    EXPECT_EQ(f.surname_box->text(), "ศรีสม");
    EXPECT_EQ(f.list_caption->text(), "ค้นตาม  นามสกุล  =  ศรีสม");
    // Nobody in P03 has this surname. The same text finds Boonmee in the insert window, which
    // looks beyond the item's own rows.
    EXPECT_EQ(f.result_list->model()->rowCount(), 0);

    screen.open_insert = [&] {
        ItemPersonInsertScreen insert(session, dialogs, &screen);
        ASSERT_TRUE(insert.opened());
        insert.show();
        Ui::ItemPersonInsertScreen& i = insert.form();
        EXPECT_EQ(insert.windowTitle(), "แก้ไขรายการ P03=หนี้");
        EXPECT_EQ(testing::without_mnemonic(i.code_label->text()), "รหัส");
        EXPECT_EQ(i.surname_box->text(), "ศรีสม");  // the last search, run at once
        EXPECT_EQ(i.list_caption->text(), "ค้นตาม  นามสกุล  =  ศรีสม");
        EXPECT_EQ(view_column(i.result_list, 0), (QStringList{qs(kBoonmee)}));
        EXPECT_EQ(i.chosen_caption->text(), "บุคคลที่เลือก  นางสาวบุญมี  ศรีสมชาย");
        ASSERT_TRUE(i.add_button->isEnabled());
        QTest::mouseClick(i.add_button, Qt::LeftButton);
        // Adding closes the window as accepted; the captions checked after the click show that the
        // amount window then searched for the new code.
        EXPECT_EQ(insert.result(), QDialog::Accepted);
    };
    QTest::mouseClick(f.add_button, Qt::LeftButton);
    EXPECT_EQ(f.list_caption->text(), qs("ค้นตาม  รหัสบุคคล  =  " + kBoonmee));
    EXPECT_EQ(view_column(f.result_list, 3), (QStringList{"0.00"}));
    // The new row can be saved at its 0.00 before anything is typed.
    EXPECT_TRUE(f.save_button->isEnabled());
    screen.reject();
    // The row was added to the item's table by the insert window, at its end, and closing without
    // a save does not take it back.
    EXPECT_EQ(table_column("P03", "pcode").back(), kBoonmee);
    EXPECT_FALSE(stdfs::exists(month_xls("P03")));  // nothing was saved: no posting
}

// Moving through the boxes with Tab empties nothing and leaves the search on the box typed in;
// starting to type in another box empties the first. Enter with too short a text searches nothing.
TEST_F(AmountWindowTest, SearchBoxesKeepWhatWasTypedUntilTypingStartsElsewhere) {
    std::unique_ptr<PersonAmountsScreen> opened = open_amounts();
    ASSERT_TRUE(opened && opened->isActiveWindow());
    PersonAmountsScreen& screen = *opened;
    Ui::PersonAmountsScreen& f = screen.form();
    type_into(f.code_box, "31001");
    QTest::keyClick(f.code_box, Qt::Key_Tab);
    // The second Tab goes to whichever widget the first one led to. focusWidget() is null without
    // an active window, which open_amounts has waited for.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(f.code_box->text(), "31001");
    EXPECT_TRUE(f.search_button->isEnabled());
    QTest::mouseClick(f.search_button, Qt::LeftButton);
    EXPECT_EQ(f.list_caption->text(), "ค้นตาม  รหัสบุคคล  =  31001");
    EXPECT_EQ(f.result_list->model()->rowCount(), 2);

    // One character is enough to empty the code box but too short to search, so Enter leaves the
    // earlier caption in place.
    type_into(f.given_box, "ส");
    EXPECT_EQ(f.code_box->text(), "");
    EXPECT_FALSE(f.search_button->isEnabled());
    QTest::keyClick(f.given_box, Qt::Key_Return);
    EXPECT_EQ(f.list_caption->text(), "ค้นตาม  รหัสบุคคล  =  31001");  // nothing searched
    // Continues the "ส" in the box to "สมศรี"; the search below is for the whole name.
    type_keys(f.given_box, "มศรี");
    // Qt gives the Enter of the number pad a key code of its own, apart from Key_Return, so it is
    // tried separately.
    QTest::keyClick(f.given_box, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(f.list_caption->text(), "ค้นตาม  ชื่อตัว  =  สมศรี");
    EXPECT_EQ(view_column(f.result_list, 0), (QStringList{qs(kSomsri)}));
    screen.reject();
}

}  // namespace
}  // namespace kelvara::app
