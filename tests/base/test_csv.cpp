#include <gtest/gtest.h>

#include "base/csv.h"

namespace kelvara {
namespace {

// A field comes back as one cell in a spreadsheet program: quoted whenever it holds a separator,
// a quote or a line break (a bare CR ends the row for some readers), quotes doubled.
TEST(Csv, FieldsAreQuotedOnlyWhenTheyMustBe) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"สมชาย ใจดี", "สมชาย ใจดี"},
        {"1,000.00", "\"1,000.00\""},
        {"หุ้น \"สหกรณ์\"", "\"หุ้น \"\"สหกรณ์\"\"\""},
        {"line\nnext", "\"line\nnext\""},
        {"line\rnext", "\"line\rnext\""},
    };
    for (const auto& c : cases) EXPECT_EQ(csv_field(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace kelvara
