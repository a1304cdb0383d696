#include "app/login_screen.h"

#include <QFocusEvent>
#include <QPixmap>

#include "app/password_echo.h"
#include "app/qt_text.h"
#include "app/window_placement.h"
#include "base/error.h"
#include "screens/shell.h"
#include "ui_login_screen.h"

namespace kelvara::app {

LoginScreen::LoginScreen(screens::Dialogs& dialogs, screens::Session& session, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::LoginScreen>()),
      dialogs_(dialogs),
      model_(dialogs, session) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    ui_->ok_button->setText(QStringLiteral("ตกลง"));
    ui_->close_button->setText(QStringLiteral("ปิด"));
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
    connect(ui_->ok_button, &QPushButton::clicked, this, &LoginScreen::ok);
    connect(ui_->close_button, &QPushButton::clicked, this, [this] { dispatch(model_.close()); });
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

void LoginScreen::ok() {
    screens::Login::Outcome outcome = screens::Login::Outcome::Stay;
    try {
        outcome = model_.ok();
    } catch (const Error& e) {
        dialogs_.notice(e.message());
    }
    // The model wipes the password after each attempt; the box shows what the model holds.
    if (ui_->password->text() != qs(model_.password)) ui_->password->setText(qs(model_.password));
    dispatch(outcome);
}

void LoginScreen::dispatch(screens::Login::Outcome outcome) {
    switch (outcome) {
        case screens::Login::Outcome::Stay:
            break;
        case screens::Login::Outcome::LoggedIn:
            hide();
            emit logged_in();
            break;
        case screens::Login::Outcome::EndProgram:
            emit end_program();
            break;
    }
}

}  // namespace kelvara::app
