// The code check screen ("ตรวจรหัสบุคคล"): binds the form to the bexcel2 model. Codes and names
// typed into the grid stay pending in the item table until "บันทึก"; the model decides the rest.
#pragma once

#include <memory>

#include "app/model_screen.h"
#include "app/sheet_screen_support.h"
#include "screens/code_check.h"

namespace Ui {
class CodeCheckScreen;
}

namespace kelvara::app {

class CodeCheckScreen : public ModelScreen<screens::CodeCheck, Ui::CodeCheckScreen> {
    Q_OBJECT
  public:
    CodeCheckScreen(screens::Session& session, screens::Dialogs& dialogs,
                    QWidget* parent = nullptr);
    ~CodeCheckScreen() override;

    CodeGridModel& grid_one() { return *grids_.one; }

    void refresh() override;

  private:
    void leave() override;

    SheetGrids grids_;
};

}  // namespace kelvara::app
