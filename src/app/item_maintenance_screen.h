// The item maintenance screen beditdesc ("แก้ไขรายการ"): binds the form to the item maintenance
// model. The model decides what is listed, shown, enabled and visible; this class copies that to
// the widgets after every action and passes what the user types or picks back to the model.
#pragma once

#include <memory>

#include "app/model_screen.h"
#include "screens/item_maintenance.h"

namespace Ui {
class ItemMaintenanceScreen;
}

namespace kelvara::app {

class ItemMaintenanceScreen
    : public ModelScreen<screens::ItemMaintenance, Ui::ItemMaintenanceScreen> {
    Q_OBJECT
  public:
    // Opens the model (which takes the menu lock). A table that cannot be opened is reported
    // through `dialogs` and leaves opened() false; the caller then discards the screen.
    ItemMaintenanceScreen(screens::Session& session, screens::Dialogs& dialogs,
                          QWidget* parent = nullptr);
    ~ItemMaintenanceScreen() override;

    // Copies the model's state to the widgets.
    void refresh() override;

  private:
    void leave() override;
    bool may_leave() const override;
};

}  // namespace kelvara::app
