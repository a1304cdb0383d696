// The login screen: a frameless, centred window that stays on top. It binds the form to the login
// model and tells the program what comes next through two signals.
#pragma once

#include <QDialog>
#include <memory>

#include "app/screen_binder.h"
#include "screens/login.h"

namespace Ui {
class LoginScreen;
}

namespace kelvara::app {

class LoginScreen : public QDialog {
    Q_OBJECT
  public:
    // `dialogs` and `session` must outlive the screen. The model is not opened yet.
    LoginScreen(screens::Dialogs& dialogs, screens::Session& session, QWidget* parent = nullptr);
    ~LoginScreen() override;

    // Opens the model (the default account when the table is empty). False when no login can
    // succeed (the model has said why); a table failure is thrown as kelvara::Error.
    bool open_model();

    screens::Login& model() { return model_; }
    Ui::LoginScreen& form() { return *ui_; }

  signals:
    void logged_in();
    void end_program();

  public slots:
    // Escape does nothing: only "ปิด" leaves this screen.
    void reject() override {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // One press of a button: the model's step (an error told), the password box as the model
    // holds it, then what comes next. The notices of the step are shown before the program
    // ends or the main window comes.
    void step(const std::function<void()>& press);

    std::unique_ptr<Ui::LoginScreen> ui_;
    screens::Dialogs& dialogs_;
    screens::Login model_;
    screens::Login::Outcome outcome_ = screens::Login::Outcome::Stay;
    ScreenBinder binder_;
};

}  // namespace kelvara::app
