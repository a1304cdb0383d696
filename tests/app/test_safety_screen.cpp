// The audit trail's listing, the month history and the undo's confirmation through their widgets,
// offscreen; the listing and the comparison laid out as reports.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "app/audit_screen.h"
#include "app/history_screen.h"
#include "base/clock.h"
#include "cli/commands.h"
#include "fits_window.h"
#include "qt_app.h"
#include "reports/report.h"
#include "screens/dialogs.h"
#include "screens/safety.h"
#include "store/journal.h"
#include "store/store.h"
#include "store/undo.h"
#include "tests/safety/two_months.h"
#include "tests/sheetimport/sheet_root.h"

namespace kelvara {
namespace {

using namespace kelvara::testing;

class SafetyScreenTest : public SheetRoot {
  protected:
    void SetUp() override {
        qt_app();
        SheetRoot::SetUp();
    }
    screens::ScriptedDialogs dialogs;
};

TEST_F(SafetyScreenTest, TheListingFiltersAndSorts) {
    app::AuditScreen screen(dialogs);
    const int all = screen.grid()->rowCount();
    ASSERT_GT(all, 0);
    EXPECT_EQ(screen.grid()->horizontalHeaderItem(3)->text(), QString::fromUtf8("การทำงาน"));
    // Each filter box's caption is its buddy and underlines a key of its own.
    for (QLineEdit* box :
         {screen.month_box(), screen.person_box(), screen.item_box(), screen.account_box()}) {
        QLabel* caption = nullptr;
        for (QLabel* l : screen.findChildren<QLabel*>())
            if (l->buddy() == box) caption = l;
        ASSERT_NE(caption, nullptr);
        EXPECT_FALSE(QKeySequence::mnemonic(caption->text()).isEmpty())
            << caption->text().toStdString();
    }
    testing::expect_unique_mnemonics(&screen, "the audit listing");

    screen.person_box()->setText(kSomchai);
    screen.item_box()->setText("d01");
    screen.show_records();
    ASSERT_EQ(screen.grid()->rowCount(), 1);
    EXPECT_EQ(screen.grid()->item(0, 5)->text(), QString(kSomchai));
    EXPECT_EQ(screen.grid()->item(0, 8)->text(), QString("28,500.00"));

    // A month that is no yymm: said, and the list stays.
    screen.month_box()->setText("69");
    screen.show_records();
    EXPECT_EQ(screen.grid()->rowCount(), 1);
    EXPECT_NE(dialogs.last().find("ปปดด"), std::string::npos) << dialogs.last();

    screen.person_box()->clear();
    screen.item_box()->clear();
    screen.month_box()->clear();
    screen.show_records();
    EXPECT_EQ(screen.grid()->rowCount(), all);
    EXPECT_TRUE(screen.grid()->isSortingEnabled());
}

// The report a screen handed over lays out whole: every row, on pages.
void expect_laid_out(const screens::ScriptedDialogs& dialogs, const std::string& layout,
                     std::size_t rows) {
    ASSERT_EQ(dialogs.reports.size(), 1u);
    const reports::Report& r = dialogs.reports[0].report;
    EXPECT_EQ(r.layout.name, layout);
    EXPECT_EQ(dialogs.reports[0].output, screens::ReportOutput::Screen);
    EXPECT_EQ(r.data.rows.size(), rows);
    const reports::Document doc = reports::lay_out(r, reports::FixedMeasure{}, clock::today());
    EXPECT_EQ(doc.row_count, rows);
    EXPECT_FALSE(doc.pages.empty());
}

TEST_F(SafetyScreenTest, TheListingPrintsWhatItLists) {
    app::AuditScreen screen(dialogs);
    screen.person_box()->setText(kSomchai);
    screen.show_records();
    const int rows = screen.grid()->rowCount();
    ASSERT_GT(rows, 0);
    ASSERT_TRUE(screen.print_button()->isEnabled());
    QTest::mouseClick(screen.print_button(), Qt::LeftButton);
    expect_laid_out(dialogs, "baudit", static_cast<std::size_t>(rows));
    EXPECT_NE(dialogs.reports[0].report.params.at("filters").find(kSomchai), std::string::npos);

    // Nothing listed: nothing to print, and the button says why.
    screen.person_box()->setText("0000000000000");
    screen.show_records();
    EXPECT_FALSE(screen.print_button()->isEnabled());
    EXPECT_FALSE(screen.print_button()->toolTip().isEmpty());
}

std::vector<QString> column(const QTableWidget* grid, int c) {
    std::vector<QString> out;
    for (int r = 0; r < grid->rowCount(); ++r) out.push_back(grid->item(r, c)->text());
    return out;
}

TEST_F(SafetyScreenTest, TheMonthHistoryComparesTwoMonthsAndShowsAPersonsYear) {
    {
        // No month backups yet: nothing to compare, and the button says why.
        app::HistoryScreen empty(dialogs);
        EXPECT_EQ(empty.months_grid()->rowCount(), 0);
        EXPECT_FALSE(empty.compare_button()->isEnabled());
        EXPECT_NE(empty.compare_button()->toolTip().toStdString().find("สองเดือน"),
                  std::string::npos);
        EXPECT_FALSE(empty.print_button()->isEnabled());
    }
    write_two_month_backups();
    app::HistoryScreen screen(dialogs);
    ASSERT_EQ(screen.months_grid()->rowCount(), 2);
    EXPECT_EQ(screen.months_grid()->item(1, 0)->text(), QString("6903"));
    EXPECT_EQ(screen.earlier_box()->currentData().toString(), QString("6902"));
    EXPECT_EQ(screen.later_box()->currentData().toString(), QString("6903"));
    // The months' boxes are reached by their captions' keys, each a key of its own.
    int buddies = 0;
    for (QLabel* l : screen.findChildren<QLabel*>())
        if (l->buddy() == screen.earlier_box() || l->buddy() == screen.later_box()) {
            ++buddies;
            EXPECT_FALSE(QKeySequence::mnemonic(l->text()).isEmpty()) << l->text().toStdString();
        }
    EXPECT_EQ(buddies, 2);
    testing::expect_unique_mnemonics(&screen, "the month history");
    // The last two months are compared as the screen shows.
    QTest::qWait(50);
    ASSERT_GT(screen.totals_grid()->rowCount(), 0);
    EXPECT_FALSE(screen.summary()->text().isEmpty());

    // Persons new and gone, and the one amount that changed.
    EXPECT_EQ(column(screen.persons_grid(), 1),
              (std::vector<QString>{kNewInMarch, QString(kBoonmee)}));
    ASSERT_EQ(screen.changed_grid()->rowCount(), 1);
    EXPECT_EQ(screen.changed_grid()->item(0, 0)->text(), QString(kSomchai));
    EXPECT_EQ(screen.changed_grid()->item(0, 2)->text(), QString("P03"));
    EXPECT_EQ(screen.changed_grid()->item(0, 5)->text(), QString("-500.00"));

    // Sorted by the change of the total, amounts go by value, not by text.
    QTableWidget* totals = screen.totals_grid();
    totals->sortItems(4, Qt::AscendingOrder);
    EXPECT_EQ(totals->item(0, 0)->text(), QString("D01"));  // -15,250.50 is the least
    EXPECT_EQ(totals->item(0, 4)->text(), QString("-15,250.50"));
    EXPECT_EQ(totals->item(0, 4)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));

    // Printed: every total, the two persons and the change.
    QTest::mouseClick(screen.print_button(), Qt::LeftButton);
    expect_laid_out(dialogs, "bhistory", static_cast<std::size_t>(totals->rowCount()) + 3);

    // The same month twice cannot be compared.
    screen.earlier_box()->setCurrentIndex(screen.earlier_box()->findData(QString("6903")));
    EXPECT_FALSE(screen.compare_button()->isEnabled());
    EXPECT_FALSE(screen.compare_button()->toolTip().isEmpty());

    // A person of the changes, double-clicked: the person's year, a row per month.
    QTableWidget* changed = screen.changed_grid();
    emit changed->cellDoubleClicked(0, 0);
    EXPECT_EQ(screen.person_box()->text(), QString(kSomchai));
    EXPECT_EQ(screen.tabs()->currentIndex(), 3);
    QTableWidget* year = screen.person_grid();
    ASSERT_EQ(year->rowCount(), 2);
    int p03 = -1;
    for (int c = 0; c < year->columnCount(); ++c)
        if (year->horizontalHeaderItem(c)->text().startsWith("P03")) p03 = c;
    ASSERT_GE(p03, 0);
    EXPECT_EQ(year->item(0, p03)->text(), QString("1,500.00"));
    EXPECT_EQ(year->item(1, p03)->text(), QString("1,000.00"));

    // A person in no backup: said, and the list is empty.
    screen.person_box()->setText("0000000000000");
    QTest::mouseClick(screen.person_button(), Qt::LeftButton);
    EXPECT_EQ(year->rowCount(), 0);
    EXPECT_NE(dialogs.last().find("ไม่พบเลขประจำตัว"), std::string::npos) << dialogs.last();
    screen.person_box()->clear();
    EXPECT_FALSE(screen.person_button()->isEnabled());
}

TEST_F(SafetyScreenTest, TheUndoAsksNamingTheOperationAndUndoesOnce) {
    // The register imported again, as บำเหน็จ: the last operation.
    const stdfs::path bdat = root_ / "Salary" / "Bdat";
    const std::string before = slurp(bdat / "BSala.dbf");
    {
        store::OperationGroup operation;
        std::ostringstream quiet;
        std::streambuf* old = std::cout.rdbuf(quiet.rdbuf());
        const int rc = cli::run_convert(
            {(root_ / "Salary" / "Download" / "PNSR_demo.txt").string(), "--kind", "2"});
        std::cout.rdbuf(old);
        ASSERT_EQ(rc, 0) << quiet.str();
    }
    table::Table::close_all();
    ASSERT_NE(slurp(bdat / "BSala.dbf"), before);

    dialogs.confirm_answers.push_back(false);
    EXPECT_FALSE(screens::undo_last_operation(dialogs));
    EXPECT_NE(dialogs.last().find("นำเข้าทะเบียนจ่าย"), std::string::npos) << dialogs.last();
    EXPECT_TRUE(store::last_operation().has_value());

    dialogs.confirm_answers.push_back(true);
    EXPECT_TRUE(screens::undo_last_operation(dialogs)) << dialogs.last();
    EXPECT_EQ(slurp(bdat / "BSala.dbf"), before);

    EXPECT_FALSE(screens::undo_last_operation(dialogs));
    EXPECT_NE(dialogs.last().find("ไม่มีการทำงานที่ย้อนได้"), std::string::npos) << dialogs.last();
}

}  // namespace
}  // namespace kelvara
