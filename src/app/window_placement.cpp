#include "app/window_placement.h"

#include <QGuiApplication>
#include <QScreen>

namespace kelvara::app {

void centre_over(QWidget* w, QWidget* over) {
    w->adjustSize();
    QRect area;
    if (over && over->isVisible())
        area = over->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isEmpty()) return;
    QRect r = w->frameGeometry();
    r.moveCenter(area.center());
    w->move(r.topLeft());
}

}  // namespace kelvara::app
