#include <gtest/gtest.h>

#include "base/date.h"

namespace kelvara {
namespace {

TEST(Date, Weekday) {
    struct Case {
        Date date;
        int weekday;
    };
    const Case cases[] = {
        {{2016, 2, 2}, 2},   {{2016, 1, 1}, 5},   {{2000, 1, 1}, 6}, {{2000, 2, 29}, 2},
        {{2023, 12, 31}, 0}, {{2024, 3, 1}, 5},   {{1900, 3, 1}, 4}, {{1970, 1, 1}, 4},
        {{1, 1, 1}, 1},      {{9999, 12, 31}, 5},
    };
    for (const Case& c : cases) EXPECT_EQ(c.date.weekday(), c.weekday) << c.date.to_dbf();
}

TEST(Date, LeapDaysAndMonthLengths) {
    EXPECT_EQ(Date::days_in_month(2016, 2), 29);
    EXPECT_EQ(Date::days_in_month(2015, 2), 28);
    EXPECT_EQ(Date::days_in_month(1900, 2), 28);
    EXPECT_EQ(Date::days_in_month(2000, 2), 29);
    EXPECT_EQ(Date::days_in_month(2023, 4), 30);
    EXPECT_EQ(Date::days_in_month(2023, 12), 31);
    EXPECT_EQ(Date::days_in_month(2023, 13), 0);
    EXPECT_TRUE((Date{2000, 2, 29}.valid()));
    EXPECT_FALSE((Date{1900, 2, 29}.valid()));
    EXPECT_FALSE((Date{2023, 4, 31}.valid()));
    EXPECT_FALSE(Date{}.valid());
}

TEST(Date, DbfFormRoundTripsAndRefusesWhatIsNoDate) {
    EXPECT_EQ((Date{2016, 2, 9}.to_dbf()), "20160209");
    EXPECT_EQ(Date{}.to_dbf(), "        ");
    EXPECT_EQ(Date::from_dbf("20160229"), (Date{2016, 2, 29}));
    EXPECT_EQ(Date::from_dbf("00010101"), (Date{1, 1, 1}));
    for (const char* bad : {"", "        ", "20150229", "20161301", "20160100", "2016022",
                            "201602290", "2016-2-9", " 2016029", "abcdefgh"})
        EXPECT_FALSE(Date::from_dbf(bad).valid()) << '"' << bad << '"';
}

}  // namespace
}  // namespace kelvara
