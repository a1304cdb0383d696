#include "app/about_box.h"

#include <QFont>

#include "app/qt_text.h"
#include "app/window_placement.h"
#include "screens/captions.h"
#include "ui_about_box.h"

namespace kelvara::app {

using screens::About;

AboutBox::AboutBox(screens::Session& session, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::AboutBox>()), model_(session) {
    ui_->setupUi(this);
    frame_screen(this, false, true);
    setWindowTitle(qs(About::kCaption));
    QFont big = ui_->title->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    ui_->title->setFont(big);
    binder_.bind(this, About::kCaption,
                 {{.widget = ui_->title, .caption = About::kTitle},
                  {.widget = ui_->update_line, .caption = model_.update_line()},
                  {.widget = ui_->version_line, .caption = About::version_line()},
                  {.widget = ui_->close_button,
                   .caption = screens::captions::kClose,
                   .action = [this] { reject(); }}},
                 [](const std::function<void()>& press) { press(); });
    model_.open();
    centre_over(this, parent);
}

AboutBox::~AboutBox() = default;

void AboutBox::reject() {
    model_.close();
    QDialog::reject();
}

}  // namespace kelvara::app
