// The item lists of the salary editing, the detail listing and the creditor form screens: each
// row painted in its item's colour, as the catalogue gives it (0xRRGGBB), with black text.
#pragma once

#include <QBrush>
#include <QColor>
#include <QTableWidget>
#include <cstdint>
#include <vector>

#include "app/qt_text.h"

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

}  // namespace kelvara::app
