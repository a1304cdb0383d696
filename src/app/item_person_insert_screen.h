// The item person insert screen (bsainsert): binds the form to its model; opened over the
// per-person amount screen by "เพิ่ม" and run modally until it adds a row or is closed.
#pragma once

#include <memory>

#include "app/screen_dialog.h"
#include "screens/item_person_insert.h"

namespace Ui {
class ItemPersonInsertScreen;
}

namespace kelvara::app {

class RowsModel;
class SearchBinding;

class ItemPersonInsertScreen : public StepScreen {
    Q_OBJECT
  public:
    ItemPersonInsertScreen(screens::Session& session, screens::Dialogs& dialogs,
                           QWidget* parent = nullptr);
    ~ItemPersonInsertScreen() override;

    bool opened() const { return model_.is_open(); }
    screens::ItemPersonInsert& model() { return model_; }
    Ui::ItemPersonInsertScreen& form() { return *ui_; }
    // Copies the model's state to the widgets, the list read again.
    void refresh() override { show_model(true); }

  private:
    void refresh_keeping_rows() override { show_model(false); }
    void show_model(bool rows_changed);
    // "ปิด", Escape and the window's close: closes without adding.
    void leave() override {
        if (model_.is_open()) model_.close();
    }

    std::unique_ptr<Ui::ItemPersonInsertScreen> ui_;
    screens::ItemPersonInsert model_;
    RowsModel* rows_ = nullptr;
    SearchBinding* search_ = nullptr;
    bool added_ = false;  // "เพิ่ม" added the row: the screen closes
};

}  // namespace kelvara::app
