// The folder the benchmarks write their files into: $KELVARA_BENCH_DIR, or kelvara-bench in the
// system's temporary folder. It should be on the disk the office's data would be on.
#pragma once

#include <cstdlib>
#include <filesystem>

namespace kelvara::bench {

inline const std::filesystem::path& bench_dir() {
    static const std::filesystem::path dir = [] {
        const char* env = std::getenv("KELVARA_BENCH_DIR");
        std::filesystem::path d = env && *env
                                      ? std::filesystem::path(env)
                                      : std::filesystem::temp_directory_path() / "kelvara-bench";
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

}  // namespace kelvara::bench
