// The window side of a screen that holds its model open while it shows. However the window goes
// (its "ปิด" button, Escape, the title bar's cross) the model is closed through leave(); a screen
// in the middle of an addition or a deletion stays until the user saves or cancels (may_leave()).
#pragma once

#include <QCloseEvent>
#include <QDialog>

namespace kelvara::app {

class ScreenDialog : public QDialog {
    Q_OBJECT
  public:
    using QDialog::QDialog;

  public slots:
    void reject() override {
        if (!may_leave()) return;
        leave();
        QDialog::reject();
    }

  protected:
    // Closes the model. Also runs once more when QDialog's own close handling rejects, so it
    // must be safe to repeat (every model's close is).
    virtual void leave() = 0;
    // False while the screen's model does not let the user leave yet.
    virtual bool may_leave() const { return true; }

    void closeEvent(QCloseEvent* event) override {
        if (!may_leave()) {
            event->ignore();
            return;
        }
        leave();
        QDialog::closeEvent(event);
    }
};

}  // namespace kelvara::app
