// The audit trail's listing through its widgets, and the undo's confirmation, offscreen.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "app/audit_screen.h"
#include "cli/commands.h"
#include "qt_app.h"
#include "screens/dialogs.h"
#include "screens/safety.h"
#include "sheet_root.h"
#include "store/store.h"
#include "store/undo.h"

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
