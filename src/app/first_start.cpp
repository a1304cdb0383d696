#include "app/first_start.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/backup_screen.h"
#include "app/password_echo.h"
#include "app/qt_text.h"
#include "app/reported.h"
#include "app/window_placement.h"
#include "base/error.h"
#include "demo/office.h"
#include "screens/captions.h"

namespace kelvara::app {

namespace {

using screens::FirstStart;
namespace captions = screens::captions;

QLabel* wrapped(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    return label;
}

// A caption label, the buddy of its box, and the box named by the caption.
QLabel* caption_for(QWidget* box, const char* caption, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setBuddy(box);
    box->setAccessibleName(qs(caption));
    return label;
}

QPushButton* named_button(const char* caption, QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setAccessibleName(qs(caption));
    b->setAutoDefault(false);
    return b;
}

}  // namespace

AdminPasswordScreen::AdminPasswordScreen(FirstStart& model, QWidget* parent)
    : QDialog(parent), model_(model) {
    frame_screen(this, false, true);
    setWindowTitle(qs(FirstStart::kPasswordCaption));
    password_ = new QLineEdit(this);
    repeat_ = new QLineEdit(this);
    for (QLineEdit* box : {password_, repeat_}) {
        box->setEchoMode(QLineEdit::Password);
        set_password_mask(box, u'*');
        box->setMaxLength(64);
    }
    save_ = named_button(captions::kSave, this);
    close_ = named_button(captions::kClose, this);
    QLabel* intro = wrapped(this);
    QLabel* password_label = caption_for(password_, FirstStart::kPasswordBox, this);
    QLabel* repeat_label = caption_for(repeat_, FirstStart::kRepeatBox, this);
    auto* grid = new QGridLayout;
    grid->addWidget(password_label, 0, 0);
    grid->addWidget(password_, 0, 1);
    grid->addWidget(repeat_label, 1, 0);
    grid->addWidget(repeat_, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save_);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // Storing the password is one job; the model tells its own refusals and failures.
    binder_.bind(this, FirstStart::kPasswordCaption,
                 {{.widget = intro, .caption = FirstStart::password_intro()},
                  {.widget = password_label, .caption = FirstStart::kPasswordBox},
                  {.widget = repeat_label, .caption = FirstStart::kRepeatBox},
                  {.widget = save_,
                   .caption = captions::kSave,
                   .action = [this] { save(); },
                   .job = Job::Changes},
                  {.widget = close_, .caption = captions::kClose}},
                 [](const std::function<void()>& press) { press(); });
    setMinimumWidth(480);
    setTabOrder(password_, repeat_);
    setTabOrder(repeat_, save_);
    setTabOrder(save_, close_);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    adjustSize();
    centre_over(this, parent);
}

void AdminPasswordScreen::save() {
    std::string first = utf8(password_->text());
    std::string second = utf8(repeat_->text());
    const bool ok = model_.set_password(first, second);
    password_->clear();
    repeat_->clear();
    if (ok) {
        accept();
        return;
    }
    password_->setFocus();
}

StartChoiceScreen::StartChoiceScreen(FirstStart& model, screens::Session& session,
                                     screens::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), model_(model), session_(session), dialogs_(dialogs) {
    frame_screen(this, false, true);
    setWindowTitle(qs(FirstStart::kStartCaption));
    from_dat_ = named_button(FirstStart::kFromDat, this);
    from_archive_ = named_button(FirstStart::kFromArchive, this);
    demo_ = named_button(FirstStart::kFromDemo, this);
    close_ = named_button(captions::kClose, this);
    QLabel* intro = wrapped(this);
    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    std::vector<Control> controls{{.widget = intro, .caption = FirstStart::kStartIntro}};
    // Each way starts the data and runs start-up again, which finishes what an earlier run left
    // unfinished: that is no part of a job. The archive comes through the restore screen.
    auto add = [&](int row, QPushButton* b, const char* caption, std::function<void()> action,
                   const std::string& line) {
        b->setMinimumWidth(300);
        grid->addWidget(b, row, 0);
        QLabel* l = wrapped(this);
        b->setAccessibleDescription(qs(line));
        grid->addWidget(l, row, 1);
        controls.push_back({.widget = b, .caption = caption, .action = std::move(action)});
        controls.push_back({.widget = l, .caption = line});
    };
    add(
        0, from_dat_, FirstStart::kFromDat, [this] { started(model_.start_again()); },
        model_.from_dat_line());
    add(
        1, from_archive_, FirstStart::kFromArchive,
        [this] {
            if (open_restore && open_restore()) started(model_.start_again());
        },
        FirstStart::kFromArchiveLine);
    add(
        2, demo_, FirstStart::kFromDemo, [this] { start_demo(); }, FirstStart::kFromDemoLine);
    controls[1].enabled = [this] { return model_.from_dat_disabled_reason().empty(); };
    controls[1].why_not = [this] { return model_.from_dat_disabled_reason(); };
    controls.push_back({.widget = close_, .caption = captions::kClose});
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setMinimumWidth(720);
    binder_.bind(this, FirstStart::kStartCaption, std::move(controls),
                 [this](const std::function<void()>& press) { reported(dialogs_, press); });

    open_restore = [this] {
        RestoreScreen restore(session_, dialogs_, screens::RestoreScreen::Kind::FirstRun, this);
        if (!restore.opened()) return false;
        return restore.exec() == QDialog::Accepted;
    };
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    refresh();
    adjustSize();
    centre_over(this, parent);
}

void StartChoiceScreen::start_demo() {
    demo::Office office = demo::write_office();
    if (!office.written) dialogs_.notice(FirstStart::demo_folder_taken(office.dat));
    started(model_.start_again());
}

void StartChoiceScreen::refresh() { binder_.apply(); }

void StartChoiceScreen::started(bool ok) {
    if (ok) {
        accept();
        return;
    }
    refresh();
}

bool run_first_start(screens::Session& session, screens::Dialogs& dialogs,
                     store::StartupResult& start) {
    FirstStart model(dialogs, session, start);
    try {
        if (FirstStart::needs_password()) {
            AdminPasswordScreen password(model);
            if (password.exec() != QDialog::Accepted) return false;
        }
    } catch (const Error& e) {
        dialogs.notice(e.message());
        return false;
    }
    if (model.ready()) return true;
    StartChoiceScreen choice(model, session, dialogs);
    return choice.exec() == QDialog::Accepted;
}

}  // namespace kelvara::app
