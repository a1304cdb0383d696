// The rules of the administration layer that need no data folder: the year list, the month
// bounds, the month-end date, the office name's parts and the matching of accounts to branches.
#include <gtest/gtest.h>

#include "admin/bank.h"
#include "admin/month.h"
#include "admin/office.h"
#include "base/cp874.h"

namespace kelvara::admin {
namespace {

using cp874::tis;
using Years = std::vector<std::string>;

TEST(WorkingMonthRules, YearList) {
    struct Case {
        const char* datefirst;
        const char* datenow;
        Date today;
        Years years;
    };
    const Case cases[] = {
        {"5810", "5902", {2016, 2, 10}, {"2558", "2559"}},
        {"5903", "5903", {2016, 3, 10}, {"2559"}},
        {"5703", "5905", {2016, 5, 10}, {"2557", "2558", "2559"}},
        // December: the year of today plus 32 days joins, so January can be chosen.
        {"5901", "5912", {2016, 12, 5}, {"2559", "2560"}},
        // ... and the year after the December, also when today lies beyond it; each year once.
        {"5901", "5912", {2016, 11, 20}, {"2559", "2560"}},
        {"5810", "5812", {2026, 3, 15}, {"2558", "2569", "2559"}},
        {"5901", "5912", {2016, 12, 5}, {"2559", "2560"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.datefirst) + " " + c.datenow);
        EXPECT_EQ(year_list(c.datefirst, c.datenow, c.today), c.years);
    }
}

TEST(WorkingMonthRules, TheChosenMonthLiesBetweenTheFirstMonthAndOneMonthPastTheLast) {
    struct Case {
        const char* chosen;
        const char* datefirst;
        const char* datenow;
        MonthCheck check;
    };
    const Case cases[] = {
        {"5811", "5810", "5902", MonthCheck::Accepted},
        {"5809", "5810", "5902", MonthCheck::BeforeFirst},
        {"5904", "5810", "5902", MonthCheck::TooFar},
        {"5903", "5810", "5902", MonthCheck::Accepted},
        {"5810", "5810", "5902", MonthCheck::Accepted},
        {"6001", "5810", "5912", MonthCheck::Accepted},
        {"6002", "5810", "5912", MonthCheck::TooFar},
        // After moving back to 5811 the bound moves back with it.
        {"5901", "5810", "5811", MonthCheck::TooFar},
        {"5812", "5810", "5811", MonthCheck::Accepted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        EXPECT_EQ(check_month(c.chosen, c.datefirst, c.datenow), c.check);
    }
    EXPECT_EQ(next_month("5912"), "6001");
    EXPECT_EQ(next_month("5902"), "5903");
    EXPECT_EQ(next_month("5913"), "");
}

TEST(WorkingMonthRules, MonthEndIsTheLastWeekday) {
    struct Case {
        const char* yymm;
        Date day;
    };
    const Case cases[] = {
        {"5903", {2016, 3, 31}},   // a Thursday
        {"5904", {2016, 4, 29}},   // the 30th is a Saturday
        {"5907", {2016, 7, 29}},   // the 31st is a Sunday
        {"5912", {2016, 12, 30}},  // looked for back from 1 January 2017; the 31st is a Saturday
        {"5902", {2016, 2, 29}},   // a leap year, a Monday
        {"6012", {2017, 12, 29}},  // the 31st is a Sunday
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yymm);
        EXPECT_EQ(last_weekday(c.yymm), c.day);
    }
    EXPECT_EQ(stored_date({2016, 3, 31}), "31/03/2016");
    EXPECT_EQ(read_stored_date("31/03/2016"), (Date{2016, 3, 31}));
    EXPECT_FALSE(read_stored_date("31/02/2016").valid());
}

TEST(OfficeRules, FirstWordAndAreaNumber) {
    struct Case {
        const char* name;
        const char* word;
        const char* area;
    };
    const Case cases[] = {
        {"สพป.ตัวอย่าง เขต 2", "สพป.ตัวอย่าง ", "2"},
        {"สพป.ตัวอย่าง เขต 2   ", "สพป.ตัวอย่าง ", "2"},
        {"สำนักงานเขตพื้นที่การศึกษาตัวอย่าง", "สำนักงานเขตพื้นที่การศึกษาตัวอย่าง ", " "},
        {"สพป.ตัวอย่าง เขต 10", "สพป.ตัวอย่าง ", " "},
        {"  สพป.ตัวอย่าง เขต 3", "สพป.ตัวอย่าง ", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(first_word(tis(c.name)), tis(c.word));
        EXPECT_EQ(area_number(tis(c.name)), c.area);
    }
}

TEST(BankRules, AccountsMatchTheLastBranchWhosePrefixBeginsThem) {
    struct Case {
        const char* what;
        std::vector<Branch> branches;
        std::vector<std::string_view> accounts;
        std::vector<std::string> codes;
    };
    const Case cases[] = {
        {"123 and 124",
         {{"123", "001"}, {"124", "002"}},
         {"1234567890", "1240000000", "1250000000"},
         {"001", "002", "999"}},
        {"a six-digit row after a three-digit row",
         {{"020", "001"}, {"020012", "002"}},
         {"020012345678", "020999999999"},
         {"002", "001"}},
        {"a three-digit row after a six-digit row",
         {{"020012", "001"}, {"020", "002"}},
         {"020012345678", "020999999999"},
         {"002", "002"}},
        {"two rows of one prefix: the later decides",
         {{"123", "001"}, {"123", "005"}},
         {"1239"},
         {"005"}},
        {"a blank prefix begins nothing", {{"", "003"}}, {"1234567890", ""}, {"999", "999"}},
        {"an account shorter than the prefix", {{"123456", "001"}}, {"1234"}, {"999"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(match_accounts(c.branches, c.accounts), c.codes);
    }
}

TEST(BankRules, KindFromTheOldBankName) {
    EXPECT_EQ(kind_from_bank_name(tis("ธนาคาร ธกส. สาขาเมือง")), "ACB");
    EXPECT_EQ(kind_from_bank_name(tis("ธนาคารออมสิน")), "GSB");
    EXPECT_EQ(kind_from_bank_name(tis("กรุงศรีอยุธยา")), "KSB");
    EXPECT_EQ(kind_from_bank_name(tis("ธนาคารกรุงไทย สาขาตลาด")), "KTB");
    EXPECT_EQ(kind_from_bank_name(tis("ทหารไทย")), "TMB");
    EXPECT_EQ(kind_from_bank_name(tis("ไทยพาณิชย์")), "TCB");
    EXPECT_EQ(kind_from_bank_name(tis("ออมสิน ใกล้กรุงไทย")), "KTB") << "a later rule wins";
    EXPECT_EQ(kind_from_bank_name(tis("ธนาคารกรุงเทพ")), "");
}

}  // namespace
}  // namespace kelvara::admin
