#include "app/main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>

#include "app/about_box.h"
#include "app/account_screen.h"
#include "app/audit_screen.h"
#include "app/background.h"
#include "app/backup_screen.h"
#include "app/bank_screen.h"
#include "app/creditor_form_screen.h"
#include "app/detail_listing_screen.h"
#include "app/history_screen.h"
#include "app/item_maintenance_screen.h"
#include "app/office_settings_screen.h"
#include "app/person_register_screen.h"
#include "app/program_end.h"
#include "app/publication_screen.h"
#include "app/qt_text.h"
#include "app/register_conversion_screen.h"
#include "app/salary_editing_screen.h"
#include "app/summary_screen.h"
#include "app/working_month_screen.h"
#include "app/year_end_screen.h"
#include "screens/safety.h"
#include "store/journal.h"
#include "store/store.h"

namespace kelvara::app {

namespace {

QIcon program_icon() {
    QIcon icon(qpath(screens::window_icon()));
    if (icon.isNull() || icon.availableSizes().isEmpty())
        icon = QIcon(QStringLiteral(":/pic/Salary.ICO"));
    return icon;
}

void add_entries(QMenu* menu, const std::vector<screens::MenuEntry>& entries, MainWindow* window) {
    for (const screens::MenuEntry& entry : entries) {
        if (entry.opens == screens::Opens::submenu) {
            QMenu* sub = menu->addMenu(qs(entry.text));
            sub->menuAction()->setEnabled(screens::entry_enabled(entry));
            add_entries(sub, entry.children, window);
            continue;
        }
        QAction* action = menu->addAction(qs(entry.text));
        action->setEnabled(screens::entry_enabled(entry));
        // The table of pads is static, so the entry outlives every action made from it.
        const screens::MenuEntry* e = &entry;
        QObject::connect(action, &QAction::triggered, window, [window, e] { window->choose(*e); });
    }
}

// A screen that may decline to open (its model has told the user why): none then.
template <class Screen, class... Args>
QWidget* opened_or_none(Args&&... args) {
    auto* screen = new Screen(std::forward<Args>(args)...);
    if (screen->opened()) return screen;
    delete screen;
    return nullptr;
}

}  // namespace

MainWindow::MainWindow(screens::Session& session, screens::Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), session_(session), dialogs_(dialogs) {
    // A title and a close box, but neither minimise nor maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(qs(screens::kMainCaption));
    setWindowIcon(program_icon());
    on_pidcom = [] { pidcom(); };
    session_.on_lock = [this](bool locked) { set_locked(locked); };
    set_locked(session_.menu_locked);

    status_month_ = new QLabel(this);
    status_user_ = new QLabel(this);
    status_folder_ = new QLabel(this);
    statusBar()->addWidget(status_month_);
    statusBar()->addWidget(status_user_);
    statusBar()->addPermanentWidget(status_folder_);
    statusBar()->setSizeGripEnabled(false);
    for (QLabel* part : {status_month_, status_user_, status_folder_})
        part->setContentsMargins(8, 0, 8, 0);
}

void MainWindow::refresh_status() {
    screens::StatusLine line = screens::status_line(session_);
    status_month_->setText(qs(line.month));
    status_user_->setText(qs(screens::kUserPrefix + line.user));
    status_folder_->setText(qs(screens::kDataFolderPrefix + line.data_folder));
    status_folder_->setToolTip(qs(line.data_folder));
}

QStringList MainWindow::status_texts() const {
    return {status_month_->text(), status_user_->text(), status_folder_->text()};
}

MainWindow::~MainWindow() { session_.on_lock = nullptr; }

void MainWindow::install_menu() {
    QMenuBar* bar = menuBar();
    bar->clear();
    for (QShortcut* key : pad_keys_) delete key;
    pad_keys_.clear();
    for (const screens::MenuPad& pad : screens::menu_pads()) {
        QMenu* menu = bar->addMenu(qs(pad.caption()));
        add_entries(menu, pad.entries, this);
        auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(pad.letter)), this);
        connect(key, &QShortcut::activated, this, [bar, menu] {
            if (bar->isEnabled()) bar->setActiveAction(menu->menuAction());
        });
        pad_keys_.push_back(key);
    }
    set_locked(session_.menu_locked);
}

void MainWindow::open_background() {
    if (!background_) {
        background_ = new Background(session_, this);
        background_->on_close = [this] { end_program(); };
        setCentralWidget(background_);
    }
    background_->show();
    background_->activate();
}

void MainWindow::show_after_login(const std::string& caption) {
    setWindowTitle(qs(caption));
    install_menu();
    refresh_status();
    open_background();
    // Without a window manager (a kiosk session) the maximised state is not honoured; covering
    // the screen first gives the same look there.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    showMaximized();
}

void MainWindow::choose(const screens::MenuEntry& entry) {
    if (session_.menu_locked) return;
    if (std::optional<screens::Opens> screen = screens::choose(entry)) open(*screen);
}

void MainWindow::open(screens::Opens screen) {
    // The screen's work, from its opening to its closing, is one operation for the undo, named
    // after its menu entry when nothing done in it has a name of its own.
    auto operation =
        std::make_unique<store::OperationGroup>(std::string(), screens::entry_text(screen));
    switch (screen) {
        case screens::Opens::shutdown:
            end_program();
            return;
        case screens::Opens::undo_last:
            screens::undo_last_operation(dialogs_);
            refresh_status();
            return;
        default:
            break;
    }
    QWidget* w = make_screen(screen);
    if (!w) return;
    w->setAttribute(Qt::WA_DeleteOnClose);
    connect(w, &QObject::destroyed, this, [this] { screen_closed(); });
    open_screen_ = w;
    operation_ = std::move(operation);
    // A screen whose model takes no menu lock of its own (the listings) holds it here, so that
    // no other screen opens over it and the close box stays dead while it is open.
    if (!session_.menu_locked) {
        session_.ena(true);
        holds_lock_ = true;
    }
    w->show();
}

QWidget* MainWindow::make_screen(screens::Opens screen) {
    switch (screen) {
        case screens::Opens::about:
            return new AboutBox(session_, this);
        case screens::Opens::audit_trail:
            return new AuditScreen(dialogs_, this);
        case screens::Opens::month_history:
            return new HistoryScreen(dialogs_, this);
        case screens::Opens::year_end:
            return new YearEndScreen(dialogs_, this);
        case screens::Opens::accounts:
            return opened_or_none<AccountScreen>(session_, dialogs_, this);
        case screens::Opens::item_maintenance:
            return opened_or_none<ItemMaintenanceScreen>(session_, dialogs_, this);
        case screens::Opens::salary_editing:
            return opened_or_none<SalaryEditingScreen>(session_, dialogs_, this);
        case screens::Opens::person_register:
            return opened_or_none<PersonRegisterScreen>(session_, dialogs_, this);
        case screens::Opens::register_conversion:
            return opened_or_none<RegisterConversionScreen>(session_, dialogs_, this);
        case screens::Opens::creditor_form:
            return opened_or_none<CreditorFormScreen>(session_, dialogs_, this);
        case screens::Opens::working_month:
            return opened_or_none<WorkingMonthScreen>(session_, dialogs_, this);
        case screens::Opens::office_settings:
            return opened_or_none<OfficeSettingsScreen>(session_, dialogs_, this);
        case screens::Opens::banks:
            return opened_or_none<BankScreenDialog>(session_, dialogs_, this);
        case screens::Opens::publication:
            return opened_or_none<PublicationScreen>(session_, dialogs_, this);
        case screens::Opens::backup:
            return opened_or_none<BackupScreen>(session_, dialogs_, this);
        case screens::Opens::restore:
            return opened_or_none<RestoreScreen>(session_, dialogs_,
                                                 screens::RestoreScreen::Kind::Menu, this);
        case screens::Opens::detail_listing:
            return opened_or_none<DetailListingScreen>(session_, dialogs_,
                                                       screens::DetailListing::Opener::Menu, this);
        case screens::Opens::income_expense_summary:
            return opened_or_none<SummaryScreen>(session_, dialogs_, this);
        default:
            // Entries of screens this build lacks are disabled in the menu model.
            return nullptr;
    }
}

void MainWindow::screen_closed() {
    if (holds_lock_) {
        holds_lock_ = false;
        session_.ena(false);
    }
    operation_.reset();  // the screen's work becomes the record of the last operation
    // Coming back to the background is its activation: the account screen may have changed the
    // picture.
    if (background_) background_->activate();
    // A screen may have moved the working month on.
    refresh_status();
    // The keyboard comes back to the main window (its menu keys), whatever window had it last.
    activateWindow();
}

void MainWindow::set_locked(bool locked) {
    menuBar()->setEnabled(!locked);
    for (QShortcut* key : pad_keys_) key->setEnabled(!locked);
}

void MainWindow::end_program() {
    if (on_pidcom) on_pidcom();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The close box is dead while a screen holds the lock.
    if (session_.menu_locked) {
        event->ignore();
        const QString open = open_screen_ ? open_screen_->windowTitle() : QString();
        dialogs_.notice(screens::close_screens_first(utf8(open)));
        return;
    }
    event->accept();
    end_program();
}

void MainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && background_)
        background_->activate();
    QMainWindow::changeEvent(event);
}

}  // namespace kelvara::app
