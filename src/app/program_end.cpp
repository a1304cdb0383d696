#include "app/program_end.h"

#include <QCoreApplication>

namespace kelvara::app {

namespace {
bool called = false;
}

void pidcom() {
    called = true;
    // exit() ends every event loop of the thread, so a screen's nested loop cannot keep the
    // program alive after the user has chosen to end it.
    QCoreApplication::exit(0);
}

bool pidcom_called() { return called; }

}  // namespace kelvara::app
