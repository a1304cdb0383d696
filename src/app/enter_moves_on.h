// Enter in a text box of a form moves the focus to the next control, as the office's other
// programs do; the box's own editingFinished still runs first.
#pragma once

#include <QLineEdit>
#include <QWidget>

namespace kelvara::app {

inline void enter_moves_on(QWidget* form) {
    for (QLineEdit* box : form->findChildren<QLineEdit*>()) {
        QObject::connect(box, &QLineEdit::returnPressed, box, [box] {
            QWidget* next = box->nextInFocusChain();
            while (
                next && next != box &&
                (!next->isEnabled() || !next->isVisible() || !(next->focusPolicy() & Qt::TabFocus)))
                next = next->nextInFocusChain();
            if (next && next != box) next->setFocus(Qt::TabFocusReason);
        });
    }
}

}  // namespace kelvara::app
