#include "app/busy.h"

#include <QApplication>
#include <QProgressDialog>

#include "app/qt_text.h"
#include "screens/captions.h"

namespace kelvara::app {

namespace {
Busy* showing = nullptr;
}

Busy::Busy(QWidget* over, const QString& text) {
    focus_before_ = QApplication::focusWidget();
    dialog_ = new QProgressDialog(text, QString(), 0, 0, over);
    dialog_->setWindowTitle(qs(screens::captions::kPleaseWait));
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setCancelButton(nullptr);
    dialog_->setMinimumDuration(0);
    dialog_->setAutoClose(false);
    dialog_->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    cursor_set_ = true;
    showing = this;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

Busy::~Busy() {
    take_down();
    if (showing == this) showing = nullptr;
}

void Busy::take_down() {
    if (dialog_) {
        dialog_->hide();
        delete dialog_.data();
        // The screen gets the keyboard back where the user left it.
        if (focus_before_) {
            focus_before_->window()->activateWindow();
            focus_before_->setFocus(Qt::OtherFocusReason);
        }
    }
    if (cursor_set_) {
        QApplication::restoreOverrideCursor();
        cursor_set_ = false;
    }
}

void Busy::suspend() {
    if (showing) showing->take_down();
}

}  // namespace kelvara::app
