#include "app/account_screen.h"

#include <QPixmap>

#include "app/password_echo.h"
#include "app/qt_text.h"
#include "app/reported.h"
#include "app/window_placement.h"
#include "base/error.h"
#include "ui_account_screen.h"

namespace kelvara::app {

using A = screens::Accounts;

AccountScreen::AccountScreen(screens::Session& session, screens::Dialogs& dialogs, QWidget* parent)
    : StepScreen(dialogs, parent),
      ui_(std::make_unique<Ui::AccountScreen>()),
      model_(dialogs, session) {
    ui_->setupUi(this);
    frame_screen(this, false, true);
    setWindowTitle(qs(A::kCaption));
    for (const char* level : A::kLevelNames) ui_->level->addItem(qs(level));
    set_password_mask(ui_->password, QLatin1Char('#'));

    // The boxes write through to the model as the user types; "บันทึก" depends on them.
    auto bind_text = [this](QLineEdit* box, std::string A::*field) {
        connect(box, &QLineEdit::textEdited, this, [this, field](const QString& text) {
            model_.*field = utf8(text);
            refresh();
        });
    };
    bind_text(ui_->user_name, &A::user_name);
    bind_text(ui_->password, &A::password);
    bind_text(ui_->first_name, &A::first_name);
    bind_text(ui_->last_name, &A::last_name);

    connect(ui_->account_list, &QComboBox::activated, this,
            [this](int index) { act([&] { model_.select(static_cast<std::size_t>(index)); }); });
    const A& m = model_;
    auto boxes = [&m] { return m.boxes_enabled(); };
    auto edit_first = [] { return A::kEditFirst; };
    // Outside edit mode only an administrator edits, adds or deletes; in it, save or cancel.
    auto why_not_button = [&m] { return m.cancel_enabled() ? A::kFinishFirst : A::kAdminOnly; };
    // "บันทึก" and "ลบ" write the accounts table: each is one job.
    bind(A::kCaption, {{.widget = ui_->user_name_label, .caption = A::kUserNameBox},
                       {.widget = ui_->password_label, .caption = A::kPasswordBox},
                       {.widget = ui_->level_label, .caption = A::kLevelBox},
                       {.widget = ui_->first_name_label, .caption = A::kFirstNameBox},
                       {.widget = ui_->last_name_label, .caption = A::kLastNameBox},
                       {.widget = ui_->picture_label, .caption = A::kPictureBox},
                       {.widget = ui_->user_name, .enabled = boxes, .why_not = edit_first},
                       {.widget = ui_->password, .enabled = boxes, .why_not = edit_first},
                       {.widget = ui_->first_name, .enabled = boxes, .why_not = edit_first},
                       {.widget = ui_->last_name, .enabled = boxes, .why_not = edit_first},
                       {.widget = ui_->level,
                        .enabled = [&m] { return m.level_enabled(); },
                        .why_not = [] { return A::kLevelFixed; }},
                       {.widget = ui_->picture_button,
                        .enabled = [&m] { return m.picture_button_enabled(); },
                        .why_not = edit_first,
                        .action = [this] { model_.choose_picture(); }},
                       {.widget = ui_->edit_button,
                        .caption = A::kEdit,
                        .enabled = [&m] { return m.edit_enabled(); },
                        .why_not = why_not_button,
                        .visible = [&m] { return m.edit_visible(); },
                        .action = [this] { model_.edit(); }},
                       {.widget = ui_->add_button,
                        .caption = A::kAdd,
                        .enabled = [&m] { return m.add_enabled(); },
                        .why_not = why_not_button,
                        .visible = [&m] { return m.add_visible(); },
                        .action = [this] { model_.add(); }},
                       {.widget = ui_->delete_button,
                        .caption = A::kDelete,
                        .enabled = [&m] { return m.delete_enabled(); },
                        .why_not =
                            [&m] {
                                if (m.cancel_enabled()) return A::kFinishFirst;
                                return m.add_enabled() ? A::kLastAccount : A::kAdminOnly;
                            },
                        .action = [this] { model_.remove(); },
                        .job = Job::Changes},
                       {.widget = ui_->close_button, .caption = A::kClose},
                       {.widget = ui_->save_button,
                        .caption = A::kSave,
                        .enabled = [&m] { return m.save_enabled(); },
                        .why_not = [] { return A::kSaveNeeds; },
                        .visible = [&m] { return m.save_visible(); },
                        .action = [this] { model_.save(); },
                        .job = Job::Changes},
                       {.widget = ui_->cancel_button,
                        .caption = A::kCancel,
                        .enabled = [&m] { return m.cancel_enabled(); },
                        .visible = [&m] { return m.cancel_visible(); },
                        .action = [this] { model_.cancel(); }}});
    // A new account's user name is typed first.
    connect(ui_->add_button, &QPushButton::clicked, this, [this] { ui_->user_name->setFocus(); });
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

void AccountScreen::refresh() {
    refreshing_ = true;
    const screens::Accounts& m = model_;

    ui_->account_list->clear();
    for (const std::string& row : m.account_list()) ui_->account_list->addItem(qs(row));
    if (m.account_count() > 0)
        ui_->account_list->setCurrentIndex(static_cast<int>(m.current_index()));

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
    ui_->level->setCurrentIndex(m.level_index());

    QPixmap preview;
    if (m.preview_visible()) preview.load(qpath(m.preview_file()));
    ui_->preview->setPixmap(preview);
    ui_->preview->setVisible(m.preview_visible() && !preview.isNull());

    apply_bindings();
    // The list's tooltip is the whole of the account shown, which the list may show cut.
    ui_->account_list->setEnabled(m.navigation_enabled());
    ui_->account_list->setToolTip(ui_->account_list->currentText());
    refreshing_ = false;
}

}  // namespace kelvara::app
