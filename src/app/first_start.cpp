#include "app/first_start.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/backup_screen.h"
#include "app/password_echo.h"
#include "app/qt_text.h"
#include "app/window_placement.h"
#include "base/error.h"
#include "demo/office.h"

namespace kelvara::app {

namespace {

using screens::FirstStart;

QLabel* wrapped(const std::string& text, QWidget* parent) {
    auto* label = new QLabel(qs(text), parent);
    label->setWordWrap(true);
    return label;
}

// A caption label, the buddy of its box, and the box named by it.
QLabel* caption_for(QWidget* box, const char* caption, QWidget* parent) {
    auto* label = new QLabel(qs(caption), parent);
    label->setBuddy(box);
    box->setAccessibleName(qs(caption));
    return label;
}

QPushButton* named_button(const char* caption, QWidget* parent) {
    auto* b = new QPushButton(qs(caption), parent);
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
    save_ = named_button(FirstStart::kSave, this);
    close_ = named_button(FirstStart::kClose, this);
    auto* grid = new QGridLayout;
    grid->addWidget(caption_for(password_, FirstStart::kPasswordBox, this), 0, 0);
    grid->addWidget(password_, 0, 1);
    grid->addWidget(caption_for(repeat_, FirstStart::kRepeatBox, this), 1, 0);
    grid->addWidget(repeat_, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save_);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(wrapped(std::string(FirstStart::kPasswordIntro) + " (อย่างน้อย " +
                                  std::to_string(FirstStart::kLeastPassword) + " ตัวอักษร)",
                              this));
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setMinimumWidth(480);
    setTabOrder(password_, repeat_);
    setTabOrder(repeat_, save_);
    setTabOrder(save_, close_);
    connect(save_, &QPushButton::clicked, this, &AdminPasswordScreen::save);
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
    close_ = named_button(FirstStart::kClose, this);
    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    auto add = [&](int row, QPushButton* b, const std::string& line) {
        b->setMinimumWidth(300);
        grid->addWidget(b, row, 0);
        QLabel* l = wrapped(line, this);
        b->setAccessibleDescription(l->text());
        grid->addWidget(l, row, 1);
    };
    add(0, from_dat_, model_.from_dat_line());
    add(1, from_archive_, "แฟ้ม SDxxxxxx.ZIP ที่สำรองจากระบบ Velmira");
    add(2, demo_, "ข้อมูลสมมติของสำนักงานตัวอย่าง สำหรับทดลองใช้โปรแกรม (ไม่ใช่ข้อมูลจริงของผู้ใด)");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(wrapped(FirstStart::kStartIntro, this));
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setMinimumWidth(720);

    open_restore = [this] {
        RestoreScreen restore(session_, dialogs_, screens::RestoreScreen::Kind::FirstRun, this);
        if (!restore.opened()) return false;
        return restore.exec() == QDialog::Accepted;
    };
    connect(from_dat_, &QPushButton::clicked, this, [this] { started(model_.start_again()); });
    connect(from_archive_, &QPushButton::clicked, this, [this] {
        if (open_restore && open_restore()) started(model_.start_again());
    });
    connect(demo_, &QPushButton::clicked, this, [this] {
        try {
            demo::Office office = demo::write_office();
            if (!office.written)
                dialogs_.notice("มีโฟลเดอร์ " + office.dat.string() + " อยู่แล้ว ไม่ได้เขียนข้อมูลตัวอย่างทับ");
        } catch (const Error& e) {
            dialogs_.notice(e.message());
            return;
        }
        started(model_.start_again());
    });
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    refresh();
    adjustSize();
    centre_over(this, parent);
}

void StartChoiceScreen::refresh() {
    const std::string why = model_.from_dat_disabled_reason();
    from_dat_->setEnabled(why.empty());
    from_dat_->setToolTip(qs(why));
}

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
