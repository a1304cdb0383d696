#include <gtest/gtest.h>

#include <limits>

#include "base/money.h"

namespace kelvara {
namespace {

using money::Satang;

constexpr Satang kMax = std::numeric_limits<Satang>::max();
constexpr Satang kMin = std::numeric_limits<Satang>::min();

TEST(Money, ParseAcceptsTheWrittenForms) {
    struct Case {
        const char* text;
        Satang value;
    };
    const Case cases[] = {
        {"0", 0},
        {"0.05", 5},
        {"-0.05", -5},
        {"-0", 0},
        {"12", 1200},
        {"-12", -1200},
        {"12.5", 1250},
        {"12.50", 1250},
        {"12.", 1200},
        {".75", 75},
        {"-.5", -50},
        {"1,234.50", 123450},
        {"-1,234,567.89", -123456789},
        {"1,2345", 1234500},  // group sizes are not checked
        {"  1,234.50", 123450},
        {"1234.50   ", 123450},
        {"\t7\t", 700},
        {"007.10", 710},
        {"92233720368547758.07", kMax},
        {"92,233,720,368,547,758.07", kMax},
        {"-92233720368547758.08", kMin},
    };
    for (const Case& c : cases) {
        auto v = money::parse(c.text);
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_EQ(*v, c.value) << c.text;
    }
}

TEST(Money, ParseRefusesEverythingElse) {
    const char* bad[] = {
        "",
        "   ",
        "abc",
        "1.234",
        "0.001",
        "12.3.4",
        "1.2a",
        "- 12",
        "--1",
        "+12",
        "1-",
        ".",
        "-",
        "-.",
        ",123",
        "123,",
        "1,,234",
        "1,234.5,0",
        "1.2,3",
        "12 34",
        "1e5",
        "0x10",
        "12baht",
        "๑๒",
        "١٢",
        "92233720368547758.08",   // one satang above the range
        "-92233720368547758.09",  // one satang below
        "99999999999999999999",   // far beyond
        "18446744073709551616",   // wraps an unsigned 64-bit accumulator to 0
    };
    for (const char* text : bad) EXPECT_FALSE(money::parse(text).has_value()) << text;
}

TEST(Money, FormatGroupsThousandsWithTwoDecimals) {
    struct Case {
        Satang value;
        const char* grouped;
        const char* plain;
    };
    const Case cases[] = {
        {0, "0.00", "0.00"},
        {5, "0.05", "0.05"},
        {-5, "-0.05", "-0.05"},
        {-100, "-1.00", "-1.00"},
        {99999, "999.99", "999.99"},
        {100000, "1,000.00", "1000.00"},
        {123450, "1,234.50", "1234.50"},
        {-123450, "-1,234.50", "-1234.50"},
        {12345678901, "123,456,789.01", "123456789.01"},
        {kMax, "92,233,720,368,547,758.07", "92233720368547758.07"},
        {kMin, "-92,233,720,368,547,758.08", "-92233720368547758.08"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(money::format(c.value), c.grouped);
        EXPECT_EQ(money::format_plain(c.value), c.plain);
        EXPECT_EQ(money::parse(c.grouped), c.value) << c.grouped;
        EXPECT_EQ(money::parse(c.plain), c.value) << c.plain;
    }
}

}  // namespace
}  // namespace kelvara
