// The window program. Its only options are --help and --version, which print and end before any
// window opens; its data live under paths::root() (the KELVARA_ROOT setting or the per-user
// default).
#include <QApplication>
#include <QFont>
#include <QIcon>

#include "app/backup_screen.h"
#include "app/browser_window.h"
#include "app/data_in_use.h"
#include "app/desktop_habits.h"
#include "app/first_start.h"
#include "app/login_screen.h"
#include "app/main_window.h"
#include "app/program_end.h"
#include "app/qt_dialogs.h"
#include "backup/backup.h"
#include "base/error.h"
#include "base/platform.h"
#include "cli/usage.h"
#include "screens/session.h"
#include "screens/shell.h"
#include "store/journal.h"
#include "store/lookups.h"
#include "store/startup.h"

namespace {

// Thai glyphs come from the first family that has them; fontconfig would fall back to the Thai
// fonts anyway, but naming them keeps the same look on every machine.
void use_thai_font(QApplication& app) {
    QFont font = app.font();
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Loma"), QStringLiteral("Garuda"),
                      font.family()});
    if (font.pointSizeF() < 10) font.setPointSizeF(10);
    app.setFont(font);
}

}  // namespace

int main(int argc, char** argv) {
    if (const int status = kelvara::cli::window_program_options(argc, argv); status >= 0)
        return status;
    kelvara::app::prepare_browser_engine();
    kelvara::platform::use_thai_dictionary();
    QApplication app(argc, argv);
    // Only pidcom ends the program; hiding the login screen must not.
    QApplication::setQuitOnLastWindowClosed(false);
    use_thai_font(app);
    // Every window carries the program's icon from the first start on (the copy in \Salary\Pic
    // is written by start-up).
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pic/Salary.ICO")));
    // The installed desktop entry (its name without ".desktop"): a desktop shell matches the
    // windows to it and shows its icon in the task bar.
    QGuiApplication::setDesktopFileName(QStringLiteral(KELVARA_DESKTOP_FILE));
    kelvara::app::install_desktop_habits(app);

    kelvara::screens::Session session;
    kelvara::app::QtDialogs dialogs;
    // The main window exists from the start, hidden, so that the login can set its caption.
    kelvara::app::MainWindow main_window(session, dialogs);

    auto end = [] {
        kelvara::store::shutdown_cleanup();
        return 0;
    };

    // A second copy on the same data folder is told so at once, before it reads a table.
    std::unique_ptr<kelvara::app::DataFolderHold> hold;
    try {
        hold = kelvara::app::DataFolderHold::take();
    } catch (const kelvara::Error& e) {
        dialogs.notice(e.message());
        return 1;
    }
    if (!hold) {
        dialogs.notice(kelvara::app::data_in_use_message());
        return 1;
    }

    kelvara::store::StartupResult start;
    try {
        start = kelvara::store::run_startup();
        kelvara::backup::remove_leftovers();
        session.start(start);
    } catch (const kelvara::Error& e) {
        dialogs.notice(e.message());
        return end();
    }
    if (start.recovery.any()) dialogs.notice(kelvara::store::recovery_message(start.recovery));
    if (const std::string notice = kelvara::store::open_root_notice(start); !notice.empty())
        dialogs.notice(notice);
    // A new machine: the administrator's password and the way the data start, in the window.
    if (!kelvara::app::run_first_start(session, dialogs, start)) return end();

    kelvara::app::LoginScreen login(dialogs, session);
    try {
        if (!login.open_model()) return end();
    } catch (const kelvara::Error& e) {
        dialogs.notice(e.message());
        return end();
    }
    login.model().main_caption = kelvara::screens::kMainCaption;
    QObject::connect(&login, &kelvara::app::LoginScreen::logged_in, &main_window, [&] {
        dialogs.set_parent(&main_window);
        main_window.show_after_login(login.model().main_caption);
    });
    QObject::connect(&login, &kelvara::app::LoginScreen::end_program, &app,
                     [] { kelvara::app::pidcom(); });
    login.show();
    login.raise();
    login.activateWindow();

    app.exec();
    return end();
}
