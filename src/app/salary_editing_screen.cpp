#include "app/salary_editing_screen.h"

#include <QBrush>
#include <QCloseEvent>
#include <QColor>
#include <QCoreApplication>
#include <QHeaderView>
#include <QTableWidget>

#include "app/busy.h"
#include "app/code_check_screen.h"
#include "app/controls.h"
#include "app/detail_listing_screen.h"
#include "app/grid_columns.h"
#include "app/item_list.h"
#include "app/item_sheet_import_screen.h"
#include "app/person_amounts_screen.h"
#include "app/qt_text.h"
#include "app/reported.h"
#include "app/window_placement.h"
#include "base/error.h"
#include "ui_salary_editing_screen.h"

namespace kelvara::app {

using screens::SalaryEditing;

namespace {

// Opens a screen over the salary editing screen for its current item and waits until it closes.
template <typename Screen>
void run_child(QWidget* over, screens::Session& session, screens::Dialogs& dialogs) {
    Screen child(session, dialogs, over);
    if (child.opened()) child.exec();
}

void set_amount(QLineEdit* box, money::Satang amount) {
    box->setText(qs(SalaryEditing::shown(amount)));
}

}  // namespace

SalaryEditingScreen::SalaryEditingScreen(screens::Session& session, screens::Dialogs& dialogs,
                                         QWidget* parent)
    : StepScreen(dialogs, parent),
      ui_(std::make_unique<Ui::SalaryEditingScreen>()),
      session_(session),
      model_(dialogs, session) {
    ui_->setupUi(this);
    frame_screen(this, true, true);

    set_up_month_lists(ui_->income_box, ui_->deduction_box, ui_->income_list, ui_->deduction_list);
    // Tab leaves a list for the next control (the arrows move between its rows), so the keyboard
    // reaches the deductions and the buttons.
    for (QTableWidget* list : {ui_->income_list, ui_->deduction_list})
        list->setTabKeyNavigation(false);
    // The progress keeps its room while hidden: the window does not grow when the work starts,
    // and the buttons stay where the mouse is.
    for (QWidget* part :
         {static_cast<QWidget*>(ui_->progress_text), static_cast<QWidget*>(ui_->progress_bar)}) {
        QSizePolicy policy = part->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        part->setSizePolicy(policy);
    }
    ui_->progress_text->setMinimumWidth(
        ui_->progress_text->fontMetrics().horizontalAdvance(QStringLiteral("100 %  ")));
    ui_->income_total_label->setText(qs(SalaryEditing::kIncomeTotal));
    ui_->deduction_total_label->setText(qs(SalaryEditing::kDeductionTotal));
    ui_->balance_total_label->setText(qs(SalaryEditing::kBalanceTotal));
    for (auto [list, which] : {std::pair{ui_->income_list, SalaryEditing::List::Income},
                               std::pair{ui_->deduction_list, SalaryEditing::List::Deductions}})
        on_row_picked(list, this, [this, which = which](std::size_t row) {
            act([&] { model_.select(which, row); });
        });
    using Child = SalaryEditing::Child;
    const SalaryEditing& m = model_;
    // A button whose screen is not part of this build stays disabled and says so, whatever the
    // model's rules say; one that needs an item says so.
    auto child_enabled = [](Child child, std::function<bool()> enabled) {
        return [child, enabled] { return SalaryEditing::child_built(child) && enabled(); };
    };
    auto child_why_not = [](Child child, std::function<std::string()> why_not) {
        return [child, why_not] {
            return SalaryEditing::child_built(child) ? why_not() : SalaryEditing::kNotBuilt;
        };
    };
    auto choose_item = [] { return std::string(SalaryEditing::kChooseItem); };
    // The four buttons that open a screen over this one are no jobs of their own (the screen
    // they open runs its own); compute-all is one job.
    bind(SalaryEditing::kEditAmounts,
         {{.widget = ui_->edit_amounts_button,
           .caption = SalaryEditing::kEditAmounts,
           .enabled = child_enabled(Child::EditAmounts, [&m] { return m.edit_amounts_enabled(); }),
           .why_not = child_why_not(Child::EditAmounts, choose_item),
           .action = [this] { edit_amounts(); }},
          // The spreadsheet import and code check screens: when they close, the lists show the
          // totals they left in the catalogue.
          {.widget = ui_->calculate_button,
           .caption = SalaryEditing::kCalculate,
           .enabled = child_enabled(Child::Calculate, [&m] { return m.calculate_enabled(); }),
           .why_not = child_why_not(Child::Calculate, choose_item),
           .action =
               [this, &session] {
                   run_child<ItemSheetImportScreen>(this, session, dialogs_);
                   model_.refresh();
               }},
          {.widget = ui_->check_codes_button,
           .caption = SalaryEditing::kCheckCodes,
           .enabled = child_enabled(Child::CheckCodes, [&m] { return m.check_codes_enabled(); }),
           .why_not = child_why_not(Child::CheckCodes, choose_item),
           .action =
               [this, &session] {
                   run_child<CodeCheckScreen>(this, session, dialogs_);
                   model_.refresh();
               }},
          {.widget = ui_->print_button,
           .caption = SalaryEditing::kPrint,
           .enabled = child_enabled(Child::Print, [&m] { return m.print_enabled(); }),
           .why_not = child_why_not(Child::Print,
                                    [&m] {
                                        return std::string(m.edit_amounts_enabled()
                                                               ? SalaryEditing::kNothingToPrint
                                                               : SalaryEditing::kChooseItem);
                                    }),
           .action = [this] { open_detail_listing(); }},
          {.widget = ui_->compute_all_button,
           .caption = SalaryEditing::kComputeAll,
           .enabled = [&m] { return m.compute_all_enabled(); },
           .action = [this] { compute_all(); },
           .job = Job::Changes},
          {.widget = ui_->close_button, .caption = SalaryEditing::kClose, .enabled = [&m] {
               return m.close_enabled();
           }}});
    close_with(ui_->close_button);

    // Both lists show all their rows (as many as the screen holds, the totals and buttons below).
    open_over(
        parent, [this] { model_.open(); }, {},
        [this] {
            show_month_lists_whole(ui_->income_list, ui_->deduction_list, model_.income(),
                                   model_.deductions());
        });
}

SalaryEditingScreen::~SalaryEditingScreen() = default;

void SalaryEditingScreen::refresh() {
    if (!model_.is_open()) {
        // The tables could not be taken back after a failure: the screen cannot go on.
        if (isVisible()) QDialog::reject();
        return;
    }
    refreshing_ = true;
    const SalaryEditing& m = model_;
    setWindowTitle(qs(m.title()));
    fill_item_list(ui_->income_list, m.income(), SalaryEditing::shown);
    fill_item_list(ui_->deduction_list, m.deductions(), SalaryEditing::shown);
    set_amount(ui_->income_total, m.income_total());
    set_amount(ui_->deduction_total, m.deduction_total());
    set_amount(ui_->balance_total, m.balance_total());

    ui_->progress_text->setVisible(m.progress_visible());
    ui_->progress_bar->setVisible(m.progress_visible());
    ui_->progress_text->setText(qs(m.progress_text()));
    ui_->progress_bar->setValue(m.progress_percent());

    apply_bindings();
    refreshing_ = false;
}

void SalaryEditingScreen::compute_all() {
    if (!model_.is_open()) return;
    ui_->compute_all_button->setEnabled(false);
    model_.compute_all([this](int percent) {
        ui_->progress_text->setText(qs(std::to_string(percent) + " %"));
        ui_->progress_bar->setValue(percent);
        ui_->progress_text->setVisible(true);
        ui_->progress_bar->setVisible(true);
        // Paint the progress; input waits until the posting is done.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
}

void SalaryEditingScreen::edit_amounts() {
    if (!model_.is_open() || !model_.edit_amounts_enabled()) return;
    if (open_edit_amounts) {
        open_edit_amounts();
    } else {
        PersonAmountsScreen amounts(session_, dialogs_, this);
        if (amounts.opened()) amounts.exec();
    }
    // The child screen posted its item (or put every file back): show the totals as they stand.
    model_.refresh();
}

void SalaryEditingScreen::open_detail_listing() {
    if (!model_.print_enabled()) return;
    // Over this screen, taking all input until it closes; it gives the current item back.
    DetailListingScreen listing(session_, dialogs_, screens::DetailListing::Opener::SalaryEditing,
                                this);
    if (listing.opened()) listing.exec();
    model_.refresh();
}

void SalaryEditingScreen::leave() {
    if (!model_.is_open()) return;
    reported(dialogs_, [&] {
        Busy busy(this, qs(SalaryEditing::kSavingMonth));
        model_.close();
    });
}

}  // namespace kelvara::app
