#include <gtest/gtest.h>

#include "base/cp874.h"
#include "base/thaidate.h"

namespace kelvara {
namespace {

using cp874::tis;

TEST(Thidate, AllSixFormats) {
    struct Case {
        Date date;
        int format;
        const char* text;  // UTF-8 here; the routine gives CP874
    };
    const Case cases[] = {
        {{2016, 2, 2}, 1, "2 กุมภาพันธ์ 2559"},
        {{2016, 2, 2}, 2, "กุมภาพันธ์"},
        {{2016, 2, 2}, 3, "ก.พ."},
        {{2016, 2, 2}, 4, "วันอังคาร"},
        {{2016, 2, 2}, 5, "2 ก.พ. 2559"},
        {{2016, 2, 2}, 6, "2/2/ 2559"},
        {{2016, 1, 1}, 4, "วันศุกร์"},
        {{2016, 1, 1}, 5, "1 ม.ค. 2559"},
        {{2023, 12, 31}, 1, "31 ธันวาคม 2566"},
        {{2023, 12, 31}, 4, "วันอาทิตย์"},
        {{2023, 12, 31}, 6, "31/12/ 2566"},
        {{2024, 3, 2}, 4, "วันเสาร์"},
        {{2024, 2, 29}, 4, "วันพฤหัสบดี"},
        {{2457, 1, 1}, 6, "1/1/ 3000"},
        {{9999, 12, 31}, 6, "31/12/10542"},  // a five-digit year fills the five positions
    };
    for (const Case& c : cases)
        EXPECT_EQ(thidate(c.date, c.format), tis(c.text)) << c.text << " format " << c.format;
}

TEST(Thidate, EmptyDateAndUnknownFormatGiveEmptyText) {
    for (int format = 1; format <= 6; ++format) EXPECT_EQ(thidate(Date{}, format), "");
    EXPECT_EQ(thidate(Date{2015, 2, 29}, 1), "");
    EXPECT_EQ(thidate(Date{2016, 2, 2}, 0), "");
    EXPECT_EQ(thidate(Date{2016, 2, 2}, 7), "");
}

TEST(Thidate, MonthNamesInOrder) {
    const char* full[] = {"มกราคม",  "กุมภาพันธ์", "มีนาคม",  "เมษายน", "พฤษภาคม",  "มิถุนายน",
                          "กรกฎาคม", "สิงหาคม",  "กันยายน", "ตุลาคม",  "พฤศจิกายน", "ธันวาคม"};
    const char* abbr[] = {"ม.ค.", "ก.พ.", "มี.ค.", "เม.ย.", "พ.ค.", "มิ.ย.",
                          "ก.ค.", "ส.ค.", "ก.ย.", "ต.ค.",  "พ.ย.", "ธ.ค."};
    for (int m = 1; m <= 12; ++m) {
        EXPECT_EQ(thai_month_name(m), tis(full[m - 1]));
        EXPECT_EQ(thai_month_name(m, true), tis(abbr[m - 1]));
        EXPECT_EQ(thidate(Date{2016, m, 1}, 2), tis(full[m - 1]));
        EXPECT_EQ(thidate(Date{2016, m, 1}, 3), tis(abbr[m - 1]));
    }
    EXPECT_EQ(thai_month_name(0), "");
    EXPECT_EQ(thai_month_name(13, true), "");
}

TEST(Num2thi, AmountsInThaiWords) {
    struct Case {
        money::Satang satang;
        const char* text;
    };
    const Case cases[] = {
        // The fixed texts.
        {100, "หนึ่งบาทถ้วน"},
        {101, "หนึ่งบาทหนึ่งสตางค์"},
        {1, "หนึ่งสตางค์"},
        // Satang only.
        {5, "ห้าสตางค์"},
        {10, "สิบสตางค์"},
        {11, "สิบเอ็ดสตางค์"},
        {20, "ยี่สิบสตางค์"},
        {21, "ยี่สิบเอ็ดสตางค์"},
        {99, "เก้าสิบเก้าสตางค์"},
        // The examples of the payment documents.
        {150, "หนึ่งบาทห้าสิบสตางค์"},
        {10005, "หนึ่งร้อยบาทห้าสตางค์"},
        {10100, "หนึ่งร้อยหนึ่งบาทถ้วน"},
        {11100, "หนึ่งร้อยสิบเอ็ดบาทถ้วน"},
        {100025, "หนึ่งพันบาทยี่สิบห้าสตางค์"},
        {110'000'000, "หนึ่งล้านหนึ่งแสนบาทถ้วน"},
        {200'000'100, "สองล้านหนึ่งบาทถ้วน"},
        {1'100'000'000, "สิบเอ็ดล้านบาทถ้วน"},
        {10'100'000'000, "หนึ่งร้อยเอ็ดล้านบาทถ้วน"},
        {100'000'000'000, "หนึ่งพันล้านบาทถ้วน"},
        {999'999'999'999, "เก้าพันเก้าร้อยเก้าสิบเก้าล้านเก้าแสนเก้าหมื่นเก้าพันเก้าร้อยเก้าสิบเก้าบาทเก้าสิบเก้าสตางค์"},
        {100'000'001, "หนึ่งล้านบาทหนึ่งสตางค์"},
        {1212, "สิบสองบาทสิบสองสตางค์"},
        // Tens and units of the baht.
        {1000, "สิบบาทถ้วน"},
        {1100, "สิบเอ็ดบาทถ้วน"},
        {2000, "ยี่สิบบาทถ้วน"},
        {2100, "ยี่สิบเอ็ดบาทถ้วน"},
        {2200, "ยี่สิบสองบาทถ้วน"},
        {200, "สองบาทถ้วน"},
        {1'100'000, "หนึ่งหมื่นหนึ่งพันบาทถ้วน"},
        {2'000'000, "สองหมื่นบาทถ้วน"},
        {1'234'567'89, "หนึ่งล้านสองแสนสามหมื่นสี่พันห้าร้อยหกสิบเจ็ดบาทแปดสิบเก้าสตางค์"},
        // The millions group: ล้าน closes it even when the millions digit is 0, and a millions
        // digit 1 reads เอ็ด from two million on.
        {100'000'000, "หนึ่งล้านบาทถ้วน"},
        {1'000'000'000, "สิบล้านบาทถ้วน"},
        {2'000'000'000, "ยี่สิบล้านบาทถ้วน"},
        {2'100'000'000, "ยี่สิบเอ็ดล้านบาทถ้วน"},
        {1'000'000'100, "สิบล้านหนึ่งบาทถ้วน"},
        {12'345'678'900, "หนึ่งร้อยยี่สิบสามล้านสี่แสนห้าหมื่นหกพันเจ็ดร้อยแปดสิบเก้าบาทถ้วน"},
        {100'100'000'000, "หนึ่งพันเอ็ดล้านบาทถ้วน"},
        {300'000'000'000, "สามพันล้านบาทถ้วน"},
        {500'000'001'100, "ห้าพันล้านสิบเอ็ดบาทถ้วน"},
        // Everyday pension amounts.
        {1'523'075, "หนึ่งหมื่นห้าพันสองร้อยสามสิบบาทเจ็ดสิบห้าสตางค์"},
        {4'020'101, "สี่หมื่นสองร้อยหนึ่งบาทหนึ่งสตางค์"},
    };
    for (const Case& c : cases) EXPECT_EQ(num2thi(c.satang), tis(c.text)) << c.text;
}

TEST(Num2thi, OutsideTheRangeGivesEmptyText) {
    for (money::Satang v :
         {money::Satang{0}, money::Satang{-1}, money::Satang{-100},
          money::Satang{1'000'000'000'000}, money::Satang{1'000'000'000'001},
          std::numeric_limits<money::Satang>::max(), std::numeric_limits<money::Satang>::min()})
        EXPECT_EQ(num2thi(v), "") << v;
}

TEST(Thaidate, WritesAndReadsDdMmYyyyWithTheBuddhistYear) {
    struct Case {
        Date date;
        const char* text;
    };
    const Case cases[] = {
        {{2016, 2, 26}, "26/02/2559"},
        {{2016, 2, 29}, "29/02/2559"},
        {{2016, 1, 1}, "01/01/2559"},
        {{1957, 12, 31}, "31/12/2500"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(thaidate(c.date), c.text);
        EXPECT_EQ(EnglishDate(c.text), c.date) << c.text;
    }
    EXPECT_EQ(thaidate(Date{}), "");
}

TEST(EnglishDate, ReadsTheFirstSixAndTheLastFourCharacters) {
    struct Case {
        const char* text;
        Date date;  // Date{} = empty
    };
    const Case cases[] = {
        {"29/02/2559", {2016, 2, 29}},
        {"29/02/2558", {}},  // 2015 has no 29 February
        {"", {}},
        {"          ", {}},
        {"26/02/ 2559", {2016, 2, 26}},   // thidate format 6 style, blank before the year
        {"26/02/2559  ", {2016, 2, 26}},  // padded text field
        {" 2/ 2/ 2559", {2016, 2, 2}},
        {"31/04/2559", {}},
        {"00/01/2559", {}},
        {"01/13/2559", {}},
        {"01/00/2559", {}},
        {"01/01/0543", {}},  // Christian year 0
        {"01/01/0544", {1, 1, 1}},
        {"26-02-2559", {}},
        {"2/2/2559", {}},  // too short for dd/mm/yyyy
        {"aa/02/2559", {}},
        {"26/02/25x9", {}},
        {"26/02/2016", {1473, 2, 26}},  // a Christian year is read as Buddhist
    };
    for (const Case& c : cases) EXPECT_EQ(EnglishDate(c.text), c.date) << '"' << c.text << '"';
}

}  // namespace
}  // namespace kelvara
