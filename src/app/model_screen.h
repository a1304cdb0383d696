// A step screen over one model that opens with the session and the dialogs (the settings screens
// of the office, the working month, the web address): it holds the form of its .ui and the model,
// frames the window with a close box, on top, captioned as the model says, and opens the model.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "app/qt_text.h"
#include "app/reported.h"
#include "app/screen_dialog.h"
#include "app/window_placement.h"
#include "screens/session.h"

namespace kelvara::app {

template <typename Model, typename Form>
class ModelScreen : public StepScreen {
  public:
    bool opened() const { return model_.is_open(); }
    Model& model() { return model_; }
    Form& form() { return *ui_; }

  protected:
    // `close_box`: the title bar has a close box too.
    ModelScreen(screens::Session& session, screens::Dialogs& dialogs, QWidget* parent,
                bool close_box = false)
        : StepScreen(dialogs, parent), ui_(std::make_unique<Form>()), model_(dialogs, session) {
        ui_->setupUi(this);
        frame_screen(this, close_box, true);
        setWindowTitle(qs(Model::kCaption));
    }

    // Opens the model (a failure told, opened() then false: false) and shows it as open_over()
    // does, `fill` and `fit` as there.
    bool open_model(QWidget* parent, const std::function<void()>& fill = {},
                    const std::function<void()>& fit = {}) {
        return open_over(
            parent, [this] { model_.open(); }, fill, fit);
    }

    // For refresh(): true when a step said the screen is done (its model stored what it had and
    // closed), and then the screen ends as accepted; no later step can end it so.
    bool ended() {
        if (!std::exchange(ended_, false)) return false;
        QDialog::accept();
        return true;
    }

    void leave() override { model_.close(); }

    std::unique_ptr<Form> ui_;
    Model model_;
    bool ended_ = false;  // set by the step that closed the model
};

}  // namespace kelvara::app
