// The two item sheet screens show their models and pass clicks, typing in the grids and the
// search boxes back to them; the salary editing screen opens them. The rules are tested on the
// models.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "app/code_check_screen.h"
#include "app/item_sheet_import_screen.h"
#include "app/salary_editing_screen.h"
#include "qt_app.h"
#include "screens/dialogs.h"
#include "tests/sheetimport/sheet_root.h"
#include "ui_code_check_screen.h"
#include "ui_item_sheet_import_screen.h"
#include "ui_salary_editing_screen.h"

namespace kelvara::app {
namespace {

using namespace kelvara::testing;

class SheetScreens : public SheetRoot {
  protected:
    void SetUp() override {
        SheetRoot::SetUp();
        qt_app();
        session.xmonth = xmonth;
        session.fmoney = "P02";
    }
    screens::ScriptedDialogs dialogs;
    screens::Session session;
};

// Types `text` key by key (Thai letters too, which QTest::keyClicks cannot send).
void type_text(QWidget* w, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// Makes the window of `w` the active one again (a busy box shown by an action takes it away).
void activate(QWidget* w) {
    w->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w->window()));
}

// Types `text` into cell (row, column) of a grid through its editor, as the user does.
void type_into(QTableView* view, int row, int column, const QString& text) {
    activate(view);
    const QModelIndex index = view->model()->index(row, column);
    view->setCurrentIndex(index);
    view->edit(index);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(view->isAncestorOf(editor));
    editor->selectAll();
    type_text(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits the typed value from the event loop.
    QCoreApplication::processEvents();
}

QStringList column(QTableView* view, int c) {
    QStringList out;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        out << view->model()->index(r, c).data().toString();
    return out;
}

TEST_F(SheetScreens, TheImportScreenReadsChecksTakesTypedCodesAndImports) {
    const stdfs::path xls = write_xls("p02.xls", {{1.0, std::string("นายสมชาย ใจดี"), 150.5},
                                                  {2.0, std::string("นายใหม่ มาแล้ว"), 30.0}});
    dialogs.file_answers = {xls};
    ItemSheetImportScreen screen(session, dialogs);
    ASSERT_TRUE(screen.opened());
    screen.show();
    screen.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    Ui::ItemSheetImportScreen& f = screen.form();
    EXPECT_EQ(f.heading_label->text(), "รับข้อมูลไฟล์ Excel รายการ เบิกหักฯ");
    EXPECT_FALSE(f.sample_picture->pixmap().isNull());
    EXPECT_TRUE(stdfs::exists(root_ / "Salary" / "Pic" / "exceld.bmp"));
    EXPECT_TRUE(f.drop_zero_box->isChecked());
    EXPECT_FALSE(f.receive_button->isEnabled());
    EXPECT_FALSE(f.receive_button->toolTip().isEmpty());
    testing::expect_captions({{screen.windowTitle(), screens::ItemSheetImport::kCaption},
                              {f.sample_box->title(), screens::ItemSheetImport::kSampleCaption},
                              {f.grid_one->model()->headerData(0, Qt::Horizontal).toString(),
                               screens::SheetTexts::kCodeColumn},
                              {f.grid_one->model()->headerData(1, Qt::Horizontal).toString(),
                               screens::SheetTexts::kNameColumn}});

    QTest::mouseClick(f.browse_button, Qt::LeftButton);
    EXPECT_EQ(f.file_box->text().toStdString(), xls.string());
    ASSERT_TRUE(f.receive_button->isEnabled());
    QTest::mouseClick(f.receive_button, Qt::LeftButton);
    EXPECT_FALSE(f.browse_button->isEnabled());
    EXPECT_EQ(f.not_found->text(), "1");
    EXPECT_EQ(column(f.grid_one, 1), QStringList{"นายใหม่  มาแล้ว"});
    EXPECT_FALSE(f.import_button->isEnabled());
    EXPECT_FALSE(f.import_button->toolTip().isEmpty());

    // The search: typing enables ค้นหา, Enter moves on to the next box.
    ASSERT_TRUE(f.fname_box->isEnabled());
    activate(&screen);
    f.fname_box->setFocus();
    type_text(f.fname_box, QStringLiteral("สม"));
    EXPECT_TRUE(f.search_button->isEnabled());
    QTest::mouseClick(f.search_button, Qt::LeftButton);
    EXPECT_EQ(column(f.grid_two, 0).size(), 3);
    EXPECT_EQ(column(f.grid_two, 1).front(), "นายสมชาย  ใจดี");
    activate(&screen);
    f.lname_box->setFocus();
    f.fname_box->setFocus();
    QTest::keyClick(f.fname_box, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.lname_box);
    EXPECT_EQ(f.fname_box->text(), "") << "focusing one box empties the other";

    type_into(f.grid_one, 0, 0, "3100100000099");
    EXPECT_EQ(column(f.grid_one, 0), QStringList{"3100100000099"});
    QTest::mouseClick(f.show_all_button, Qt::LeftButton);
    EXPECT_EQ(column(f.grid_one, 1).size(), 2);
    QTest::mouseClick(f.import_button, Qt::LeftButton);
    EXPECT_EQ(dialogs.texts(),
              (std::vector<std::string>{"นำข้อมูลเข้าสู่ระบบเรียบร้อยแล้ว จำนวนเงิน  180.50  บาท",
                                        "คำนวณข้อมูลเรียบร้อยแล้ว"}));
    EXPECT_EQ(f.new_total->text(), "150.50");
    EXPECT_FALSE(f.check_button->isEnabled());
    EXPECT_EQ(dump("SalaCode", {"pcode"}).back(), "3100100000099");

    // Clear with the box ticked asks the question of the box, and unticks it.
    dialogs.confirm_answers = {false};
    f.for_good_box->setChecked(true);
    QTest::mouseClick(f.clear_button, Qt::LeftButton);
    EXPECT_EQ(dialogs.last(), screens::ItemSheetImport::kClearForGoodQuestion);
    EXPECT_FALSE(f.for_good_box->isChecked());

    QTest::mouseClick(f.close_button, Qt::LeftButton);
    EXPECT_FALSE(screen.opened());
}

TEST_F(SheetScreens, TheCodeCheckScreenHoldsGridEditsUntilSaved) {
    {
        table::Table p02 = store::open_table("P02", table::OpenMode::Exclusive);
        p02.empty();
        add_row(p02, {{"name", "นายใครก็ไม่รู้ จักเลย"}, {"money", "20.00"}, {"mon_full", "20.00"}});
        p02.save();
    }
    const std::string on_disk = slurp(store::table_file("P02"));
    {
        CodeCheckScreen screen(session, dialogs);
        ASSERT_TRUE(screen.opened());
        screen.show();
        screen.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
        Ui::CodeCheckScreen& f = screen.form();
        EXPECT_EQ(f.heading_label->text(), "ตรวจรหัสบุคคล รายการที่ P02  เบิกหักฯ");
        EXPECT_EQ(f.not_found->text(), "1");
        type_into(f.grid_one, 0, 0, kSomchai);
        EXPECT_EQ(column(f.grid_one, 0), QStringList{kSomchai});
        QTest::mouseClick(f.close_button, Qt::LeftButton);
    }
    EXPECT_EQ(slurp(store::table_file("P02")), on_disk);

    CodeCheckScreen screen(session, dialogs);
    screen.show();
    screen.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    Ui::CodeCheckScreen& f = screen.form();
    type_into(f.grid_one, 0, 0, kSomchai);
    QTest::mouseClick(f.save_button, Qt::LeftButton);
    EXPECT_TRUE(dialogs.said.empty());
    EXPECT_EQ(f.new_total->text(), "20.00");
    EXPECT_EQ(ledger_amount(kSomchai, "p02"), "20.00");
    QTest::mouseClick(f.close_button, Qt::LeftButton);

    // With every row coded, only ปิด is left, and the others say why.
    CodeCheckScreen done(session, dialogs);
    done.show();
    EXPECT_FALSE(done.form().check_button->isEnabled());
    EXPECT_FALSE(done.form().check_button->toolTip().isEmpty());
    EXPECT_TRUE(done.form().close_button->isEnabled());
}

TEST_F(SheetScreens, TheSalaryScreenOpensBothAndShowsTheNewTotals) {
    SalaryEditingScreen salary(session, dialogs);
    ASSERT_TRUE(salary.opened());
    salary.show();
    Ui::SalaryEditingScreen& ui = salary.form();
    ASSERT_TRUE(salary.model().select_code("P02"));
    salary.refresh();
    for (QPushButton* b : {ui.calculate_button, ui.check_codes_button}) {
        ASSERT_TRUE(b->isEnabled());
        bool seen = false;
        QTimer::singleShot(0, [&] {
            if (QWidget* w = QApplication::activeModalWidget(); w && w != &salary) {
                seen = w->windowTitle() == "รับไฟล์ Excel" || w->windowTitle() == "ตรวจรหัสบุคคล";
                if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
            }
        });
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_TRUE(seen) << b->text().toStdString();
    }
    EXPECT_TRUE(salary.opened());
    QTest::mouseClick(ui.close_button, Qt::LeftButton);
}

}  // namespace
}  // namespace kelvara::app
