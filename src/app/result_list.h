// The result list of a person search screen (beditman, beditname, bsainsert): a RowsModel shown in
// a table view whose columns fit their content, a row picked by the user passed to the screen, and
// the screen model's current row shown selected.
#pragma once

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <cstddef>
#include <functional>
#include <optional>

#include "app/rows_model.h"

namespace kelvara::app {

// Shows `rows` in `list`; `picked` gets the row the user moves to (the screen's act() ignores it
// while the screen is being refreshed).
inline void show_result_rows(QTableView* list, RowsModel* rows,
                             std::function<void(std::size_t)> picked) {
    list->setModel(rows);
    list->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list->horizontalHeader()->setStretchLastSection(true);
    QObject::connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, list,
                     [picked = std::move(picked)](const QModelIndex& current) {
                         if (current.isValid()) picked(static_cast<std::size_t>(current.row()));
                     });
}

// Selects the model's current row, if it has one, and (with `scroll`) brings it into view.
inline void show_current_row(QTableView* list, RowsModel* rows, std::optional<std::size_t> current,
                             bool scroll) {
    if (!current) return;
    QModelIndex i = rows->index(static_cast<int>(*current), 0);
    list->selectionModel()->setCurrentIndex(
        i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (scroll) list->scrollTo(i);
}

}  // namespace kelvara::app
