// The one QApplication of a widget test program.
#pragma once

#include <QApplication>

#include "app/desktop_habits.h"

namespace kelvara::testing {

inline QApplication& qt_app() {
    static int argc = 1;
    static char name[] = "kelvara-test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: tearing QApplication down among the exit handlers crashes in Qt's input
    // device registry, and the process ends right after the last test anyway.
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        app::install_desktop_habits(*a);
        return a;
    }();
    return *app;
}

}  // namespace kelvara::testing
