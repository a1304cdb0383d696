#include "app/office_settings_screen.h"

#include <QLabel>

#include "screens/captions.h"
#include "store/fields.h"
#include "ui_office_settings_screen.h"

namespace kelvara::app {

using screens::OfficeSettings;

OfficeSettingsScreen::OfficeSettingsScreen(screens::Session& session, screens::Dialogs& dialogs,
                                           QWidget* parent)
    : ModelScreen(session, dialogs, parent) {
    std::vector<Control> controls;
    for (std::size_t i = 0; i < OfficeSettings::boxes().size(); ++i) {
        const OfficeSettings::Box& b = OfficeSettings::boxes()[i];
        const QString field = QString::fromLatin1(b.field);
        QLineEdit* box = findChild<QLineEdit*>(field + "_box");
        QLabel* label = findChild<QLabel*>(field + "_label");
        label->setBuddy(box);
        // The second address line stands under the first without a caption of its own.
        const bool second_line = b.field == store::fields::organize::address2;
        box->setAccessibleName(
            second_line ? qs(std::string(b.caption) + OfficeSettings::kSecondLine) : qs(b.caption));
        if (!second_line) controls.push_back({.widget = label, .caption = b.caption});
        controls.push_back({.widget = box,
                            .enabled = [this, i] { return model_.box_enabled(i); },
                            .why_not = [this, i] { return model_.box_disabled_reason(i); }});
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
    controls.push_back({.widget = ui_->save_button,
                        .caption = screens::captions::kSave,
                        .action = [this] { save(); },
                        .job = Job::Changes});
    controls.push_back({.widget = ui_->close_button, .caption = screens::captions::kClose});
    bind(OfficeSettings::kCaption, std::move(controls));
    close_with(ui_->close_button);

    open_model(parent);
}

OfficeSettingsScreen::~OfficeSettingsScreen() = default;

void OfficeSettingsScreen::save() {
    // A box typed in and not yet left counts as left; a refusal goes back to it.
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        if (boxes_[i]->isModified()) {
            boxes_[i]->setModified(false);
            if (!model_.set_value(i, utf8(boxes_[i]->text()))) {
                boxes_[i]->setModified(true);
                boxes_[i]->setFocus();
                return;
            }
        }
    if (const std::optional<std::size_t> refused = model_.refusal_before_save()) {
        boxes_[*refused]->setFocus();
        return;
    }
    model_.save();
    ended_ = !model_.is_open();
}

void OfficeSettingsScreen::refresh() {
    if (ended() || !model_.is_open()) return;
    refreshing_ = true;
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        QLineEdit* box = boxes_[i];
        if (box->isModified()) continue;  // a refused text stays as typed
        box->setText(qs(model_.value(i)));
        box->setModified(false);
    }
    apply_bindings();
    refreshing_ = false;
}

}  // namespace kelvara::app
