// A read-only Qt item model over a screen model's result rows: the rows are asked for when the
// view paints them, so a list of 100,000 persons shows at once and scrolls without copying them.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <functional>
#include <set>

namespace kelvara::app {

class RowsModel : public QAbstractTableModel {
  public:
    using Count = std::function<int()>;
    using Cell = std::function<QString(int row, int column)>;

    // `headers` name the columns; `right` lists the columns shown right-aligned (amounts).
    RowsModel(QStringList headers, Count count, Cell cell, std::set<int> right = {},
              QObject* parent = nullptr)
        : QAbstractTableModel(parent),
          headers_(std::move(headers)),
          count_(std::move(count)),
          cell_(std::move(cell)),
          right_(std::move(right)) {}

    // The screen model's rows changed: the view reads them again.
    void reload() {
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : count_();
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(headers_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        if (role == Qt::DisplayRole) return cell_(index.row(), index.column());
        if (role == Qt::TextAlignmentRole && right_.count(index.column()))
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < headers_.size())
            return headers_[section];
        return QAbstractTableModel::headerData(section, orientation, role);
    }

  private:
    QStringList headers_;
    Count count_;
    Cell cell_;
    std::set<int> right_;
};

}  // namespace kelvara::app
