#include "cli/progress.h"

#include <cstdio>
#include <iostream>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace kelvara::cli {

bool stderr_is_terminal() { return isatty(fileno(stderr)) != 0; }

std::function<void(int)> terminal_progress(std::string label) {
    if (!stderr_is_terminal()) return {};
    return [label = std::move(label)](int percent) {
        std::cerr << "\r" << label << " " << percent << " %" << std::flush;
        if (percent >= 100) std::cerr << "\n";
    };
}

}  // namespace kelvara::cli
