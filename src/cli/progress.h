// Progress of a long command on standard error, only when standard error is a terminal: scripts
// and the tests read the command's output and never see it.
#pragma once

#include <functional>
#include <string>

namespace kelvara::cli {

// A percent reporter that redraws "LABEL n %" on one line of the terminal, and ends the line at
// 100; an empty function when standard error is no terminal.
std::function<void(int percent)> terminal_progress(std::string label);

// True when standard error is a terminal.
bool stderr_is_terminal();

}  // namespace kelvara::cli
