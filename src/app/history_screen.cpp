#include "app/history_screen.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/busy.h"
#include "app/grid_columns.h"
#include "app/qt_text.h"
#include "base/money.h"

namespace kelvara::app {

using H = screens::MonthHistory;

namespace {

// A cell that sorts by its key (an amount's satang) rather than its text.
class KeyedItem : public QTableWidgetItem {
  public:
    KeyedItem(const QString& text, qlonglong key) : QTableWidgetItem(text) {
        setData(Qt::UserRole, key);
    }
    bool operator<(const QTableWidgetItem& other) const override {
        const QVariant b = other.data(Qt::UserRole);
        if (b.isValid()) return data(Qt::UserRole).toLongLong() < b.toLongLong();
        return QTableWidgetItem::operator<(other);
    }
};

QTableWidget* make_grid(QWidget* parent) {
    auto* grid = new QTableWidget(parent);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->setSortingEnabled(true);
    return grid;
}

}  // namespace

void fill_grid(QTableWidget* grid, const std::vector<std::string>& headings,
               const reports::Rows& rows) {
    grid->setSortingEnabled(false);
    grid->clear();
    grid->setColumnCount(static_cast<int>(headings.size()));
    QStringList captions;
    for (const std::string& h : headings) captions << qs(h);
    grid->setHorizontalHeaderLabels(captions);
    grid->setRowCount(static_cast<int>(rows.rows.size()));
    for (std::size_t r = 0; r < rows.rows.size(); ++r) {
        const std::vector<reports::Value>& row = rows.rows[r];
        for (std::size_t c = 0; c < row.size() && c < headings.size(); ++c) {
            QTableWidgetItem* item = nullptr;
            if (const money::Satang* a = std::get_if<money::Satang>(&row[c])) {
                item = new KeyedItem(qs(money::format(*a)), static_cast<qlonglong>(*a));
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            } else if (const std::string* s = std::get_if<std::string>(&row[c])) {
                item = new QTableWidgetItem(qs(*s));
            } else {
                item = new QTableWidgetItem;
            }
            grid->setItem(static_cast<int>(r), static_cast<int>(c), item);
        }
    }
    grid->setSortingEnabled(true);
    grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    fit_columns(grid);
}

HistoryScreen::HistoryScreen(screens::Dialogs& dialogs, QWidget* parent)
    : StepScreen(dialogs, parent), model_(dialogs) {
    setWindowTitle(qs(H::kCaption));

    // The months kept.
    auto* kept = new QGroupBox(qs(H::kKeptCaption), this);
    months_ = make_grid(kept);
    months_->setToolTip(qs(H::kKeptTip));
    auto* kept_layout = new QVBoxLayout(kept);
    kept_layout->addWidget(months_);

    // Two months compared.
    earlier_ = new QComboBox(this);
    later_ = new QComboBox(this);
    earlier_->setToolTip(qs(H::kEarlierTip));
    later_->setToolTip(qs(H::kLaterTip));
    compare_ = new QPushButton(this);
    print_ = new QPushButton(this);
    print_->setAutoDefault(false);
    // Each box's caption is its buddy, bound below, so that Alt with its key goes to the box.
    auto caption_of = [](QWidget* box, QWidget* parent) {
        auto* label = new QLabel(parent);
        label->setBuddy(box);
        return label;
    };
    QLabel* earlier_label = caption_of(earlier_, this);
    QLabel* later_label = caption_of(later_, this);
    auto* choose = new QHBoxLayout;
    choose->addWidget(earlier_label);
    choose->addWidget(earlier_);
    choose->addWidget(later_label);
    choose->addWidget(later_);
    choose->addWidget(compare_);
    choose->addWidget(print_);
    choose->addStretch();
    summary_ = new QLabel(this);
    summary_->setWordWrap(true);

    tabs_ = new QTabWidget(this);
    totals_ = make_grid(tabs_);
    persons_ = make_grid(tabs_);
    changed_ = make_grid(tabs_);
    persons_->setToolTip(qs(H::kPersonsTip));
    changed_->setToolTip(persons_->toolTip());
    tabs_->addTab(totals_, qs(H::kTotalsTab));
    tabs_->addTab(persons_, qs(H::kPersonsTab));
    tabs_->addTab(changed_, qs(H::kChangedTab));

    // One person over a year.
    auto* year_page = new QWidget(tabs_);
    pcode_ = new QLineEdit(year_page);
    pcode_->setMaxLength(13);
    pcode_->setToolTip(qs(H::kPcodeTip));
    year_ = new QLineEdit(year_page);
    year_->setMaxLength(2);
    year_->setMaximumWidth(50);
    year_->setToolTip(qs(H::kYearTip));
    show_person_ = new QPushButton(year_page);
    person_name_ = new QLabel(year_page);
    person_grid_ = make_grid(year_page);
    QLabel* pcode_label = caption_of(pcode_, year_page);
    QLabel* year_label = caption_of(year_, year_page);
    auto* person_row = new QHBoxLayout;
    person_row->addWidget(pcode_label);
    person_row->addWidget(pcode_);
    person_row->addWidget(year_label);
    person_row->addWidget(year_);
    person_row->addWidget(show_person_);
    person_row->addWidget(person_name_);
    person_row->addStretch();
    auto* year_layout = new QVBoxLayout(year_page);
    year_layout->addLayout(person_row);
    year_layout->addWidget(person_grid_);
    tabs_->addTab(year_page, qs(H::kYearTab));

    auto* close = new QPushButton(this);
    close->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);

    auto* right = new QVBoxLayout;
    right->addLayout(choose);
    right->addWidget(summary_);
    right->addWidget(tabs_, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(kept);
    body->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(bottom);
    setMinimumSize(980, 560);

    // The screen only reads the month backups: no action of it is a job.
    bind(H::kCaption, {{.widget = compare_,
                        .caption = H::kCompareCaption,
                        .enabled = [this] { return model_.compare_tip().empty(); },
                        .why_not = [this] { return model_.compare_tip(); },
                        .action = [this] { compare(); }},
                       {.widget = print_,
                        .caption = H::kPrintCaption,
                        .enabled = [this] { return model_.can_print(); },
                        .why_not = [] { return H::kPrintFirst; },
                        .action = [this] { print(); }},
                       {.widget = show_person_,
                        .caption = H::kShowCaption,
                        .enabled = [this] { return model_.person_tip().empty(); },
                        .why_not = [this] { return model_.person_tip(); },
                        .action = [this] { show_person(); }},
                       {.widget = close, .caption = H::kCloseCaption},
                       {.widget = earlier_label, .caption = H::kEarlierCaption},
                       {.widget = later_label, .caption = H::kLaterCaption},
                       {.widget = pcode_label, .caption = H::kPcodeCaption},
                       {.widget = year_label, .caption = H::kYearCaption}});
    connect(close, &QPushButton::clicked, this, &HistoryScreen::reject);
    auto months_chosen = [this] {
        model_.set_months(utf8(earlier_->currentData().toString()),
                          utf8(later_->currentData().toString()));
        update_controls();
    };
    connect(earlier_, &QComboBox::currentIndexChanged, this, months_chosen);
    connect(later_, &QComboBox::currentIndexChanged, this, months_chosen);
    connect(pcode_, &QLineEdit::textChanged, this, [this](const QString& text) {
        model_.set_person(utf8(text));
        update_controls();
    });
    connect(pcode_, &QLineEdit::returnPressed, this, &HistoryScreen::show_person);
    connect(persons_, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { person_chosen(persons_, row); });
    connect(changed_, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { person_chosen(changed_, row); });

    show_months();
    fill_grid(totals_, screens::MonthHistory::totals_columns(), model_.totals_rows());
    fill_grid(persons_, screens::MonthHistory::persons_columns(), model_.persons_rows());
    fill_grid(changed_, screens::MonthHistory::changed_columns(), model_.changed_rows());
    fill_grid(person_grid_, model_.person_columns(), model_.person_rows());
    year_->setText(qs(model_.year()));
    update_controls();
    // The last two months are compared as soon as the screen shows, behind the busy indicator.
    if (model_.can_compare()) QTimer::singleShot(0, this, &HistoryScreen::compare);
}

void HistoryScreen::show_months() {
    reports::Rows rows;
    rows.fields = {"MONTH", "TEXT"};
    for (const std::string& m : model_.months())
        rows.rows.push_back({m, screens::MonthHistory::month_caption(m)});
    fill_grid(months_, {H::kMonthColumn, H::kMonthNameColumn}, rows);
    months_->resizeColumnToContents(1);
    months_->setMinimumWidth(months_->horizontalHeader()->length() + 2 * months_->frameWidth() +
                             24);
    const std::string first = model_.earlier(), second = model_.later();
    for (QComboBox* box : {earlier_, later_}) {
        const QSignalBlocker quiet(box);
        box->clear();
        // Newest first: the months to compare are most often the last ones.
        for (auto m = model_.months().rbegin(); m != model_.months().rend(); ++m)
            box->addItem(qs(*m + "  " + screens::MonthHistory::month_caption(*m)), qs(*m));
    }
    earlier_->setCurrentIndex(earlier_->findData(qs(first)));
    later_->setCurrentIndex(later_->findData(qs(second)));
}

void HistoryScreen::update_controls() { apply_bindings(); }

void HistoryScreen::compare() {
    if (!model_.can_compare()) return;
    bool done = false;
    {
        Busy busy(this, qs(H::kCompareBusy));
        done = model_.compare();
        if (done) {
            fill_grid(totals_, screens::MonthHistory::totals_columns(), model_.totals_rows());
            fill_grid(persons_, screens::MonthHistory::persons_columns(), model_.persons_rows());
            fill_grid(changed_, screens::MonthHistory::changed_columns(), model_.changed_rows());
        }
    }
    summary_->setText(done ? qs(model_.comparison_summary()) : QString());
    if (!done) {
        for (QTableWidget* grid : {totals_, persons_, changed_}) grid->setRowCount(0);
    }
    update_controls();
}

void HistoryScreen::print() {
    if (!model_.can_print()) return;
    model_.print(screens::ReportOutput::Screen);
}

void HistoryScreen::show_person() {
    model_.set_person(utf8(pcode_->text()));
    model_.set_year(utf8(year_->text()));
    if (!model_.person_tip().empty()) return;
    bool done = false;
    {
        Busy busy(this, qs(H::kPersonBusy));
        done = model_.show_person();
    }
    fill_grid(person_grid_, model_.person_columns(), model_.person_rows());
    person_name_->setText(done ? qs(model_.person()->name) : QString());
    tabs_->setCurrentIndex(3);
}

void HistoryScreen::person_chosen(QTableWidget* grid, int row) {
    // The person code's column: the second of the persons' grid, the first of the changes'.
    const int column = grid == persons_ ? 1 : 0;
    const QTableWidgetItem* item = grid->item(row, column);
    if (!item) return;
    pcode_->setText(item->text());
    if (model_.comparison()) year_->setText(qs(model_.comparison()->later.substr(0, 2)));
    show_person();
}

}  // namespace kelvara::app
