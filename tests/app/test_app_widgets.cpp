// The Qt screens bind their models: what the widgets show comes from the model, and a click calls
// the model's action. The rules themselves are tested on the models.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <tuple>

#include "accounts/settings.h"
#include "accounts/users.h"
#include "app/about_box.h"
#include "app/account_screen.h"
#include "app/background.h"
#include "app/controls.h"
#include "app/data_in_use.h"
#include "app/first_start.h"
#include "app/login_screen.h"
#include "app/main_window.h"
#include "app/qt_dialogs.h"
#include "app/qt_text.h"
#include "app_root.h"
#include "enter_on_boxes.h"
#include "fits_window.h"
#include "qt_app.h"
#include "screens/dialogs.h"
#include "screens/first_start.h"
#include "screens/login.h"
#include "screens/shell.h"
#include "store/startup.h"
#include "ui_account_screen.h"
#include "ui_login_screen.h"

namespace kelvara::app {
namespace {

using screens::Opens;

QAction* find_action(QWidget* menu_owner, const QString& text) {
    for (QAction* a : menu_owner->actions()) {
        if (a->text() == text) return a;
        if (a->menu())
            if (QAction* inner = find_action(a->menu(), text)) return inner;
    }
    return nullptr;
}

// Types text as key presses; QTest::keyClicks only knows ASCII, and the users type Thai.
void type_text(QWidget* w, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::qt_app();
        root.install_picture("001.jpg");
        window = std::make_unique<MainWindow>(session, dialogs);
        window->on_pidcom = [this] { ++pidcoms; };
    }
    testing::AppRoot root;
    screens::Session session;
    screens::ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> window;
    int pidcoms = 0;
};

TEST_F(MainWindowTest, HiddenWithoutMenuUntilLogin) {
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->menuBar()->actions().isEmpty());
    EXPECT_EQ(window->windowTitle(), "Kelvara");
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(window->windowIcon().isNull());

    session.xmonth = "6908";
    session.showuser = "ก  ข";
    window->show_after_login("Kelvara  ผู้ใช้ระบบปัจจุบันคือ ก  ข สถานะเป็น : ผู้ดูแลระบบ");
    EXPECT_TRUE(window->isVisible());
    QStringList status = window->status_texts();
    ASSERT_EQ(status.size(), 3);
    EXPECT_TRUE(status[0].endsWith("เดือนสิงหาคม 2569"));
    EXPECT_TRUE(status[1].endsWith("ก  ข"));
    EXPECT_TRUE(status[2].endsWith("Bdat"));
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(window->windowTitle(), "Kelvara  ผู้ใช้ระบบปัจจุบันคือ ก  ข สถานะเป็น : ผู้ดูแลระบบ");
    ASSERT_NE(window->background(), nullptr);
    EXPECT_EQ(window->centralWidget(), window->background());
}

// The menu bar shows the model's pads and entries in order, each enabled as the model says.
TEST_F(MainWindowTest, MenuBarFollowsTheModel) {
    window->show_after_login("Kelvara");
    QList<QAction*> pads = window->menuBar()->actions();
    const auto& model = screens::menu_pads();
    ASSERT_EQ(pads.size(), static_cast<int>(model.size()));
    auto check_entries = [](QMenu* menu, const std::vector<screens::MenuEntry>& entries,
                            auto& self) -> void {
        QList<QAction*> actions = menu->actions();
        ASSERT_EQ(actions.size(), static_cast<int>(entries.size()));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            SCOPED_TRACE(entries[i].text);
            QAction* a = actions[static_cast<int>(i)];
            EXPECT_EQ(a->text(), qs(entries[i].text));
            EXPECT_EQ(a->isEnabled(), screens::entry_enabled(entries[i]));
            if (entries[i].opens == Opens::submenu) {
                ASSERT_NE(a->menu(), nullptr);
                self(a->menu(), entries[i].children, self);
            }
        }
    };
    for (std::size_t p = 0; p < model.size(); ++p) {
        QAction* pad = pads[static_cast<int>(p)];
        EXPECT_EQ(pad->text(), qs(model[p].caption()));
        ASSERT_NE(pad->menu(), nullptr);
        check_entries(pad->menu(), model[p].entries, check_entries);
    }
    // Spot checks against the literal texts, independent of the model.
    EXPECT_TRUE(find_action(window->menuBar(), "แก้ไขเงินเดือน")->isEnabled());
    EXPECT_TRUE(find_action(window->menuBar(), "พิมพ์รายละเอียดข้อมูล")->isEnabled());
    EXPECT_TRUE(find_action(window->menuBar(), "พิมพ์เอกสาร สรจ.6")->isEnabled());
    EXPECT_TRUE(find_action(window->menuBar(), "นำกลับมาใช้")->isEnabled());
    EXPECT_TRUE(find_action(window->menuBar(), "กำหนดผู้ใช้ระบบ")->isEnabled());
}

TEST_F(MainWindowTest, LockDisablesMenuAndClose) {
    window->show_after_login("Kelvara");
    session.ena(true);
    EXPECT_FALSE(window->menuBar()->isEnabled());
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(pidcoms, 0);

    session.ena(false);
    EXPECT_TRUE(window->menuBar()->isEnabled());
    EXPECT_TRUE(window->close());
    EXPECT_EQ(pidcoms, 1);
}

TEST_F(MainWindowTest, AboutBoxHoldsTheLockUntilClosed) {
    window->show_after_login("Kelvara");
    find_action(window->menuBar(), "เกี่ยวกับโปรแกรม")->trigger();
    auto* about = qobject_cast<AboutBox*>(window->open_screen());
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_TRUE(about->isModal());
    EXPECT_TRUE(about->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(about->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(about->windowTitle(), "เกี่ยวกับโปรแกรม");
    EXPECT_TRUE(session.menu_locked);
    EXPECT_FALSE(window->menuBar()->isEnabled());
    QStringList labels;
    for (QLabel* l : about->findChildren<QLabel*>()) labels << l->text();
    EXPECT_TRUE(labels.contains("Kelvara"));
    EXPECT_TRUE(labels.contains(qs("อัพเดท ล่าสุดเมื่อวันที่  ") + qs(session.xverdate)));

    QPushButton* close = about->findChild<QPushButton*>("close_button");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(testing::without_mnemonic(close->text()), "ปิด");
    QTest::mouseClick(close, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->open_screen(), nullptr);
    EXPECT_FALSE(session.menu_locked);
    EXPECT_TRUE(window->menuBar()->isEnabled());
}

TEST_F(MainWindowTest, DoNothingEntriesAndShutdown) {
    window->show_after_login("Kelvara");
    EXPECT_EQ(find_action(window->menuBar(), "กำหนดรายการวิกฤต"), nullptr) << "no dead entry";
    EXPECT_EQ(pidcoms, 0);
    find_action(window->menuBar(), "ปิดโปรแกรม")->trigger();
    EXPECT_EQ(pidcoms, 1);
    window->background()->close();
    EXPECT_EQ(pidcoms, 2) << "closing the background screen ends the program too";
}

TEST_F(MainWindowTest, BackgroundShowsAccountPictureOrDefault) {
    std::filesystem::path own = root.install_picture("BLISS.BMP");
    std::filesystem::path fallback = root.dir() / "Salary" / "Pic" / "001.jpg";
    session.userpicture = "C:\\SALARY\\PIC\\BLISS.BMP";
    window->show_after_login("Kelvara");
    Background* bg = window->background();
    EXPECT_EQ(bg->shown_file(), own);
    EXPECT_FALSE(bg->pixmap().isNull());
    EXPECT_TRUE(bg->testAttribute(Qt::WA_TransparentForMouseEvents));

    std::filesystem::remove(own);
    bg->activate();
    EXPECT_EQ(bg->shown_file(), fallback);
    EXPECT_FALSE(bg->pixmap().isNull());
}

TEST(Controls, SpinnerStaysWithinZeroToThirtyTwo) {
    testing::qt_app();
    RangeSpinner spin;
    spin.show();
    struct Case {
        const char* typed;
        int expected;
    };
    for (const Case& c : {Case{"17", 17}, Case{"32", 32}, Case{"99", 9}, Case{"-3", 3}}) {
        SCOPED_TRACE(c.typed);
        spin.setValue(0);
        spin.selectAll();
        QTest::keyClicks(&spin, c.typed);
        QTest::keyClick(&spin, Qt::Key_Return);
        EXPECT_GE(spin.value(), 0);
        EXPECT_LE(spin.value(), 32);
        EXPECT_EQ(spin.value(), c.expected);
    }
    spin.setValue(32);
    QTest::keyClick(&spin, Qt::Key_Up);
    spin.stepUp();
    EXPECT_EQ(spin.value(), 32);
    spin.setValue(0);
    QTest::keyClick(&spin, Qt::Key_Down);
    EXPECT_EQ(spin.value(), 0);

    TickBox tick;
    EXPECT_TRUE(tick.text().isEmpty());
}

class LoginScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::qt_app();
        root.install_picture("001.jpg");
        accounts::set_admin_password("s3cret-pass");
        login = std::make_unique<LoginScreen>(dialogs, session);
        ASSERT_TRUE(login->open_model());
        login->model().main_caption = "Kelvara";
        login->show();
    }
    void type(const QString& user, const QString& password) {
        Ui::LoginScreen& f = login->form();
        f.user_name->clear();
        f.password->clear();
        QTest::keyClicks(f.user_name, user);
        QTest::keyClicks(f.password, password);
    }
    testing::AppRoot root;
    screens::Session session;
    screens::ScriptedDialogs dialogs;
    std::unique_ptr<LoginScreen> login;
};

TEST_F(LoginScreenTest, LooksAsTheSystemShowsIt) {
    Ui::LoginScreen& f = login->form();
    EXPECT_TRUE(login->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(login->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(f.update_line->text(), qs("อัพเดทวันที่ ") + qs(session.xverdate));
    EXPECT_EQ(testing::without_mnemonic(f.ok_button->text()), "ตกลง");
    EXPECT_EQ(testing::without_mnemonic(f.close_button->text()), "ปิด");
    EXPECT_TRUE(f.user_name->text().isEmpty());
    QTest::keyClicks(f.password, "abc12");
    EXPECT_EQ(f.password->displayText(), "*****");
    EXPECT_EQ(login->model().password, "abc12");
}

TEST_F(LoginScreenTest, OkCallsTheModel) {
    QSignalSpy in(login.get(), &LoginScreen::logged_in);
    QSignalSpy end(login.get(), &LoginScreen::end_program);
    type("administrator", "wrong");
    QTest::mouseClick(login->form().ok_button, Qt::LeftButton);
    EXPECT_EQ(login->model().attempts(), 1);
    EXPECT_EQ(dialogs.last(), screens::kLoginRefused);
    EXPECT_EQ(in.count(), 0);
    EXPECT_TRUE(login->isVisible());

    type("administrator", "s3cret-pass");
    QTest::mouseClick(login->form().ok_button, Qt::LeftButton);
    EXPECT_EQ(in.count(), 1);
    EXPECT_EQ(end.count(), 0);
    EXPECT_FALSE(login->isVisible());
    EXPECT_EQ(session.xecode, "00001");
    EXPECT_NE(login->model().main_caption.find("ผู้ใช้ระบบปัจจุบันคือ"), std::string::npos);
}

TEST_F(LoginScreenTest, ThirdFailureAndCloseEndTheProgram) {
    QSignalSpy end(login.get(), &LoginScreen::end_program);
    for (int i = 0; i < 2; ++i) {
        type("administrator", "wrong");
        QTest::mouseClick(login->form().ok_button, Qt::LeftButton);
        EXPECT_TRUE(login->form().password->text().isEmpty()) << "a failure empties the box";
        EXPECT_EQ(login->form().user_name->text(), "administrator");
    }
    EXPECT_EQ(dialogs.last(), screens::kLoginLastTry);
    EXPECT_EQ(end.count(), 0);
    type("administrator", "wrong-again");
    QTest::mouseClick(login->form().ok_button, Qt::LeftButton);
    EXPECT_EQ(end.count(), 1);
    EXPECT_EQ(dialogs.last(), screens::kLoginEnds);

    LoginScreen other(dialogs, session);
    ASSERT_TRUE(other.open_model());
    QSignalSpy end2(&other, &LoginScreen::end_program);
    QTest::mouseClick(other.form().close_button, Qt::LeftButton);
    EXPECT_EQ(end2.count(), 1);
}

// Name, Enter, password, Enter, Enter: Enter in a box moves on and never spends a try; Enter on
// the focused "ตกลง" presses it.
TEST_F(LoginScreenTest, EnterMovesOnAndPressesOkOnlyWhereItHasTheFocus) {
    QSignalSpy in(login.get(), &LoginScreen::logged_in);
    Ui::LoginScreen& f = login->form();
    QApplication::setActiveWindow(login.get());
    f.user_name->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(f.user_name, "administrator");
    QTest::keyClick(f.user_name, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.password);
    EXPECT_EQ(login->model().attempts(), 0);
    QTest::keyClicks(f.password, "s3cret-pass");
    QTest::keyClick(f.password, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(QApplication::focusWidget(), f.ok_button);
    EXPECT_EQ(login->model().attempts(), 0);
    QTest::keyClick(f.ok_button, Qt::Key_Return);
    EXPECT_EQ(in.count(), 1);
}

// A try refused by keyboard leaves the focus in the emptied password box, so the password typed
// again goes there and Enter, Enter logs in (the focus stayed on "ตกลง" and the typing was lost).
TEST_F(LoginScreenTest, AfterARefusedTryThePasswordIsTypedAgainInItsBox) {
    QSignalSpy in(login.get(), &LoginScreen::logged_in);
    Ui::LoginScreen& f = login->form();
    QApplication::setActiveWindow(login.get());
    f.user_name->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(f.user_name, "administrator");
    QTest::keyClick(f.user_name, Qt::Key_Return);
    QTest::keyClicks(f.password, "wrong");
    QTest::keyClick(f.password, Qt::Key_Return);
    QTest::keyClick(f.ok_button, Qt::Key_Return);
    ASSERT_EQ(login->model().attempts(), 1);
    EXPECT_EQ(QApplication::focusWidget(), f.password);
    testing::expect_fits_window(login.get(), "after a refused try");
    QTest::keyClicks(QApplication::focusWidget(), "s3cret-pass");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(in.count(), 1);
}

TEST_F(LoginScreenTest, TabFromPasswordGoesToOk) {
    QApplication::setActiveWindow(login.get());
    login->form().password->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(login->form().password, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), login->form().ok_button);
}

// After a login, the account screen from the menu shows the logged-in account and holds the lock.
TEST_F(LoginScreenTest, AccountScreenFromTheMenu) {
    type("administrator", "s3cret-pass");
    QTest::mouseClick(login->form().ok_button, Qt::LeftButton);
    ASSERT_EQ(session.xecode, "00001");

    MainWindow window(session, dialogs);
    window.on_pidcom = [] {};
    window.show_after_login(login->model().main_caption);
    find_action(window.menuBar(), "กำหนดผู้ใช้ระบบ")->trigger();
    auto* screen = qobject_cast<AccountScreen*>(window.open_screen());
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(session.menu_locked);
    EXPECT_EQ(screen->windowTitle(), "แก้ไขผู้ใช้ระบบ");
    Ui::AccountScreen& f = screen->form();
    EXPECT_EQ(f.user_name->text(), "administrator");
    EXPECT_FALSE(f.user_name->isEnabled());
    EXPECT_FALSE(f.level->isEnabled());
    EXPECT_EQ(f.level->currentText(), "ผู้ดูแลระบบ");
    EXPECT_TRUE(f.edit_button->isEnabled());
    // The window keeps its size as the buttons of edit mode come and go.
    screen->show();
    QCoreApplication::processEvents();
    const QSize size = screen->size();

    QTest::mouseClick(f.add_button, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->size(), size);
    testing::expect_fits_window(screen, "adding an account");
    EXPECT_TRUE(screen->model().edit_mode());
    EXPECT_TRUE(f.user_name->isEnabled());
    EXPECT_FALSE(f.save_button->isEnabled());
    QTest::keyClicks(f.user_name, "somchai");
    QTest::keyClicks(f.password, "pw");
    EXPECT_EQ(f.password->displayText(), "##");
    type_text(f.first_name, "สมชาย");
    type_text(f.last_name, "ใจดี");
    EXPECT_EQ(screen->model().first_name, "สมชาย");
    EXPECT_TRUE(f.save_button->isEnabled());
    QTest::mouseClick(f.save_button, Qt::LeftButton);
    EXPECT_FALSE(screen->model().edit_mode());
    EXPECT_EQ(f.level->currentText(), "ผู้ใช้งาน");
    EXPECT_EQ(f.account_list->count(), 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->size(), size);

    QTest::mouseClick(f.close_button, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.open_screen(), nullptr);
    EXPECT_FALSE(session.menu_locked);
}

// The account screen's disabled controls say why in their tooltips, as the model gives it.
TEST_F(LoginScreenTest, AccountScreenSaysWhyAControlIsDisabled) {
    type("administrator", "s3cret-pass");
    QTest::mouseClick(login->form().ok_button, Qt::LeftButton);
    AccountScreen screen(session, dialogs);
    ASSERT_TRUE(screen.opened());
    Ui::AccountScreen& f = screen.form();
    using A = screens::Accounts;
    ASSERT_FALSE(f.delete_button->isEnabled()) << "the only account";
    EXPECT_EQ(f.delete_button->toolTip(), A::kLastAccount);
    for (QWidget* box : {static_cast<QWidget*>(f.user_name), static_cast<QWidget*>(f.last_name),
                         static_cast<QWidget*>(f.picture_button)})
        EXPECT_EQ(box->toolTip(), A::kBrowseOnly);
    EXPECT_EQ(f.level->toolTip(), A::kLevelFixed);
    EXPECT_EQ(f.account_list->toolTip(), f.account_list->currentText());

    QTest::mouseClick(f.add_button, Qt::LeftButton);
    EXPECT_TRUE(f.user_name->toolTip().isEmpty());
    EXPECT_EQ(f.delete_button->toolTip(), A::kInEdit);
    EXPECT_TRUE(f.account_list->toolTip().endsWith(A::kInEdit));
    QTest::keyClicks(f.user_name, "somchai");
    EXPECT_EQ(f.save_button->toolTip(), "กรอกก่อนบันทึก: รหัสผ่าน, ชื่อ, นามสกุล");
    QTest::mouseClick(f.cancel_button, Qt::LeftButton);
    EXPECT_EQ(f.user_name->toolTip(), A::kBrowseOnly);
}

// Deleting an account asks first, naming it, with No as the default: Enter on the question
// deletes nothing.
TEST_F(LoginScreenTest, EnterOnTheAccountDeletionQuestionDeletesNothing) {
    type("administrator", "s3cret-pass");
    QTest::mouseClick(login->form().ok_button, Qt::LeftButton);
    ASSERT_EQ(session.xecode, "00001");
    QWidget main_window;
    main_window.show();
    QtDialogs asking(&main_window);
    AccountScreen screen(session, asking, &main_window);
    ASSERT_TRUE(screen.opened());
    screen.show();
    Ui::AccountScreen& f = screen.form();
    QTest::mouseClick(f.add_button, Qt::LeftButton);
    QTest::keyClicks(f.user_name, "somchai");
    QTest::keyClicks(f.password, "pw");
    type_text(f.first_name, "สมชาย");
    type_text(f.last_name, "ใจดี");
    testing::EnterOnBoxes enter;
    QTest::mouseClick(f.save_button, Qt::LeftButton);
    ASSERT_EQ(f.account_list->count(), 2);
    ASSERT_EQ(screen.model().user_name, "somchai");
    const std::size_t told = enter.boxes.size();

    ASSERT_TRUE(f.delete_button->isEnabled());
    QTest::mouseClick(f.delete_button, Qt::LeftButton);
    ASSERT_EQ(enter.boxes.size(), told + 1);
    EXPECT_TRUE(enter.boxes.back().text.contains("somchai"))
        << enter.boxes.back().text.toStdString();
    EXPECT_EQ(enter.boxes.back().default_button, "ไม่ใช่");
    EXPECT_EQ(f.account_list->count(), 2);
    QTest::mouseClick(f.close_button, Qt::LeftButton);
    table::Table users = table::Table::open(accounts::user_table_path(), table::OpenMode::Shared);
    EXPECT_TRUE(accounts::find_login(users, "somchai"));
}

// A chooser asked for by an open screen opens over that screen (not behind it, over the main
// window), modal, at the folder given, with Thai labels.
TEST(QtDialogsTest, FileChooserOpensOverTheScreenAtTheExpectedFolder) {
    testing::qt_app();
    testing::AppRoot root;
    std::filesystem::path download = root.dir() / "Salary" / "Download";
    std::filesystem::create_directories(download / "older");
    QWidget main_window;
    main_window.show();
    QtDialogs dialogs(&main_window);
    QDialog screen(&main_window);
    screen.setModal(true);
    screen.show();
    QApplication::setActiveWindow(&screen);

    struct Seen {
        QWidget* parent = nullptr;
        QString folder;
        QString accept;
        bool modal = false;
    };
    auto look_and_answer = [](Seen& seen, const QString& go_into) {
        QTimer::singleShot(50, [&seen, go_into] {
            auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!chooser) return;
            seen.parent = chooser->parentWidget();
            seen.folder = chooser->directory().absolutePath();
            seen.accept = chooser->labelText(QFileDialog::Accept);
            seen.modal = chooser->isModal();
            if (!go_into.isEmpty()) chooser->setDirectory(go_into);
            chooser->reject();
        });
    };
    Seen first;
    look_and_answer(first, qpath(download / "older"));
    EXPECT_FALSE(dialogs.choose_file("เลือกไฟล์", {"txt"}, download));
    EXPECT_EQ(first.parent, &screen);
    EXPECT_TRUE(first.modal);
    EXPECT_EQ(first.folder, qpath(download));
    EXPECT_EQ(first.accept, "เปิด");

    Seen folder;
    look_and_answer(folder, {});
    EXPECT_FALSE(dialogs.choose_folder("เลือกโฟลเดอร์", download / "older"));
    EXPECT_EQ(folder.parent, &screen);
    EXPECT_EQ(folder.folder, qpath(download / "older"));
    EXPECT_EQ(folder.accept, "เลือก");
}

// Every question the program asks is about something lost or risky: No is the default, so Enter
// (or Escape) on the box answers no.
TEST(QtDialogsTest, QuestionsDefaultToNo) {
    testing::qt_app();
    QWidget main_window;
    main_window.show();
    QtDialogs dialogs(&main_window);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        QString default_text;
        QTimer::singleShot(50, [&default_text, key] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            if (box->defaultButton()) default_text = box->defaultButton()->text();
            QTest::keyClick(box, key);
        });
        EXPECT_FALSE(dialogs.confirm("ลบรายการ P03 หรือไม่"));
        EXPECT_EQ(default_text, "ไม่ใช่");
    }
}

// A new machine, no terminal: the administrator's password typed twice in the window (refused
// when the typings differ), stored as `kelvara-cli setup` stores it; then the demo office, after
// which start-up has a working month and the login takes the password.
TEST(FirstStartTest, PasswordTwiceThenTheDemoOfficeThenTheLogin) {
    testing::qt_app();
    testing::AppRoot root;
    screens::Session session;
    screens::ScriptedDialogs dialogs;
    store::StartupResult start = store::run_startup();
    session.start(start);
    ASSERT_FALSE(start.has_datecfg);
    ASSERT_TRUE(screens::FirstStart::needs_password());
    screens::FirstStart model(dialogs, session, start);

    AdminPasswordScreen password(model);
    password.show();
    EXPECT_EQ(password.windowTitle(), "กำหนดรหัสผ่านผู้ดูแลระบบ");
    EXPECT_EQ(password.password_box()->accessibleName(), "รหัสผ่าน");
    EXPECT_EQ(password.repeat_box()->accessibleName(), "พิมพ์รหัสผ่านอีกครั้ง");
    for (const auto& [first, second, refusal] : {std::tuple{"new-pass-1", "new-pass-2", "ไม่ตรงกัน"},
                                                 std::tuple{"short", "short", "อย่างน้อย"}}) {
        QTest::keyClicks(password.password_box(), first);
        QTest::keyClicks(password.repeat_box(), second);
        QTest::mouseClick(password.save_button(), Qt::LeftButton);
        EXPECT_NE(dialogs.last().find(refusal), std::string::npos) << dialogs.last();
        EXPECT_TRUE(password.password_box()->text().isEmpty());
        EXPECT_TRUE(password.isVisible());
        EXPECT_FALSE(accounts::admin_password_digest());
        testing::expect_fits_window(&password, "a refused password");
    }
    QTest::keyClicks(password.password_box(), "new-pass-1");
    QTest::keyClicks(password.repeat_box(), "new-pass-1");
    QTest::mouseClick(password.save_button(), Qt::LeftButton);
    EXPECT_EQ(password.result(), QDialog::Accepted);
    ASSERT_TRUE(accounts::admin_password_digest());
    EXPECT_EQ(accounts::admin_password_digest()->find("new-pass-1"), std::string::npos);
    EXPECT_FALSE(screens::FirstStart::needs_password());

    StartChoiceScreen choice(model, session, dialogs);
    choice.show();
    EXPECT_FALSE(choice.from_dat_button()->isEnabled());  // nothing copied into Salary\Dat yet
    EXPECT_NE(choice.from_dat_button()->toolTip().indexOf("datecfg"), -1);
    int restores = 0;
    choice.open_restore = [&] { return ++restores, false; };  // "ปิด" on the restore screen
    QTest::mouseClick(choice.from_archive_button(), Qt::LeftButton);
    EXPECT_EQ(restores, 1);
    EXPECT_TRUE(choice.isVisible());  // back at the choice, the program still there
    testing::expect_fits_window(&choice, "back at the choice");
    QTest::mouseClick(choice.demo_button(), Qt::LeftButton);
    EXPECT_EQ(choice.result(), QDialog::Accepted) << dialogs.last();
    EXPECT_TRUE(start.has_datecfg);
    EXPECT_FALSE(session.xmonth.empty());

    screens::Login login(dialogs, session);
    ASSERT_TRUE(login.open());
    login.user_name = "administrator";
    login.password = "new-pass-1";
    EXPECT_EQ(login.ok(), screens::Login::Outcome::LoggedIn);
}

// The listings take the menu lock like every other screen: no second screen opens over them and
// the close box refuses, saying which screen to close first.
TEST_F(MainWindowTest, ListingsHoldTheLockAndTheCloseBoxRefusesWhileAScreenIsOpen) {
    window->show_after_login("Kelvara");
    for (const char* text : {"ประวัติการแก้ไขข้อมูล", "ประวัติเดือน"}) {
        SCOPED_TRACE(text);
        find_action(window->menuBar(), text)->trigger();
        QPointer<QWidget> listing = window->open_screen();
        ASSERT_NE(listing, nullptr);
        EXPECT_TRUE(session.menu_locked);
        EXPECT_FALSE(window->menuBar()->isEnabled());
        find_action(window->menuBar(), "แก้ไขเงินเดือน")->trigger();
        EXPECT_EQ(window->open_screen(), listing.data());  // nothing opened over it
        EXPECT_FALSE(window->close());
        EXPECT_EQ(pidcoms, 0);
        EXPECT_NE(dialogs.last().find("ก่อนออกจากโปรแกรม"), std::string::npos) << dialogs.last();
        listing->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window->open_screen(), nullptr);
        EXPECT_FALSE(session.menu_locked);
    }
}

// A second copy of the program on the same data folder is refused its hold at start.
TEST(DataInUseTest, ASecondHoldOnTheSameFolderIsRefused) {
    testing::AppRoot root;
    std::unique_ptr<DataFolderHold> first = DataFolderHold::take();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(DataFolderHold::take(), nullptr);
    EXPECT_NE(data_in_use_message().find(root.dir().string()), std::string::npos);
    first.reset();
    EXPECT_NE(DataFolderHold::take(), nullptr);
}

// Qt's own texts in Thai (Qt has no Thai of its own), and Enter in a file dialog's name box
// saves rather than moving on.
TEST(QtDialogsTest, QtTextsInThaiAndEnterInTheNameBoxSaves) {
    testing::qt_app();
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "ยกเลิก");
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Create New Folder"), "สร้างโฟลเดอร์ใหม่");
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Copy"), "คัดลอก");
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "no such text"), "no such text");

    testing::AppRoot root;
    QFileDialog dialog(nullptr, QStringLiteral("บันทึกเป็น PDF"), qpath(root.dir()));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    use_thai_labels(dialog);
    QTimer::singleShot(100, [&dialog] {
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) return dialog.reject();
        name->setFocus();
        QTest::keyClicks(name, "report.pdf");
        QTest::keyClick(name, Qt::Key_Return);
        if (dialog.isVisible()) dialog.reject();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    ASSERT_FALSE(dialog.selectedFiles().isEmpty());
    EXPECT_TRUE(dialog.selectedFiles().front().endsWith("report.pdf"));
}

// Every caption the print dialog and its printer properties show is Thai (the names of papers and
// printers aside). The dialog shows no date: the scheduled printing of a job takes a time alone.
TEST(QtDialogsTest, ThePrintDialogSpeaksThai) {
    testing::qt_app();
    QStringList english;
    const auto check = [&](QWidget* window) {
        const auto look = [&](const QString& where, QString text) {
            static const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
            text.remove(QLatin1Char('&')).remove(QStringLiteral("PDF"));
            if (text.contains(latin)) english << where + QStringLiteral(": ") + text;
        };
        look(QStringLiteral("title"), window->windowTitle());
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
            if (b->isVisibleTo(window)) look(b->objectName(), b->text());
        for (QLabel* l : window->findChildren<QLabel*>())
            if (l->isVisibleTo(window)) look(l->objectName(), l->text());
        for (QGroupBox* g : window->findChildren<QGroupBox*>())
            if (g->isVisibleTo(window)) look(g->objectName(), g->title());
        for (QTabWidget* t : window->findChildren<QTabWidget*>())
            for (int i = 0; i < t->count(); ++i) look(t->objectName(), t->tabText(i));
        for (auto* c : window->findChildren<QComboBox*>(QStringLiteral("pageSetCombo")))
            for (int i = 0; i < c->count(); ++i) look(c->objectName(), c->itemText(i));
    };
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer);
    bool properties_seen = false;
    QTimer::singleShot(200, [&] {
        for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
            if (b->text().startsWith(QStringLiteral("ตัวเลือก"))) b->click();  // the options too
        check(&dialog);
        QTimer::singleShot(300, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != &dialog && w->isVisible() && qobject_cast<QDialog*>(w)) {
                    properties_seen = true;
                    check(w);
                    static_cast<QDialog*>(w)->reject();
                }
            dialog.reject();
        });
        if (auto* b = dialog.findChild<QAbstractButton*>(QStringLiteral("properties"))) b->click();
    });
    dialog.exec();
    EXPECT_TRUE(properties_seen);
    EXPECT_TRUE(english.isEmpty()) << english.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace kelvara::app
