// The item person insert screen (bsainsert): binds the form to its model; opened over the
// per-person amount screen by "เพิ่ม" and run modally until it adds a row or is closed.
#pragma once

#include <QDialog>
#include <memory>

#include "screens/item_person_insert.h"

namespace Ui {
class ItemPersonInsertScreen;
}

namespace kelvara::app {

class RowsModel;
class SearchBinding;

class ItemPersonInsertScreen : public QDialog {
    Q_OBJECT
  public:
    ItemPersonInsertScreen(screens::Session& session, screens::Dialogs& dialogs,
                           QWidget* parent = nullptr);
    ~ItemPersonInsertScreen() override;

    bool opened() const { return model_.is_open(); }
    screens::ItemPersonInsert& model() { return model_; }
    Ui::ItemPersonInsertScreen& form() { return *ui_; }
    void refresh(bool rows_changed = true);

  public slots:
    // "ปิด", Escape and the window's close: closes without adding.
    void reject() override;

  private:
    template <typename F>
    void act(F&& action, bool rows_changed = true);

    std::unique_ptr<Ui::ItemPersonInsertScreen> ui_;
    screens::Dialogs& dialogs_;
    screens::ItemPersonInsert model_;
    RowsModel* rows_ = nullptr;
    SearchBinding* search_ = nullptr;
    bool refreshing_ = false;
};

}  // namespace kelvara::app
