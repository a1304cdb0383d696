// Starting a program of the host from a test (an independent reader or writer), and what a test
// program does where it cannot.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kelvara::testing {

// The independent readers and writers (Python's modules, LibreOffice, Info-ZIP) are programs of
// the Linux host: a Windows test program under Wine cannot start them. It says so in the line
// below, in Google Test's own words for a skip, and ctest counts the test as skipped whatever
// its other checks gave; the same checks run in the Linux build.
inline constexpr const char* kNoOutsideReaders =
    "[  SKIPPED ] the outside reader is a program of the Linux host, out of reach of a Windows "
    "program under Wine";

inline bool outside_readers_unreachable(const std::string& cmd) {
#ifdef _WIN32
    std::printf("%s: %s\n", kNoOutsideReaders, cmd.c_str());
    std::fflush(stdout);
    return true;
#else
    (void)cmd;
    return false;
#endif
}

// std::system for an outside program: its exit status, -1 where it cannot be started.
inline int run_status(const std::string& cmd) {
    if (outside_readers_unreachable(cmd)) return -1;
    return std::system(cmd.c_str());
}

}  // namespace kelvara::testing
