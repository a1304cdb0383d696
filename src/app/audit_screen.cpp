#include "app/audit_screen.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <vector>

#include "app/grid_columns.h"
#include "app/qt_text.h"

namespace kelvara::app {

using A = screens::AuditListing;

AuditScreen::AuditScreen(screens::Dialogs& dialogs, QWidget* parent)
    : StepScreen(dialogs, parent), model_(dialogs) {
    setWindowTitle(qs(A::kCaption));
    auto* filters = new QHBoxLayout;
    // Each box's caption is its buddy, so that Alt with the caption's key goes to the box.
    std::vector<Control> captions;
    auto box = [&](const char* caption, int width, const char* tip) {
        auto* edit = new QLineEdit(this);
        edit->setMaximumWidth(width);
        edit->setToolTip(qs(tip));
        auto* label = new QLabel(this);
        label->setBuddy(edit);
        filters->addWidget(label);
        filters->addWidget(edit);
        captions.push_back({.widget = label, .caption = caption});
        return edit;
    };
    month_ = box(A::kMonthCaption, 70, A::kMonthTip);
    month_->setMaxLength(4);
    person_ = box(A::kPersonCaption, 150, A::kPersonTip);
    person_->setMaxLength(13);
    item_ = box(A::kItemCaption, 60, A::kItemTip);
    item_->setMaxLength(3);
    account_ = box(A::kAccountCaption, 150, A::kAccountTip);
    auto* show = new QPushButton(this);
    show->setDefault(true);
    filters->addWidget(show);
    filters->addStretch();

    grid_ = new QTableWidget(this);
    const auto& columns = screens::AuditListing::columns();
    grid_->setColumnCount(static_cast<int>(columns.size()));
    QStringList headings;
    for (const std::string& c : columns) headings << qs(c);
    grid_->setHorizontalHeaderLabels(headings);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->verticalHeader()->hide();
    grid_->setSortingEnabled(true);
    grid_->setMinimumSize(900, 360);

    count_ = new QLabel(this);
    print_ = new QPushButton(this);
    print_->setAutoDefault(false);
    auto* close = new QPushButton(this);
    close->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(count_);
    bottom->addStretch();
    bottom->addWidget(print_);
    bottom->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(grid_);
    layout->addLayout(bottom);

    // The listing only reads the audit trail: no action of it is a job.
    std::vector<Control> controls = {
        {.widget = show, .caption = A::kShowCaption, .action = [this] { show_records(); }},
        {.widget = print_,
         .caption = A::kPrintCaption,
         .enabled = [this] { return !model_.records().empty(); },
         .why_not = [] { return A::kNothingToPrint; },
         .action = [this] { print(); }},
        {.widget = close, .caption = A::kCloseCaption}};
    controls.insert(controls.end(), captions.begin(), captions.end());
    bind(A::kCaption, std::move(controls));
    connect(close, &QPushButton::clicked, this, &AuditScreen::reject);
    show_records();
}

void AuditScreen::show_records() {
    model_.set_month(utf8(month_->text()));
    model_.set_person(utf8(person_->text()));
    model_.set_item(utf8(item_->text()));
    model_.set_account(utf8(account_->text()));
    if (!model_.refresh()) return;
    grid_->setSortingEnabled(false);
    const auto& records = model_.records();
    grid_->setRowCount(static_cast<int>(records.size()));
    for (std::size_t r = 0; r < records.size(); ++r) {
        const std::vector<std::string> cells = model_.cells(r);
        for (std::size_t c = 0; c < cells.size(); ++c)
            grid_->setItem(static_cast<int>(r), static_cast<int>(c),
                           new QTableWidgetItem(qs(cells[c])));
    }
    grid_->setSortingEnabled(true);
    fit_columns(grid_);
    count_->setText(qs(model_.count_text()));
    apply_bindings();
}

void AuditScreen::print() {
    if (!model_.records().empty()) model_.print(screens::ReportOutput::Screen);
}

}  // namespace kelvara::app
