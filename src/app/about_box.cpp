#include "app/about_box.h"

#include <QFont>

#include "app/qt_text.h"
#include "app/window_placement.h"
#include "base/version.h"
#include "ui_about_box.h"

namespace kelvara::app {

AboutBox::AboutBox(screens::Session& session, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::AboutBox>()), model_(session) {
    ui_->setupUi(this);
    frame_screen(this, false, true);
    setWindowTitle(qs(screens::About::kCaption));
    ui_->title->setText(qs(screens::About::kTitle));
    QFont big = ui_->title->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    ui_->title->setFont(big);
    ui_->update_line->setText(qs(model_.update_line()));
    ui_->version_line->setText(QStringLiteral("รุ่น ") + QString::fromUtf8(kVersion));
    ui_->close_button->setText(qs(screens::About::kCloseButton));
    connect(ui_->close_button, &QPushButton::clicked, this, &AboutBox::reject);
    model_.open();
    centre_over(this, parent);
}

AboutBox::~AboutBox() = default;

void AboutBox::reject() {
    model_.close();
    QDialog::reject();
}

}  // namespace kelvara::app
