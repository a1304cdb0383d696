// The item spreadsheet import screen ("รับไฟล์ Excel"): binds the form to the bexcel model. The model
// decides what is shown and enabled and what each button does; this class copies its state to
// the widgets after every action and passes clicks and typing (the grid's codes and names, the
// search boxes) back to it.
#pragma once

#include <memory>

#include "app/screen_dialog.h"
#include "app/sheet_screen_support.h"
#include "screens/item_sheet_import.h"

namespace Ui {
class ItemSheetImportScreen;
}

namespace kelvara::app {

class ItemSheetImportScreen : public StepScreen {
    Q_OBJECT
  public:
    // Opens the model for session.fmoney. A failure is reported through `dialogs` and leaves
    // opened() false; the caller then discards the screen.
    ItemSheetImportScreen(screens::Session& session, screens::Dialogs& dialogs,
                          QWidget* parent = nullptr);
    ~ItemSheetImportScreen() override;

    bool opened() const { return model_.is_open(); }
    screens::ItemSheetImport& model() { return model_; }
    Ui::ItemSheetImportScreen& form() { return *ui_; }
    CodeGridModel& grid_one() { return *grids_.one; }
    CodeGridModel& grid_two() { return *grids_.two; }

    void refresh() override;

  private:
    void leave() override;

    std::unique_ptr<Ui::ItemSheetImportScreen> ui_;
    SheetScreenDialogs screen_dialogs_;
    screens::ItemSheetImport model_;
    SheetGrids grids_;
};

}  // namespace kelvara::app
