// The code check screen ("ตรวจรหัสบุคคล"): binds the form to the bexcel2 model. Codes and names
// typed into the grid stay pending in the item table until "บันทึก"; the model decides the rest.
#pragma once

#include <memory>

#include "app/screen_dialog.h"
#include "app/sheet_screen_support.h"
#include "screens/code_check.h"

namespace Ui {
class CodeCheckScreen;
}

namespace kelvara::app {

class CodeCheckScreen : public StepScreen {
    Q_OBJECT
  public:
    CodeCheckScreen(screens::Session& session, screens::Dialogs& dialogs,
                    QWidget* parent = nullptr);
    ~CodeCheckScreen() override;

    bool opened() const { return model_.is_open(); }
    screens::CodeCheck& model() { return model_; }
    Ui::CodeCheckScreen& form() { return *ui_; }
    CodeGridModel& grid_one() { return *grids_.one; }

    void refresh() override;

  private:
    void leave() override;

    std::unique_ptr<Ui::CodeCheckScreen> ui_;
    screens::CodeCheck model_;
    SheetGrids grids_;
};

}  // namespace kelvara::app
