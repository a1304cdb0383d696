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
#include "app/backup_screen.h"
#include "app/beditdesc.h"
#include "app/bconvert.h"
#include "app/beditsala.h"
#include "app/beditman.h"
#include "app/bdat2cfg.h"
#include "app/background.h"
#include "app/bbabb6.h"
#include "app/bbank.h"
#include "app/bmonth.h"
#include "app/boffice.h"
#include "app/babbb_1.h"
#include "app/prnbsala.h"
#include "app/pidcom.h"
#include "app/qt_text.h"
#include "app/audit_screen.h"
#include "app/history_screen.h"
#include "screens/safety.h"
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
    status_user_->setText(QStringLiteral("ผู้ใช้: ") + qs(line.user));
    status_folder_->setText(QStringLiteral("ข้อมูล: ") + qs(line.data_folder));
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
    QWidget* w = nullptr;
    // The screen's work, from its opening to its closing, is one operation for the undo.
    auto operation = std::make_unique<store::OperationGroup>();
    switch (screen) {
        case screens::Opens::shutdown:
            end_program();
            return;
        case screens::Opens::about:
            w = new AboutBox(session_, this);
            break;
        case screens::Opens::undo_last:
            screens::undo_last_operation(dialogs_);
            refresh_status();
            return;
        case screens::Opens::audit_trail:
            w = new AuditScreen(dialogs_, this);
            break;
        case screens::Opens::month_history:
            w = new HistoryScreen(dialogs_, this);
            break;
        case screens::Opens::accounts: {
            auto* accounts = new AccountScreen(session_, dialogs_, this);
            if (!accounts->opened()) {
                delete accounts;
                return;
            }
            w = accounts;
            break;
        }
        case screens::Opens::item_maintenance: {
            auto* items = new ItemMaintenanceScreen(session_, dialogs_, this);
            if (!items->opened()) {
                delete items;
                return;
            }
            w = items;
            break;
        }
        case screens::Opens::salary_editing: {
            auto* salary = new SalaryEditingScreen(session_, dialogs_, this);
            if (!salary->opened()) {
                delete salary;
                return;
            }
            w = salary;
            break;
        }
        case screens::Opens::person_register: {
            auto* persons = new PersonRegisterScreen(session_, dialogs_, this);
            if (!persons->opened()) {
                delete persons;
                return;
            }
            w = persons;
            break;
        }
        case screens::Opens::register_conversion: {
            auto* conversion = new RegisterConversionScreen(session_, dialogs_, this);
            if (!conversion->opened()) {
                delete conversion;
                return;
            }
            w = conversion;
            break;
        }
        case screens::Opens::creditor_form: {
            auto* creditors = new CreditorFormScreen(session_, dialogs_, this);
            if (!creditors->opened()) {
                delete creditors;
                return;
            }
            w = creditors;
            break;
        }
        case screens::Opens::working_month: {
            auto* month = new WorkingMonthScreen(session_, dialogs_, this);
            if (!month->opened()) {
                delete month;
                return;
            }
            w = month;
            break;
        }
        case screens::Opens::office_settings: {
            auto* office = new OfficeSettingsScreen(session_, dialogs_, this);
            if (!office->opened()) {
                delete office;
                return;
            }
            w = office;
            break;
        }
        case screens::Opens::banks: {
            auto* banks = new BankScreenDialog(session_, dialogs_, this);
            if (!banks->opened()) {
                delete banks;
                return;
            }
            w = banks;
            break;
        }
        case screens::Opens::publication: {
            auto* publication = new PublicationScreen(session_, dialogs_, this);
            if (!publication->opened()) {
                delete publication;
                return;
            }
            w = publication;
            break;
        }
        case screens::Opens::backup: {
            auto* backup = new BackupScreen(session_, dialogs_, this);
            if (!backup->opened()) {
                delete backup;
                return;
            }
            w = backup;
            break;
        }
        case screens::Opens::restore: {
            auto* restore =
                new RestoreScreen(session_, dialogs_, screens::RestoreScreen::Kind::Menu, this);
            if (!restore->opened()) {
                delete restore;
                return;
            }
            w = restore;
            break;
        }
        case screens::Opens::detail_listing: {
            auto* listing = new DetailListingScreen(session_, dialogs_,
                                                    screens::DetailListing::Opener::Menu, this);
            if (!listing->opened()) {
                delete listing;
                return;
            }
            w = listing;
            break;
        }
        case screens::Opens::income_expense_summary: {
            auto* summary = new SummaryScreen(session_, dialogs_, this);
            if (!summary->opened()) {
                delete summary;
                return;
            }
            w = summary;
            break;
        }
        default:
            // Entries of screens this build lacks are disabled in the menu model.
            return;
    }
    w->setAttribute(Qt::WA_DeleteOnClose);
    connect(w, &QObject::destroyed, this, [this] { screen_closed(); });
    open_screen_ = w;
    operation_ = std::move(operation);
    w->show();
}

void MainWindow::screen_closed() {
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
