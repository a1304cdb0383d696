// The register conversion screen bconvert ("แปลงข้อมูลที่โหลดจากเว็บบำนาญ"): binds the form with its
// five numbered steps to the register conversion model. The model decides what is enabled, listed
// and said; this class copies that to the widgets after every action.
#pragma once

#include <memory>

#include "app/screen_dialog.h"
#include "screens/register_conversion.h"

namespace Ui {
class RegisterConversionScreen;
}

namespace kelvara::app {

class RegisterConversionScreen : public StepScreen {
    Q_OBJECT
  public:
    // Opens the model (which takes the menu lock).
    RegisterConversionScreen(screens::Session& session, screens::Dialogs& dialogs,
                             QWidget* parent = nullptr);
    ~RegisterConversionScreen() override;

    bool opened() const { return model_.is_open(); }
    screens::RegisterConversion& model() { return model_; }
    Ui::RegisterConversionScreen& form() { return *ui_; }

    void refresh() override;

  private:
    void leave() override;

    std::unique_ptr<Ui::RegisterConversionScreen> ui_;
    screens::RegisterConversion model_;
};

}  // namespace kelvara::app
