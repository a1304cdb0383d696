// The register conversion screen bconvert ("แปลงข้อมูลที่โหลดจากเว็บบำนาญ"): binds the form with its
// five numbered steps to the register conversion model. The model decides what is enabled, listed
// and said; this class copies that to the widgets after every action.
#pragma once

#include <memory>

#include "app/model_screen.h"
#include "screens/register_conversion.h"

namespace Ui {
class RegisterConversionScreen;
}

namespace kelvara::app {

class RegisterConversionScreen
    : public ModelScreen<screens::RegisterConversion, Ui::RegisterConversionScreen> {
    Q_OBJECT
  public:
    // Opens the model (which takes the menu lock).
    RegisterConversionScreen(screens::Session& session, screens::Dialogs& dialogs,
                             QWidget* parent = nullptr);
    ~RegisterConversionScreen() override;

    void refresh() override;

  private:
    void leave() override;
};

}  // namespace kelvara::app
