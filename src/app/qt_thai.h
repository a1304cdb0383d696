// Qt ships no Thai translation of its own texts, and the program's users read no English: the
// texts of Qt's dialogs the program shows (the file dialogs, the message box and dialog buttons,
// a text box's context menu, the print dialog and its printer properties) in Thai, by a
// translator of our own that install_desktop_habits() puts on the application. A text not in its
// table stays as Qt has it.
#pragma once

#include <QTranslator>

namespace kelvara::app {

class ThaiQtTexts : public QTranslator {
  public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* source, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

}  // namespace kelvara::app
