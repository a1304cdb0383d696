// The account screen ("แก้ไขผู้ใช้ระบบ"): binds the form to the account model. The model decides
// what is shown, enabled and visible; this class only copies it to the widgets after each action
// and passes the boxes' text back as the user types.
#pragma once

#include <memory>

#include "app/screen_dialog.h"
#include "screens/accounts.h"

namespace Ui {
class AccountScreen;
}

namespace kelvara::app {

class AccountScreen : public StepScreen {
    Q_OBJECT
  public:
    // Opens the model (which takes the menu lock). A table that cannot be opened is reported
    // through `dialogs` and leaves opened() false; the caller then discards the screen.
    AccountScreen(screens::Session& session, screens::Dialogs& dialogs, QWidget* parent = nullptr);
    ~AccountScreen() override;

    bool opened() const { return model_.is_open(); }
    screens::Accounts& model() { return model_; }
    Ui::AccountScreen& form() { return *ui_; }

    // Copies the model's state to the widgets.
    void refresh() override;

  private:
    // "ปิด" (and Escape): pending changes are discarded and the lock released.
    void leave() override { model_.close(); }

    std::unique_ptr<Ui::AccountScreen> ui_;
    screens::Accounts model_;
};

}  // namespace kelvara::app
