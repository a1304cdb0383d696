// A fresh first-run data folder for a benchmark: `root` emptied and made the drive C: root, today
// fixed (the working month follows it), the demo office's reference tables written and start-up
// run, with what they print kept off the benchmark's output.
#pragma once

#include <filesystem>
#include <iostream>
#include <sstream>

#include "base/clock.h"
#include "base/date.h"
#include "base/paths.h"
#include "demo/office.h"
#include "store/startup.h"

namespace kelvara::bench {

inline void first_run_root(const std::filesystem::path& root, Date today = Date{2026, 3, 15}) {
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    paths::set_root(root);
    clock::set_today(today);
    std::ostringstream quiet;
    std::streambuf* old = std::cout.rdbuf(quiet.rdbuf());
    demo::write_office();
    store::run_startup();
    std::cout.rdbuf(old);
}

}  // namespace kelvara::bench
