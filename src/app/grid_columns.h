// Grids show their texts whole: every column but the last is as wide as its widest text (Thai
// names included), the last takes the rest of the grid's width. Called after a grid is filled.
#pragma once

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>
#include <QTreeView>
#include <algorithm>

namespace kelvara::app {

inline void fit_columns(QTreeView* grid) {
    QHeaderView* header = grid->header();
    header->setStretchLastSection(true);
    const int columns = header->count();
    for (int c = 0; c + 1 < columns; ++c) grid->resizeColumnToContents(c);
}

inline void fit_columns(QTableView* grid) {
    QHeaderView* header = grid->horizontalHeader();
    header->setStretchLastSection(true);
    const int columns = header->count();
    for (int c = 0; c + 1 < columns; ++c) grid->resizeColumnToContents(c);
}

// Makes `grid` tall enough to show `rows` rows whole, but no taller than leaves `other_height`
// pixels of the screen for the rest of its window (the grid scrolls beyond that).
inline void show_rows_whole(QTableView* grid, int rows, int other_height) {
    const int row_height = grid->verticalHeader()->defaultSectionSize();
    const int chrome = grid->horizontalHeader()->sizeHint().height() + 2 * grid->frameWidth() + 2;
    int wanted = chrome + rows * row_height;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const int room = screen->availableGeometry().height() - other_height;
        if (room > chrome + row_height) wanted = std::min(wanted, room);
    }
    grid->setMinimumHeight(wanted);
}

}  // namespace kelvara::app
