#include "app/summary_screen.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QTableWidget>

#include "app/grid_columns.h"
#include "app/qt_text.h"
#include "app/reported.h"
#include "app/window_placement.h"
#include "base/money.h"
#include "store/catalogue.h"
#include "ui_summary_screen.h"

namespace kelvara::app {

using S = screens::IncomeExpenseSummary;

SummaryScreen::SummaryScreen(screens::Session& session, screens::Dialogs& dialogs, QWidget* parent)
    : ModelScreen(session, dialogs, parent, true) {
    QFont bold = ui_->heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.25);
    ui_->heading->setFont(bold);
    ui_->column_grid->setHorizontalHeaderLabels(
        {qs(S::kTickColumn), qs(S::kCodeColumn), qs(S::kNameColumn), qs(S::kAmountColumn)});
    for (int c = 0; c < 3; ++c)
        ui_->column_grid->horizontalHeader()->setSectionResizeMode(c,
                                                                   QHeaderView::ResizeToContents);
    ui_->grouping_box->setTitle(qs(S::kGroupingTitle));
    ui_->output_box->setTitle(qs(S::kOutputTitle));

    connect(ui_->column_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (refreshing_ || item->column() != 0) return;
        const bool on = item->checkState() == Qt::Checked;
        act([&] { model_.tick(static_cast<std::size_t>(item->row()), on); });
    });
    using G = S::Grouping;
    using O = S::Output;
    const auto& groupings = S::grouping_choices();
    const auto& outputs = S::output_choices();
    const S& m = model_;
    // Nothing here changes data: the summary and the column list are read from the tables as
    // stored, and written only to workbooks and pages. Choosing an output applies its listing
    // rule also when it is the one chosen already.
    bind(S::kCaption, {{.widget = ui_->select_all,
                        .caption = S::kSelectAll,
                        .action = [this] { model_.set_select_all(ui_->select_all->isChecked()); }},
                       {.widget = ui_->limit_label, .caption = S::kLimitBefore},
                       {.widget = ui_->limit_unit, .caption = S::kCountAfter},
                       {.widget = ui_->count_label, .caption = S::kCountBefore},
                       {.widget = ui_->count_unit, .caption = S::kCountAfter},
                       {.widget = ui_->all_units_choice,
                        .caption = groupings[0],
                        .action = [this] { model_.set_grouping(G::AllUnits); }},
                       {.widget = ui_->per_unit_choice,
                        .caption = groupings[1],
                        .action = [this] { model_.set_grouping(G::PerUnit); }},
                       {.widget = ui_->screen_choice,
                        .caption = outputs[0],
                        .action = [this] { model_.set_output(O::Screen); }},
                       {.widget = ui_->printer_choice,
                        .caption = outputs[1],
                        .action = [this] { model_.set_output(O::Printer); }},
                       {.widget = ui_->excel_choice,
                        .caption = outputs[2],
                        .action = [this] { model_.set_output(O::Excel); }},
                       {.widget = ui_->print_data_button,
                        .caption = S::kPrintData,
                        .enabled = [&m] { return m.print_data_enabled(); },
                        .why_not = [&m] { return m.print_data_why_not(); },
                        .action = [this] { model_.print_data(); }},
                       {.widget = ui_->print_list_button,
                        .caption = S::kPrintList,
                        .action = [this] { model_.print_list(); }},
                       {.widget = ui_->cancel_button, .caption = S::kCancel}});
    close_with(ui_->cancel_button);

    // The column list (at most eighteen rows) is the screen's content: all of it shows at once.
    open_model(parent, {},
               [this] { show_rows_whole(ui_->column_grid, ui_->column_grid->rowCount(), 260); });
}

SummaryScreen::~SummaryScreen() = default;

void SummaryScreen::refresh() {
    if (!model_.is_open()) return;
    refreshing_ = true;
    const S& m = model_;
    ui_->heading->setText(qs(m.heading()));
    QTableWidget* grid = ui_->column_grid;
    grid->setRowCount(static_cast<int>(m.listed().size()));
    for (int r = 0; r < static_cast<int>(m.listed().size()); ++r) {
        const screens::SummaryColumn& c = m.columns()[m.listed()[static_cast<std::size_t>(r)]];
        auto* tick = new QTableWidgetItem;
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        tick->setCheckState(c.chk ? Qt::Checked : Qt::Unchecked);
        if (c.cls == '1') tick->setToolTip(qs(S::kFixedTip));
        // An item shows its code (P03); the report's own columns (PCODE, DEBIT, ...) are named
        // by their Thai caption alone, and only amount columns show an amount (an account or an
        // identification number has none).
        const bool item = store::is_item_code(c.dcode);
        auto* code = new QTableWidgetItem(item ? qs(c.dcode) : QString());
        auto* name = new QTableWidgetItem(qs(c.ddesc));
        auto* amount = new QTableWidgetItem(c.cls == '0' ? qs(money::format(c.money)) : QString());
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->setItem(r, 0, tick);
        grid->setItem(r, 1, code);
        grid->setItem(r, 2, name);
        grid->setItem(r, 3, amount);
    }
    grid->resizeColumnsToContents();
    ui_->select_all->setChecked(m.select_all());
    ui_->limit_value->setText(QString::number(m.limit()));
    ui_->count_value->setText(QString::number(m.selected_count()));
    using G = S::Grouping;
    using O = S::Output;
    ui_->all_units_choice->setChecked(m.grouping() == G::AllUnits);
    ui_->per_unit_choice->setChecked(m.grouping() == G::PerUnit);
    ui_->screen_choice->setChecked(m.output() == O::Screen);
    ui_->printer_choice->setChecked(m.output() == O::Printer);
    ui_->excel_choice->setChecked(m.output() == O::Excel);
    apply_bindings();
    refreshing_ = false;
}

void SummaryScreen::leave() { model_.close(); }

}  // namespace kelvara::app
