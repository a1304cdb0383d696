// Habits of the office's desktop programs that every screen shares.
//
// Enter as the office's desktop programs use it: in a text box, a list box or a spinner it moves
// the focus to the next control (Tab order) instead of pressing the dialog's default button; on a
// focused button it presses that button; in a box given a button to press (a search box and its
// search) it presses that button while it is enabled and keeps the focus. Editors inside a grid and
// multi-line boxes keep their own Enter. Each window, as it is shown, names its boxes and buttons
// for a screen reader (accessible_names.h). Installed once on the application, so every screen
// behaves alike.
#pragma once

#include <QObject>

class QApplication;

namespace kelvara::app {

// The property naming the button that Enter in a text box presses (set_enter_presses()).
inline constexpr const char* kEnterPresses = "kelvara_enter_presses";

// Enter in `box` presses `button` (while it is enabled) instead of moving on.
void set_enter_presses(QWidget* box, QWidget* button);

class DesktopKeys : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Installs the Enter filter and the Thai texts of Qt's own dialogs (qt_thai.h) on `app`, and
// gives read-only boxes the window's colour, so that a box the user cannot type into never looks
// like one he can (once; later calls do nothing).
void install_desktop_habits(QApplication& app);

}  // namespace kelvara::app
