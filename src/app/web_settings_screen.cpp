#include "app/web_settings_screen.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>

#include "app/browser_window.h"
#include "app/qt_text.h"
#include "app/reported.h"
#include "app/window_placement.h"
#include "ui_web_settings_screen.h"

namespace kelvara::app {

using screens::WebSettings;

WebSettingsScreen::WebSettingsScreen(screens::Session& session, screens::Dialogs& dialogs,
                                     QWidget* parent)
    : ScreenDialog(parent),
      ui_(std::make_unique<Ui::WebSettingsScreen>()),
      dialogs_(dialogs),
      model_(dialogs, session) {
    ui_->setupUi(this);
    frame_screen(this, false, true);
    setWindowTitle(qs(WebSettings::kCaption));

    QString notice = qs(WebSettings::kNotice);
    for (const char* reason : WebSettings::kReasons) notice += QStringLiteral("\n") + qs(reason);
    ui_->notice->setText(notice);
    ui_->address_label->setText(qs(WebSettings::kAddressLabel));
    ui_->send_button->setText(qs(WebSettings::kSendButton));
    ui_->close_button->setText(qs(WebSettings::kCloseButton));
    ui_->address_box->setMaxLength(100);
    ui_->address_box->installEventFilter(this);
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

    open_browser = [this] { show_browser(dialogs_, this); };
    model_.on_send = [this] {
        if (open_browser) open_browser();
    };
    connect(ui_->send_button, &QPushButton::clicked, this,
            [this] { reported(dialogs_, [&] { model_.send(utf8(ui_->address_box->text())); }); });
    connect(ui_->close_button, &QPushButton::clicked, this, &WebSettingsScreen::reject);

    if (!reported(dialogs_, [&] { model_.open(); })) return;
    ui_->address_box->setText(qs(model_.address()));
    ui_->address_box->setMinimumWidth(ui_->address_box->fontMetrics().averageCharWidth() * 50);
    adjustSize();
    centre_over(this, parent);
}

WebSettingsScreen::~WebSettingsScreen() = default;

bool WebSettingsScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->address_box) {
        if (event->type() == QEvent::FocusOut && model_.is_open()) {
            // Focus that moves to another window (a message box among them) is no leaving of
            // the box: a refused address would otherwise be told again and again.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                reported(dialogs_, [&] { model_.leave_address(utf8(ui_->address_box->text())); });
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                focusNextChild();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void WebSettingsScreen::leave() {
    if (!model_.is_open()) return;
    reported(dialogs_, [&] { model_.close(utf8(ui_->address_box->text())); });
}

}  // namespace kelvara::app
