// The income-expense summary (babbb_1): binds the form to the summary model. The model decides the
// column list, which rows are listed and ticked, the counts, the enabling and what the two print
// buttons do; this class copies its state to the widgets after every action.
#pragma once

#include <memory>

#include "app/model_screen.h"
#include "screens/income_expense_summary.h"

namespace Ui {
class SummaryScreen;
}

namespace kelvara::app {

class SummaryScreen : public ModelScreen<screens::IncomeExpenseSummary, Ui::SummaryScreen> {
    Q_OBJECT
  public:
    SummaryScreen(screens::Session& session, screens::Dialogs& dialogs, QWidget* parent = nullptr);
    ~SummaryScreen() override;

    void refresh() override;

  private:
    void leave() override;
};

}  // namespace kelvara::app
