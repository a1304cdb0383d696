// "ประวัติเดือน": the month backups kept, two months compared (item totals, persons new and gone,
// the persons' items that changed) and one person's amounts over a year, in sortable grids; the
// comparison goes to the report preview. Widgets only: the model is screens::MonthHistory.
#pragma once

#include "app/screen_dialog.h"
#include "reports/report.h"
#include "screens/dialogs.h"
#include "screens/month_history.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace kelvara::app {

class HistoryScreen : public StepScreen {
    Q_OBJECT
  public:
    HistoryScreen(screens::Dialogs& dialogs, QWidget* parent = nullptr);

    screens::MonthHistory& model() { return model_; }
    QTableWidget* months_grid() const { return months_; }
    QComboBox* earlier_box() const { return earlier_; }
    QComboBox* later_box() const { return later_; }
    QPushButton* compare_button() const { return compare_; }
    QPushButton* print_button() const { return print_; }
    QTabWidget* tabs() const { return tabs_; }
    QTableWidget* totals_grid() const { return totals_; }
    QTableWidget* persons_grid() const { return persons_; }
    QTableWidget* changed_grid() const { return changed_; }
    QLineEdit* person_box() const { return pcode_; }
    QLineEdit* year_box() const { return year_; }
    QPushButton* person_button() const { return show_person_; }
    QTableWidget* person_grid() const { return person_grid_; }
    QLabel* summary() const { return summary_; }

    void refresh() override { update_controls(); }

  public slots:
    void compare();      // "เปรียบเทียบ"
    void print();        // "พิมพ์"
    void show_person();  // "แสดง"

  private:
    void leave() override {}  // the model holds no table open
    void show_months();
    void update_controls();
    // A person of a grid's row chosen (double click): the person's year is shown.
    void person_chosen(QTableWidget* grid, int row);

    screens::MonthHistory model_;
    QTableWidget* months_;
    QComboBox* earlier_;
    QComboBox* later_;
    QPushButton* compare_;
    QPushButton* print_;
    QLabel* summary_;
    QTabWidget* tabs_;
    QTableWidget* totals_;
    QTableWidget* persons_;
    QTableWidget* changed_;
    QLineEdit* pcode_;
    QLineEdit* year_;
    QPushButton* show_person_;
    QLabel* person_name_;
    QTableWidget* person_grid_;
};

// Fills `grid` with `rows` under `headings`: texts as they are, amounts "###,###,###.##" at the
// right; sorting by a column sorts amounts by value. Columns are then sized to their contents.
void fill_grid(QTableWidget* grid, const std::vector<std::string>& headings,
               const reports::Rows& rows);

}  // namespace kelvara::app
