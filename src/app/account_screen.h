// The account screen ("แก้ไขผู้ใช้ระบบ"): binds the form to the account model. The model decides
// what is shown, enabled and visible; this class only copies it to the widgets after each action
// and passes the boxes' text back as the user types.
#pragma once

#include <memory>

#include "app/model_screen.h"
#include "screens/accounts.h"

namespace Ui {
class AccountScreen;
}

namespace kelvara::app {

class AccountScreen : public ModelScreen<screens::Accounts, Ui::AccountScreen> {
    Q_OBJECT
  public:
    // Opens the model (which takes the menu lock). A table that cannot be opened is reported
    // through `dialogs` and leaves opened() false; the caller then discards the screen.
    AccountScreen(screens::Session& session, screens::Dialogs& dialogs, QWidget* parent = nullptr);
    ~AccountScreen() override;

    // Copies the model's state to the widgets.
    void refresh() override;

    // "ปิด" (and Escape) discards pending changes and releases the lock (ModelScreen::leave).
};

}  // namespace kelvara::app
