// The main window: hidden until a login succeeds, then shown maximised with the system's menu bar
// and the background screen. The menu is built from the menu model; the menu lock of the session
// disables the menu bar and refuses the window's close while a screen is open.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "screens/dialogs.h"
#include "screens/shell.h"
#include "store/journal.h"
#include "store/store.h"

class QLabel;
class QShortcut;

namespace kelvara::app {

class Background;

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    // Dresses the window (icon, caption, buttons) and installs the menu lock's handler into
    // `session`; both `session` and `dialogs` must outlive the window.
    MainWindow(screens::Session& session, screens::Dialogs& dialogs, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The last steps of a successful login: the menu bar is installed and the background screen
    // opens. Shown maximised by the caller (show_after_login does both).
    void install_menu();
    void open_background();
    void show_after_login(const std::string& caption);

    // What choosing an entry does. The menu's actions call this.
    void choose(const screens::MenuEntry& entry);

    // The screen opened last from the menu, while it is open (tests look at it).
    QWidget* open_screen() const { return open_screen_.data(); }
    Background* background() const { return background_; }
    // The status bar's texts: working month, account, data folder (tests look at them).
    QStringList status_texts() const;

    // How the program ends; pidcom unless a test replaces it.
    std::function<void()> on_pidcom;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void set_locked(bool locked);
    void open(screens::Opens screen);
    // The window of a screen that opens with its own window; nullptr when it declined to open.
    QWidget* make_screen(screens::Opens screen);
    void screen_closed();
    void end_program();
    void refresh_status();

    screens::Session& session_;
    screens::Dialogs& dialogs_;
    Background* background_ = nullptr;
    std::vector<QShortcut*> pad_keys_;
    QPointer<QWidget> open_screen_;
    std::unique_ptr<store::OperationGroup> operation_;  // the open screen's work
    bool holds_lock_ = false;  // the menu lock was taken here for the open screen
    QLabel* status_month_ = nullptr;
    QLabel* status_user_ = nullptr;
    QLabel* status_folder_ = nullptr;
};

}  // namespace kelvara::app
