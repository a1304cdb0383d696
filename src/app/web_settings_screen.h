// The web settings screen data2cfg ("ส่งข้อมูลขึ้นอินเทอร์เน็ต"): the notice, the address box and the
// button that opens the browser window, bound to the web settings model.
#pragma once

#include <functional>
#include <memory>

#include "app/screen_dialog.h"
#include "screens/web_settings.h"

namespace Ui {
class WebSettingsScreen;
}

namespace kelvara::app {

class WebSettingsScreen : public ScreenDialog {
    Q_OBJECT
  public:
    WebSettingsScreen(screens::Session& session, screens::Dialogs& dialogs,
                      QWidget* parent = nullptr);
    ~WebSettingsScreen() override;

    bool opened() const { return model_.is_open(); }
    screens::WebSettings& model() { return model_; }
    Ui::WebSettingsScreen& form() { return *ui_; }

    // What "ส่งโดยอ้อม" opens; tests put their own in place.
    std::function<void()> open_browser;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void leave() override;

    std::unique_ptr<Ui::WebSettingsScreen> ui_;
    screens::Dialogs& dialogs_;
    screens::WebSettings model_;
};

}  // namespace kelvara::app
