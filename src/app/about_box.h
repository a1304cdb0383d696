// The about box: modal, centred over the main window, always on top, without a close box. It holds
// the menu lock while it is open.
#pragma once

#include <QDialog>
#include <memory>

#include "app/screen_binder.h"
#include "screens/shell.h"

namespace Ui {
class AboutBox;
}

namespace kelvara::app {

class AboutBox : public QDialog {
    Q_OBJECT
  public:
    AboutBox(screens::Session& session, QWidget* parent = nullptr);
    ~AboutBox() override;

    const screens::About& model() const { return model_; }

  public slots:
    // "ปิด"; Escape does the same, so the lock is released whichever way the box goes.
    void reject() override;

  private:
    std::unique_ptr<Ui::AboutBox> ui_;
    screens::About model_;
    ScreenBinder binder_;
};

}  // namespace kelvara::app
