// The item maintenance screen beditdesc ("แก้ไขรายการ"): binds the form to the item maintenance
// model. The model decides what is listed, shown, enabled and visible; this class copies that to
// the widgets after every action and passes what the user types or picks back to the model.
#pragma once

#include <memory>

#include "app/screen_dialog.h"
#include "screens/item_maintenance.h"

namespace Ui {
class ItemMaintenanceScreen;
}

namespace kelvara::app {

class ItemMaintenanceScreen : public StepScreen {
    Q_OBJECT
  public:
    // Opens the model (which takes the menu lock). A table that cannot be opened is reported
    // through `dialogs` and leaves opened() false; the caller then discards the screen.
    ItemMaintenanceScreen(screens::Session& session, screens::Dialogs& dialogs,
                          QWidget* parent = nullptr);
    ~ItemMaintenanceScreen() override;

    bool opened() const { return model_.is_open(); }
    screens::ItemMaintenance& model() { return model_; }
    Ui::ItemMaintenanceScreen& form() { return *ui_; }

    // Copies the model's state to the widgets.
    void refresh() override;

  private:
    void leave() override;
    bool may_leave() const override;

    std::unique_ptr<Ui::ItemMaintenanceScreen> ui_;
    screens::ItemMaintenance model_;
};

}  // namespace kelvara::app
