#include "cli/progress.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "base/platform.h"

namespace kelvara::cli {

bool stderr_is_terminal() { return platform::is_terminal(stderr); }

TerminalProgress::TerminalProgress(std::string label)
    : active_(stderr_is_terminal()),
      label_(std::move(label)),
      step_start_(std::chrono::steady_clock::now()) {
    if (!active_) return;
    ticker_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            draw_locked();
            wake_.wait_for(lock, std::chrono::milliseconds(500));
        }
    });
}

TerminalProgress::~TerminalProgress() {
    if (!active_) return;
    stop();
    // Failed part-way: the line goes, and the command's message stands alone.
    if (drawn_) std::cerr << "\r\033[K" << std::flush;
}

void TerminalProgress::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
    }
    wake_.notify_all();
    ticker_.join();
}

void TerminalProgress::step(std::string name) {
    if (!active_) return;
    std::lock_guard lock(mutex_);
    step_ = std::move(name);
    percent_ = -1;
    step_start_ = std::chrono::steady_clock::now();
    draw_locked();
}

void TerminalProgress::percent(int percent) {
    if (!active_) return;
    percent = std::clamp(percent, 0, 100);
    std::lock_guard lock(mutex_);
    if (percent == percent_) return;
    percent_ = percent;
    draw_locked();
}

void TerminalProgress::fraction(std::uint64_t done, std::uint64_t total) {
    if (total == 0) return;
    percent(static_cast<int>(std::min<std::uint64_t>(done, total) * 100 / total));
}

void TerminalProgress::done() {
    if (!active_) return;
    stop();
    std::lock_guard lock(mutex_);
    step_.clear();
    percent_ = 100;
    draw_locked();
    std::cerr << "\n" << std::flush;
    drawn_ = false;
}

void TerminalProgress::draw_locked() {
    std::string line = label_;
    if (!step_.empty()) line += ": " + step_;
    if (percent_ >= 0) {
        line += " " + std::to_string(percent_) + " %";
    } else {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::steady_clock::now() - step_start_)
                                 .count();
        line += " " + std::to_string(seconds) + " s";
    }
    std::cerr << "\r\033[K" << line << std::flush;
    drawn_ = true;
}

}  // namespace kelvara::cli
