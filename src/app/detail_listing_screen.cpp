#include "app/detail_listing_screen.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QTableWidget>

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
    : ScreenDialog(parent),
      ui_(std::make_unique<Ui::DetailListingScreen>()),
      dialogs_(dialogs),
      model_(dialogs, session, opener) {
    ui_->setupUi(this);
    frame_screen(this, true, true);

    ui_->income_box->setTitle(qs(DetailListing::kIncomeTitle));
    ui_->deduction_box->setTitle(qs(DetailListing::kDeductionTitle));
    for (QTableWidget* list : {ui_->income_list, ui_->deduction_list}) {
        list->setHorizontalHeaderLabels(
            {qs(DetailListing::kItemColumn), qs(DetailListing::kAmountColumn)});
        list->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        list->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    }
    ui_->income_total_label->setText(qs(DetailListing::kIncomeTotal));
    ui_->deduction_total_label->setText(qs(DetailListing::kDeductionTotal));
    ui_->balance_total_label->setText(qs(DetailListing::kBalanceTotal));
    ui_->output_box->setTitle(qs(DetailListing::kOutputTitle));
    const std::vector<std::string>& choices = DetailListing::output_choices();
    ui_->screen_choice->setText(qs(choices[0]));
    ui_->printer_choice->setText(qs(choices[1]));
    ui_->excel_choice->setText(qs(choices[2]));
    ui_->print_button->setText(qs(DetailListing::kPrint));
    ui_->close_button->setText(qs(DetailListing::kClose));

    auto bind_list = [this](QTableWidget* list, DetailListing::List which) {
        auto pick = [this, which](int row) {
            if (refreshing_ || row < 0) return;
            model_.select(which, static_cast<std::size_t>(row));
            refresh();
        };
        connect(list, &QTableWidget::currentCellChanged, this,
                [pick](int row, int, int, int) { pick(row); });
        connect(list, &QTableWidget::cellClicked, this, [pick](int row, int) { pick(row); });
    };
    bind_list(ui_->income_list, DetailListing::List::Income);
    bind_list(ui_->deduction_list, DetailListing::List::Deductions);
    auto bind_choice = [this](QRadioButton* b, DetailListing::Output o) {
        connect(b, &QRadioButton::toggled, this, [this, o](bool on) {
            if (on && !refreshing_) model_.set_output(o);
        });
    };
    bind_choice(ui_->screen_choice, DetailListing::Output::Screen);
    bind_choice(ui_->printer_choice, DetailListing::Output::Printer);
    bind_choice(ui_->excel_choice, DetailListing::Output::Excel);
    connect(ui_->print_button, &QPushButton::clicked, this, [this] { print(); });
    connect(ui_->close_button, &QPushButton::clicked, this, &DetailListingScreen::reject);
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

    if (!reported(dialogs_, [&] { model_.open(); })) return;
    refresh();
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
    ui_->print_button->setEnabled(m.print_enabled());
    ui_->print_button->setToolTip(
        m.print_enabled() ? QString() : QStringLiteral("เลือกรายการที่มียอดเงินจากรายการด้านบนก่อน"));
    refreshing_ = false;
}

void DetailListingScreen::print() {
    if (!model_.print_enabled()) return;
    // The listing's preview comes over this screen; it is modal and on top itself.
    reported(dialogs_, [&] { model_.print(); });
    refresh();
}

void DetailListingScreen::leave() { model_.close(); }

}  // namespace kelvara::app
