// The income-expense summary (babbb_1): binds the form to the summary model. The model decides the
// column list, which rows are listed and ticked, the counts, the enabling and what the two print
// buttons do; this class copies its state to the widgets after every action.
#pragma once

#include <memory>

#include "app/screen_dialog.h"
#include "screens/income_expense_summary.h"

namespace Ui {
class SummaryScreen;
}

namespace kelvara::app {

class SummaryScreen : public StepScreen {
    Q_OBJECT
  public:
    SummaryScreen(screens::Session& session, screens::Dialogs& dialogs, QWidget* parent = nullptr);
    ~SummaryScreen() override;

    bool opened() const { return model_.is_open(); }
    screens::IncomeExpenseSummary& model() { return model_; }
    Ui::SummaryScreen& form() { return *ui_; }
    void refresh() override;

  private:
    void leave() override;

    std::unique_ptr<Ui::SummaryScreen> ui_;
    screens::IncomeExpenseSummary model_;
};

}  // namespace kelvara::app
