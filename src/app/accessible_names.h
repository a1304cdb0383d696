// Names for a screen reader (and for a test through accessibility): every caption label becomes
// the buddy of the box it captions (the box beside it in its layout, or under it), the box takes
// the caption as its accessible name, and every button its text. Run on each window as it is
// shown (desktop_habits installs that), so every screen gets it without a line of its own; names
// a screen set itself are kept.
#pragma once

class QLabel;
class QWidget;

namespace kelvara::app {

void name_controls(QWidget* window);

// The box a caption label stands for: its buddy, else the box beside it (or under it) in its
// layout that no other label of its window has for its buddy yet; null for none.
QWidget* captioned_box(QLabel* label);

}  // namespace kelvara::app
