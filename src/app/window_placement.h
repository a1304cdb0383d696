#pragma once

#include <QWidget>

namespace kelvara::app {

// Sizes `w` to its content and places it centred over `over`, or over the screen when there is no
// such window. The size is then fixed: a screen keeps the size it opened with (long texts wrap or
// elide, grids scroll), and a window manager draws no resize handle under a window that cannot be
// resized (openbox draws one as a thin strip with grips under the bottom edge, which under a
// dialog of fixed content only looks like a stray line) and offers no maximise button for it.
void centre_over(QWidget* w, QWidget* over);

// How a screen's window is framed: a title bar without the system's minimise and maximise boxes,
// with a close box only where `close_box` says so and kept above the main window where `on_top`
// does; modal over the whole program.
void frame_screen(QWidget* w, bool close_box, bool on_top);

}  // namespace kelvara::app
