#include "app/web_settings_screen.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include "app/browser_window.h"
#include "app/qt_text.h"
#include "app/reported.h"
#include "screens/captions.h"
#include "ui_web_settings_screen.h"

namespace kelvara::app {

using screens::WebSettings;

WebSettingsScreen::WebSettingsScreen(screens::Session& session, screens::Dialogs& dialogs,
                                     QWidget* parent)
    : ModelScreen(session, dialogs, parent) {
    // Opening the browser is a window over this one, no job: the address is written as the box
    // is left.
    bind(WebSettings::kCaption,
         {{.widget = ui_->notice, .caption = WebSettings::notice_text()},
          {.widget = ui_->address_label, .caption = WebSettings::kAddressLabel},
          {.widget = ui_->send_button,
           .caption = WebSettings::kSendButton,
           .action = [this] { model_.send(utf8(ui_->address_box->text())); }},
          {.widget = ui_->close_button, .caption = screens::captions::kClose}});
    ui_->address_box->setMaxLength(100);
    ui_->address_box->installEventFilter(this);
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

    open_browser = [this] { show_browser(dialogs_, this); };
    model_.on_send = [this] {
        if (open_browser) open_browser();
    };
    connect(ui_->close_button, &QPushButton::clicked, this, &WebSettingsScreen::reject);

    open_model(parent, [this] {
        ui_->address_box->setText(qs(model_.address()));
        ui_->address_box->setMinimumWidth(ui_->address_box->fontMetrics().averageCharWidth() * 50);
        adjustSize();
    });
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
