// Answers every message box the program opens with Enter, as a user who only presses Enter
// would, and keeps what each box said and which of its buttons was the default.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace kelvara::testing {

class EnterOnBoxes {
  public:
    struct Box {
        QString text;
        QString default_button;  // empty when the box has none
    };

    EnterOnBoxes() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            boxes.push_back(
                {box->text(), box->defaultButton() ? box->defaultButton()->text() : QString()});
            QTest::keyClick(box, Qt::Key_Return);
        });
        timer_.start(20);
    }

    std::vector<Box> boxes;

  private:
    QTimer timer_;
};

}  // namespace kelvara::testing
