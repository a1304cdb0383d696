// The publication screen bdat2cfg ("ส่งข้อมูลขึ้นอินเทอร์เน็ต"): binds the form to the publication model,
// opens the browser window on "ส่งข้อมูลสู่อินเทอร์เน็ต" and the web settings screen from its own
// button.
#pragma once

#include <memory>

#include "app/model_screen.h"
#include "screens/publication.h"

namespace Ui {
class PublicationScreen;
}

namespace kelvara::app {

class PublicationScreen : public ModelScreen<screens::Publication, Ui::PublicationScreen> {
    Q_OBJECT
  public:
    // Opens the model (which takes the menu lock). A table that cannot be opened is reported
    // through `dialogs` and leaves opened() false; the caller then discards the screen.
    PublicationScreen(screens::Session& session, screens::Dialogs& dialogs,
                      QWidget* parent = nullptr);
    ~PublicationScreen() override;

    void refresh() override;

    // What the send and web settings buttons open; tests put their own in place.
    std::function<void()> open_browser;
    std::function<void()> open_web_settings;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void leave() override;
    void show_progress();

    screens::Session& session_;
    bool prepared_ = false;  // the last preparation wrote its files
};

}  // namespace kelvara::app
