#include "app/office_settings_screen.h"

#include <QCloseEvent>
#include <QLabel>

#include "app/qt_text.h"
#include "app/reported.h"
#include "app/window_placement.h"
#include "ui_office_settings_screen.h"

namespace kelvara::app {

using screens::OfficeSettings;

OfficeSettingsScreen::OfficeSettingsScreen(screens::Session& session, screens::Dialogs& dialogs,
                                           QWidget* parent)
    : ScreenDialog(parent),
      ui_(std::make_unique<Ui::OfficeSettingsScreen>()),
      dialogs_(dialogs),
      model_(dialogs, session) {
    ui_->setupUi(this);
    frame_screen(this, false, true);
    setWindowTitle(qs(OfficeSettings::kCaption));
    ui_->save_button->setText(QStringLiteral("บันทึก"));
    ui_->close_button->setText(QStringLiteral("ปิด"));
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

    for (std::size_t i = 0; i < OfficeSettings::boxes().size(); ++i) {
        const OfficeSettings::Box& b = OfficeSettings::boxes()[i];
        const QString field = QString::fromLatin1(b.field);
        QLineEdit* box = findChild<QLineEdit*>(field + "_box");
        QLabel* label = findChild<QLabel*>(field + "_label");
        // The second address line stands under the first without a caption of its own.
        label->setText(field == "address2" ? QString() : qs(b.caption));
        label->setBuddy(box);
        box->setAccessibleName(field == "address2" ? qs(std::string(b.caption) + " บรรทัดที่ 2")
                                                   : qs(b.caption));
        boxes_.push_back(box);
        connect(box, &QLineEdit::editingFinished, this, [this, i, box] {
            if (!box->isModified()) return;
            bool taken = false;
            reported(dialogs_, [&] { taken = model_.set_value(i, utf8(box->text())); });
            // A refused text stays in the box as typed (nothing is cut or lost); "บันทึก" refuses
            // it again until it is put right.
            if (!taken) return;
            box->setModified(false);
            box->setText(qs(model_.value(i)));
        });
    }
    connect(ui_->save_button, &QPushButton::clicked, this, [this] {
        for (std::size_t i = 0; i < boxes_.size(); ++i)
            if (boxes_[i]->isModified()) {
                boxes_[i]->setModified(false);
                if (!model_.set_value(i, utf8(boxes_[i]->text()))) {
                    boxes_[i]->setModified(true);
                    boxes_[i]->setFocus();
                    return;
                }
            }
        std::optional<std::size_t> refused;
        reported(dialogs_, [&] { refused = model_.refusal_before_save(); });
        if (refused) {
            boxes_[*refused]->setFocus();
            return;
        }
        if (reported(dialogs_, [&] { model_.save(); }) && !model_.is_open()) QDialog::accept();
    });
    connect(ui_->close_button, &QPushButton::clicked, this, &OfficeSettingsScreen::reject);

    if (!reported(dialogs_, [&] { model_.open(); })) return;
    refresh();
    centre_over(this, parent);
}

OfficeSettingsScreen::~OfficeSettingsScreen() = default;

void OfficeSettingsScreen::refresh() {
    if (!model_.is_open()) return;
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        QLineEdit* box = boxes_[i];
        box->setEnabled(model_.box_enabled(i));
        box->setToolTip(qs(model_.box_disabled_reason(i)));
        box->setText(qs(model_.value(i)));
        box->setModified(false);
    }
}

void OfficeSettingsScreen::leave() { model_.close(); }

}  // namespace kelvara::app
