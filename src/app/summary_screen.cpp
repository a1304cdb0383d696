#include "app/summary_screen.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QTableWidget>

#include "app/qt_text.h"
#include "app/reported.h"
#include "app/window_placement.h"
#include "base/money.h"
#include "store/catalogue.h"
#include "ui_summary_screen.h"

namespace kelvara::app {

using screens::IncomeExpenseSummary;

SummaryScreen::SummaryScreen(screens::Session& session, screens::Dialogs& dialogs, QWidget* parent)
    : StepScreen(dialogs, parent),
      ui_(std::make_unique<Ui::SummaryScreen>()),
      model_(dialogs, session) {
    ui_->setupUi(this);
    frame_screen(this, true, true);
    setWindowTitle(qs(IncomeExpenseSummary::kCaption));

    QFont bold = ui_->heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.25);
    ui_->heading->setFont(bold);
    ui_->column_grid->setHorizontalHeaderLabels(
        {qs(IncomeExpenseSummary::kTickColumn), qs(IncomeExpenseSummary::kCodeColumn),
         qs(IncomeExpenseSummary::kNameColumn), qs(IncomeExpenseSummary::kAmountColumn)});
    for (int c = 0; c < 3; ++c)
        ui_->column_grid->horizontalHeader()->setSectionResizeMode(c,
                                                                   QHeaderView::ResizeToContents);
    ui_->select_all->setText(qs(IncomeExpenseSummary::kSelectAll));
    ui_->limit_label->setText(qs(IncomeExpenseSummary::kLimitBefore));
    ui_->count_label->setText(QStringLiteral("    ") + qs(IncomeExpenseSummary::kCountBefore));
    ui_->limit_unit->setText(qs(IncomeExpenseSummary::kCountAfter));
    ui_->count_unit->setText(qs(IncomeExpenseSummary::kCountAfter));
    ui_->grouping_box->setTitle(qs(IncomeExpenseSummary::kGroupingTitle));
    ui_->output_box->setTitle(qs(IncomeExpenseSummary::kOutputTitle));
    const auto& groupings = IncomeExpenseSummary::grouping_choices();
    ui_->all_units_choice->setText(qs(groupings[0]));
    ui_->per_unit_choice->setText(qs(groupings[1]));
    const auto& outputs = IncomeExpenseSummary::output_choices();
    ui_->screen_choice->setText(qs(outputs[0]));
    ui_->printer_choice->setText(qs(outputs[1]));
    ui_->excel_choice->setText(qs(outputs[2]));
    ui_->print_data_button->setText(qs(IncomeExpenseSummary::kPrintData));
    ui_->print_list_button->setText(qs(IncomeExpenseSummary::kPrintList));
    ui_->cancel_button->setText(qs(IncomeExpenseSummary::kCancel));

    connect(ui_->column_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (refreshing_ || item->column() != 0) return;
        const bool on = item->checkState() == Qt::Checked;
        act([&] { model_.tick(static_cast<std::size_t>(item->row()), on); });
    });
    connect(ui_->select_all, &QCheckBox::clicked, this,
            [this](bool on) { act([&] { model_.set_select_all(on); }); });
    using G = IncomeExpenseSummary::Grouping;
    using O = IncomeExpenseSummary::Output;
    auto bind_grouping = [this](QRadioButton* b, G g) {
        connect(b, &QRadioButton::toggled, this, [this, g](bool on) {
            if (on && !refreshing_) act([&] { model_.set_grouping(g); });
        });
    };
    bind_grouping(ui_->all_units_choice, G::AllUnits);
    bind_grouping(ui_->per_unit_choice, G::PerUnit);
    // Choosing an output applies its listing rule also when it is the one chosen already.
    auto bind_output = [this](QRadioButton* b, O o) {
        connect(b, &QRadioButton::clicked, this, [this, o] { act([&] { model_.set_output(o); }); });
    };
    bind_output(ui_->screen_choice, O::Screen);
    bind_output(ui_->printer_choice, O::Printer);
    bind_output(ui_->excel_choice, O::Excel);
    connect(ui_->print_data_button, &QPushButton::clicked, this, [this] {
        if (model_.print_data_enabled()) act([&] { model_.print_data(); });
    });
    connect(ui_->print_list_button, &QPushButton::clicked, this,
            [this] { act([&] { model_.print_list(); }); });
    connect(ui_->cancel_button, &QPushButton::clicked, this, &SummaryScreen::reject);
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

    if (!reported(dialogs_, [&] { model_.open(); })) return;
    refresh();
    resize(width(),
           std::min(760, sizeHint().height() + ui_->column_grid->verticalHeader()->length()));
    centre_over(this, parent);
}

SummaryScreen::~SummaryScreen() = default;

void SummaryScreen::refresh() {
    if (!model_.is_open()) return;
    refreshing_ = true;
    const IncomeExpenseSummary& m = model_;
    ui_->heading->setText(qs(m.heading()));
    QTableWidget* grid = ui_->column_grid;
    grid->setRowCount(static_cast<int>(m.listed().size()));
    for (int r = 0; r < static_cast<int>(m.listed().size()); ++r) {
        const screens::SummaryColumn& c = m.columns()[m.listed()[static_cast<std::size_t>(r)]];
        auto* tick = new QTableWidgetItem;
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        tick->setCheckState(c.chk ? Qt::Checked : Qt::Unchecked);
        if (c.cls == '1') tick->setToolTip(QStringLiteral("รหัสบุคคลและชื่อแสดงทุกครั้ง ยกเลิกไม่ได้"));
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
    using G = IncomeExpenseSummary::Grouping;
    using O = IncomeExpenseSummary::Output;
    ui_->all_units_choice->setChecked(m.grouping() == G::AllUnits);
    ui_->per_unit_choice->setChecked(m.grouping() == G::PerUnit);
    ui_->screen_choice->setChecked(m.output() == O::Screen);
    ui_->printer_choice->setChecked(m.output() == O::Printer);
    ui_->excel_choice->setChecked(m.output() == O::Excel);
    ui_->print_data_button->setEnabled(m.print_data_enabled());
    QString why;
    if (!m.print_data_enabled())
        why = m.selected_count() > m.limit()
                  ? QStringLiteral("เลือกไว้เกิน %1 รายการ ยกเลิกบางรายการก่อน").arg(m.limit())
                  : QStringLiteral("เลือกรายการหรือช่องทางแสดงข้อมูลก่อน");
    ui_->print_data_button->setToolTip(why);
    refreshing_ = false;
}

void SummaryScreen::leave() { model_.close(); }

}  // namespace kelvara::app
