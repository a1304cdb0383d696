// Progress of a long command on standard error, only when standard error is a terminal: scripts,
// pipes and the tests read the command's output and never see it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace kelvara::cli {

// True when standard error is a terminal.
bool stderr_is_terminal();

// One line of the terminal that follows a command through its steps: "LABEL: STEP n %" while the
// step reports how far it is, else "LABEL: STEP n s" with the seconds it has run, redrawn twice a
// second so that a long step still shows it is working. Does nothing at all when standard error
// is no terminal. The line is ended by done() (the last state stays) or, when the command fails,
// cleared by the destructor.
class TerminalProgress {
  public:
    explicit TerminalProgress(std::string label);
    ~TerminalProgress();
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    bool active() const { return active_; }
    // A new step: its name, and no percentage until percent() or fraction() gives one.
    void step(std::string name);
    void percent(int percent);
    void fraction(std::uint64_t done, std::uint64_t total);
    // The work is done: the line shows 100 % and ends.
    void done();

  private:
    void draw_locked();
    void stop();

    const bool active_;
    const std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::string step_;
    int percent_ = -1;
    std::chrono::steady_clock::time_point step_start_;
    bool stopping_ = false;
    bool drawn_ = false;
    std::thread ticker_;
};

}  // namespace kelvara::cli
