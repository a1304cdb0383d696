// The web settings screen data2cfg ("ส่งข้อมูลขึ้นอินเทอร์เน็ต"): the notice, the address box and the
// button that opens the browser window, bound to the web settings model.
#pragma once

#include <functional>

#include "app/model_screen.h"
#include "screens/web_settings.h"

namespace Ui {
class WebSettingsScreen;
}

namespace kelvara::app {

class WebSettingsScreen : public ModelScreen<screens::WebSettings, Ui::WebSettingsScreen> {
    Q_OBJECT
  public:
    WebSettingsScreen(screens::Session& session, screens::Dialogs& dialogs,
                      QWidget* parent = nullptr);
    ~WebSettingsScreen() override;

    // What "ส่งโดยอ้อม" opens; tests put their own in place.
    std::function<void()> open_browser;

    void refresh() override { apply_bindings(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void leave() override;
};

}  // namespace kelvara::app
