// Runs a job in a child process and reports how it ended and the most memory it held, so that a
// test can hold a reading of a hostile file to a memory bound without risking its own process.
// Windows has no fork(): there the tests that need a child skip (the Linux build measures them).
#pragma once

#ifdef _WIN32
#define KELVARA_SKIP_WITHOUT_FORK() GTEST_SKIP() << "needs fork() to measure a child's peak memory"
#else
#define KELVARA_SKIP_WITHOUT_FORK() (void)0

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "base/error.h"

namespace kelvara::testing {

// The child's exit status - 0 when `job` returned, 1 when it threw a kelvara::Error, 2 for any
// other exception, or what the job passed to std::_Exit - and its peak resident memory in MB.
template <class Job>
std::pair<int, long> in_child(Job&& job) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int status = 0;
        try {
            job();
        } catch (const Error&) {
            status = 1;
        } catch (...) {
            status = 2;
        }
        std::_Exit(status);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss / 1024};
}

}  // namespace kelvara::testing

#endif
