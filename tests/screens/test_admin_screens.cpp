// The working-month, office and bank screens and their commands, on a real first-run data folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "admin/bank.h"
#include "base/error.h"
#include "base/paths.h"
#include "cli/commands.h"
#include "screens/bank_screen.h"
#include "screens/dialogs.h"
#include "screens/office_settings.h"
#include "screens/working_month.h"
#include "store/catalogue.h"
#include "store/lookups.h"
#include "support/fault_fs.h"
#include "tests/admin/admin_root.h"

namespace kelvara::screens {
namespace {

namespace stdfs = std::filesystem;
using testing::Values;

// ---------------------------------------------------------------------------------------------
// The working month

class MonthScreen : public testing::AdminRoot {
  protected:
    // The base set-up runs first because set_month writes into the data folder it prepares. Months
    // are kept as yymm in the Buddhist calendar, which runs 543 years ahead: 5902 is February
    // 2559, that is 2016. The month-end record keeps its date with the Gregorian year, hence
    // 26/02/2016, while the screen shows 26/02/2559.
    void SetUp() override {
        AdminRoot::SetUp();
        // The first month with data is October 2558, the month chosen last February 2559.
        set_month("5810", "5902", "26/02/2016");
    }
    ScriptedDialogs dialogs;
    // The screens work on this session and on the scripted dialogs, not on copies, so a test can
    // read the menu lock, the month and the last message after the screen has gone.
    Session session;

    // Chooses month `m` of the year `year` on an open screen.
    static void choose(WorkingMonth& s, int m, const std::string& year) {
        // Picks by the month's number and the year's text instead of a fixed index, since the year
        // list differs from test to test. A month or year that is not offered leaves the earlier
        // choice standing without any failure, so a test must ask only for years the screen lists.
        for (std::size_t i = 0; i < s.months().size(); ++i)
            if (s.months()[i].number == m) s.choose_month(i);
        for (std::size_t i = 0; i < s.years().size(); ++i)
            if (s.years()[i] == year) s.choose_year(i);
    }
};

TEST_F(MonthScreen, OpensOnTheStoredMonthWithItsYearsAndDate) {
    WorkingMonth s(dialogs, session);
    s.open();
    // The menu stays locked from open() until close(), so every way of leaving the screen has to
    // release it. The other tests check the same pair after an accepted month.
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
    // The allowed range runs from the first month with data to one month past the stored one, here
    // 5810 to 5903. 5809 and 5904 therefore lie just outside it. A typed date counts only if both
    // its month and its year match the choice: 15/04/2559 and 26/03/2558 both give way to
    // 31/03/2016. Without a usable date, the last weekday of the month is taken.
    const Case cases[] = {
        {"February to March: the last weekday, a Thursday", 3, "2559", "", "", "31/03/2016",
         "31 มีนาคม 2559"},
        {"a typed date of the new month is kept", 3, "2559", "15/03/2559", "", "15/03/2016",
         "15 มีนาคม 2559"},
        {"a typed date of another month gives way", 3, "2559", "15/04/2559", "", "31/03/2016",
         "31 มีนาคม 2559"},
        {"the same month a year later is another month", 3, "2559", "26/03/2558", "", "31/03/2016",
         "31 มีนาคม 2559"},
        {"November of the first year", 11, "2558", "", "", "30/11/2015", "30 พฤศจิกายน 2558"},
        {"before the first month", 9, "2558", "15/09/2558", "ไม่มีข้อมูลเดือนที่เลือก", "26/02/2016",
         "26 กุมภาพันธ์ 2559"},
        {"two months past the last", 4, "2559", "", "ไม่สามารถเลื่อนเดือนเกิน 1 เดือนได้", "26/02/2016",
         "26 กุมภาพันธ์ 2559"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An accepted case moves the stored month, so each case starts again from February 2559.
        // Without this, the refused cases at the end would be judged against the month left by the
        // case before them.
        set_month("5810", "5902", "26/02/2016");
        {
            table::Table t = store::open_table("BDesc");
            // The description of the ZAB row is also rewritten by an accepted month, and the
            // refused cases expect the February text to be untouched. It is put back here,
            // converted to the Thai code page the table text is given in.
            for (table::RowId r : t.rows())
                if (t.text(r, "dcode") == "ZAB")
                    t.set_text(r, "ddesc", cp874::tis("26 กุมภาพันธ์ 2559"));
            t.save();
            // No table stays open from the preparation, so the screen starts from what was saved.
            table::Table::close_all();
        }
        // An accepted month is expected to leave dialogs.last() empty, which can only be checked
        // once the messages of earlier cases are gone.
        dialogs.said.clear();
        session.xmonth = "5902";
        WorkingMonth s(dialogs, session);
        s.open();
        choose(s, c.month, c.year);
        // leave_date() judges only whether the date exists in the calendar. A date of another
        // month therefore passes here and is replaced later, in ok().
        if (*c.typed) ASSERT_TRUE(s.leave_date(c.typed));
        const bool accepted = s.ok();
        // An empty message in the case marks an accepted month, so the same field decides both the
        // expected result and the expected text.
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
            // Builds the stored form from the choice: "2559" gives "59" and month 3 gives "03", so
            // "5903"; month 11 of "2558" gives "5811" without the padding zero.
            const std::string yymm = std::string(c.year).substr(2, 2) + (c.month < 10 ? "0" : "") +
                                     std::to_string(c.month);
            EXPECT_EQ(session.xmonth, yymm);
            EXPECT_EQ(first("DateCfg", "datenow"), yymm);
            EXPECT_EQ(first("DateCfg", "ntyear"), c.year);
            // The month is held in several places: the session, two fields of DateCfg and whatever
            // read_xmonth() reads. They have to agree after a move.
            EXPECT_EQ(store::read_xmonth(), yymm);
        }
        EXPECT_EQ(zab("bankid"), c.bankid);
        EXPECT_EQ(zab("ddesc"), c.ddesc);
        // Neither an accepted nor a refused month may shift the lower bound, otherwise earlier
        // months would become unreachable or months without data selectable.
        EXPECT_EQ(first("DateCfg", "datefirst"), "5810");
    }
}

TEST_F(MonthScreen, AnInvalidDateStaysAsTypedIsToldAndDisablesOk) {
    WorkingMonth s(dialogs, session);
    s.open();
    // An impossible date is kept in the box so the user can correct it. ok() must refuse by itself
    // too, not only through the disabled button, because it can be called directly. A following
    // valid date enables it again.
    EXPECT_FALSE(s.leave_date("31/02/2559"));
    EXPECT_EQ(s.date_text(), "31/02/2559");
    EXPECT_NE(dialogs.last().find("\"31/02/2559\" ไม่ใช่วันที่ในปฏิทิน"), std::string::npos)
        << dialogs.last();
    EXPECT_FALSE(s.ok_enabled());
    EXPECT_FALSE(s.ok());
    EXPECT_TRUE(s.leave_date("29/02/2559")) << "2016 is a leap year";
    EXPECT_TRUE(s.ok_enabled());
}

TEST_F(MonthScreen, MovingBackMovesTheUpperBoundBack) {
    // Months long past: today's date no longer brings the next year into the list, yet January
    // after the December moved back to must still be reachable.
    {
        // The first screen lives in its own block, so the second one reads the month back from the
        // stored tables and not from anything the first one still held.
        WorkingMonth s(dialogs, session);
        s.open();
        choose(s, 12, "2558");
        ASSERT_TRUE(s.ok());
    }
    EXPECT_EQ(zab("bankid"), "31/12/2015");
    WorkingMonth s(dialogs, session);
    s.open();
    // With December 2558 stored, the limit is January 2559. February is now two months ahead and
    // is refused, although it was the stored month when the test began.
    choose(s, 2, "2559");
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(dialogs.last(), "ไม่สามารถเลื่อนเดือนเกิน 1 เดือนได้");
    // The refusal has put both lists back to the stored month, so month and year have to be chosen
    // again. 31 January 2016 is a Sunday, which makes Friday the 29th the last weekday.
    choose(s, 1, "2559");
    EXPECT_TRUE(s.ok());
    EXPECT_EQ(zab("bankid"), "29/01/2016");
}

TEST_F(MonthScreen, DecemberOffersTheNextYearAndEndsOnItsLastWeekday) {
    set_month("5810", "5912", "26/12/2016");
    // Both the stored month and the clock stand in December 2559, so the following year has to be
    // offered before it has begun. Moving on changes the year part as well: 2560 gives 6001, and
    // 31 January 2017 is a Tuesday, so no weekday adjustment is needed.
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
    // The data of April 2559, kept by another program.
    stdfs::create_directories(root_ / "Salary" / "BackP59");
    // The file is found by its name: the folder carries the year and the file the month after the
    // one chosen below. One empty table is enough to count as data of the following month.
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
    // The month itself moves to 5903, but the month-end date stays at the old one even though a
    // valid date of March was typed. The message has to name both the later month and the file, so
    // the user can see why.
    EXPECT_EQ(zab("bankid"), "26/02/2016");
    EXPECT_NE(dialogs.last().find("5904"), std::string::npos) << dialogs.last();
    EXPECT_NE(dialogs.last().find("Sala5904.dbf"), std::string::npos);
}

TEST_F(MonthScreen, TheMonthAndItsDateAreWrittenTogetherOrNotAtAll) {
    testing::FaultFileSystem faults;
    fs::ScopedFileSystem use(faults);
    // Each round makes one later file operation fail, until a round gets through without reaching
    // the failing one. That way every point at which the save can break off is tried without
    // knowing how many there are.
    for (int step = 1;; ++step) {
        // Runs while no failure is armed, so the preparation cannot fail and the count begins with
        // the screen's own operations.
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
        // The result is taken before the failure is disarmed, and disarming comes before the
        // tables are read back, so that the check itself does not hit the injected error.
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
        // Only the two complete states are allowed. A month of 5903 beside a date of 26/02/2016,
        // or the reverse, would mean that the two tables were not committed as one.
        EXPECT_TRUE((now == "5902" && date == "26/02/2016") ||
                    (now == "5903" && date == "31/03/2016"))
            << now << " " << date;
        // Stops the test if no round ever completes without a failure, which would otherwise loop
        // for ever.
        ASSERT_LT(step, 200);
    }
}

// ---------------------------------------------------------------------------------------------
// The office settings

// The real file system, except that nothing may be created in one folder (a system folder the
// account has no right to write).
class RefusingFolder : public fs::FileSystem {
  public:
    explicit RefusingFolder(stdfs::path dir) : dir_(std::move(dir)) {}
    std::unique_ptr<fs::WritableFile> create(const stdfs::path& p) override {
        // Compares the parent folder as written, so the path given to the constructor must be
        // spelled as the code under test spells it, and subfolders are not covered. Only creating
        // a file is refused; renaming and removing there still reach the real file system.
        if (p.parent_path() == dir_) throw Error(ErrorKind::Io, "ไม่มีสิทธิ์เขียนแฟ้ม", p);
        return fs::real().create(p);
    }
    std::string read_file(const stdfs::path& p) override { return fs::real().read_file(p); }
    void rename(const stdfs::path& a, const stdfs::path& b) override { fs::real().rename(a, b); }
    void remove(const stdfs::path& p) override { fs::real().remove(p); }
    void sync_dir(const stdfs::path& d) override { fs::real().sync_dir(d); }
    void create_dirs(const stdfs::path& d) override { fs::real().create_dirs(d); }

  private:
    stdfs::path dir_;
};

class OfficeScreen : public testing::AdminRoot {
  protected:
    ScriptedDialogs dialogs;
    Session session;
    // Turns a field name into the index that value(), set_value() and width() take, so the tests
    // do not depend on the order of the boxes.
    static std::size_t box(const char* field) { return OfficeSettings::box_of(field); }
    static std::vector<std::string> setsala() {
        // This table lies in the system folder, not among the data tables, so its full path is
        // passed and the table name is left empty.
        return rows_of("", {"scode", "sname", "cha", "amp", "tam", "area_id"},
                       store::GetSysDir() / "setsala.dbf");
    }
    static std::vector<std::string> ketcode() {
        return rows_of("ketcode", {"ketname", "ket", "area_id"});
    }
    // Sets the office name and saves, as the user would.
    void save_name(const std::string& name) {
        OfficeSettings s(dialogs, session);
        s.open();
        // A failed ASSERT in a helper ends only the helper, not the calling test. The caller then
        // goes on and fails at its own expectations.
        ASSERT_TRUE(s.set_value(box("name"), name));
        s.save();
        EXPECT_FALSE(s.is_open());
    }
};

TEST_F(OfficeScreen, OpeningWidensTheWorkGroupAndGivesItsDefault) {
    struct Case {
        const char* budname;
        const char* after;
    };
    // A blank group and the first name are both replaced by the default, while the third name is
    // kept although it differs from the default. Opening must therefore not overwrite every name
    // that is not the default.
    const Case cases[] = {
        {"คลังจังหวัดตัวอย่าง", "กลุ่มบริหารการเงินและสินทรัพย์"},
        {"", "กลุ่มบริหารการเงินและสินทรัพย์"},
        {"กลุ่มบริหารงานการเงิน", "กลุ่มบริหารงานการเงิน"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.budname);
        {
            table::Table t = store::open_table("organize");
            t.set_text(t.rows().front(), "budname", cp874::tis(c.budname));
            t.save();
            t.close();
        }
        OfficeSettings s(dialogs, session);
        s.open();
        EXPECT_TRUE(session.menu_locked);
        EXPECT_EQ(s.width(box("budname")), 50);
        EXPECT_EQ(s.value(box("budname")), c.after);
        s.close();  // without saving: the default stays written
        EXPECT_FALSE(session.menu_locked);
        EXPECT_EQ(first("organize", "budname"), c.after);
    }
}

TEST_F(OfficeScreen, SavingWritesSetsalaAndKeepsOnlyTheOfficesKetcodeRow) {
    fill("ketcode", {{{"ketname", "สพป.ตัวอย่างใหม่"},
                      {"ket", "2"},
                      {"area_id", "8802"},
                      {"cha", "88"},
                      {"amp", "8802"}},
                     {{"ketname", "สพป.ตัวอย่าง"},
                      {"ket", "1"},
                      {"area_id", "9901"},
                      {"cha", "99"},
                      {"amp", "9901"}},
                     {{"ketname", "สพป.ตัวอย่าง"},
                      {"ket", "2"},
                      {"area_id", "9902"},
                      {"cha", "99"},
                      {"amp", "9902"}}});
    // The name is matched in two parts: the text before the area must equal ketname and the
    // closing number must equal ket. Of the three rows, the first has only the number right and
    // the second only the name; the third has both and is the one that stays.
    save_name("สพป.ตัวอย่าง เขต 2");
    EXPECT_EQ(first("organize", "name"), "สพป.ตัวอย่าง เขต 2");
    // The province, district and area codes come from the matching ketcode row, and the fifth
    // column is the district code with 01 added: 9902 gives 990201. The name is stored whole,
    // including its area number.
    const std::vector<std::string> office = {"001|สพป.ตัวอย่าง เขต 2|99|9902|990201|9902"};
    EXPECT_EQ(setsala(), office);
    EXPECT_EQ(ketcode(), (std::vector<std::string>{"สพป.ตัวอย่าง|2|9902"}));
    // Saving again finds the same row and changes nothing more.
    save_name("สพป.ตัวอย่าง เขต 2");
    EXPECT_EQ(setsala(), office);
    EXPECT_EQ(ketcode(), (std::vector<std::string>{"สพป.ตัวอย่าง|2|9902"}));
    EXPECT_TRUE(dialogs.said.empty()) << dialogs.last();
}

TEST_F(OfficeScreen, ANameEndingInALetterFindsOnlyARowWithoutAreaNumber) {
    fill("ketcode", {{{"ketname", "สพป.ตัวอย่าง"},
                      {"ket", "1"},
                      {"area_id", "9901"},
                      {"cha", "99"},
                      {"amp", "9901"}},
                     {{"ketname", "สพป.ตัวอย่าง"},
                      {"ket", ""},
                      {"area_id", "9900"},
                      {"cha", "99"},
                      {"amp", "9900"}}});
    // The first row has the same ketname but carries an area number, so it must not be taken for
    // an office whose name has none. The row with the blank number supplies the codes, and the
    // numbered one is removed.
    save_name("สพป.ตัวอย่าง");
    EXPECT_EQ(setsala(), (std::vector<std::string>{"001|สพป.ตัวอย่าง|99|9900|990001|9900"}));
    EXPECT_EQ(ketcode(), (std::vector<std::string>{"สพป.ตัวอย่าง||9900"}));

    // No row of the office: ketcode stays as it is, setsala gets the name alone.
    fill("ketcode", {{{"ketname", "สพป.อื่น"}, {"ket", "1"}}, {{"ketname", "สพป.อื่น"}, {"ket", "2"}}});
    // Removes the row written by the save above. Otherwise its codes could remain and hide whether
    // a name without a match really gets blank ones.
    stdfs::remove(store::GetSysDir() / "setsala.dbf");
    save_name("สพป.ตัวอย่าง เขต 3");
    EXPECT_EQ(setsala(), (std::vector<std::string>{"001|สพป.ตัวอย่าง เขต 3||||"}));
    EXPECT_EQ(ketcode().size(), 2u);
}

TEST_F(OfficeScreen, ARefusedSystemFolderWritesNothingAndKeepsTheChanges) {
    fill("ketcode", {{{"ketname", "สพป.ตัวอย่าง"}, {"ket", "2"}, {"area_id", "9902"}},
                     {{"ketname", "สพป.อื่น"}, {"ket", "1"}, {"area_id", "9801"}}});
    const std::vector<std::string> before = ketcode();
    const stdfs::path sysdir = store::GetSysDir();
    RefusingFolder refusing(sysdir);
    OfficeSettings s(dialogs, session);
    s.open();
    // Taken after open(), because opening can itself widen the work-group field and write its
    // default. A copy from before would differ even if the save wrote nothing.
    const std::string organize_before = fs::real().read_file(store::table_file("organize"));
    ASSERT_TRUE(s.set_value(box("name"), "สพป.ตัวอย่าง เขต 2"));
    try {
        // The refusing file system is in force only inside this block. Leaving it through the
        // exception restores the previous one, which the comparisons and the second save below
        // rely on.
        fs::ScopedFileSystem use(refusing);
        s.save();
        ADD_FAILURE() << "the save went through a refusing system folder";
    } catch (const Error& e) {
        EXPECT_NE(e.message().find(paths::utf8_of(sysdir)), std::string::npos) << e.message();
        EXPECT_NE(e.message().find("ยังไม่มีแฟ้มใดถูกเปลี่ยน"), std::string::npos) << e.message();
    }
    // Nothing of the save is on the disk; the screen is still open with what was typed.
    EXPECT_EQ(fs::real().read_file(store::table_file("organize")), organize_before);
    // The organize and ketcode tables lie outside the refusing folder and could have been written.
    // Checking all three shows that the refusal came before any of them was changed.
    EXPECT_FALSE(stdfs::exists(sysdir / "setsala.dbf"));
    EXPECT_EQ(ketcode(), before);
    ASSERT_TRUE(s.is_open());
    EXPECT_EQ(s.value(box("name")), "สพป.ตัวอย่าง เขต 2");
    // Once the folder takes the file, the same save writes all of it.
    s.save();
    EXPECT_FALSE(s.is_open());
    EXPECT_EQ(first("organize", "name"), "สพป.ตัวอย่าง เขต 2");
    EXPECT_EQ(ketcode(), (std::vector<std::string>{"สพป.ตัวอย่าง|2|9902"}));
    EXPECT_EQ(setsala().size(), 1u);
}

TEST_F(OfficeScreen, TextLongerThanItsFieldIsRefused) {
    OfficeSettings s(dialogs, session);
    s.open();
    const std::string name = s.value(box("name"));
    EXPECT_FALSE(s.set_value(box("tax_no"), "12345678901234"));  // C 13
    EXPECT_EQ(dialogs.last(), "เลขประจำตัวผู้เสียภาษี ยาวได้ไม่เกิน 13 ตัวอักษร");
    // The second refusal is not about length: the accented letter has no place in the Thai code
    // page. The box keeps its old value, and thirteen characters, exactly the field's width, are
    // accepted at the end.
    EXPECT_FALSE(s.set_value(box("name"), "สำนักงาน\u00e9"));
    EXPECT_EQ(s.value(box("name")), name);
    EXPECT_TRUE(s.set_value(box("tax_no"), "1234567890123"));
}

// ---------------------------------------------------------------------------------------------
// The banks

Values branch(const char* bcode, const char* bank, const char* btype, const char* bmain,
              const char* bname = "") {
    // The row is given no mdisk, so a value the tests later expect in that column has been put
    // there by the code under test.
    return {{"bcode", bcode}, {"bank", bank}, {"btype", btype}, {"bmain", bmain}, {"bname", bname}};
}

Values person(const char* pcode, const char* bankid, const char* balance, const char* debit = "0") {
    // The balance is what the branch totals add up. The debit matters only to the tests that add
    // branches for the month's accounts, so the others leave it at zero.
    return {{"pcode", pcode}, {"bankid", bankid}, {"balance", balance}, {"debit", debit}};
}

class BankScreenTest : public testing::AdminRoot {
  protected:
    ScriptedDialogs dialogs;
    Session session;
    static std::vector<std::string> banks() {
        // Money and fee are left out, so a comparison of the list covers its order, numbering and
        // kinds but not its totals.
        return rows_of("bank", {"bcode", "bank", "btype", "bmain", "mdisk", "bname"});
    }
    static std::vector<std::string> ledger_codes() { return rows_of("BSala", {"pcode", "bcode"}); }
    static std::vector<std::string> codes(const BankScreen& s) {
        std::vector<std::string> out;
        // Reads what the screen shows, which leaves out the catch-all row 999; banks() reads the
        // table and includes it.
        for (const BankScreen::Row& r : s.rows()) out.push_back(r.bcode);
        return out;
    }
    static bool pick(BankScreen& s, const std::string& bcode) {
        // Works on its own copy of the rows, so the loop does not depend on what select() does to
        // the screen. False means either that the code is not listed or that the selection was
        // refused.
        auto rows = s.rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].bcode == bcode) return s.select(i);
        return false;
    }
};

TEST_F(BankScreenTest, OpeningMatchesEveryAccountToItsBranchAndTotalsTheBranches) {
    fill("bank", {branch("001", "123", "KTB", "1"), branch("002", "124", "KTB", "0"),
                  branch("003", "020", "GSB", "0"), branch("004", "020012", "GSB", "0"),
                  branch("999", "", "", "")});
    fill("BSala", {person("1000000000001", "1231111111", "100"),
                   person("1000000000002", "1241111111", "200"),
                   person("1000000000003", "020012345678", "300"),
                   person("1000000000004", "020999999999", "400"),
                   person("1000000000005", "5551111111", "500"),
                   person("1000000000006", "1239999999", "50")});
    BankScreen s(dialogs, session);
    s.open();
    // The longest matching prefix wins: 020012345678 fits both 020 and 020012 and goes to 004,
    // while 020999999999 fits only 020 and goes to 003. 5551111111 fits none and falls to 999.
    // Branch 001 gets two accounts, 100 and 50, hence 150.00.
    EXPECT_EQ(ledger_codes(), (std::vector<std::string>{"1000000000001|001", "1000000000002|002",
                                                        "1000000000003|004", "1000000000004|003",
                                                        "1000000000005|999", "1000000000006|001"}));
    EXPECT_EQ(rows_of("bank", {"bcode", "bank", "mdisk", "money"}),
              (std::vector<std::string>{"001|123||150.00", "002|124||200.00", "003|020||400.00",
                                        "004|020012||300.00", "999|999|999|500.00"}));
    EXPECT_EQ(codes(s), (std::vector<std::string>{"001", "002", "003", "004"})) << "999 is hidden";
}

TEST_F(BankScreenTest, OlderLayoutsAreBroughtUpToDate) {
    using table::Field;
    const table::Layout three = {Field::C("bcode", 3),   Field::C("bname", 60),
                                 Field::C("bank", 3),    Field::N("money", 15, 2),
                                 Field::N("fee", 6, 2),  Field::C("mdisk", 3),
                                 Field::C("cr", 1),      Field::C("bmain", 1),
                                 Field::C("bankid", 15), Field::C("btype", 3)};
    const table::Layout named = {
        Field::C("bcode", 3),  Field::C("bname", 60), Field::C("bank", 6), Field::N("money", 15, 2),
        Field::N("fee", 6, 2), Field::C("mdisk", 6),  Field::C("cr", 1),   Field::C("bmain", 1),
        Field::C("cbank", 30), Field::C("f43", 1)};
    table::Layout both = named;
    // Position 2 is the bank column. Narrowing it gives a table that needs both conversions at
    // once, the wider prefix and the kind derived from the bank name.
    both[2].width = 3;
    struct Case {
        const char* what;
        table::Layout layout;
        std::vector<std::string> after;
    };
    // All three layouts must end in the same rows, whether the kind was already stored as KTB or
    // TMB or had to be found from the full name in cbank.
    const Case cases[] = {
        {"three-character prefixes", three, {"001|123|KTB|1|123|กรุงไทย", "002|456|TMB|0|123|ทหาร"}},
        {"bank names in cbank", named, {"001|123|KTB|1|123|กรุงไทย", "002|456|TMB|0|123|ทหาร"}},
        {"both at once", both, {"001|123|KTB|1|123|กรุงไทย", "002|456|TMB|0|123|ทหาร"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            table::Table t = store::create_table("bank", c.layout);
            for (auto [code, prefix, kind, name] :
                 {std::tuple{"001", "123", "KTB", "ธนาคารกรุงไทย"},
                  std::tuple{"002", "456", "TMB", "ธนาคารทหารไทย"}}) {
                Values v = {{"bcode", code},
                            {"bank", prefix},
                            {"mdisk", "123"},
                            {"bmain", code[2] == '1' ? "1" : "0"},
                            {"bname", name == std::string("ธนาคารกรุงไทย") ? "กรุงไทย" : "ทหาร"}};
                // Fills whichever of the two columns the layout has: the short kind in btype or
                // the full bank name in cbank.
                v.push_back(
                    {t.has_field("btype") ? "btype" : "cbank", t.has_field("btype") ? kind : name});
                testing::add_row(t, v);
            }
            t.save();
            t.close();
        }
        BankScreen s(dialogs, session);
        s.open();
        EXPECT_EQ(banks(), c.after);
        s.close();
        table::Table t = store::open_table("bank", table::OpenMode::Shared);
        // Comparing the column count with the current layout catches leftovers that are not named
        // below, such as the bankid column of the first layout.
        EXPECT_EQ(t.layout().size(), store::bank_layout().size());
        EXPECT_EQ(t.layout()[t.field("bank")].width, 6);
        EXPECT_EQ(t.layout()[t.field("mdisk")].width, 6);
        EXPECT_FALSE(t.has_field("f43"));
        EXPECT_FALSE(t.has_field("cbank"));
    }
}

TEST_F(BankScreenTest, BrowseAndEditModesAddAndDelete) {
    fill("bank", {branch("001", "123", "KTB", "1", "กรุงไทย ก"),
                  branch("002", "124", "KTB", "0", "กรุงไทย ข"),
                  branch("010", "125", "KTB", "0", "กรุงไทย ค")});
    fill("BSala", {person("1000000000001", "1231111111", "100")});
    BankScreen s(dialogs, session);
    s.open();
    EXPECT_EQ(s.current(), 0u);
    EXPECT_FALSE(s.boxes_enabled());
    EXPECT_TRUE(s.edit_enabled() && s.add_enabled() && s.close_enabled());
    EXPECT_FALSE(s.save_enabled() || s.cancel_enabled());
    EXPECT_FALSE(s.delete_enabled()) << "the branch still pays 100 baht";
    // The method has to refuse by itself, not only through the disabled button: the 100 baht of
    // the account starting with 123 were added to this branch on opening.
    EXPECT_FALSE(s.remove());
    EXPECT_FALSE(s.set_branch_name("x")) << "browse mode";
    ASSERT_TRUE(s.select(1));
    EXPECT_TRUE(s.delete_enabled());

    // Add: the smallest number whose two digits begin no code ("01" begins "010").
    ASSERT_TRUE(s.add());
    EXPECT_EQ(codes(s), (std::vector<std::string>{"001", "002", "010", "02"}));
    EXPECT_TRUE(s.boxes_enabled());
    EXPECT_FALSE(s.grid_enabled() || s.edit_enabled() || s.add_enabled() || s.delete_enabled() ||
                 s.close_enabled());
    EXPECT_EQ(s.kinds()[*s.kind_index()].value, "KTB");
    // A false result from save() has two meanings in this test. Here the edit is refused and stays
    // open; further down the branch is saved but the screen has no reason to close. That is why
    // editing() and the stored row are checked there as well.
    EXPECT_FALSE(s.save()) << "no prefix yet";
    EXPECT_EQ(dialogs.last(), BankScreen::kPrefixMissing);
    ASSERT_TRUE(s.set_branch_name("ธนาคารกรุงไทย สาขาใหม่"));
    ASSERT_TRUE(s.set_prefix("126"));
    EXPECT_FALSE(s.set_fee_text("1000.00"));
    ASSERT_TRUE(s.set_fee_text("10.50"));
    ASSERT_TRUE(s.set_role(0));
    EXPECT_FALSE(s.save()) << "a new paying bank changes no role";
    EXPECT_TRUE(s.is_open());
    EXPECT_FALSE(s.editing());
    EXPECT_EQ(rows_of("bank", {"bcode", "bank", "fee"}).back(), "02|126|10.50");

    // Cancel discards the edit.
    ASSERT_TRUE(pick(s, "002"));
    ASSERT_TRUE(s.edit());
    ASSERT_TRUE(s.set_branch_name("ชื่อชั่วคราว"));
    ASSERT_TRUE(s.cancel());
    EXPECT_EQ(s.branch_name(), "กรุงไทย ข");

    // Delete at zero balance: asked first, naming the branch; No deletes nothing.
    dialogs.confirm_answers = {false};
    EXPECT_FALSE(s.remove());
    EXPECT_EQ(dialogs.last(),
              "ลบสาขาธนาคาร 002 กรุงไทย ข (เลขบัญชีขึ้นต้นด้วย 124) ข้อมูลของสาขานี้จะถูกลบ "
              "(ย้อนคืนได้ด้วยเมนู \"ย้อนการทำงานล่าสุด\") ต้องการลบหรือไม่");
    EXPECT_EQ(codes(s), (std::vector<std::string>{"001", "002", "010", "02"}));
    // Counts every row in the table, including any only marked as deleted. Four after the No and
    // three after the deletion show that the row has physically gone.
    EXPECT_EQ(store::open_table("bank", table::OpenMode::Shared).all_row_count(), 4u);
    ASSERT_TRUE(s.remove());
    EXPECT_EQ(dialogs.last(), BankScreen::kDeleted);
    EXPECT_EQ(codes(s), (std::vector<std::string>{"001", "010", "02"}));
    EXPECT_EQ(s.current(), 0u);
    table::Table t = store::open_table("bank", table::OpenMode::Shared);
    EXPECT_EQ(t.all_row_count(), 3u) << "packed";
}

TEST_F(BankScreenTest, ChangingTheRoleClosesTheScreenWithItsMessage) {
    fill("bank", {branch("001", "123", "KTB", "1"), branch("002", "124", "KTB", "0")});
    {
        BankScreen s(dialogs, session);
        s.open();
        ASSERT_TRUE(pick(s, "002") && s.edit());
        ASSERT_TRUE(s.set_branch_name("สาขาสอง"));
        // Saving a name alone leaves the screen open and silent. Only the later save, which turns
        // the paying branch into a main one, returns true, shows the message and closes the
        // screen.
        EXPECT_FALSE(s.save()) << "the role did not change";
        EXPECT_TRUE(s.is_open());
        EXPECT_TRUE(dialogs.said.empty());
        ASSERT_TRUE(s.edit());
        ASSERT_TRUE(s.set_role(1));
        EXPECT_TRUE(s.save());
        EXPECT_FALSE(s.is_open());
        EXPECT_FALSE(session.menu_locked);
        EXPECT_EQ(dialogs.last(), BankScreen::kRoleChanged);
    }
    // The main bank's mdisk is its own prefix; with two main banks the closing step keeps it.
    EXPECT_EQ(banks(),
              (std::vector<std::string>{"001|123|KTB|1|123|", "002|124|KTB|1|124|สาขาสอง"}));
}

TEST_F(BankScreenTest, KtbOnlyAddsTheBranchesOfTheMonthsAccounts) {
    fill("bank", {branch("001", "321", "KTB", "1", "ธนาคารกรุงไทย สาขาหนึ่ง")});
    fill("BSala", {person("1000000000001", "3211111111", "100", "100"),
                   person("1000000000002", "3221111111", "100", "100"),
                   person("1000000000003", "3231111111", "0", "0"),      // no income this month
                   person("1000000000004", "32411111", "100", "100")});  // not ten digits
    for (bool with_list : {false, true}) {
        SCOPED_TRACE(with_list ? "with ktbbank.dbf" : "without ktbbank.dbf");
        // The first pass adds branch 002 to the table, so the list is set back before the second
        // one. Otherwise 322 would already have its branch and the name from ktbbank.dbf would
        // never be used.
        fill("bank", {branch("001", "321", "KTB", "1", "ธนาคารกรุงไทย สาขาหนึ่ง")});
        if (with_list) {
            table::Table k =
                table::Table::create(root_ / "Salary" / "ktbbank.dbf",
                                     {table::Field::C("bank", 6), table::Field::C("banktype", 3),
                                      table::Field::C("bname", 60)});
            testing::add_row(
                k, {{"bank", "322"}, {"banktype", "KTB"}, {"bname", "ธนาคารกรุงไทย สาขาตลาด"}});
            // Has the same prefix but another kind, so a lookup by prefix alone could pick the
            // wrong name.
            testing::add_row(k, {{"bank", "322"}, {"banktype", "GSB"}, {"bname", "ออมสิน"}});
            k.save();
            k.close();
        }
        BankScreen s(dialogs, session);
        s.open();
        // Must come before close(), since the missing branches are added by the closing steps.
        // Only 322 qualifies: 321 has a branch, 323 has no income and the last account has eight
        // digits. Without the list, the name is made from the prefix.
        s.set_ktb_only(true);
        s.close();
        EXPECT_EQ(banks(), (std::vector<std::string>{"001|321|KTB|1|321|ธนาคารกรุงไทย สาขาหนึ่ง",
                                                     std::string("002|322|KTB|0|321|") +
                                                         (with_list ? "ธนาคารกรุงไทย สาขาตลาด"
                                                                    : "ธนาคารกรุงไทย สาขา322")}));
        EXPECT_EQ(rows_of("bank", {"cr"}), (std::vector<std::string>{"0", "0"}));
    }
}

TEST_F(BankScreenTest, ClosingOrdersRenumbersAndRemovesDuplicates) {
    // The rows are deliberately out of order: 122 comes after 124, the main branch stands third
    // and 124 occurs twice. Of the two, the first is kept. The blank bmain of the ACB row has to
    // come out as 0.
    fill("bank", {branch("001", "020012", "GSB", "0"),
                  branch("002", "124", "KTB", "0", "first 124"), branch("003", "123", "KTB", "1"),
                  branch("004", "456", "ACB", ""), branch("005", "124", "KTB", "0", "second 124"),
                  branch("006", "122", "KTB", "0"), branch("999", "", "", "")});
    BankScreen s(dialogs, session);
    s.open();
    s.close();
    // Kinds in code order (the catch-all row's blank kind first); main rows first, then the
    // others by prefix; one row per prefix, numbered without a gap; the only main KTB row's
    // prefix is every row's mdisk.
    EXPECT_EQ(banks(),
              (std::vector<std::string>{"999|999||0|123|", "001|456|ACB|0|123|",
                                        "002|020012|GSB|0|123|", "003|123|KTB|1|123|",
                                        "004|122|KTB|0|123|", "005|124|KTB|0|123|first 124"}));
}

TEST_F(BankScreenTest, OpeningWritesTheLedgerAndTheBranchesTogetherOrNotAtAll) {
    fill("bank", {branch("001", "123", "KTB", "1")});
    fill("BSala", {person("1000000000001", "1231111111", "100")});
    testing::FaultFileSystem faults;
    fs::ScopedFileSystem use(faults);
    for (int step = 1;; ++step) {
        faults.fail_at(0);
        // Puts the account back without a branch code, and the block below sets the total to zero.
        // A round that failed after its commit would otherwise leave the finished state behind,
        // and the next round could not tell old from new.
        fill("BSala", {person("1000000000001", "1231111111", "100")});
        {
            table::Table t = store::open_table("bank");
            t.set_money(t.rows().front(), "money", 0);
            t.save();
            t.close();
        }
        faults.fail_at(step);
        try {
            admin::prepare_banks();
        } catch (const Error&) {
        }
        const bool failed = faults.failed();
        faults.fail_at(0);
        table::Table::close_all();
        SCOPED_TRACE(step);
        const std::string code = rows_of("BSala", {"bcode"}).front();
        const std::string money = rows_of("bank", {"money"}).front();
        if (!failed) {
            EXPECT_EQ(code + " " + money, "001 100.00");
            break;
        }
        // The old state reads as an empty code and 0.00, hence the leading space. A code of 001
        // beside 0.00 would mean the ledger was written without the branch totals.
        EXPECT_TRUE(code + " " + money == " 0.00" || code + " " + money == "001 100.00")
            << code << " " << money;
        ASSERT_LT(step, 200);
    }
}

TEST_F(BankScreenTest, TheClosingStepsLeaveTheOldListOrTheNewOne) {
    const std::vector<Values> start = {branch("001", "124", "KTB", "0"),
                                       branch("002", "321", "KTB", "1"),
                                       branch("003", "124", "KTB", "0")};
    fill("BSala", {person("1000000000001", "3221111111", "100", "100")});
    fill("bank", start);
    const std::vector<std::string> before = banks();
    // One undisturbed run supplies the expected new list before the faulty file system is put in
    // place, so the rounds below compare against real output and not a list written by hand.
    admin::close_banks(true);
    const std::vector<std::string> after = banks();
    // If the closing steps changed nothing, the old and new lists would be equal and the
    // comparisons below would prove nothing.
    ASSERT_NE(before, after);
    testing::FaultFileSystem faults;
    fs::ScopedFileSystem use(faults);
    for (int step = 1;; ++step) {
        faults.fail_at(0);
        fill("bank", start);
        faults.fail_at(step);
        bool done = false;
        try {
            admin::close_banks(true);
            done = true;
        } catch (const Error&) {
        }
        faults.fail_at(0);
        table::Table::close_all();
        SCOPED_TRACE(step);
        // Done once it says so: a failure after the commit (tidying the journal) changes nothing.
        if (done) {
            EXPECT_EQ(banks(), after);
            break;
        }
        EXPECT_EQ(banks(), before);
        // A failed run must also clear away its working table, which could otherwise be met by the
        // next run.
        EXPECT_FALSE(stdfs::exists(store::working_file("TBank.dbf")));
        ASSERT_LT(step, 400);
    }
}

// ---------------------------------------------------------------------------------------------
// The commands

class AdminCommands : public testing::AdminRoot {
  protected:
    // Runs kelvara-cli COMMAND ARGS; the status, standard output in `out`.
    int run(int (*command)(const cli::Args&), const cli::Args& args) {
        ::testing::internal::CaptureStdout();
        int status = command(args);
        // Each run replaces the text of the one before, so an expectation on it always concerns
        // the latest command.
        out = ::testing::internal::GetCapturedStdout();
        return status;
    }
    std::string out;
};

TEST_F(AdminCommands, MonthOfficeAndBank) {
    set_month("5810", "5902", "26/02/2016");
    // The status tells the kinds of outcome apart: 0 for done, 1 for a request the rules refuse,
    // such as a month out of range or an impossible date, and 2 for an argument that cannot be
    // read, such as the three-digit month below.
    EXPECT_EQ(run(cli::run_month, {"5809"}), 1);
    EXPECT_EQ(out, "ไม่มีข้อมูลเดือนที่เลือก\n");
    EXPECT_EQ(run(cli::run_month, {"5904"}), 1);
    EXPECT_EQ(out, "ไม่สามารถเลื่อนเดือนเกิน 1 เดือนได้\n");
    EXPECT_EQ(run(cli::run_month, {"5903", "--date", "31/02/2559"}), 1);
    EXPECT_EQ(run(cli::run_month, {"5903", "--date", "30/03/2559"}), 0);
    EXPECT_EQ(out, "5903  30/03/2559\n");
    EXPECT_EQ(run(cli::run_month, {"590"}), 2);

    EXPECT_EQ(run(cli::run_office, {}), 0);
    EXPECT_NE(out.find("ชื่อกลุ่มงาน (budname): กลุ่มบริหารงานการเงิน\n"), std::string::npos) << out;
    EXPECT_EQ(run(cli::run_office, {"--name", "สพป.ตัวอย่าง เขต 2", "--phone", "0 5500 1234"}), 0);
    EXPECT_EQ(first("organize", "phone"), "0 5500 1234");
    EXPECT_EQ(rows_of("ketcode", {"ket"}), (std::vector<std::string>{"2"}));
    EXPECT_EQ(run(cli::run_office, {"--tax-no", "12345678901234"}), 1);

    fill("BSala", {person("1000000000001", "1231111111", "100")});
    EXPECT_EQ(run(cli::run_bank, {"list"}), 0);
    // The list is printed with the codes as they stood before the closing steps renumber them, so
    // it does not show the codes that the next command has to use.
    EXPECT_EQ(out,
              "bcode,bname,bank,money\n001,ธนาคารกรุงไทย สาขาเมืองตัวอย่าง,123,100.00\n"
              "002,ธนาคารออมสิน สาขาเมืองตัวอย่าง,020012,0.00\n");
    // Closing put the kinds in order: 001 is now the savings bank, 002 Krung Thai.
    EXPECT_EQ(run(cli::run_bank, {"delete", "002"}), 1);
    EXPECT_EQ(run(cli::run_bank, {"add", "--name", "สาขาใหม่", "--prefix", "777", "--kind", "BKB"}),
              0);
    // The added kind BKB sorts before GSB and KTB, so closing has made the new branch 001 and
    // moved the others to 002 and 003. The fee therefore goes to prefix 777.
    EXPECT_EQ(run(cli::run_bank, {"edit", "001", "--fee", "12.50"}), 0);
    EXPECT_EQ(
        rows_of("bank", {"bcode", "bank", "btype", "fee"}),
        (std::vector<std::string>{"001|777|BKB|12.50", "002|020012|GSB|0.00", "003|123|KTB|0.00"}));
    // The same code was refused above, when it stood for the Krung Thai branch with 100.00. It now
    // stands for the savings bank, whose total is zero.
    EXPECT_EQ(run(cli::run_bank, {"delete", "002"}), 0);  // the command answers its question yes
    EXPECT_EQ(out,
              "ลบสาขาธนาคาร 002 ธนาคารออมสิน สาขาเมืองตัวอย่าง (เลขบัญชีขึ้นต้นด้วย 020012) "
              "ข้อมูลของสาขานี้จะถูกลบ (ย้อนคืนได้ด้วยเมนู \"ย้อนการทำงานล่าสุด\") ต้องการลบหรือไม่\n"
              "ลบข้อมูลเรียบร้อยแล้ว\n");
    EXPECT_EQ(run(cli::run_bank, {"add", "--kind", "XYZ", "--prefix", "888"}), 1);
    // An unknown kind must add nothing: the two rows are those left by the deletion, with the
    // prefixes 777 and 123.
    EXPECT_EQ(rows_of("bank", {"bank"}).size(), 2u);
}

}  // namespace
}  // namespace kelvara::screens
