#include "screens/working_month.h"

#include <cstdio>

#include "admin/month.h"
#include "base/clock.h"
#include "base/cp874.h"
#include "base/error.h"
#include "base/text.h"
#include "base/thaidate.h"
#include "store/fields.h"
#include "store/store.h"

namespace kelvara::screens {

using table::RowId;
using table::Table;

namespace {

int number(std::string_view s) {
    int n = 0;
    for (char c : text::trim(s)) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::string two_digits(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n % 100);
    return buf;
}

}  // namespace

WorkingMonth::WorkingMonth(Dialogs& dialogs, Session& session)
    : dialogs_(dialogs), session_(session) {}

WorkingMonth::~WorkingMonth() { close(); }

void WorkingMonth::open() {
    if (open_) return;
    session_.ena(true);
    try {
        smonth_ = store::open_table("smonth", table::OpenMode::Shared);
        bdesc_ = store::open_table("BDesc", table::OpenMode::Shared);
        datecfg_ = store::open_table("DateCfg", table::OpenMode::Shared);
        admin::MonthSettings s = admin::read_month_settings();
        datefirst_ = s.datefirst;
        datenow_ = s.datenow;
        stored_date_ = s.month_end;
        const RowId r = datecfg_.rows().front();
        stored_year_ = text::trim(datecfg_.text(r, store::fields::datecfg::ntyear));
        stored_month_ = number(datecfg_.text(r, store::fields::datecfg::ntmonth));
        months_.clear();
        for (RowId m : smonth_.rows())
            months_.push_back(
                {cp874::to_utf8(text::trim(smonth_.text(m, store::fields::smonth::ctmonth))),
                 number(smonth_.text(m, store::fields::smonth::ntmonth))});
    } catch (...) {
        smonth_.close();
        bdesc_.close();
        datecfg_.close();
        session_.ena(false);
        throw;
    }
    years_ = admin::year_list(datefirst_, datenow_, clock::today());
    open_ = true;
    show_stored();
}

void WorkingMonth::show_stored() {
    year_ = stored_year_;
    month_ = stored_month_;
    date_text_ = cp874::to_utf8(thaidate(stored_date_));
    typed_.reset();
    ok_enabled_ = true;
}

std::optional<std::size_t> WorkingMonth::month_index() const {
    for (std::size_t i = 0; i < months_.size(); ++i)
        if (months_[i].number == month_) return i;
    return std::nullopt;
}

std::optional<std::size_t> WorkingMonth::year_index() const {
    for (std::size_t i = 0; i < years_.size(); ++i)
        if (years_[i] == year_) return i;
    return std::nullopt;
}

bool WorkingMonth::choose_month(std::size_t index) {
    if (!open_ || index >= months_.size()) return false;
    month_ = months_[index].number;
    return true;
}

bool WorkingMonth::choose_year(std::size_t index) {
    if (!open_ || index >= years_.size()) return false;
    year_ = years_[index];
    return true;
}

WorkingMonth::Pick WorkingMonth::choose(std::string_view yymm) {
    if (!open_ || !store::is_month(yymm)) return Pick::MonthMissing;
    const std::string year = "25" + std::string(yymm.substr(0, 2));
    const int month = (yymm[2] - '0') * 10 + (yymm[3] - '0');
    std::optional<std::size_t> y, m;
    for (std::size_t i = 0; i < years_.size(); ++i)
        if (years_[i] == year) y = i;
    if (!y) return years_.empty() || year < years_.front() ? Pick::YearBefore : Pick::YearTooFar;
    for (std::size_t i = 0; i < months_.size(); ++i)
        if (months_[i].number == month) m = i;
    if (!m) return Pick::MonthMissing;
    choose_year(*y);
    choose_month(*m);
    return Pick::Chosen;
}

bool WorkingMonth::leave_date(const std::string& text) {
    if (!open_) return false;
    Date d = EnglishDate(text);
    if (!d.valid()) {
        // The text stays as typed, so that the user sees what to put right; a box left with
        // digits in it is told why it is refused.
        date_text_ = text;
        ok_enabled_ = false;
        if (text.find_first_of("0123456789") != std::string::npos)
            dialogs_.notice("วันที่ \"" + text +
                            "\" ไม่ใช่วันที่ในปฏิทิน กรุณาพิมพ์วันสิ้นเดือนเป็น วัน/เดือน/ปี พ.ศ. "
                            "เช่น 31/01/2570");
        return false;
    }
    date_text_ = cp874::to_utf8(thaidate(d));
    typed_ = d;
    ok_enabled_ = true;
    return true;
}

std::string WorkingMonth::following_month_notice(const std::string& next, const std::string& file) {
    return "มีข้อมูลของเดือนถัดไป (" + next + ") อยู่แล้วในแฟ้ม " + file +
           "  ระบบบันทึกเดือนที่เลือกแล้ว โดยคงวันสิ้นเดือนเดิมไว้";
}

bool WorkingMonth::ok() {
    if (!ok_enabled()) return false;
    const std::string chosen =
        (year_.size() >= 4 ? year_.substr(2, 2) : std::string("??")) + two_digits(month_);
    const admin::MonthCheck check = store::is_month(chosen)
                                        ? admin::check_month(chosen, datefirst_, datenow_)
                                        : admin::MonthCheck::BeforeFirst;
    if (check != admin::MonthCheck::Accepted) {
        dialogs_.notice(check == admin::MonthCheck::BeforeFirst ? admin::kNoDataMessage
                                                                : admin::kTooFarMessage);
        show_stored();
        return false;
    }

    const std::filesystem::path following = admin::following_month_file(chosen);
    std::error_code ec;
    if (std::filesystem::is_regular_file(following, ec)) {
        admin::write_month(chosen, typed_, std::nullopt);
        session_.xmonth = chosen;
        dialogs_.notice(following_month_notice(admin::next_month(chosen), following.string()));
        close();
        return true;
    }

    // A typed date of the new month stays; any other becomes the month's last weekday.
    Date date = typed_ ? *typed_ : stored_date_;
    const Date first = *admin::first_day(chosen);
    if (!date.valid() || date.month != first.month || date.year != first.year)
        date = admin::last_weekday(chosen);
    date_text_ = cp874::to_utf8(thaidate(date));
    admin::write_month(chosen, typed_, date);
    session_.xmonth = chosen;
    close();
    return true;
}

void WorkingMonth::close() {
    if (!open_) return;
    open_ = false;
    smonth_.close();
    bdesc_.close();
    datecfg_.close();
    session_.ena(false);
}

}  // namespace kelvara::screens
