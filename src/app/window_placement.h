#pragma once

#include <QWidget>

namespace kelvara::app {

// Places `w` centred over `over`, or over the screen when there is no such window.
void centre_over(QWidget* w, QWidget* over);

// How a screen's window is framed: a title bar without the system's minimise and maximise boxes,
// with a close box only where `close_box` says so and kept above the main window where `on_top`
// does; modal over the whole program.
void frame_screen(QWidget* w, bool close_box, bool on_top);

}  // namespace kelvara::app
