#pragma once

#include <QWidget>

namespace kelvara::app {

// Places `w` centred over `over`, or over the screen when there is no such window.
void centre_over(QWidget* w, QWidget* over);

}  // namespace kelvara::app
