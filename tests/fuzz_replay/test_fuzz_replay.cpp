// The inputs the fuzzers found, kept as regression cases: each goes through its target's feed and
// must end in a reading or one of our refusals, never an internal error.
#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "base/cp874.h"
#include "fuzz/feed.h"
#include "sheet/compound_file.h"
#include "sheet/xls_reader.h"
#include "sheet/xls_writer.h"
#include "support/temp_folder.h"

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
    replay("any_sheet", feed_any_sheet);
}

// The workbook target puts bare workbook streams into a compound file: what it makes must read as
// the workbook the stream came from, or those seeds would test nothing beyond the container.
TEST(FuzzReplay, AWrappedWorkbookStreamReadsAsItsWorkbook) {
    sheet::XlsWriter w("a");
    w.set_text(0, 0, cp874::tis("ชื่อ"));
    w.set_number(3, 2, -12.5);
    const std::string file = w.build();
    const testing::TempFolder dir("wrap");
    const stdfs::path a = dir / "a.xls", b = dir / "b.xls";
    std::ofstream(a, std::ios::binary) << file;
    const auto stream = sheet::read_root_stream(file, {u"Workbook"}, a);
    ASSERT_TRUE(stream);
    EXPECT_TRUE(wrap_workbook_stream(file).empty());
    std::ofstream(b, std::ios::binary) << wrap_workbook_stream(*stream);
    const auto rows = sheet::read_first_sheet(b);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][0].text, cp874::tis("ชื่อ"));
    EXPECT_EQ(rows[3][2].number, -12.5);
    EXPECT_EQ(sheet::read_first_sheet(a).size(), rows.size());
}

}  // namespace
}  // namespace kelvara::fuzz
