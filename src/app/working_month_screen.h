// The working-month screen bmonth ("กำหนดเดือนในการทำงาน"): binds the form to the working-month
// model.
#pragma once

#include "app/model_screen.h"
#include "screens/working_month.h"

namespace Ui {
class WorkingMonthScreen;
}

namespace kelvara::app {

class WorkingMonthScreen : public ModelScreen<screens::WorkingMonth, Ui::WorkingMonthScreen> {
    Q_OBJECT
  public:
    // Opens the model (which takes the menu lock). A table that cannot be opened is reported
    // through `dialogs` and leaves opened() false; the caller then discards the screen.
    WorkingMonthScreen(screens::Session& session, screens::Dialogs& dialogs,
                       QWidget* parent = nullptr);
    ~WorkingMonthScreen() override;

    // The model as it stands; once "ตกลง" has stored the month, the screen goes.
    void refresh() override;
};

}  // namespace kelvara::app
