#include "app/detail_listing_screen.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QTableWidget>
#include <algorithm>

#include "app/grid_columns.h"
#include "app/item_list.h"
#include "app/qt_text.h"
#include "app/reported.h"
#include "app/window_placement.h"
#include "base/money.h"
#include "ui_detail_listing_screen.h"

namespace kelvara::app {

using screens::DetailListing;

DetailListingScreen::DetailListingScreen(screens::Session& session, screens::Dialogs& dialogs,
                                         DetailListing::Opener opener, QWidget* parent)
    : StepScreen(dialogs, parent),
      ui_(std::make_unique<Ui::DetailListingScreen>()),
      model_(dialogs, session, opener) {
    ui_->setupUi(this);
    frame_screen(this, true, true);

    set_up_month_lists(ui_->income_box, ui_->deduction_box, ui_->income_list, ui_->deduction_list);
    ui_->output_box->setTitle(qs(DetailListing::kOutputTitle));
    for (auto [list, which] : {std::pair{ui_->income_list, DetailListing::List::Income},
                               std::pair{ui_->deduction_list, DetailListing::List::Deductions}})
        on_row_picked(list, this, [this, which = which](std::size_t row) {
            act([&] { model_.select(which, row); });
        });
    using O = DetailListing::Output;
    const std::vector<std::string>& choices = DetailListing::output_choices();
    const DetailListing& m = model_;
    // Nothing here changes data: the listing is read from the item table as stored and written
    // only to pages or a workbook. The preview comes over this screen, modal and on top itself.
    bind(DetailListing::kCaptionPrefix,
         {{.widget = ui_->income_total_label, .caption = DetailListing::kIncomeTotal},
          {.widget = ui_->deduction_total_label, .caption = DetailListing::kDeductionTotal},
          {.widget = ui_->balance_total_label, .caption = DetailListing::kBalanceTotal},
          {.widget = ui_->screen_choice,
           .caption = choices[0],
           .action = [this] { model_.set_output(O::Screen); }},
          {.widget = ui_->printer_choice,
           .caption = choices[1],
           .action = [this] { model_.set_output(O::Printer); }},
          {.widget = ui_->excel_choice,
           .caption = choices[2],
           .action = [this] { model_.set_output(O::Excel); }},
          {.widget = ui_->print_button,
           .caption = DetailListing::kPrint,
           .enabled = [&m] { return m.print_enabled(); },
           .why_not = [] { return DetailListing::kChooseFirst; },
           .action = [this] { model_.print(); }},
          {.widget = ui_->close_button, .caption = DetailListing::kClose}});
    close_with(ui_->close_button);

    // Both lists as tall as the longer one: every item with money shows without scrolling.
    if (!open_over(
            parent, [this] { model_.open(); }, {},
            [this] {
                show_month_lists_whole(ui_->income_list, ui_->deduction_list, model_.income(),
                                       model_.deductions(), 4);
            }))
        return;
    // Focus starts on the output choice: a list taking it would choose its first row, and no row
    // is chosen until the user picks one.
    ui_->screen_choice->setFocus();
}

DetailListingScreen::~DetailListingScreen() = default;

void DetailListingScreen::refresh() {
    refreshing_ = true;
    const DetailListing& m = model_;
    setWindowTitle(qs(m.caption()));
    const auto baht = [](money::Satang v) { return money::format(v); };
    fill_item_list(ui_->income_list, m.income(), baht);
    fill_item_list(ui_->deduction_list, m.deductions(), baht);
    ui_->income_total->setText(qs(money::format(m.income_total())));
    ui_->deduction_total->setText(qs(money::format(m.deduction_total())));
    ui_->balance_total->setText(qs(money::format(m.balance_total())));
    ui_->screen_choice->setChecked(m.output() == DetailListing::Output::Screen);
    ui_->printer_choice->setChecked(m.output() == DetailListing::Output::Printer);
    ui_->excel_choice->setChecked(m.output() == DetailListing::Output::Excel);
    apply_bindings();
    refreshing_ = false;
}

void DetailListingScreen::leave() { model_.close(); }

}  // namespace kelvara::app
