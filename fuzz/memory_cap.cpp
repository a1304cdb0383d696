// The total heap a fuzz target may hold at once. libFuzzer's -malloc_limit_mb stops one allocation
// over its limit and -rss_limit_mb looks at the process once a second, so a reader that makes
// 150 blocks of 10 MB and frees them again within the second is no finding for either. Here the
// sanitizer's allocation hooks keep the live heap's size, and the process stops - a crash that
// libFuzzer keeps as a finding - the moment it passes KELVARA_FUZZ_HEAP_MB (300 by default: the
// bound for any file from outside, whatever its size).
#include <sanitizer/allocator_interface.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<std::int64_t> live{0};  // may go below 0 by blocks made before the hooks
std::int64_t limit = std::int64_t{300} << 20;
thread_local bool reporting = false;

void say(const char* text) {
    const ssize_t ignored = ::write(2, text, std::strlen(text));
    (void)ignored;
}

void on_malloc(const volatile void*, std::size_t size) {
    const std::int64_t now =
        live.fetch_add(static_cast<std::int64_t>(size), std::memory_order_relaxed) +
        static_cast<std::int64_t>(size);
    if (now <= limit || reporting) return;
    reporting = true;
    say("==kelvara-fuzz== the live heap passed KELVARA_FUZZ_HEAP_MB\n");
    std::abort();
}

void on_free(const volatile void* p) {
    const void* block = const_cast<const void*>(p);
    if (!block || !__sanitizer_get_ownership(block)) return;
    live.fetch_sub(static_cast<std::int64_t>(__sanitizer_get_allocated_size(block)),
                   std::memory_order_relaxed);
}

struct Install {
    Install() {
        if (const char* mb = std::getenv("KELVARA_FUZZ_HEAP_MB"))
            if (const long v = std::strtol(mb, nullptr, 10); v > 0) limit = std::int64_t{v} << 20;
        __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
    }
} install;

}  // namespace
