// The office settings screen boffice ("กำหนดค่าเริ่มต้นสำนักงาน"): binds the form to the office model.
#pragma once

#include <QLineEdit>
#include <vector>

#include "app/model_screen.h"
#include "screens/office_settings.h"

namespace Ui {
class OfficeSettingsScreen;
}

namespace kelvara::app {

class OfficeSettingsScreen : public ModelScreen<screens::OfficeSettings, Ui::OfficeSettingsScreen> {
    Q_OBJECT
  public:
    OfficeSettingsScreen(screens::Session& session, screens::Dialogs& dialogs,
                         QWidget* parent = nullptr);
    ~OfficeSettingsScreen() override;

    // The text box of the model's box `i` (screen order).
    QLineEdit* box(std::size_t i) const { return boxes_.at(i); }
    // The model as it stands; a box the user changed keeps what was typed. Once "บันทึก" has
    // stored the office, the screen goes.
    void refresh() override;

  private:
    void save();

    std::vector<QLineEdit*> boxes_;
};

}  // namespace kelvara::app
