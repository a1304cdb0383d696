// The one QApplication of a widget test program.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <QThreadPool>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "app/desktop_habits.h"
#include "screens/dialogs.h"
#include "screens/session.h"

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
        // Qt's own thread pool (it scales the screens' pictures as they paint) is stopped by
        // ~QCoreApplication, which this program never reaches: its idle threads are joined
        // before the exit handlers registered earlier run, the leak check among them. The pool
        // is made first, so that it outlives the handler.
        QThreadPool::globalInstance();
        std::atexit([] { QThreadPool::globalInstance()->waitForDone(); });
        return a;
    }();
    return *app;
}

// A window test on a data-folder fixture: the one QApplication, the fixture's folder, and a
// session and scripted dialogs for the window under test.
template <class Folder>
class WindowTest : public Folder {
  protected:
    void SetUp() override {
        qt_app();
        Folder::SetUp();
    }
    screens::Session session;
    screens::ScriptedDialogs dialogs;
};

// The fixed captions a window shows, each against its model's text for it (UTF-8). The texts
// themselves are checked once, in tests/screens/test_captions.cpp; a window test only shows that
// the form takes them from the model. A keyboard mnemonic's mark only underlines its letter.
inline QString without_mnemonic(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    return text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
}
inline void expect_captions(std::initializer_list<std::pair<QString, const char*>> shown) {
    for (const auto& [text, caption] : shown)
        EXPECT_EQ(without_mnemonic(text), QString::fromUtf8(caption));
}

}  // namespace kelvara::testing
