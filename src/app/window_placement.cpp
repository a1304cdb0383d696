#include "app/window_placement.h"

#include <QGuiApplication>
#include <QScreen>

namespace kelvara::app {

void frame_screen(QWidget* w, bool close_box, bool on_top) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (close_box) flags |= Qt::WindowCloseButtonHint;
    if (on_top) flags |= Qt::WindowStaysOnTopHint;
    w->setWindowFlags(flags);
    w->setWindowModality(Qt::ApplicationModal);
}

void centre_over(QWidget* w, QWidget* over) {
    w->adjustSize();
    w->setFixedSize(w->size());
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
