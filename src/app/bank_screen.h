// The bank screen bbank ("ข้อมูลธนาคาร"): binds the form to the bank model. The model decides what is
// listed and enabled; this class copies it to the widgets after every action.
#pragma once

#include <memory>

#include "app/model_screen.h"
#include "screens/bank_screen.h"

namespace Ui {
class BankScreenForm;
}

namespace kelvara::app {

class BankScreenDialog : public ModelScreen<screens::BankScreen, Ui::BankScreenForm> {
    Q_OBJECT
  public:
    BankScreenDialog(screens::Session& session, screens::Dialogs& dialogs,
                     QWidget* parent = nullptr);
    ~BankScreenDialog() override;

    void refresh() override;

  private:
    void save();  // "บันทึก"
    void leave() override;
    bool may_leave() const override;

    bool closed_by_save_ = false;  // the last "บันทึก" changed a role and closed the model
};

}  // namespace kelvara::app
