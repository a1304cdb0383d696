// The import preview shown before "นำเข้าสู่ระบบ" of the register conversion and of the item sheet
// import: what the import will bring against the month as it stands and the last closed month,
// in a sortable grid, with the totals per item before and after; "พิมพ์" shows it as a report
// (layout bprevimp) in the report preview; "นำเข้าสู่ระบบ" goes on with the import, "ยกเลิก" (or
// closing the window) cancels it.
#pragma once

#include "app/screen_dialog.h"
#include "preview/preview.h"
#include "screens/dialogs.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace kelvara::app {

class ImportPreviewDialog : public StepScreen {
    Q_OBJECT
  public:
    // `dialogs` shows the printed report; it and `preview` must outlive the window.
    ImportPreviewDialog(const preview::Preview& preview, const std::string& what,
                        screens::Dialogs& dialogs, QWidget* parent = nullptr);

    QTableWidget* findings() const { return findings_; }
    QTableWidget* totals() const { return totals_; }
    QPushButton* print_button() const { return print_; }
    QPushButton* import_button() const { return import_; }
    QPushButton* cancel_button() const { return cancel_; }

    void refresh() override { apply_bindings(); }

  private:
    void leave() override {}  // the window holds nothing open

    const preview::Preview& preview_;
    std::string what_;
    QTableWidget* findings_;
    QTableWidget* totals_;
    QPushButton* print_;
    QPushButton* import_;
    QPushButton* cancel_;
};

}  // namespace kelvara::app
