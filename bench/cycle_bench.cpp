// The month cycle as a user runs it from the command line: `start`, `convert REGISTER` (receive,
// check, show all, import) and `salary --compute-all` (compute every item, then all the closing
// steps), each a kelvara-cli process, over a single-line text register of 5,000, 50,000 and
// 1,000,000 persons. Each iteration starts from the same root (put back untimed).
//
// Beside the cycle's time the benchmark reports:
//   plain_s      the time of writing the bytes the cycle changed (every file new or different at
//                its end) as one file, flushed: the floor that any way of making them has (the
//                median of one measure after each iteration: it varies from run to run);
//   vs_plain     the cycle's time over plain_s;
//   changed_MB   those bytes;
//   written_MB   the bytes the three processes wrote (wchar of /proc/<pid>/io), and
//   written/changed  their ratio to the bytes changed;
//   peak_B/pers  the largest resident memory of the three processes, per person;
//   start_s, convert_s, salary_s  the mean time of each command.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/cp874.h"
#include "bench_dir.h"

extern char** environ;

namespace kelvara::bench {
namespace {

namespace stdfs = std::filesystem;

std::string pcode_of(std::size_t k) {
    std::string s = std::to_string(k + 1);
    return "11" + std::string(11 - s.size(), '0') + s;
}

struct Run {
    int status = -1;
    long max_rss_kb = 0;
    std::uint64_t written = 0;  // bytes handed to write() and its kind
};

// The wchar count of a child that has ended but is not yet reaped.
std::uint64_t bytes_written_by(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "wchar:") return value;
    return 0;
}

// Runs kelvara-cli with `args` on `root`, its output to /dev/null; its exit status and peak memory.
Run cli(const stdfs::path& root, std::vector<std::string> args) {
    args.insert(args.begin(), {KELVARA_CLI, "--root", root.string()});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    Run run;
    if (posix_spawn(&pid, KELVARA_CLI, &actions, nullptr, argv.data(), environ) != 0) return run;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    siginfo_t info{};
    waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
    run.written = bytes_written_by(pid);
    wait4(pid, &status, 0, &usage);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.max_rss_kb = usage.ru_maxrss;
    return run;
}

std::string slurp(const stdfs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every regular file under `dir`, by its path relative to it, with its size.
std::map<stdfs::path, std::uintmax_t> files_of(const stdfs::path& dir) {
    std::map<stdfs::path, std::uintmax_t> out;
    for (const auto& e : stdfs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out[stdfs::relative(e.path(), dir)] = e.file_size();
    return out;
}

// The bytes of the files of `after` that are new or different from `before`.
std::uintmax_t changed_bytes(const stdfs::path& before, const stdfs::path& after) {
    const auto old_files = files_of(before);
    std::uintmax_t total = 0;
    for (const auto& [rel, size] : files_of(after)) {
        auto it = old_files.find(rel);
        if (it == old_files.end() || it->second != size ||
            slurp(before / rel) != slurp(after / rel))
            total += size;
    }
    return total;
}

// Seconds to write `bytes` bytes as one new file and flush it.
double plain_write(const stdfs::path& file, std::uintmax_t bytes) {
    std::string block(1 << 20, 'x');
    const auto t0 = std::chrono::steady_clock::now();
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (std::uintmax_t left = bytes; left > 0;) {
        const std::size_t n = std::min<std::uintmax_t>(left, block.size());
        if (::write(fd, block.data(), n) != static_cast<ssize_t>(n)) break;
        left -= n;
    }
    ::fsync(fd);
    ::close(fd);
    const auto t1 = std::chrono::steady_clock::now();
    stdfs::remove(file);
    return std::chrono::duration<double>(t1 - t0).count();
}

// A root after the demo and a first start, kept as <root>.fresh, and the register of `n` persons.
struct Prepared {
    stdfs::path root, fresh, reg;
};

Prepared prepare(std::size_t n) {
    Prepared p;
    p.root = bench_dir() / ("cycle-" + std::to_string(n));
    p.fresh = bench_dir() / ("cycle-" + std::to_string(n) + ".fresh");
    p.reg = bench_dir() / ("cycle-register-" + std::to_string(n) + ".txt");
    if (!stdfs::exists(p.fresh)) {
        stdfs::remove_all(p.root);
        stdfs::create_directories(p.root);
        cli(p.root, {"demo"});
        cli(p.root, {"start"});
        stdfs::copy(p.root, p.fresh, stdfs::copy_options::recursive);
    }
    if (!stdfs::exists(p.reg)) {
        std::ofstream out(p.reg, std::ios::binary);
        const std::string name = cp874::tis("นายสมชาย  ใจดีมีสุข");
        for (std::size_t k = 0; k < n; ++k)
            out << k + 1 << ' ' << pcode_of(k) << ' ' << name << " 006-1234567890 15000.00 250.00 "
                << "0.00 0.00 0.00 0.00 0.00 300.00 1000.00 0.00 13950.00 0.00\r\n";
    }
    return p;
}

void BM_month_cycle(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const Prepared p = prepare(n);
    long peak_kb = 0;
    std::vector<double> plains;
    std::uint64_t written = 0;
    std::uintmax_t changed = 0;
    double cycle_s = 0;
    double step_s[3] = {0, 0, 0};
    for (auto _ : state) {
        state.PauseTiming();
        stdfs::remove_all(p.root);
        stdfs::copy(p.fresh, p.root, stdfs::copy_options::recursive);
        ::sync();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        int step = 0;
        for (const std::vector<std::string>& args : {std::vector<std::string>{"start"},
                                                     {"convert", p.reg.string()},
                                                     {"salary", "--compute-all"}}) {
            const auto s0 = std::chrono::steady_clock::now();
            const Run r = cli(p.root, args);
            step_s[step++] +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - s0).count();
            if (r.status != 0) {
                state.SkipWithError(("kelvara-cli " + args[0] + " failed").c_str());
                break;
            }
            peak_kb = std::max(peak_kb, r.max_rss_kb);
            written += r.written;
        }
        cycle_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        changed = changed_bytes(p.fresh, p.root);
        plains.push_back(plain_write(bench_dir() / "cycle-plain.bin", changed));
        state.ResumeTiming();
    }
    const auto runs = static_cast<double>(state.iterations());
    std::sort(plains.begin(), plains.end());
    const double plain = plains.empty() ? 0 : plains[plains.size() / 2];
    state.counters["start_s"] = step_s[0] / runs;
    state.counters["convert_s"] = step_s[1] / runs;
    state.counters["salary_s"] = step_s[2] / runs;
    state.counters["plain_s"] = plain;
    state.counters["vs_plain"] = cycle_s / static_cast<double>(state.iterations()) / plain;
    state.counters["changed_MB"] = static_cast<double>(changed) / 1e6;
    state.counters["written_MB"] = static_cast<double>(written) / runs / 1e6;
    state.counters["written/changed"] =
        changed ? static_cast<double>(written) / runs / static_cast<double>(changed) : 0;
    state.counters["peak_B/pers"] = static_cast<double>(peak_kb) * 1024 / static_cast<double>(n);
    state.counters["per_person"] =
        benchmark::Counter(static_cast<double>(state.iterations() * n),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_month_cycle)
    ->Arg(5000)
    ->Arg(50000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace
}  // namespace kelvara::bench

BENCHMARK_MAIN();
