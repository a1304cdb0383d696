#include "admin/month.h"

#include <algorithm>
#include <cstdio>

#include "base/cp874.h"
#include "base/error.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/thaidate.h"
#include "store/catalogue.h"
#include "store/journal.h"
#include "store/store.h"
#include "table/table.h"

namespace kelvara::admin {

using table::RowId;
using table::Table;

namespace {

std::string two_digits(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n % 100);
    return buf;
}

Date add_days(Date d, int days) {
    while (days-- > 0) {
        if (++d.day > Date::days_in_month(d.year, d.month)) {
            d.day = 1;
            if (++d.month > 12) d.month = 1, ++d.year;
        }
    }
    return d;
}

Date previous_day(Date d) {
    if (--d.day < 1) {
        if (--d.month < 1) d.month = 12, --d.year;
        d.day = Date::days_in_month(d.year, d.month);
    }
    return d;
}

// The first two digits of yymm as a number, or -1.
int year_digits(std::string_view yymm) {
    if (yymm.size() < 2 || yymm[0] < '0' || yymm[0] > '9' || yymm[1] < '0' || yymm[1] > '9')
        return -1;
    return (yymm[0] - '0') * 10 + (yymm[1] - '0');
}

std::string field_text(const Table& t, RowId r, const char* name) {
    std::optional<std::size_t> f = t.find_field(name);
    if (!f)
        throw Error(ErrorKind::Layout, "แฟ้มกำหนดเดือน (DateCfg) ไม่มีช่อง " + std::string(name),
                    t.path());
    return text::trim(t.text(r, *f));
}

std::optional<RowId> month_end_row(const Table& bdesc) {
    const std::size_t dcode = bdesc.field("dcode");
    return bdesc.locate(
        [dcode](const Table& t, RowId r) { return t.text_view(r, dcode) == store::kMonthEndCode; });
}

}  // namespace

std::vector<std::string> year_list(std::string_view datefirst, std::string_view datenow,
                                   const Date& today) {
    std::vector<std::string> out;
    auto add = [&](std::string year) {
        if (std::find(out.begin(), out.end(), year) == out.end()) out.push_back(std::move(year));
    };
    const int first = year_digits(datefirst);
    if (first < 0) return out;
    add("25" + two_digits(first));
    const int now = year_digits(datenow);
    for (int y = first + 1; y <= now; ++y) add("25" + two_digits(y));
    if (datenow.size() >= 4 && datenow.substr(2, 2) == "12") {
        Date later = add_days(today, 32);
        add(std::to_string(buddhist_year(later.year)));
        // After moving back to a December of an earlier year, today's date no longer reaches
        // the January that follows it; without its year the month could never move on again.
        if (now >= 0) add("25" + two_digits(now + 1));
    }
    return out;
}

std::string next_month(std::string_view yymm) {
    if (!store::is_month(yymm)) return {};
    int yy = year_digits(yymm);
    int mm = (yymm[2] - '0') * 10 + (yymm[3] - '0');
    if (++mm > 12) mm = 1, yy = (yy + 1) % 100;
    return two_digits(yy) + two_digits(mm);
}

MonthCheck check_month(std::string_view chosen, std::string_view datefirst,
                       std::string_view datenow) {
    if (chosen < datefirst) return MonthCheck::BeforeFirst;
    if (chosen > next_month(datenow)) return MonthCheck::TooFar;
    return MonthCheck::Accepted;
}

std::optional<Date> first_day(std::string_view yymm) {
    if (!store::is_month(yymm)) return std::nullopt;
    int be = 2500 + year_digits(yymm);
    return Date{christian_year(be), (yymm[2] - '0') * 10 + (yymm[3] - '0'), 1};
}

Date last_weekday(std::string_view yymm) {
    std::optional<Date> next = first_day(next_month(yymm));
    if (!next) return {};
    // A December looks back from 1 January of the next year.
    Date d = previous_day(*next);
    while (d.weekday() == 0 || d.weekday() == 6) d = previous_day(d);
    return d;
}

std::string stored_date(const Date& date) {
    if (!date.valid()) return {};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", date.day, date.month, date.year);
    return buf;
}

Date read_stored_date(std::string_view text) {
    std::string t = text::trim(text);
    if (t.size() != 10 || t[2] != '/' || t[5] != '/') return {};
    std::string dbf = t.substr(6, 4) + t.substr(3, 2) + t.substr(0, 2);
    return Date::from_dbf(dbf);
}

std::filesystem::path following_month_file(std::string_view yymm) {
    const std::string next = next_month(yymm);
    if (next.empty()) throw Error(ErrorKind::Invalid, "เดือนไม่ถูกต้อง: " + std::string(yymm));
    std::filesystem::path dir =
        paths::child(store::install_folder(), "BackP" + std::string(yymm.substr(0, 2)));
    return paths::child(dir, "Sala" + next + ".dbf");
}

MonthSettings read_month_settings() {
    MonthSettings s;
    {
        Table cfg = store::open_table("DateCfg", table::OpenMode::Shared);
        std::vector<RowId> rows = cfg.rows();
        if (rows.empty())
            throw Error(ErrorKind::NotFound, "แฟ้มกำหนดเดือน (DateCfg) ไม่มีข้อมูล", cfg.path());
        s.datefirst = field_text(cfg, rows.front(), "datefirst");
        s.datenow = field_text(cfg, rows.front(), "datenow");
    }
    Table bdesc = store::open_table("BDesc", table::OpenMode::Shared);
    if (std::optional<RowId> r = month_end_row(bdesc))
        s.month_end = read_stored_date(bdesc.text(*r, "bankid"));
    return s;
}

void write_month(std::string_view yymm, const std::optional<Date>& typed,
                 const std::optional<Date>& month_end) {
    std::optional<Date> first = first_day(yymm);
    if (!first) throw Error(ErrorKind::Invalid, "เดือนไม่ถูกต้อง: " + std::string(yymm));

    store::FileScope scope;
    scope.keep_table(store::table_file("DateCfg"));
    if (month_end) scope.keep_table(store::table_file("BDesc"));

    Table cfg = store::open_table("DateCfg", table::OpenMode::Exclusive);
    std::vector<RowId> rows = cfg.rows();
    if (rows.empty())
        throw Error(ErrorKind::NotFound, "แฟ้มกำหนดเดือน (DateCfg) ไม่มีข้อมูล", cfg.path());
    const RowId r = rows.front();
    for (const char* name : {"ntyear", "ntmonth", "datenow"}) field_text(cfg, r, name);
    cfg.set_text(r, "ntyear", std::to_string(buddhist_year(first->year)));
    cfg.set_text(r, "ntmonth", std::string(yymm.substr(2, 2)));
    cfg.set_text(r, "datenow", std::string(yymm));
    // Nothing reads datex; a taken-over field of another type is left alone.
    if (std::optional<std::size_t> datex = cfg.find_field("datex");
        typed && datex && cfg.layout()[*datex].type == 'D')
        cfg.set_date(r, *datex, *typed);

    if (month_end) {
        Table bdesc = store::open_table("BDesc", table::OpenMode::Exclusive);
        std::optional<RowId> zab = month_end_row(bdesc);
        if (!zab) {
            zab = bdesc.append_blank();
            bdesc.set_text(*zab, "dcode", store::kMonthEndCode);
        }
        bdesc.set_text(*zab, "bankid", stored_date(*month_end));
        bdesc.set_text(*zab, "ddesc", thidate(*month_end, 1));
        cfg.save();
        bdesc.save();
    } else {
        cfg.save();
    }
    scope.commit();
}

}  // namespace kelvara::admin
