// The working-month screen bmonth ("กำหนดเดือนในการทำงาน"): binds the form to the working-month
// model.
#pragma once

#include <memory>

#include "app/screen_dialog.h"
#include "screens/working_month.h"

namespace Ui {
class WorkingMonthScreen;
}

namespace kelvara::app {

class WorkingMonthScreen : public StepScreen {
    Q_OBJECT
  public:
    // Opens the model (which takes the menu lock). A table that cannot be opened is reported
    // through `dialogs` and leaves opened() false; the caller then discards the screen.
    WorkingMonthScreen(screens::Session& session, screens::Dialogs& dialogs,
                       QWidget* parent = nullptr);
    ~WorkingMonthScreen() override;

    bool opened() const { return model_.is_open(); }
    screens::WorkingMonth& model() { return model_; }
    Ui::WorkingMonthScreen& form() { return *ui_; }
    // The model as it stands; once "ตกลง" has closed it, the screen goes too.
    void refresh() override;

  private:
    void leave() override;

    std::unique_ptr<Ui::WorkingMonthScreen> ui_;
    screens::WorkingMonth model_;
    bool done_ = false;  // "ตกลง" closed the model
};

}  // namespace kelvara::app
