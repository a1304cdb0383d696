// The register conversion screen ("แปลงข้อมูลที่โหลดจากเว็บบำนาญ"): binds the form with its five
// numbered steps to the register conversion model. The model decides what is enabled, listed and
// said; this class copies that to the widgets after every action.
#pragma once

#include <QDialog>
#include <memory>

#include "screens/bconvert.h"

class QCloseEvent;

namespace Ui {
class RegisterConversionScreen;
}

namespace kelvara::app {

class RegisterConversionScreen : public QDialog {
    Q_OBJECT
  public:
    // Opens the model (which takes the menu lock).
    RegisterConversionScreen(screens::Session& session, screens::Dialogs& dialogs,
                             QWidget* parent = nullptr);
    ~RegisterConversionScreen() override;

    bool opened() const { return model_.is_open(); }
    screens::RegisterConversion& model() { return model_; }
    Ui::RegisterConversionScreen& form() { return *ui_; }

    void refresh();

  public slots:
    // "ปิด" (and Escape): closes the model, which deletes the working tables.
    void reject() override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    template <typename F>
    void act(F&& action);

    std::unique_ptr<Ui::RegisterConversionScreen> ui_;
    screens::Dialogs& dialogs_;
    screens::RegisterConversion model_;
    bool refreshing_ = false;
};

}  // namespace kelvara::app
