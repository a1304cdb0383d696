#include "app/import_preview.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/grid_columns.h"
#include "app/qt_text.h"
#include "base/error.h"
#include "screens/import_preview.h"
#include "screens/shell.h"

namespace kelvara::app {

using T = screens::PreviewTexts;

namespace {

// A cell that sorts by a number (an amount in satang, a share in tenths) rather than its text;
// an empty cell sorts first.
class NumberItem : public QTableWidgetItem {
  public:
    NumberItem(const QString& text, std::optional<long long> key)
        : QTableWidgetItem(text), key_(key) {
        setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    bool operator<(const QTableWidgetItem& other) const override {
        const auto* n = dynamic_cast<const NumberItem*>(&other);
        if (!n) return QTableWidgetItem::operator<(other);
        if (!key_ || !n->key_) return !key_ && n->key_;
        return *key_ < *n->key_;
    }

  private:
    std::optional<long long> key_;
};

QTableWidgetItem* amount_item(const std::optional<money::Satang>& v) {
    return new NumberItem(v ? qs(money::format(*v)) : QString(), v);
}

QTableWidget* make_grid(QWidget* parent, const QStringList& headings) {
    auto* grid = new QTableWidget(parent);
    grid->setColumnCount(static_cast<int>(headings.size()));
    grid->setHorizontalHeaderLabels(headings);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    return grid;
}

}  // namespace

ImportPreviewDialog::ImportPreviewDialog(const preview::Preview& preview, const std::string& what,
                                         screens::Dialogs& dialogs, QWidget* parent)
    : StepScreen(dialogs, parent), preview_(preview), what_(what) {
    setWindowTitle(qs(T::kCaption));
    auto* heading = new QLabel(qs(std::string(T::kCaption) + " " + what), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    auto* summary = new QLabel(qs(screens::preview_summary(preview)), this);
    summary->setWordWrap(true);

    findings_ = make_grid(
        this, {qs(T::kKindColumn), qs(T::kBasisColumn), qs(T::kPcodeColumn), qs(T::kNameColumn),
               qs(T::kItemColumn), qs(T::kBeforeColumn), qs(T::kAfterColumn), qs(T::kShareColumn)});
    findings_->setRowCount(static_cast<int>(preview.findings.size()));
    for (std::size_t i = 0; i < preview.findings.size(); ++i) {
        const preview::Finding& f = preview.findings[i];
        const int r = static_cast<int>(i);
        // The kind sorts in the order the list gives, not by its Thai words.
        findings_->setItem(
            r, 0, new NumberItem(qs(preview::kind_text(f.kind)), static_cast<long long>(f.kind)));
        findings_->item(r, 0)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        findings_->setItem(r, 1,
                           new QTableWidgetItem(qs(preview::basis_text(
                               f.basis, screens::month_text(preview.last_month)))));
        findings_->setItem(r, 2, new QTableWidgetItem(qs(f.pcode)));
        findings_->setItem(r, 3, new QTableWidgetItem(qs(f.name)));
        findings_->setItem(r, 4, new QTableWidgetItem(qs(f.item)));
        findings_->setItem(r, 5, amount_item(f.before));
        findings_->setItem(r, 6, amount_item(f.after));
        findings_->setItem(
            r, 7,
            new NumberItem(f.share_tenths ? qs(preview::share_text(*f.share_tenths)) : QString(),
                           f.share_tenths));
    }
    findings_->setSortingEnabled(true);
    fit_columns(findings_);
    findings_->setMinimumSize(860, 260);
    auto* count = new QLabel(qs(screens::preview_count_text(preview)), this);

    const bool last = !preview.last_month.empty();
    QStringList total_headings = {qs(T::kItemColumn), qs(T::kItemNameColumn)};
    if (last) total_headings << qs(T::kLastMonthColumn + screens::month_text(preview.last_month));
    total_headings << qs(T::kMonthColumn) << qs(T::kAfterImportColumn);
    totals_ = make_grid(this, total_headings);
    totals_->setRowCount(static_cast<int>(preview.totals.size()));
    for (std::size_t i = 0; i < preview.totals.size(); ++i) {
        const preview::ItemTotal& t = preview.totals[i];
        const int r = static_cast<int>(i);
        int c = 0;
        totals_->setItem(r, c++, new QTableWidgetItem(qs(t.item)));
        totals_->setItem(r, c++, new QTableWidgetItem(qs(t.name)));
        if (last) totals_->setItem(r, c++, amount_item(t.last_month));
        totals_->setItem(r, c++, amount_item(t.month));
        totals_->setItem(r, c++, amount_item(t.after));
    }
    totals_->setSortingEnabled(true);
    fit_columns(totals_);
    show_rows_whole(totals_, std::min<int>(static_cast<int>(preview.totals.size()), 11), 520);

    print_ = new QPushButton(this);
    print_->setToolTip(qs(T::kPrintTip));
    import_ = new QPushButton(this);
    import_->setToolTip(qs(T::kImportTip));
    cancel_ = new QPushButton(this);
    cancel_->setToolTip(qs(T::kCancelTip));
    for (QPushButton* b : {print_, import_, cancel_}) b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(count);
    buttons->addStretch();
    buttons->addWidget(print_);
    buttons->addWidget(import_);
    buttons->addWidget(cancel_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(summary);
    layout->addWidget(findings_, 1);
    layout->addWidget(new QLabel(qs(T::kTotalsCaption), this));
    layout->addWidget(totals_);
    layout->addLayout(buttons);

    // The window asks before an import and changes nothing itself: the import that goes on
    // once it is accepted is the job of the screen that asked.
    bind(T::kCaption, {{.widget = print_,
                        .caption = T::kPrintCaption,
                        .action =
                            [this] {
                                dialogs_.preview_report(screens::preview_report(preview_, what_),
                                                        screens::ReportOutput::Screen);
                            }},
                       {.widget = import_, .caption = T::kImportCaption},
                       {.widget = cancel_, .caption = T::kCancelCaption}});
    connect(import_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &ImportPreviewDialog::reject);
}

}  // namespace kelvara::app
