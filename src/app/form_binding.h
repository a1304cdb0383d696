// Small bindings the screens share between a control and their model: a choice from a list, a row
// picked in a grid, a text box whose text counts once the user leaves it. Each passes what the
// user did to a callback, which the screen runs through its act() (report, then show the model).
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>
#include <cstddef>
#include <functional>
#include <string>

#include "app/qt_text.h"

namespace kelvara::app {

// The index the user chooses in `list` (none chosen: nothing is passed).
inline void on_index_chosen(QComboBox* list, std::function<void(std::size_t)> chosen) {
    QObject::connect(list, &QComboBox::activated, list, [chosen = std::move(chosen)](int index) {
        if (index >= 0) chosen(static_cast<std::size_t>(index));
    });
}

// The row the user moves to in `grid`. Selections the screen makes itself while `refreshing` are
// not passed on.
inline void on_row_picked(QTreeWidget* grid, const bool& refreshing,
                          std::function<void(std::size_t)> picked) {
    QObject::connect(grid, &QTreeWidget::itemSelectionChanged, grid,
                     [grid, &refreshing, picked = std::move(picked)] {
                         if (refreshing) return;
                         int row = grid->indexOfTopLevelItem(grid->currentItem());
                         if (row >= 0) picked(static_cast<std::size_t>(row));
                     });
}

// The text of `box` when the user leaves it after changing it. A focus change the screen causes
// while `refreshing` keeps the change pending for the next time the box is left.
inline void on_edit_left(QLineEdit* box, const bool& refreshing,
                         std::function<void(const std::string&)> left) {
    QObject::connect(box, &QLineEdit::editingFinished, box,
                     [box, &refreshing, left = std::move(left)] {
                         if (refreshing || !box->isModified()) return;
                         box->setModified(false);
                         left(utf8(box->text()));
                     });
}

}  // namespace kelvara::app
