// The office settings screen boffice ("กำหนดค่าเริ่มต้นสำนักงาน"): binds the form to the office model.
#pragma once

#include <QLineEdit>
#include <memory>
#include <vector>

#include "app/screen_dialog.h"
#include "screens/office_settings.h"

namespace Ui {
class OfficeSettingsScreen;
}

namespace kelvara::app {

class OfficeSettingsScreen : public StepScreen {
    Q_OBJECT
  public:
    OfficeSettingsScreen(screens::Session& session, screens::Dialogs& dialogs,
                         QWidget* parent = nullptr);
    ~OfficeSettingsScreen() override;

    bool opened() const { return model_.is_open(); }
    screens::OfficeSettings& model() { return model_; }
    Ui::OfficeSettingsScreen& form() { return *ui_; }
    // The text box of the model's box `i` (screen order).
    QLineEdit* box(std::size_t i) const { return boxes_.at(i); }
    // The model as it stands; a box the user changed keeps what was typed. Once "บันทึก" has
    // closed the model, the screen goes too.
    void refresh() override;

  private:
    void leave() override;
    void save();

    std::unique_ptr<Ui::OfficeSettingsScreen> ui_;
    screens::OfficeSettings model_;
    std::vector<QLineEdit*> boxes_;
    bool done_ = false;  // "บันทึก" closed the model
};

}  // namespace kelvara::app
