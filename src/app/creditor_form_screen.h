// The creditor form screen bbabb6 ("จัดทำแบบ สรจ.6"): binds the form to the creditor form model. The
// model decides what is listed and enabled; this class copies that to the widgets after every
// action and passes the user's choices back.
#pragma once

#include <memory>

#include "app/model_screen.h"
#include "screens/creditor_form.h"

namespace Ui {
class CreditorFormScreen;
}

namespace kelvara::app {

class CreditorFormScreen : public ModelScreen<screens::CreditorForm, Ui::CreditorFormScreen> {
    Q_OBJECT
  public:
    // Opens the model (which takes the menu lock). A table that cannot be opened is reported
    // through `dialogs` and leaves opened() false; the caller then discards the screen.
    CreditorFormScreen(screens::Session& session, screens::Dialogs& dialogs,
                       QWidget* parent = nullptr);
    ~CreditorFormScreen() override;

    void refresh() override;

  private:
    void leave() override;
};

}  // namespace kelvara::app
