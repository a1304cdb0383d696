#include "app/account_screen.h"

#include <QPixmap>

#include "app/password_echo.h"
#include "app/qt_text.h"
#include "app/reported.h"
#include "app/window_placement.h"
#include "base/error.h"
#include "ui_account_screen.h"

namespace kelvara::app {

AccountScreen::AccountScreen(screens::Session& session, screens::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::AccountScreen>()),
      dialogs_(dialogs),
      model_(dialogs, session) {
    ui_->setupUi(this);
    frame_screen(this, false, true);
    setWindowTitle(qs(screens::Accounts::kCaption));

    ui_->user_name_label->setText(QStringLiteral("ชื่อผู้ใช้"));
    ui_->password_label->setText(QStringLiteral("รหัสผ่าน"));
    ui_->level_label->setText(QStringLiteral("ประเภท"));
    ui_->first_name_label->setText(QStringLiteral("ชื่อ"));
    ui_->last_name_label->setText(QStringLiteral("นามสกุล"));
    ui_->picture_label->setText(QStringLiteral("ภาพพื้น"));
    ui_->edit_button->setText(QStringLiteral("แก้ไข"));
    ui_->add_button->setText(QStringLiteral("เพิ่ม"));
    ui_->delete_button->setText(QStringLiteral("ลบ"));
    ui_->close_button->setText(QStringLiteral("ปิด"));
    ui_->save_button->setText(QStringLiteral("บันทึก"));
    ui_->cancel_button->setText(QStringLiteral("ยกเลิก"));
    for (const char* level : screens::Accounts::kLevelNames) ui_->level->addItem(qs(level));
    set_password_mask(ui_->password, QLatin1Char('#'));

    // The boxes write through to the model as the user types; "บันทึก" depends on them.
    auto bind = [this](QLineEdit* box, std::string screens::Accounts::*field) {
        connect(box, &QLineEdit::textEdited, this, [this, field](const QString& text) {
            model_.*field = utf8(text);
            refresh();
        });
    };
    bind(ui_->user_name, &screens::Accounts::user_name);
    bind(ui_->password, &screens::Accounts::password);
    bind(ui_->first_name, &screens::Accounts::first_name);
    bind(ui_->last_name, &screens::Accounts::last_name);

    connect(ui_->account_list, &QComboBox::activated, this,
            [this](int index) { act([&] { model_.select(static_cast<std::size_t>(index)); }); });
    connect(ui_->edit_button, &QPushButton::clicked, this, [this] { act([&] { model_.edit(); }); });
    connect(ui_->add_button, &QPushButton::clicked, this, [this] {
        act([&] { model_.add(); });
        ui_->user_name->setFocus();
    });
    connect(ui_->save_button, &QPushButton::clicked, this, [this] { act([&] { model_.save(); }); });
    connect(ui_->cancel_button, &QPushButton::clicked, this,
            [this] { act([&] { model_.cancel(); }); });
    connect(ui_->delete_button, &QPushButton::clicked, this,
            [this] { act([&] { model_.remove(); }); });
    connect(ui_->picture_button, &QPushButton::clicked, this,
            [this] { act([&] { model_.choose_picture(); }); });
    connect(ui_->close_button, &QPushButton::clicked, this, &AccountScreen::reject);
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
    // The window keeps its size as the picture's preview and the buttons of edit mode come and
    // go: the preview keeps its place while hidden, and the accounts list shows a long name cut
    // with "..." (the whole of it in its tooltip) instead of widening the window.
    QSizePolicy keep = ui_->preview->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    ui_->preview->setSizePolicy(keep);
    ui_->account_list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ui_->account_list->setMinimumContentsLength(30);

    if (!reported(dialogs_, [&] { model_.open(); })) return;
    refresh();
    centre_over(this, parent);
    // Sized once, on opening: a size given explicitly is one the layout no longer adjusts to
    // whatever the buttons of the moment would prefer.
    resize(size());
}

AccountScreen::~AccountScreen() = default;

template <typename F>
void AccountScreen::act(F&& action) {
    if (refreshing_) return;
    reported(dialogs_, action);
    refresh();
}

void AccountScreen::refresh() {
    refreshing_ = true;
    const screens::Accounts& m = model_;

    ui_->account_list->clear();
    for (const std::string& row : m.account_list()) ui_->account_list->addItem(qs(row));
    if (m.account_count() > 0)
        ui_->account_list->setCurrentIndex(static_cast<int>(m.current_index()));
    ui_->account_list->setToolTip(ui_->account_list->currentText());
    ui_->account_list->setEnabled(m.navigation_enabled());

    auto show_text = [](QLineEdit* box, const std::string& text) {
        QString q = qs(text);
        if (box->text() != q) box->setText(q);
    };
    show_text(ui_->user_name, m.user_name);
    show_text(ui_->password, m.password);
    show_text(ui_->first_name, m.first_name);
    show_text(ui_->last_name, m.last_name);
    // A stored Windows path is long and would be cut at the left: the box shows the file's
    // name, its tooltip the whole path.
    const std::string& picture = m.picture();
    const std::size_t cut = picture.find_last_of("\\/");
    show_text(ui_->picture, cut == std::string::npos ? picture : picture.substr(cut + 1));
    ui_->picture->setToolTip(qs(picture));
    for (QLineEdit* box : {ui_->user_name, ui_->password, ui_->first_name, ui_->last_name})
        box->setEnabled(m.boxes_enabled());
    ui_->level->setCurrentIndex(m.level_index());
    ui_->level->setEnabled(m.level_enabled());
    ui_->picture_button->setEnabled(m.picture_button_enabled());

    QPixmap preview;
    if (m.preview_visible()) preview.load(qpath(m.preview_file()));
    ui_->preview->setPixmap(preview);
    ui_->preview->setVisible(m.preview_visible() && !preview.isNull());

    ui_->edit_button->setEnabled(m.edit_enabled());
    ui_->add_button->setEnabled(m.add_enabled());
    ui_->delete_button->setEnabled(m.delete_enabled());
    ui_->save_button->setEnabled(m.save_enabled());
    ui_->cancel_button->setEnabled(m.cancel_enabled());
    // The buttons that go are hidden before those that come are shown: for a moment all six
    // would otherwise stand in the row, and the window would widen to hold them.
    const std::pair<QPushButton*, bool> shown[] = {{ui_->edit_button, m.edit_visible()},
                                                   {ui_->add_button, m.add_visible()},
                                                   {ui_->save_button, m.save_visible()},
                                                   {ui_->cancel_button, m.cancel_visible()}};
    for (const auto& [button, visible] : shown)
        if (!visible) button->setVisible(false);
    for (const auto& [button, visible] : shown)
        if (visible) button->setVisible(true);
    refreshing_ = false;
}

void AccountScreen::reject() {
    model_.close();
    QDialog::reject();
}

}  // namespace kelvara::app
