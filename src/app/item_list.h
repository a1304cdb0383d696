// The item lists of the salary editing, the detail listing and the creditor form screens: each
// row painted in its item's colour, as the catalogue gives it (0xRRGGBB), with black text.
#pragma once

#include <QBrush>
#include <QColor>
#include <QGroupBox>
#include <QHeaderView>
#include <QTableWidget>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/grid_columns.h"
#include "app/qt_text.h"
#include "screens/captions.h"

namespace kelvara::app {

// A colour of the catalogue, 0xRRGGBB.
inline QColor rgb(std::uint32_t c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// Fills a list of two columns, "รายการ" and "จำนวนเงิน", from rows with ddesc, money and
// colour(); `amount` writes an amount as the screen shows it (right-aligned).
template <typename Row, typename Amount>
void fill_item_list(QTableWidget* list, const std::vector<Row>& rows, Amount amount) {
    list->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const Row& row = rows[static_cast<std::size_t>(r)];
        auto* text = new QTableWidgetItem(qs(row.ddesc));
        text->setToolTip(qs(row.ddesc));  // the whole name where the column cuts it short
        auto* shown = new QTableWidgetItem(qs(amount(row.money)));
        shown->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        for (QTableWidgetItem* cell : {text, shown}) {
            cell->setBackground(QBrush(rgb(row.colour())));
            cell->setForeground(QBrush(Qt::black));
        }
        list->setItem(r, 0, text);
        list->setItem(r, 1, shown);
    }
}

// The month's two item lists of the salary editing and the detail listing screens, income and
// deductions, each under its box: the boxes' titles and the columns' headings, the name column
// taking the room and the amount column as wide as its amounts.
inline void set_up_month_lists(QGroupBox* income_box, QGroupBox* deduction_box,
                               QTableWidget* income_list, QTableWidget* deduction_list) {
    using L = screens::captions::MonthItemLists;
    income_box->setTitle(qs(L::kIncomeTitle));
    deduction_box->setTitle(qs(L::kDeductionTitle));
    for (QTableWidget* list : {income_list, deduction_list}) {
        list->setHorizontalHeaderLabels({qs(L::kItemColumn), qs(L::kAmountColumn)});
        list->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        list->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    }
}

// Runs `pick` with the row of `list` that the user moves to or clicks (a list left without a
// current row picks nothing); `receiver` owns the connections.
template <typename Pick>
void on_row_picked(QTableWidget* list, QObject* receiver, Pick pick) {
    auto picked = [pick](int row) {
        if (row >= 0) pick(static_cast<std::size_t>(row));
    };
    QObject::connect(list, &QTableWidget::currentCellChanged, receiver,
                     [picked](int row, int, int, int) { picked(row); });
    QObject::connect(list, &QTableWidget::cellClicked, receiver,
                     [picked](int row, int) { picked(row); });
}

// Both lists as tall as the longer of `income` and `deductions` (at least `least` rows), so that
// every item shows without scrolling while the screen has the room.
template <typename Row>
void show_month_lists_whole(QTableWidget* income_list, QTableWidget* deduction_list,
                            const std::vector<Row>& income, const std::vector<Row>& deductions,
                            int least = 0) {
    const int rows = static_cast<int>(std::max(income.size(), deductions.size()));
    for (QTableWidget* list : {income_list, deduction_list})
        show_rows_whole(list, std::max(rows, least), 300);
}

}  // namespace kelvara::app
