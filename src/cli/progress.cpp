#include "cli/progress.h"

#include <cstdio>
#include <iostream>

#include "base/platform.h"

namespace kelvara::cli {

bool stderr_is_terminal() { return platform::is_terminal(stderr); }

std::function<void(int)> terminal_progress(std::string label) {
    if (!stderr_is_terminal()) return {};
    return [label = std::move(label)](int percent) {
        std::cerr << "\r" << label << " " << percent << " %" << std::flush;
        if (percent >= 100) std::cerr << "\n";
    };
}

}  // namespace kelvara::cli
