// The inputs the fuzzers found, kept as regression cases: each goes through its target's feed and
// must end in a reading or one of our refusals, never an internal error.
#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "fuzz/feed.h"

namespace kelvara::fuzz {
namespace {

namespace stdfs = std::filesystem;

std::size_t replay(const std::string& target, const std::function<void(std::string_view)>& feed) {
    const stdfs::path dir = stdfs::path(KELVARA_SOURCE_DIR) / "tests/fixtures/fuzz" / target;
    std::size_t n = 0;
    for (const auto& e : stdfs::directory_iterator(dir)) {
        if (!e.is_regular_file() || e.path().filename() == ".keep") continue;
        std::ifstream in(e.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        try {
            feed(bytes);
        } catch (const std::exception& ex) {
            ADD_FAILURE() << e.path() << ": internal error: " << ex.what();
        }
        ++n;
    }
    return n;
}

TEST(FuzzReplay, FoundInputsReachNoInternalError) {
    EXPECT_GT(replay("workbook", feed_workbook), 0u);
    EXPECT_GT(replay("register_text", feed_register_text), 0u);
    replay("table", feed_table);
}

}  // namespace
}  // namespace kelvara::fuzz
