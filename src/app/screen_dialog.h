// The window side of a screen that holds its model open while it shows. However the window goes
// (its "ปิด" button, Escape, the title bar's cross) the model is closed through leave(); a screen
// in the middle of an addition or a deletion stays until the user saves or cancels (may_leave()).
#pragma once

#include <QCloseEvent>
#include <QDialog>
#include <QPushButton>
#include <functional>

#include "app/reported.h"
#include "app/screen_binder.h"
#include "app/window_placement.h"
#include "screens/dialogs.h"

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

// A screen whose every action is one step of its model: the step runs (an expected failure shown
// through the dialogs), then refresh() copies the model to the widgets again. While refresh()
// runs the widgets' own signals are no steps (refreshing_ says so).
class StepScreen : public ScreenDialog {
    Q_OBJECT
  public:
    // `dialogs` must outlive the screen.
    StepScreen(screens::Dialogs& dialogs, QWidget* parent)
        : ScreenDialog(parent), dialogs_(dialogs) {}

    virtual void refresh() = 0;

  protected:
    template <typename F>
    void act(F&& step) {
        if (refreshing_) return;
        reported(dialogs_, step);
        refresh();
    }

    // Binds the screen's controls through one binder; refresh() calls apply_bindings().
    void bind(std::string job_name, std::vector<Control> controls) {
        binder_.bind(this, std::move(job_name), std::move(controls),
                     [this](const Control& control, const std::function<void()>& step) {
                         if (refreshing_) return;
                         reported(dialogs_, step);
                         if (control.keeps_rows)
                             refresh_keeping_rows();
                         else
                             refresh();
                     });
    }

    // After a step that leaves the rows of the screen's list as they are (picking a row, a
    // control marked Control::keeps_rows): a screen with a long list shows the rest of its model
    // without reading the list anew.
    virtual void refresh_keeping_rows() { refresh(); }
    template <typename F>
    void act_keeping_rows(F&& step) {
        if (refreshing_) return;
        reported(dialogs_, step);
        refresh_keeping_rows();
    }
    void apply_bindings() const { binder_.apply(); }

    // `close` ("ปิด", or the screen's "ยกเลิก") leaves the screen as Escape does, and no button of
    // the screen is pressed by Enter unless the screen says so afterwards.
    void close_with(QPushButton* close) {
        connect(close, &QPushButton::clicked, this, &StepScreen::reject);
        for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
    }

    // Opens the model through `open` (a failure told: false, and the screen is not to be shown),
    // lets `fill` put in what the model read, shows the model, lets `fit` size the window to it
    // and centres the screen over `parent`.
    bool open_over(QWidget* parent, const std::function<void()>& open,
                   const std::function<void()>& fill = {}, const std::function<void()>& fit = {}) {
        if (!reported(dialogs_, open)) return false;
        if (fill) fill();
        refresh();
        if (fit) fit();
        centre_over(this, parent);
        return true;
    }

    screens::Dialogs& dialogs_;
    bool refreshing_ = false;

  private:
    ScreenBinder binder_;
};

}  // namespace kelvara::app
