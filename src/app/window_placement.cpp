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
    // On Windows a fixed size alone keeps the sizing border (Qt only refuses the new sizes), and
    // Wine then tells the window manager the window can be resized: openbox draws its handle
    // and a maximise button. The fixed-size dialog border is what Windows gives a dialog that
    // cannot be resized; elsewhere the flag changes nothing. Set before the window is shown
    // (setting a flag hides a shown window).
    if (!w->isVisible()) w->setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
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
