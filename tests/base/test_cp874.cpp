#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "base/cp874.h"
#include "base/error.h"
#include "support/outside.h"

namespace kelvara {
namespace {

// Runs the interpreter and gives back what it printed.
std::string run_python(const std::string& script) {
    std::string cmd = std::string(KELVARA_PYTHON) + " -c \"" + script + "\"";
    return testing::run_output(cmd);
}

std::string all_bytes() {
    std::string s;
    for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
    return s;
}

// The code page table must agree with Python's cp874 codec on every byte, defined or not.
TEST(Cp874, TableAgreesWithPythonCodecOnAll256Bytes) {
    std::string hex = run_python(
        "import sys; s = bytes(range(256)).decode('cp874', errors='replace'); "
        "sys.stdout.write(' '.join('%04X' % ord(c) for c in s))");
    ASSERT_EQ(hex.size(), 256u * 5 - 1) << "python output: " << hex;

    std::u16string ours = cp874::to_utf16(all_bytes());
    ASSERT_EQ(ours.size(), 256u);
    for (int b = 0; b < 256; ++b) {
        unsigned expected = std::stoul(hex.substr(b * 5, 4), nullptr, 16);
        EXPECT_EQ(static_cast<unsigned>(ours[b]), expected) << "byte 0x" << std::hex << b;
    }
    // UTF-8 gives the same characters as UTF-16.
    std::string utf8 = run_python(
        "import sys; sys.stdout.buffer.write(bytes(range(256)).decode('cp874', "
        "errors='replace').encode('utf-8'))");
    EXPECT_EQ(cp874::to_utf8(all_bytes()), utf8);
}

TEST(Cp874, EveryDefinedByteRoundTrips) {
    std::string defined;
    for (int b = 0; b < 256; ++b) {
        std::string one(1, static_cast<char>(b));
        if (cp874::to_utf16(one)[0] != 0xFFFD) defined += one;
    }
    EXPECT_EQ(defined.size(), 256u - 31);
    EXPECT_EQ(cp874::from_utf8(cp874::to_utf8(defined)), defined);
    EXPECT_EQ(cp874::from_utf16(cp874::to_utf16(defined)), defined);
}

TEST(Cp874, ThaiTextConvertsBothWays) {
    const std::string utf8 = "นายสมชาย ใจดี เงินบำนาญ 1,234.50 ฿ – “ก”…";
    const std::string tis = cp874::from_utf8(utf8);
    EXPECT_EQ(tis.substr(0, 3), "\xB9\xD2\xC2");  // นาย
    EXPECT_EQ(cp874::to_utf8(tis), utf8);
    EXPECT_EQ(cp874::from_utf16(u"บำนาญ"), cp874::tis("บำนาญ"));
    EXPECT_EQ(cp874::to_utf16(cp874::tis("บำนาญ")), u"บำนาญ");
    EXPECT_EQ(cp874::from_utf8(""), "");
    // Into a reused string: its earlier, longer content leaves nothing behind.
    std::string out = "left over from a longer text";
    cp874::to_utf8(tis, out);
    EXPECT_EQ(out, utf8);
    cp874::to_utf8(cp874::tis("นาย"), out);
    EXPECT_EQ(out, "นาย");
    cp874::to_utf8("", out);
    EXPECT_EQ(out, "");
}

TEST(Cp874, UndefinedByteShowsAsReplacementCharacter) {
    EXPECT_EQ(cp874::to_utf8("a\xDB"
                             "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(cp874::to_utf16("\xFF"), u"\uFFFD");
}

// Characters CP874 cannot hold are refused with a Thai message naming the character and its code.
TEST(Cp874, UnrepresentableTextIsRefusedNamingTheCharacter) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"ราคา 5 ¥", "\"¥\" (U+00A5)"}, {"é", "\"é\" (U+00E9)"},
        {"ยิ้ม 😀", "\"😀\" (U+1F600)"},    {"\xEF\xBF\xBD", "\"\xEF\xBF\xBD\" (U+FFFD)"},
        {"\xC2\x81", "(U+0081)"},  // a C1 control: only the code is shown
    };
    for (const Case& c : cases) {
        try {
            cp874::from_utf8(c.text);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Encoding);
            EXPECT_NE(e.message().find(c.shown), std::string::npos) << e.message();
            EXPECT_NE(e.message().find("รหัสภาษาไทย 874"), std::string::npos) << e.message();
        }
    }
    EXPECT_THROW(cp874::from_utf16(u"ราคา ¥"), Error);
    EXPECT_THROW(cp874::from_utf16(u"😀"), Error);
}

TEST(Cp874, InvalidUtf8IsRefused) {
    const std::string bad[] = {
        "\x80",              // continuation byte alone
        "ab\xC3",            // truncated two-byte sequence
        "\xE0\xB8",          // truncated Thai letter
        "\xC0\xAF",          // overlong '/'
        "\xE0\x80\xAF",      // overlong, three bytes
        "\xED\xA0\x80",      // surrogate U+D800
        "\xF4\x90\x80\x80",  // beyond U+10FFFF
        "\xFF",
        cp874::tis("ก"),  // CP874 bytes handed in as if they were UTF-8
    };
    for (const std::string& s : bad) {
        EXPECT_FALSE(cp874::is_utf8(s)) << s;
        try {
            cp874::from_utf8(s);
            ADD_FAILURE() << "accepted invalid UTF-8";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Encoding);
            EXPECT_NE(e.message().find("UTF-8"), std::string::npos);
        }
    }
    EXPECT_TRUE(cp874::is_utf8("ก abc €😀"));
    EXPECT_TRUE(cp874::is_utf8(""));
}

TEST(Cp874, UnpairedSurrogateIsRefused) {
    const std::u16string bad[] = {std::u16string(1, char16_t(0xD800)),
                                  std::u16string(1, char16_t(0xDC00)),
                                  std::u16string{char16_t(0xD83D), u'a'}};
    for (const auto& s : bad) {
        try {
            cp874::from_utf16(s);
            ADD_FAILURE() << "accepted an unpaired surrogate";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Encoding);
        }
    }
}

}  // namespace
}  // namespace kelvara
