// The working-month, office and bank screens and their commands, on a real first-run data folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "admin/bank.h"
#include "admin_root.h"
#include "base/error.h"
#include "cli/commands.h"
#include "screens/bbank.h"
#include "screens/bmonth.h"
#include "screens/boffice.h"
#include "screens/dialogs.h"
#include "store/catalogue.h"
#include "store/lookups.h"
#include "support/fault_fs.h"

namespace kelvara::screens {
namespace {

namespace stdfs = std::filesystem;
using testing::Values;

// ---------------------------------------------------------------------------------------------
// The working month

class MonthScreen : public testing::AdminRoot {
  protected:
    void SetUp() override {
        AdminRoot::SetUp();
        // The first month with data is October 2558, the month chosen last February 2559.
        set_month("5810", "5902", "26/02/2016");
    }
    ScriptedDialogs dialogs;
    Session session;

    // Chooses month `m` of the year `year` on an open screen.
    static void choose(WorkingMonth& s, int m, const std::string& year) {
        for (std::size_t i = 0; i < s.months().size(); ++i)
            if (s.months()[i].number == m) s.choose_month(i);
        for (std::size_t i = 0; i < s.years().size(); ++i)
            if (s.years()[i] == year) s.choose_year(i);
    }
};

TEST_F(MonthScreen, OpensOnTheStoredMonthWithItsYearsAndDate) {
    WorkingMonth s(dialogs, session);
    s.open();
    EXPECT_TRUE(session.menu_locked);
    EXPECT_EQ(s.years(), (std::vector<std::string>{"2558", "2559"}));
    ASSERT_EQ(s.months().size(), 12u);
    EXPECT_EQ(s.months()[1].text, "กุมภาพันธ์");
    EXPECT_EQ(s.month_index(), 1u);
    EXPECT_EQ(s.year_index(), 1u);
    EXPECT_EQ(s.date_text(), "26/02/2559");
    EXPECT_TRUE(s.ok_enabled());
    s.close();
    EXPECT_FALSE(session.menu_locked);
}

TEST_F(MonthScreen, AcceptedAndRefusedMonths) {
    struct Case {
        const char* what;
        int month;
        const char* year;
        const char* typed;    // "" leaves the date box alone
        const char* message;  // "" for an accepted month
        const char* bankid;   // the month-end record afterwards
        const char* ddesc;
    };
    const Case cases[] = {
        {"February to March: the last weekday, a Thursday", 3, "2559", "", "", "31/03/2016",
         "31 มีนาคม 2559"},
        {"a typed date of the new month is kept", 3, "2559", "15/03/2559", "", "15/03/2016",
         "15 มีนาคม 2559"},
        {"a typed date of another month gives way", 3, "2559", "15/04/2559", "", "31/03/2016",
         "31 มีนาคม 2559"},
        {"the same month a year later is another month", 3, "2559", "26/03/2558", "",
         "31/03/2016", "31 มีนาคม 2559"},
        {"November of the first year", 11, "2558", "", "", "30/11/2015", "30 พฤศจิกายน 2558"},
        {"before the first month", 9, "2558", "15/09/2558", "ไม่มีข้อมูลเดือนที่เลือก",
         "26/02/2016", "26 กุมภาพันธ์ 2559"},
        {"two months past the last", 4, "2559", "", "ไม่สามารถเลื่อนเดือนเกิน 1 เดือนได้",
         "26/02/2016", "26 กุมภาพันธ์ 2559"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_month("5810", "5902", "26/02/2016");
        {
            table::Table t = store::open_table("BDesc");
            for (table::RowId r : t.rows())
                if (t.text(r, "dcode") == "ZAB")
                    t.set_text(r, "ddesc", cp874::tis("26 กุมภาพันธ์ 2559"));
            t.save();
            table::Table::close_all();
        }
        dialogs.said.clear();
        session.xmonth = "5902";
        WorkingMonth s(dialogs, session);
        s.open();
        choose(s, c.month, c.year);
        if (*c.typed) ASSERT_TRUE(s.leave_date(c.typed));
        const bool accepted = s.ok();
        EXPECT_EQ(accepted, *c.message == 0);
        EXPECT_EQ(dialogs.last(), c.message);
        if (!accepted) {
            // The choice goes back to what is stored; the screen stays open.
            EXPECT_TRUE(s.is_open());
            EXPECT_EQ(s.month_index(), 1u);
            EXPECT_EQ(s.date_text(), "26/02/2559");
            EXPECT_EQ(session.xmonth, "5902");
            s.close();
        } else {
            EXPECT_FALSE(s.is_open());
            EXPECT_FALSE(session.menu_locked);
            const std::string yymm = std::string(c.year).substr(2, 2) +
                                     (c.month < 10 ? "0" : "") + std::to_string(c.month);
            EXPECT_EQ(session.xmonth, yymm);
            EXPECT_EQ(first("DateCfg", "datenow"), yymm);
            EXPECT_EQ(first("DateCfg", "ntyear"), c.year);
            EXPECT_EQ(store::read_xmonth(), yymm);
        }
        EXPECT_EQ(zab("bankid"), c.bankid);
        EXPECT_EQ(zab("ddesc"), c.ddesc);
        EXPECT_EQ(first("DateCfg", "datefirst"), "5810");
    }
}

TEST_F(MonthScreen, AnInvalidDateEmptiesTheBoxAndDisablesOk) {
    WorkingMonth s(dialogs, session);
    s.open();
    EXPECT_FALSE(s.leave_date("31/02/2559"));
    EXPECT_EQ(s.date_text(), "");
    EXPECT_FALSE(s.ok_enabled());
    EXPECT_FALSE(s.ok());
    EXPECT_TRUE(s.leave_date("29/02/2559")) << "2016 is a leap year";
    EXPECT_TRUE(s.ok_enabled());
}

TEST_F(MonthScreen, MovingBackMovesTheUpperBoundBack) {
    // Months long past: today's date no longer brings the next year into the list, yet January
    // after the December moved back to must still be reachable.
    {
        WorkingMonth s(dialogs, session);
        s.open();
        choose(s, 12, "2558");
        ASSERT_TRUE(s.ok());
    }
    EXPECT_EQ(zab("bankid"), "31/12/2015");
    WorkingMonth s(dialogs, session);
    s.open();
    choose(s, 2, "2559");
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(dialogs.last(), "ไม่สามารถเลื่อนเดือนเกิน 1 เดือนได้");
    choose(s, 1, "2559");
    EXPECT_TRUE(s.ok());
    EXPECT_EQ(zab("bankid"), "29/01/2016");
}

TEST_F(MonthScreen, DecemberOffersTheNextYearAndEndsOnItsLastWeekday) {
    set_month("5810", "5912", "26/12/2016");
    clock::set_today(Date{2016, 12, 20});
    WorkingMonth s(dialogs, session);
    s.open();
    EXPECT_EQ(s.years(), (std::vector<std::string>{"2558", "2559", "2560"}));
    choose(s, 1, "2560");
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(first("DateCfg", "datenow"), "6001");
    EXPECT_EQ(first("DateCfg", "ntyear"), "2560");
    EXPECT_EQ(zab("bankid"), "31/01/2017");
}

TEST_F(MonthScreen, FollowingMonthDataKeepTheMonthEndDate) {
    const stdfs::path backp = root_ / "Salary" / "BackP59";
    stdfs::create_directories(backp);
    store::create_table("BDesc", store::bdesc_layout()).close();  // put back below
    table::Table::close_all();
    SetUp();  // a fresh folder, with the file of April 2559 kept by another program
    stdfs::create_directories(root_ / "Salary" / "BackP59");
    table::Table::create(root_ / "Salary" / "BackP59" / "Sala5904.dbf", {table::Field::C("x", 1)})
        .close();
    WorkingMonth s(dialogs, session);
    s.open();
    choose(s, 3, "2559");
    ASSERT_TRUE(s.leave_date("15/03/2559"));
    EXPECT_TRUE(s.ok());
    EXPECT_FALSE(s.is_open());
    EXPECT_EQ(session.xmonth, "5903");
    EXPECT_EQ(first("DateCfg", "datenow"), "5903");
    EXPECT_EQ(zab("bankid"), "26/02/2016");
    EXPECT_NE(dialogs.last().find("5904"), std::string::npos) << dialogs.last();
    EXPECT_NE(dialogs.last().find("Sala5904.dbf"), std::string::npos);
}

TEST_F(MonthScreen, TheMonthAndItsDateAreWrittenTogetherOrNotAtAll) {
    testing::FaultFileSystem faults;
    fs::ScopedFileSystem use(faults);
    for (int step = 1;; ++step) {
        set_month("5810", "5902", "26/02/2016");
        faults.fail_at(step);
        bool done = false;
        {
            WorkingMonth s(dialogs, session);
            s.open();
            choose(s, 3, "2559");
            try {
                done = s.ok();
            } catch (const Error&) {
            }
        }
        const bool failed = faults.failed();
        faults.fail_at(0);
        table::Table::close_all();
        SCOPED_TRACE(step);
        const std::string now = first("DateCfg", "datenow"), date = zab("bankid");
        if (!failed) {
            EXPECT_TRUE(done);
            EXPECT_EQ(now, "5903");
            EXPECT_EQ(date, "31/03/2016");
            break;
        }
        EXPECT_TRUE((now == "5902" && date == "26/02/2016") || (now == "5903" && date == "31/03/2016"))
            << now << " " << date;
        ASSERT_LT(step, 200);
    }
}

}  // namespace
}  // namespace kelvara::screens
