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

    ui_->income_box->setTitle(qs(DetailListing::kIncomeTitle));
    ui_->deduction_box->setTitle(qs(DetailListing::kDeductionTitle));
    ui_->output_box->setTitle(qs(DetailListing::kOutputTitle));
    for (QTableWidget* list : {ui_->income_list, ui_->deduction_list}) {
        list->setHorizontalHeaderLabels(
            {qs(DetailListing::kItemColumn), qs(DetailListing::kAmountColumn)});
        list->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        list->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    }

    auto bind_list = [this](QTableWidget* list, DetailListing::List which) {
        auto pick = [this, which](int row) {
            if (row >= 0) act([&] { model_.select(which, static_cast<std::size_t>(row)); });
        };
        connect(list, &QTableWidget::currentCellChanged, this,
                [pick](int row, int, int, int) { pick(row); });
        connect(list, &QTableWidget::cellClicked, this, [pick](int row, int) { pick(row); });
    };
    bind_list(ui_->income_list, DetailListing::List::Income);
    bind_list(ui_->deduction_list, DetailListing::List::Deductions);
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
    connect(ui_->close_button, &QPushButton::clicked, this, &DetailListingScreen::reject);
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

    if (!reported(dialogs_, [&] { model_.open(); })) return;
    refresh();
    // Both lists as tall as the longer one: every item with money shows without scrolling.
    const int rows = static_cast<int>(std::max(model_.income().size(), model_.deductions().size()));
    for (QTableWidget* list : {ui_->income_list, ui_->deduction_list})
        show_rows_whole(list, std::max(rows, 4), 300);
    centre_over(this, parent);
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
