// "เอกสารสิ้นปี": binds the form to the year's end model. The model totals the year, keeps the
// tax choice and hands the certificates, the listing and a person's year to the report engine;
// this class copies its state to the widgets after every action.
#pragma once

#include <memory>

#include "app/screen_dialog.h"
#include "screens/year_end.h"

namespace Ui {
class YearEndScreen;
}

namespace kelvara::app {

class RowsModel;

class YearEndScreen : public StepScreen {
    Q_OBJECT
  public:
    YearEndScreen(screens::Dialogs& dialogs, QWidget* parent = nullptr);
    ~YearEndScreen() override;

    screens::YearEnd& model() { return model_; }
    Ui::YearEndScreen& form() { return *ui_; }
    void refresh() override;

  private:
    void leave() override {}
    void show_person();  // the grids read again after it
    void selection_chosen();

    std::unique_ptr<Ui::YearEndScreen> ui_;
    screens::YearEnd model_;
    reports::Rows persons_, person_;  // the grids' rows, as the model last gave them
    RowsModel* persons_model_ = nullptr;
    RowsModel* person_model_ = nullptr;
    bool grids_changed_ = true;
};

}  // namespace kelvara::app
