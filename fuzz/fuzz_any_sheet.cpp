// libFuzzer target: see feed.h. An exception that is not one of our refusals is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "fuzz/feed.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        kelvara::fuzz::feed_any_sheet(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "internal error: %s\n", e.what());
        std::abort();
    }
    return 0;
}
