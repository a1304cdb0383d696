// The one place where the window program turns the core's expected failures into message boxes.
#pragma once

#include <utility>

#include "base/error.h"
#include "screens/dialogs.h"

namespace kelvara::app {

// Runs a screen model's action; a kelvara::Error it throws is shown as a notice with its Thai
// message. True when the action ran to its end.
template <typename F>
bool reported(screens::Dialogs& dialogs, F&& action) {
    try {
        std::forward<F>(action)();
        return true;
    } catch (const Error& e) {
        dialogs.notice(e.message());
        return false;
    }
}

}  // namespace kelvara::app
