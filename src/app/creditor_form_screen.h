// The creditor form screen bbabb6 ("จัดทำแบบ สรจ.6"): binds the form to the creditor form model. The
// model decides what is listed and enabled; this class copies that to the widgets after every
// action and passes the user's choices back.
#pragma once

#include <memory>

#include "app/screen_dialog.h"
#include "screens/creditor_form.h"

namespace Ui {
class CreditorFormScreen;
}

namespace kelvara::app {

class CreditorFormScreen : public StepScreen {
    Q_OBJECT
  public:
    // Opens the model (which takes the menu lock). A table that cannot be opened is reported
    // through `dialogs` and leaves opened() false; the caller then discards the screen.
    CreditorFormScreen(screens::Session& session, screens::Dialogs& dialogs,
                       QWidget* parent = nullptr);
    ~CreditorFormScreen() override;

    bool opened() const { return model_.is_open(); }
    screens::CreditorForm& model() { return model_; }
    Ui::CreditorFormScreen& form() { return *ui_; }

    void refresh() override;

  private:
    void leave() override;

    std::unique_ptr<Ui::CreditorFormScreen> ui_;
    screens::CreditorForm model_;
};

}  // namespace kelvara::app
