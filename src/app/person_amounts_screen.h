// The per-person amount screen (beditname): binds the form to the per-person amount model. The
// model decides what is listed and enabled and what each button does; this class copies its state
// to the widgets after every action. The result list is a view over the model's rows.
#pragma once

#include <functional>
#include <memory>

#include "app/screen_dialog.h"
#include "screens/person_amounts.h"

namespace Ui {
class PersonAmountsScreen;
}

namespace kelvara::app {

class RowsModel;
class SearchBinding;

class PersonAmountsScreen : public StepScreen {
    Q_OBJECT
  public:
    // Opens the model for session.fmoney. A failure is reported through `dialogs` and leaves
    // opened() false; the caller then discards the screen.
    PersonAmountsScreen(screens::Session& session, screens::Dialogs& dialogs,
                        QWidget* parent = nullptr);
    ~PersonAmountsScreen() override;

    bool opened() const { return model_.is_open(); }
    screens::PersonAmounts& model() { return model_; }
    Ui::PersonAmountsScreen& form() { return *ui_; }

    // Copies the model's state to the widgets, the list read again.
    void refresh() override { show_model(true); }

    // What "เพิ่ม" opens; the tests replace it to drive the insert screen themselves.
    std::function<void()> open_insert;

  private:
    void refresh_keeping_rows() override { show_model(false); }
    void show_model(bool rows_changed);
    void leave() override;

    std::unique_ptr<Ui::PersonAmountsScreen> ui_;
    screens::Session& session_;
    screens::PersonAmounts model_;
    RowsModel* rows_ = nullptr;
    SearchBinding* search_ = nullptr;
};

}  // namespace kelvara::app
