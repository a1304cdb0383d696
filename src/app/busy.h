// A busy indicator for long work that has no progress of its own (an import, the salary close): a
// small window over the screen with a moving bar and what is being done, and the wait cursor.
// The work runs in the window's thread, so the indicator paints once when it opens; a message box
// that the work opens takes it down first, so that the box is never hidden behind it.
#pragma once

#include <QPointer>
#include <QString>

class QProgressDialog;
class QWidget;

namespace kelvara::app {

class Busy {
  public:
    Busy(QWidget* over, const QString& text);
    ~Busy();
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

    // Takes down the indicator that is showing, if any (QtDialogs calls it before every box).
    static void suspend();

  private:
    void take_down();
    QPointer<QProgressDialog> dialog_;
    QPointer<QWidget> focus_before_;  // given the focus back when the indicator goes
    bool cursor_set_ = false;
};

}  // namespace kelvara::app
