#include "app/desktop_habits.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVariant>

#include "app/accessible_names.h"
#include "app/qt_thai.h"

namespace kelvara::app {

namespace {

bool inside_item_view(const QWidget* w) {
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(p)) return true;
    return false;
}

// The widgets in which Enter means "done here, go on".
bool moves_on(QWidget* w) {
    if (inside_item_view(w)) return false;  // a grid's cell editor commits its value on Enter
    // In the file dialogs and the one-line question Enter accepts (saves, opens, answers).
    if (qobject_cast<QFileDialog*>(w->window()) || qobject_cast<QInputDialog*>(w->window()))
        return false;
    if (qobject_cast<QLineEdit*>(w)) return true;
    if (auto* combo = qobject_cast<QComboBox*>(w)) return !combo->view()->isVisible();
    return qobject_cast<QAbstractSpinBox*>(w) != nullptr;
}

}  // namespace

bool DesktopKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        // Each window, as it is shown, names its boxes and buttons for a screen reader.
        if (auto* w = qobject_cast<QWidget*>(watched); w && w->isWindow()) name_controls(w);
        return QObject::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return QObject::eventFilter(watched, event);
    if (key->modifiers() & ~(Qt::KeypadModifier)) return QObject::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget != QApplication::focusWidget())
        return QObject::eventFilter(watched, event);

    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (!button->isEnabled()) return true;
        button->click();
        return true;
    }
    if (auto* press =
            qobject_cast<QAbstractButton*>(widget->property(kEnterPresses).value<QObject*>())) {
        if (press->isEnabled() && press->isVisible()) press->click();
        return true;
    }
    if (moves_on(widget)) {
        // Exactly what Tab does there (the form's tab order, the screen's own Tab handling).
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(widget, &tab);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void set_enter_presses(QWidget* box, QWidget* button) {
    box->setProperty(kEnterPresses, QVariant::fromValue<QObject*>(button));
}

void install_desktop_habits(QApplication& app) {
    static const char* const kInstalled = "kelvara_desktop_keys";
    if (app.property(kInstalled).toBool()) return;
    app.setProperty(kInstalled, true);
    app.installEventFilter(new DesktopKeys(&app));
    app.installTranslator(new ThaiQtTexts(&app));
    app.setStyleSheet(
        app.styleSheet() +
        QStringLiteral("QLineEdit[readOnly=\"true\"] { background: palette(window); }"));
}

}  // namespace kelvara::app
