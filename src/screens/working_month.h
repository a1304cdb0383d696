// The working-month screen bmonth ("กำหนดเดือน"): the administrator chooses the month and year to
// work on and the month-end (payment) date. DateCfg, BDesc and smonth are held shared while it is
// open; the choice waits in the screen until "ตกลง", which refuses a month before the first month
// with data or more than one month past the month chosen last (the choice then goes back to the
// stored values), and otherwise writes the month into DateCfg and the month-end date into the
// catalogue's ZAB record, both in one FileScope, and closes. The new month is put into
// session.xmonth for every screen opened afterwards.
//
// When another program already keeps the data of the month after the new one
// (C:\Salary\BackP<yy>\Sala<yymm>.dbf), the month is written, the month-end date stays as stored,
// and a notice says why before the screen closes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "screens/dialogs.h"
#include "screens/session.h"
#include "table/table.h"

namespace kelvara::screens {

class WorkingMonth {
  public:
    static constexpr const char* kCaption = "กำหนดเดือนในการทำงาน";
    static constexpr const char* kMonthCaption = "ประจำเดือน";
    static constexpr const char* kYearCaption = "พ.ศ.";
    static constexpr const char* kDateCaption = "วันสิ้นเดือน";
    // Why "ตกลง" (captions::kOk) is disabled.
    static constexpr const char* kDateFirst = "วันสิ้นเดือนไม่ถูกต้อง กรุณาพิมพ์วันที่ให้ถูกต้องก่อน";

    struct MonthName {
        std::string text;  // ctmonth, UTF-8
        int number = 0;    // ntmonth
    };

    WorkingMonth(Dialogs& dialogs, Session& session);
    ~WorkingMonth();
    WorkingMonth(const WorkingMonth&) = delete;
    WorkingMonth& operator=(const WorkingMonth&) = delete;

    // Takes the menu lock, opens smonth, BDesc and DateCfg shared, builds the year list and shows
    // the stored month, year and month-end date. A table that cannot be read throws kelvara::Error
    // with the lock released and nothing open.
    void open();
    bool is_open() const { return open_; }

    const std::vector<MonthName>& months() const { return months_; }
    const std::vector<std::string>& years() const { return years_; }
    // The chosen month's and year's places in the lists (none when the stored value is not listed).
    std::optional<std::size_t> month_index() const;
    std::optional<std::size_t> year_index() const;
    bool choose_month(std::size_t index);
    bool choose_year(std::size_t index);
    // Chooses the year and the month of the working month `yymm` ("6903") in the lists, as the
    // user would pick them (nothing is chosen when either is not listed). A year not listed lies
    // before the first month with data (or the list is empty) or too far ahead.
    enum class Pick { Chosen, YearBefore, YearTooFar, MonthMissing };
    Pick choose(std::string_view yymm);

    // "วันสิ้นเดือน" as shown: dd/mm/yyyy with the Buddhist-era year, or empty.
    const std::string& date_text() const { return date_text_; }
    // Leaving the date box with `text` typed: a valid date is kept (pending) and enables "ตกลง";
    // anything else stays in the box as typed, disables "ตกลง" and, when it holds digits, is
    // told why (a date the calendar lacks, "31/02/2570"). Returns whether the date was valid.
    bool leave_date(const std::string& text);

    bool ok_enabled() const { return open_ && ok_enabled_; }
    // "ตกลง": true when the month was accepted and the screen closed.
    bool ok();
    // "ปิด": discards what was chosen and closes.
    void close();

    // The notice of the decided case of the following month's data.
    static std::string following_month_notice(const std::string& next, const std::string& file);

  private:
    void show_stored();

    Dialogs& dialogs_;
    Session& session_;
    bool open_ = false;
    table::Table smonth_, bdesc_, datecfg_;
    std::vector<MonthName> months_;
    std::vector<std::string> years_;
    std::string datefirst_, datenow_;
    std::string stored_year_;  // ntyear
    int stored_month_ = 0;     // ntmonth
    Date stored_date_;         // the ZAB record's date
    std::string year_;
    int month_ = 0;
    std::string date_text_;
    std::optional<Date> typed_;
    bool ok_enabled_ = true;
};

}  // namespace kelvara::screens
