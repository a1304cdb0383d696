// Keyboard behaviour shared by the forms: Enter in a text box moves on to the next control, as
// office staff expect of a data-entry form (a dialog would otherwise take it as its default
// button).
#pragma once

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>
#include <QVariant>
#include <QWidget>

namespace kelvara::app {

inline constexpr const char* kEnterNext = "kelvara_enter_next";

// Enter in `box` leads to `next` (while it is enabled and shown) instead of the next control.
inline void set_enter_next(QLineEdit* box, QWidget* next) {
    box->setProperty(kEnterNext, QVariant::fromValue<QObject*>(next));
}

class EnterMovesOn : public QObject {
  public:
    explicit EnterMovesOn(QObject* parent) : QObject(parent) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                key->modifiers() == Qt::NoModifier) {
                if (auto* box = qobject_cast<QLineEdit*>(watched)) {
                    // Leaving the box finishes its editing (editingFinished on the focus change).
                    if (auto* next =
                            qobject_cast<QWidget*>(box->property(kEnterNext).value<QObject*>());
                        next && next->isEnabled() && next->isVisible()) {
                        next->setFocus(Qt::TabFocusReason);
                        return true;
                    }
                    for (QWidget* w = box->nextInFocusChain(); w && w != box;
                         w = w->nextInFocusChain()) {
                        if (w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus) &&
                            w->window() == box->window()) {
                            w->setFocus(Qt::TabFocusReason);
                            break;
                        }
                    }
                    return true;
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// Every text box of `form` hands Enter on to the next control.
inline void enter_moves_on(QWidget* form) {
    auto* filter = new EnterMovesOn(form);
    for (QLineEdit* box : form->findChildren<QLineEdit*>()) box->installEventFilter(filter);
}

}  // namespace kelvara::app
