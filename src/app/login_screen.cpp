#include "app/login_screen.h"

#include <QFocusEvent>
#include <QPixmap>

#include "app/password_echo.h"
#include "app/qt_text.h"
#include "app/reported.h"
#include "app/window_placement.h"
#include "screens/captions.h"
#include "screens/shell.h"
#include "ui_login_screen.h"

namespace kelvara::app {

using screens::Login;
namespace captions = screens::captions;

LoginScreen::LoginScreen(screens::Dialogs& dialogs, screens::Session& session, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::LoginScreen>()),
      dialogs_(dialogs),
      model_(dialogs, session) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    set_password_mask(ui_->password, QLatin1Char('*'));

    QPixmap picture(qpath(screens::default_background()));
    if (picture.isNull()) picture.load(QStringLiteral(":/pic/001.jpg"));
    ui_->picture->setPixmap(picture);

    // Enter in a box moves on (installed on the application) instead of pressing a
    // button; "ตกลง" is pressed only when it has the focus.
    for (QPushButton* b : {ui_->ok_button, ui_->close_button}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    ui_->password->installEventFilter(this);

    connect(ui_->user_name, &QLineEdit::textEdited, this,
            [this](const QString& t) { model_.user_name = utf8(t); });
    connect(ui_->password, &QLineEdit::textEdited, this,
            [this](const QString& t) { model_.password = utf8(t); });
    binder_.bind(this, captions::kOk,
                 {{.widget = ui_->user_name_label, .caption = Login::kUserNameCaption},
                  {.widget = ui_->password_label, .caption = Login::kPasswordCaption},
                  {.widget = ui_->ok_button,
                   .caption = captions::kOk,
                   .action = [this] { outcome_ = model_.ok(); }},
                  {.widget = ui_->close_button,
                   .caption = captions::kClose,
                   .action = [this] { outcome_ = model_.close(); }}},
                 [this](const std::function<void()>& press) { step(press); });
}

LoginScreen::~LoginScreen() = default;

bool LoginScreen::open_model() {
    bool can_login = model_.open();
    ui_->update_line->setText(qs(model_.update_line()));
    ui_->user_name->setText(qs(model_.user_name));
    ui_->password->setText(qs(model_.password));
    ui_->user_name->setFocus();
    centre_over(this, nullptr);
    return can_login;
}

bool LoginScreen::eventFilter(QObject* watched, QEvent* event) {
    // Leaving the password box by keyboard moves the focus to "ตกลง"; a click elsewhere goes
    // where the user clicked.
    if (watched == ui_->password && event->type() == QEvent::FocusOut) {
        Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            ui_->ok_button->setFocus();
    }
    return QDialog::eventFilter(watched, event);
}

void LoginScreen::step(const std::function<void()>& press) {
    outcome_ = Login::Outcome::Stay;
    reported(dialogs_, press);
    // The model wipes the password after each attempt; the box shows what the model holds.
    if (ui_->password->text() != qs(model_.password)) ui_->password->setText(qs(model_.password));
    switch (outcome_) {
        case Login::Outcome::Stay:
            // After a refused try the password is typed again: the focus waits in its box,
            // not on "ตกลง", where the clerk's typing would go nowhere.
            if (model_.attempts() > 0) ui_->password->setFocus(Qt::OtherFocusReason);
            break;
        case Login::Outcome::LoggedIn:
            hide();
            emit logged_in();
            break;
        case Login::Outcome::EndProgram:
            emit end_program();
            break;
    }
}

}  // namespace kelvara::app
