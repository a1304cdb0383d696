// "เอกสารสิ้นปี" through its widgets, offscreen: the year totalled with the missing month named,
// the grid of persons, what is disabled and why, the tax choice saved, a person's year, and the
// documents handed to the report preview.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include "app/year_end_screen.h"
#include "fits_window.h"
#include "qt_app.h"
#include "screens/dialogs.h"
#include "tests/yearend/year_fixture.h"
#include "ui_year_end_screen.h"
#include "yearend/year_totals.h"

namespace kelvara {
namespace {

class YearScreenTest : public ::testing::Test {
  protected:
    void SetUp() override { testing::qt_app(); }
    testing::YearRoot root_;
    screens::ScriptedDialogs dialogs_;
};

TEST_F(YearScreenTest, TotalsTheYearAndHandsOverTheDocuments) {
    app::YearEndScreen screen(dialogs_);
    Ui::YearEndScreen& ui = screen.form();
    screen.show();
    // The year of the latest backup is proposed; nothing printable before the totals.
    EXPECT_EQ(ui.year_box->text(), QString("2569"));
    EXPECT_EQ(ui.tax_box->text(), QString("P01"));
    EXPECT_FALSE(ui.certificates_button->isEnabled());
    EXPECT_FALSE(ui.certificates_button->toolTip().isEmpty());
    // Enter in the year box goes to "รวมยอด".
    QApplication::setActiveWindow(&screen);
    ui.year_box->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(ui.year_box, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), ui.total_button);

    QTest::mouseClick(ui.total_button, Qt::LeftButton);
    testing::expect_fits_window(&screen, "totalled");
    ASSERT_TRUE(screen.model().totals().has_value()) << dialogs_.last();
    EXPECT_NE(dialogs_.last().find("มิถุนายน 2569"), std::string::npos) << dialogs_.last();
    EXPECT_TRUE(ui.notice_label->text().contains(QString::fromUtf8("มิถุนายน 2569")));
    EXPECT_EQ(ui.persons_grid->model()->rowCount(), 4);
    const money::Satang tax = testing::fixture_sum(testing::fixture_persons()[0], "P01");
    EXPECT_EQ(ui.persons_grid->model()->index(0, 5).data().toString(),
              QString::fromStdString(money::format(tax)));
    EXPECT_TRUE(ui.certificates_button->isEnabled());

    // One unit's certificates and the listing go to the preview.
    ui.unit_choice->setChecked(true);
    EXPECT_TRUE(ui.code_box->isEnabled());
    QTest::keyClicks(ui.code_box, "002");
    QTest::mouseClick(ui.certificates_button, Qt::LeftButton);
    ASSERT_EQ(dialogs_.reports.size(), 1u) << dialogs_.last();
    EXPECT_EQ(dialogs_.reports[0].report.layout.name, "year50");
    EXPECT_EQ(dialogs_.reports[0].report.data.rows.size(), 2u);
    QTest::mouseClick(ui.listing_button, Qt::LeftButton);
    ASSERT_EQ(dialogs_.reports.size(), 2u);
    EXPECT_EQ(dialogs_.reports[1].report.data.rows.size(), 4u);

    // The workbook goes into the folder chosen, named for the year; a second one never replaces
    // the first.
    for (int i = 0; i < 2; ++i) {
        dialogs_.folder_answers.push_back(root_.path());
        QTest::mouseClick(ui.excel_button, Qt::LeftButton);
    }
    EXPECT_TRUE(std::filesystem::exists(root_.path() / "pnd1k_2569.xls"));
    EXPECT_TRUE(std::filesystem::exists(root_.path() / "pnd1k_2569_2.xls")) << dialogs_.last();
    EXPECT_EQ(dialogs_.chooser_starts.back(), store::install_folder());
}

TEST_F(YearScreenTest, InJanuaryTheYearJustEndedIsProposed) {
    // January 2570 closed: its backup is the latest, but the certificates due are 2569's.
    store::ensure_month_backup_folder("7001");
    table::Table::create(store::ledger_backup_file("7001"),
                         {table::Field::C("pcode", 13), table::Field::N("D01", 12, 2)})
        .close();
    app::YearEndScreen screen(dialogs_);
    EXPECT_EQ(screen.form().year_box->text(), QString("2569"));
}

TEST_F(YearScreenTest, KeepsTheTaxChoiceAndShowsAPersonsYear) {
    app::YearEndScreen screen(dialogs_);
    Ui::YearEndScreen& ui = screen.form();
    screen.show();
    QTest::keyClicks(ui.income_box, "D01");
    ui.tax_box->clear();
    QTest::keyClicks(ui.tax_box, "P02");
    QTest::mouseClick(ui.save_choice_button, Qt::LeftButton);
    EXPECT_EQ(yearend::read_tax_choice().tax, "P02");
    EXPECT_EQ(yearend::read_tax_choice().income, std::vector<std::string>{"D01"});
    // A code that is no item's is refused with a message, and the kept choice stays.
    ui.tax_box->clear();
    QTest::keyClicks(ui.tax_box, "X9");
    QTest::mouseClick(ui.save_choice_button, Qt::LeftButton);
    EXPECT_NE(dialogs_.last().find("X9"), std::string::npos) << dialogs_.last();
    EXPECT_EQ(yearend::read_tax_choice().tax, "P02");

    EXPECT_FALSE(ui.show_person_button->isEnabled());
    QTest::keyClicks(ui.pcode_box, "3100100000033");
    EXPECT_TRUE(ui.show_person_button->isEnabled());
    ui.tax_box->clear();
    QTest::keyClicks(ui.tax_box, "P02");
    QTest::mouseClick(ui.show_person_button, Qt::LeftButton);
    ASSERT_TRUE(screen.model().person().has_value()) << dialogs_.last();
    // D01, D02, P01, P02, then the income and the tax the choice counts.
    EXPECT_EQ(ui.person_grid->model()->rowCount(), 6);
    EXPECT_TRUE(ui.person_name->text().contains(QString::fromUtf8("นายบุญมา")));
    // October, after the person left: empty.
    EXPECT_TRUE(ui.person_grid->model()->index(0, 11).data().toString().isEmpty());
    QTest::mouseClick(ui.print_person_button, Qt::LeftButton);
    ASSERT_EQ(dialogs_.reports.size(), 1u);
    EXPECT_EQ(dialogs_.reports[0].report.layout.name, "yearperson");
}

}  // namespace
}  // namespace kelvara
