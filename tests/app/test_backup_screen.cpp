// The backup and restore screens show their models and pass clicks to them; the rules are tested
// on the models (test_backup.cpp).
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include "app/backup_screen.h"
#include "backup/backup.h"
#include "fits_window.h"
#include "qt_app.h"
#include "screens/dialogs.h"
#include "support/data_folder.h"
#include "ui_backup_screen.h"
#include "ui_restore_screen.h"

// The sanitizer runtime of this GCC (12) guesses where a dynamic TLS block starts: a block 16
// bytes past a page boundary is taken for one with glibc 2.19's header, and the two words before
// it are read as the block's start and size. glibc has had no such header since 2.25, so when the
// block that Qt's JPEG plugin (libjpeg, loaded for the restore screen's picture) gets from malloc
// happens to lie there, LeakSanitizer scans a made-up range at exit and its tracer faults
// ("Tracer caught signal 11", no leak reported). Where the block lands depends only on the
// allocations before it, so it lands there every time the restore screen's test runs alone; no
// thread is involved. Without the interception LeakSanitizer leaves only the dynamic TLS of the
// loaded libraries unscanned; the program's own thread-locals are static TLS and still scanned.
// Later runtimes ask the allocator for the block instead of guessing (google/sanitizers#1322).
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

namespace kelvara::app {
namespace {

namespace stdfs = std::filesystem;

class BackupScreens : public testing::FirstRunFolder {
  protected:
    BackupScreens() : FirstRunFolder(Date{2026, 12, 20}) {}
    void SetUp() override {
        testing::FirstRunFolder::SetUp();
        testing::qt_app();
        session.xmonth = "6912";
        out = root_ / "out";
        stdfs::create_directories(out);
    }
    screens::ScriptedDialogs dialogs;
    screens::Session session;
    stdfs::path out;
};

TEST_F(BackupScreens, BackupScreenChoosesAFolderBacksUpAndListsTheArchives) {
    BackupScreen screen(session, dialogs);
    ASSERT_TRUE(screen.opened());
    screen.show();
    Ui::BackupScreen& f = screen.form();
    EXPECT_FALSE(screen.windowFlags() & Qt::WindowCloseButtonHint);
    testing::expect_captions({{screen.windowTitle(), screens::BackupScreen::kCaption},
                              {f.folder_label->text(), screens::BackupScreen::kFolderCaption}});
    EXPECT_EQ(f.folder->text(), "C:\\");
    EXPECT_TRUE(f.folder->isReadOnly());
    EXPECT_TRUE(f.ok_button->isEnabled());
    EXPECT_FALSE(f.picture->pixmap().isNull());
    EXPECT_TRUE(session.menu_locked);

    dialogs.folder_answers.push_back(out);
    QTest::mouseClick(f.folder_button, Qt::LeftButton);
    EXPECT_EQ(f.folder->text(), "C:\\out\\");
    QTest::mouseClick(f.ok_button, Qt::LeftButton);
    testing::expect_fits_window(&screen, "after the backup");
    EXPECT_EQ(f.result_line1->text(), "สำรองข้อมูลไว้ที่");
    EXPECT_EQ(f.result_line3->text(), "C:\\out\\BD691220.ZIP");
    EXPECT_TRUE(stdfs::exists(out / "BD691220.ZIP"));
    EXPECT_FALSE(f.ok_button->isEnabled());
    EXPECT_EQ(f.ok_button->toolTip(), "เลือกโฟลเดอร์ที่จะเก็บข้อมูลก่อน (ปุ่ม ...)");
    EXPECT_EQ(f.folder->text(), "");
    ASSERT_EQ(f.archives->topLevelItemCount(), 1);
    EXPECT_EQ(f.archives->topLevelItem(0)->text(0), "BD691220.ZIP");
    EXPECT_EQ(f.archives->headerItem()->text(1), "วันที่");

    QTest::mouseClick(f.close_button, Qt::LeftButton);
    EXPECT_FALSE(session.menu_locked);
}

TEST_F(BackupScreens, RestoreScreenShowsWhatTheArchiveHoldsBeforeOk) {
    const stdfs::path bd = backup::make_backup(out, "6912").bd;
    RestoreScreen screen(session, dialogs, screens::RestoreScreen::Kind::Menu);
    ASSERT_TRUE(screen.opened());
    screen.show();
    Ui::RestoreScreen& f = screen.form();
    EXPECT_FALSE(f.need_line->isVisible());
    testing::expect_captions({{screen.windowTitle(), screens::RestoreScreen::kMenuCaption},
                              {f.archive_label->text(), screens::RestoreScreen::kBoxCaption}});
    EXPECT_FALSE(f.ok_button->isEnabled());
    EXPECT_EQ(f.ok_button->toolTip(), "เลือกแฟ้มข้อมูลสำรองก่อน (ปุ่ม ...)");

    const QSize opened = screen.size();
    dialogs.file_answers.push_back(bd);
    QTest::mouseClick(f.archive_button, Qt::LeftButton);
    testing::expect_fits_window(&screen, "archive chosen");
    EXPECT_EQ(f.archive->text().toStdString(), bd.string());
    EXPECT_TRUE(f.ok_button->isEnabled());
    ASSERT_GT(f.contents->topLevelItemCount(), 20);
    EXPECT_EQ(f.contents->topLevelItem(0)->text(0), "Salary\\Bdat\\BDesc.dbf");
    EXPECT_TRUE(f.note->text().startsWith("ข้อมูลของเดือน ธันวาคม 2569"));
    QCoreApplication::processEvents();
    EXPECT_EQ(screen.size(), opened) << "the window keeps its size when the list fills";

    // "ตกลง" asks first; No (the default) restores nothing and keeps the archive chosen.
    dialogs.confirm_answers = {false};
    QTest::mouseClick(f.ok_button, Qt::LeftButton);
    EXPECT_EQ(dialogs.said.back().title, screens::kConfirmTitle);
    EXPECT_EQ(f.archive->text().toStdString(), bd.string());
    EXPECT_TRUE(f.ok_button->isEnabled());

    QTest::mouseClick(f.ok_button, Qt::LeftButton);
    testing::expect_fits_window(&screen, "after the restore");
    EXPECT_NE(dialogs.last().find("เรียบร้อยแล้ว"), std::string::npos) << dialogs.last();
    EXPECT_FALSE(f.ok_button->isEnabled());
    EXPECT_EQ(f.archive->text(), "");
    EXPECT_EQ(f.contents->topLevelItemCount(), 0);
    QTest::keyClick(&screen, Qt::Key_Escape);
    EXPECT_FALSE(session.menu_locked);
}

TEST_F(BackupScreens, FirstRunScreenEndsTheProgramOnClose) {
    RestoreScreen screen(session, dialogs, screens::RestoreScreen::Kind::FirstRun);
    ASSERT_TRUE(screen.opened());
    screen.show();
    Ui::RestoreScreen& f = screen.form();
    EXPECT_TRUE(f.need_line->isVisible());
    testing::expect_captions({{screen.windowTitle(), screens::RestoreScreen::kFirstRunCaption},
                              {f.need_line->text(), screens::RestoreScreen::kNeedLine}});
    QSignalSpy ended(&screen, &RestoreScreen::end_program);
    QTest::keyClick(&screen, Qt::Key_Escape);  // only "ปิด" leaves this screen
    EXPECT_TRUE(screen.isVisible());
    EXPECT_EQ(ended.count(), 0);
    QTest::mouseClick(f.close_button, Qt::LeftButton);
    EXPECT_EQ(ended.count(), 1);
}

}  // namespace
}  // namespace kelvara::app
