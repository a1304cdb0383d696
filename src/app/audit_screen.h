// The audit trail's listing: filters by month, person, item and account over a sortable grid.
#pragma once

#include "app/screen_dialog.h"
#include "screens/dialogs.h"
#include "screens/safety.h"

class QLineEdit;
class QTableWidget;
class QLabel;
class QPushButton;

namespace kelvara::app {

class AuditScreen : public StepScreen {
    Q_OBJECT
  public:
    AuditScreen(screens::Dialogs& dialogs, QWidget* parent = nullptr);

    screens::AuditListing& model() { return model_; }
    QLineEdit* month_box() const { return month_; }
    QLineEdit* person_box() const { return person_; }
    QLineEdit* item_box() const { return item_; }
    QLineEdit* account_box() const { return account_; }
    QTableWidget* grid() const { return grid_; }
    QPushButton* print_button() const { return print_; }

    void refresh() override { apply_bindings(); }

  public slots:
    void show_records();  // "แสดง"
    void print();         // "พิมพ์": the records listed, to the report preview

  private:
    void leave() override {}  // the listing holds no table open
    screens::AuditListing model_;
    QLineEdit* month_;
    QLineEdit* person_;
    QLineEdit* item_;
    QLineEdit* account_;
    QTableWidget* grid_;
    QLabel* count_;
    QPushButton* print_;
};

}  // namespace kelvara::app
