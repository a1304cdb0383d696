// The two small controls the screens share: a tick box without a caption (the tick column of an
// item list) and a numeric spinner that keeps its value within 0..32 whether typed or stepped.
#pragma once

#include <QCheckBox>
#include <QSpinBox>

namespace kelvara::app {

class TickBox : public QCheckBox {
  public:
    explicit TickBox(QWidget* parent = nullptr) : QCheckBox(parent) {}
};

class RangeSpinner : public QSpinBox {
  public:
    static constexpr int kMin = 0;
    static constexpr int kMax = 32;
    explicit RangeSpinner(QWidget* parent = nullptr) : QSpinBox(parent) {
        setRange(kMin, kMax);
        // Stepping past an end stops there instead of wrapping to the other end.
        setWrapping(false);
    }
};

}  // namespace kelvara::app

namespace kelvara::app {

// Enables `w`, or disables it with a tooltip that says why and what to do first.
inline void enable_or_say_why(QWidget* w, bool enabled, const QString& why_not) {
    w->setEnabled(enabled);
    w->setToolTip(enabled ? QString() : why_not);
}

}  // namespace kelvara::app
