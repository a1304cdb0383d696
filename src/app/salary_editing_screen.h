// The salary editing screen (beditsala): binds the form to the salary editing model. The model
// decides what the lists and totals hold, which buttons are enabled and what each action does;
// this class copies its state to the widgets after every action.
//
// The four buttons that open the per-person amount, spreadsheet import, code checking and detail
// listing screens stay disabled while those screens are not part of the build, whatever the
// model's rules say.
#pragma once

#include <functional>
#include <memory>

#include "app/screen_dialog.h"
#include "screens/salary_editing.h"

class QTableWidget;

namespace Ui {
class SalaryEditingScreen;
}

namespace kelvara::app {

class SalaryEditingScreen : public StepScreen {
    Q_OBJECT
  public:
    // Opens the model (which takes the menu lock and brings the ledger in line). A failure is
    // reported through `dialogs` and leaves opened() false; the caller then discards the screen.
    SalaryEditingScreen(screens::Session& session, screens::Dialogs& dialogs,
                        QWidget* parent = nullptr);
    ~SalaryEditingScreen() override;

    bool opened() const { return model_.is_open(); }
    screens::SalaryEditing& model() { return model_; }
    Ui::SalaryEditingScreen& form() { return *ui_; }

    void refresh() override;

    // What "แก้ไขจำนวนเงิน" opens over this screen; the tests replace it to drive the screen.
    std::function<void()> open_edit_amounts;

  private:
    void compute_all();
    void edit_amounts();
    void leave() override;
    void open_detail_listing();

    std::unique_ptr<Ui::SalaryEditingScreen> ui_;
    screens::Session& session_;
    screens::SalaryEditing model_;
};

}  // namespace kelvara::app
