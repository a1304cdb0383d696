// String literals and amounts of the .sql files.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "base/cp874.h"
#include "publish/sql.h"

namespace kelvara::publish {
namespace {

std::string literal(std::string_view text, char quote = '\'') {
    std::string out;
    append_literal(out, text, quote);
    return out;
}

TEST(SqlLiteral, EscapesEveryByteThatCouldEndOrBendTheLiteral) {
    struct Case {
        std::string in;
        char quote;
        std::string out;
    };
    const Case cases[] = {
        {"O'Brien", '\'', R"('O\'Brien')"},
        {"say \"hi\"", '"', R"("say \"hi\"")"},
        {"both ' and \"", '\'', R"('both \' and \"')"},
        {"a\\b", '\'', R"('a\\b')"},
        {std::string("nul\0x", 5), '\'', R"('nul\0x')"},
        {"cr\rlf\n", '"', R"("cr\rlf\n")"},
        {"ctrl-z\x1a", '\'', R"('ctrl-z\Z')"},
        {"", '"', R"("")"},
        // A byte above 0x7F never stands right before a backslash inside one literal.
        {"\xA1\\", '\'', "'\xA1' '\\\\'"},
        {"\xA1'x", '"', "\"\xA1\" \"\\'x\""},
        {"\xA1"
         "a\\",
         '\'',
         "'\xA1"
         "a\\\\'"},
    };
    for (const Case& c : cases) EXPECT_EQ(literal(c.in, c.quote), c.out) << c.in;
}

TEST(SqlLiteral, ThaiTextGoesOutByteForByteOrAsUtf8) {
    const std::string thai = cp874::tis("ศรีสุข");
    std::string out;
    append_text(out, thai, Charset::Tis620, '\'');
    EXPECT_EQ(out, "'" + thai + "'");
    out.clear();
    append_text(out, thai, Charset::Utf8, '\'');
    EXPECT_EQ(out, "'ศรีสุข'");
}

TEST(SqlAmount, WrittenInFullWithTwoDecimals) {
    const std::pair<money::Satang, const char*> cases[] = {
        {0, "0.00"},
        {5, "0.05"},
        {-5, "-0.05"},
        {123450, "1234.50"},
        {125000050, "1250000.50"},
        {99999999999999, "999999999999.99"},
        {LLONG_MIN, "-92233720368547758.08"},
    };
    for (auto [satang, text] : cases) {
        std::string out;
        append_amount(out, satang);
        EXPECT_EQ(out, text);
    }
    // Every count of digits, at both ends of it and on both sides of zero, as the plain
    // decimal writing of the baht and satang gives it; put_amount() says where the text ends.
    for (unsigned long long p = 1; p <= 1'000'000'000'000'000'000ULL; p *= 10)
        for (unsigned long long magnitude : {p - 1, p, p + 1, p * 9 + p - 1})
            for (bool negative : {false, true}) {
                if (magnitude > static_cast<unsigned long long>(LLONG_MAX)) continue;
                const auto v = static_cast<money::Satang>(magnitude);
                char cents[4];
                std::snprintf(cents, sizeof cents, "%02llu", magnitude % 100);
                const std::string expected = (negative && magnitude ? "-" : "") +
                                             std::to_string(magnitude / 100) + "." + cents;
                char buf[kAmountText];
                const char* end = put_amount(buf, negative ? -v : v);
                EXPECT_EQ(std::string(buf, static_cast<std::size_t>(end - buf)), expected)
                    << magnitude;
            }
}

TEST(SqlCharset, CodesClausesAndNames) {
    EXPECT_EQ(table_clause(*charset_of_code("0")), " ENGINE=MyISAM DEFAULT CHARSET=latin1;");
    EXPECT_EQ(table_clause(*charset_of_code("1")), " ENGINE=MyISAM DEFAULT CHARSET=latin1;");
    EXPECT_EQ(table_clause(*charset_of_code("2")), " ENGINE=MyISAM DEFAULT CHARSET=tis620;");
    EXPECT_EQ(table_clause(*charset_of_code(" 3")), " ENGINE=MyISAM DEFAULT CHARSET=utf8mb4;");
    EXPECT_EQ(set_names(Charset::Ansi), "SET NAMES latin1;");
    EXPECT_EQ(set_names(Charset::Tis620), "SET NAMES tis620;");
    EXPECT_EQ(set_names(Charset::Utf8), "SET NAMES utf8mb4;");
    EXPECT_FALSE(charset_of_code("4"));
    EXPECT_FALSE(charset_of_code(""));
}

TEST(SqlCharset, WhatEachSetCannotHold) {
    for (Charset cs : {Charset::Ansi, Charset::Latin1})
        for (int b = 0; b < 256; ++b) EXPECT_TRUE(holds(cs, static_cast<unsigned char>(b)));
    // Thai letters and digits, and the blanks, in every set.
    for (unsigned char b : {'A', ' ', '\xA1', '\xB3', '\xF9', '\xE8'}) {
        EXPECT_TRUE(holds(Charset::Tis620, b)) << int(b);
        EXPECT_TRUE(holds(Charset::Utf8, b)) << int(b);
    }
    // The right single quotation mark, the euro sign, the no-break space: in utf8, not in the
    // server's tis620 (MariaDB 10.11 reads them back as U+0092, U+0080 and U+FFFD).
    for (unsigned char b : {'\x92', '\x80', '\x85', '\x97', '\xA0'}) {
        EXPECT_TRUE(holds(Charset::Utf8, b)) << int(b);
        EXPECT_FALSE(holds(Charset::Tis620, b)) << int(b);
    }
    // Bytes CP874 leaves undefined: no character in either.
    for (unsigned char b : {'\x81', '\x98', '\xDB', '\xDE', '\xFC', '\xFF'}) {
        EXPECT_FALSE(holds(Charset::Utf8, b)) << int(b);
        EXPECT_FALSE(holds(Charset::Tis620, b)) << int(b);
    }
}

}  // namespace
}  // namespace kelvara::publish
