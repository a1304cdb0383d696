// The bank screen bbank ("ข้อมูลธนาคาร"): binds the form to the bank model. The model decides what is
// listed and enabled; this class copies it to the widgets after every action.
#pragma once

#include <memory>

#include "app/screen_dialog.h"
#include "screens/bank_screen.h"

namespace Ui {
class BankScreenForm;
}

namespace kelvara::app {

class BankScreenDialog : public StepScreen {
    Q_OBJECT
  public:
    BankScreenDialog(screens::Session& session, screens::Dialogs& dialogs,
                     QWidget* parent = nullptr);
    ~BankScreenDialog() override;

    bool opened() const { return model_.is_open(); }
    screens::BankScreen& model() { return model_; }
    Ui::BankScreenForm& form() { return *ui_; }
    void refresh() override;

  private:
    void save();  // "บันทึก"
    void leave() override;
    bool may_leave() const override;

    std::unique_ptr<Ui::BankScreenForm> ui_;
    screens::BankScreen model_;
    bool closed_by_save_ = false;  // the last "บันทึก" changed a role and closed the model
};

}  // namespace kelvara::app
