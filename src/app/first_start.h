// The first start without a terminal: the administrator's password screen and the screen that
// chooses how the data start (the reference tables in \Salary\Dat, an SD archive through the
// first-run restore screen, or the demo office). run_first_start() leads through them.
#pragma once

#include <QDialog>

#include "app/screen_binder.h"
#include "screens/dialogs.h"
#include "screens/first_start.h"
#include "screens/session.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kelvara::app {

class AdminPasswordScreen : public QDialog {
  public:
    AdminPasswordScreen(screens::FirstStart& model, QWidget* parent = nullptr);
    QLineEdit* password_box() const { return password_; }
    QLineEdit* repeat_box() const { return repeat_; }
    QPushButton* save_button() const { return save_; }
    QPushButton* close_button() const { return close_; }

  private:
    void save();
    screens::FirstStart& model_;
    ScreenBinder binder_;
    QLineEdit* password_ = nullptr;
    QLineEdit* repeat_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* close_ = nullptr;
};

class StartChoiceScreen : public QDialog {
  public:
    StartChoiceScreen(screens::FirstStart& model, screens::Session& session,
                      screens::Dialogs& dialogs, QWidget* parent = nullptr);
    QPushButton* from_dat_button() const { return from_dat_; }
    QPushButton* from_archive_button() const { return from_archive_; }
    QPushButton* demo_button() const { return demo_; }
    QPushButton* close_button() const { return close_; }

    // How the SD archive is brought in; the first-run restore screen unless a test says otherwise.
    // True when the archive was restored.
    std::function<bool()> open_restore;

  private:
    void refresh();
    void started(bool ok);
    void start_demo();
    screens::FirstStart& model_;
    screens::Session& session_;
    screens::Dialogs& dialogs_;
    QPushButton* from_dat_ = nullptr;
    QPushButton* from_archive_ = nullptr;
    QPushButton* demo_ = nullptr;
    QPushButton* close_ = nullptr;
    ScreenBinder binder_;
};

// Leads through the first start as far as needed: the password when none is set, the way the
// data start when they have no working month. True when the login screen comes next, false when
// the user closed the program.
bool run_first_start(screens::Session& session, screens::Dialogs& dialogs,
                     store::StartupResult& start);

}  // namespace kelvara::app
