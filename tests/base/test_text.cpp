// Trimming and letter case (base/text.h), the one set of helpers the program uses.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"

namespace kelvara::text {
namespace {

using namespace std::string_view_literals;

TEST(Text, EachTrimTakesItsOwnBytes) {
    struct Case {
        std::string_view in;
        // What trim_view, trim_right, trim_space and trim_blanks_tabs_nuls leave.
        std::string_view view, right, space, code;
    };
    const std::vector<Case> cases = {
        {"  P05  ", "P05", "  P05", "P05", "P05"},
        {"", "", "", "", ""},
        {"   ", "", "", "", ""},
        {"\tP05\t", "\tP05\t", "\tP05\t", "P05", "P05"},
        {"P05\r\n", "P05\r\n", "P05\r\n", "P05", "P05\r\n"},
        // A field padded with NULs after its value, as some dBase writers leave it.
        {"P05\0\0\0"sv, "P05\0\0\0"sv, "P05\0\0\0"sv, "P05\0\0\0"sv, "P05"},
        {"P05 \0 \0"sv, "P05 \0 \0"sv, "P05 \0 \0"sv, "P05 \0 \0"sv, "P05"},
        // ... but a NUL before it is no padding.
        {"\0P05"sv, "\0P05"sv, "\0P05"sv, "\0P05"sv, "\0P05"sv},
        {"\0\0"sv, "\0\0"sv, "\0\0"sv, "\0\0"sv, ""},
        // Blanks inside stay; CP874 bytes (0xA0 is the no-break space) are no blanks here.
        {" \xA1\xB2 \xA0 ", "\xA1\xB2 \xA0", " \xA1\xB2 \xA0", "\xA1\xB2 \xA0", "\xA1\xB2 \xA0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.in)));
        EXPECT_EQ(trim_view(c.in), c.view);
        EXPECT_EQ(trim(c.in), std::string(c.view));
        EXPECT_EQ(trim_right(c.in), c.right);
        EXPECT_EQ(trim_space(c.in), c.space);
        EXPECT_EQ(trim_blanks_tabs_nuls(c.in), c.code);
    }
    EXPECT_EQ(trim_set("xxaxx", "x"), "a");
    EXPECT_EQ(trim_right_set("xxaxx", "x"), "xxa");
}

TEST(Text, CaseOfAsciiLettersOnly) {
    // Thai in CP874 (0xA1..0xFB) and UTF-8 sequences keep every byte.
    const std::string thai = "\xA1\xC1\xE0 ก";
    EXPECT_EQ(upper("p05 money" + thai), "P05 MONEY" + thai);
    EXPECT_EQ(lower("BALA6903.DBF" + thai), "bala6903.dbf" + thai);
    EXPECT_TRUE(iequals("Mon_Full", "MON_FULL"));
    EXPECT_TRUE(iequals(".DBF", ".dbf"));
    EXPECT_FALSE(iequals("money", "mone"));
    EXPECT_FALSE(iequals("\xE1", "\xC1"));  // no case for bytes from 0x80 up
    static_assert(upper('z') == 'Z' && lower('Z') == 'z' && upper('{') == '{');
}

}  // namespace
}  // namespace kelvara::text
