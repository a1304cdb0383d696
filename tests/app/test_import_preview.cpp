// The import preview window through its widgets (offscreen): the findings and totals it lists,
// sorting by amount, printing through the report preview, and going on or cancelling.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "app/busy.h"
#include "app/import_preview.h"
#include "app/qt_dialogs.h"
#include "preview/preview.h"
#include "qt_app.h"
#include "screens/dialogs.h"
#include "tests/sheetimport/sheet_root.h"

namespace kelvara {
namespace {

using namespace kelvara::testing;
using preview::Basis;
using preview::Kind;

class PreviewScreenTest : public SheetRoot {
  protected:
    void SetUp() override {
        qt_app();
        SheetRoot::SetUp();
        p.month = xmonth;
        p.last_month = "6902";
        p.findings = {
            {Kind::Twice, Basis::File, kSomsri, "นางสมศรี  มีสุข", "", {}, {}, {}},
            {Kind::Changed, Basis::Both, kSomchai, "นายสมชาย  ใจดี", "P03", 100000, 150000, 500},
            {Kind::Changed, Basis::LastMonth, kPrasert, "นายประเสริฐ  วงศ์ไทย", "P03", 90000, 500000,
             4556},
        };
        p.totals = {{"P03", "หนี้", 600000, 590000, 650000}};
    }
    screens::ScriptedDialogs dialogs;
    preview::Preview p;
};

TEST_F(PreviewScreenTest, TheWindowListsSortsPrintsAndAnswers) {
    app::ImportPreviewDialog window(p, "ทะเบียนจ่ายตรง", dialogs);
    QTableWidget* grid = window.findings();
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->horizontalHeaderItem(5)->text(), QString::fromUtf8("ก่อน"));
    EXPECT_EQ(grid->item(1, 1)->text(), QString::fromUtf8("เดือนปัจจุบันและเดือนก่อน เดือนกุมภาพันธ์ 2569"));
    EXPECT_TRUE(grid->isSortingEnabled());

    // By amount, not by text ("1,000.00" would come before "900.00"); no amount first.
    grid->sortItems(5, Qt::AscendingOrder);
    EXPECT_EQ(grid->item(0, 5)->text(), QString());
    EXPECT_EQ(grid->item(1, 5)->text(), QString("900.00"));
    EXPECT_EQ(grid->item(2, 5)->text(), QString("1,000.00"));
    grid->sortItems(7, Qt::DescendingOrder);
    EXPECT_EQ(grid->item(0, 7)->text(), QString("455.6"));

    ASSERT_EQ(window.totals()->rowCount(), 1);
    EXPECT_EQ(window.totals()->horizontalHeaderItem(2)->text(),
              QString::fromUtf8("เดือนก่อน เดือนกุมภาพันธ์ 2569"));
    EXPECT_EQ(window.totals()->item(0, 4)->text(), QString("6,500.00"));

    QTest::mouseClick(window.print_button(), Qt::LeftButton);
    ASSERT_EQ(dialogs.reports.size(), 1u);
    const reports::Report& report = dialogs.reports.front().report;
    EXPECT_EQ(report.layout.title, "ตรวจสอบข้อมูลก่อนนำเข้าสู่ระบบ");
    EXPECT_EQ(report.data.rows.size(), 3u + 2u);  // the findings, then both totals of P03
    EXPECT_EQ(std::get<std::string>(report.data.rows[1][6]), "1,500.00");
    EXPECT_EQ(std::get<std::string>(report.data.rows[0][6]), "");

    QTest::mouseClick(window.import_button(), Qt::LeftButton);
    EXPECT_EQ(window.result(), QDialog::Accepted);
    app::ImportPreviewDialog again(p, "ทะเบียนจ่ายตรง", dialogs);
    QTest::mouseClick(again.cancel_button(), Qt::LeftButton);
    EXPECT_EQ(again.result(), QDialog::Rejected);
}

// The window program's dialogs show the window modally and answer with the button pressed.
TEST_F(PreviewScreenTest, TheQtDialogsAnswerWithTheButtonPressed) {
    app::QtDialogs qt;
    for (const bool go_on : {true, false}) {
        QTimer::singleShot(0, [&] {
            auto* window =
                qobject_cast<app::ImportPreviewDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            QTest::mouseClick(go_on ? window->import_button() : window->cancel_button(),
                              Qt::LeftButton);
        });
        EXPECT_EQ(qt.preview_import(p, "รายการ P03 หนี้"), go_on);
    }
}

// A message said while a wait box shows (the import's own messages once the preview let it go
// on) opens over the screen, not inside the wait box that is taken down for it.
TEST_F(PreviewScreenTest, ABoxSaidDuringTheWaitOpensOverTheScreen) {
    QDialog screen;
    screen.setWindowModality(Qt::ApplicationModal);
    screen.show();
    app::QtDialogs qt(&screen);
    QWidget* owner = nullptr;
    {
        app::Busy busy(&screen, QStringLiteral("กำลังนำข้อมูลเข้าสู่ระบบ ..."));
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            owner = box->parentWidget();
            box->accept();
        });
        qt.notice("นำข้อมูลเข้าสู่ระบบเรียบร้อยแล้ว");
    }
    EXPECT_EQ(owner, &screen);
}

}  // namespace
}  // namespace kelvara
