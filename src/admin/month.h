// The working month: which months may be chosen, the month-end (payment) date that goes with a
// month, and writing the choice. A working month is yymm (the last two digits of the Buddhist-era
// year and the month, "6903"); DateCfg holds it and the bounds of the choice, the month-end record
// ZAB of the catalogue BDesc carries the payment date.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"

namespace kelvara::admin {

// The years (four-digit Buddhist era, "2568") offered for the working month: the year of
// `datefirst`, every later year up to that of `datenow`, and when `datenow` is a December also the
// year of today plus 32 days, so that January of the next year can be chosen. A year is listed
// once.
std::vector<std::string> year_list(std::string_view datefirst, std::string_view datenow,
                                   const Date& today);

// The month after yymm ("6912" -> "7001"); empty text for no working month.
std::string next_month(std::string_view yymm);

// Whether a chosen month may become the working month.
enum class MonthCheck { Accepted, BeforeFirst, TooFar };
MonthCheck check_month(std::string_view chosen, std::string_view datefirst,
                       std::string_view datenow);

// The messages of the two refusals (UTF-8).
inline constexpr const char* kNoDataMessage = "ไม่มีข้อมูลเดือนที่เลือก";
inline constexpr const char* kTooFarMessage = "ไม่สามารถเลื่อนเดือนเกิน 1 เดือนได้";

// The Christian year and month of a working month ("6903" -> 2026, 3); std::nullopt for no month.
std::optional<Date> first_day(std::string_view yymm);

// The last day of the month that is neither a Saturday nor a Sunday.
Date last_weekday(std::string_view yymm);

// The month-end date as BDesc.bankid stores it: dd/mm/yyyy with the Christian year, and back
// (an invalid Date for text that forms no date).
std::string stored_date(const Date& date);
Date read_stored_date(std::string_view text);

// C:\Salary\BackP<yy>\Sala<next>.dbf for the working month yymm (yy its year, next the month
// after it): data of the following month kept by another program.
std::filesystem::path following_month_file(std::string_view yymm);

// What the working-month screen keeps.
struct MonthSettings {
    std::string datefirst;  // yymm, only read
    std::string datenow;    // yymm, the month chosen last
    Date month_end;         // the ZAB record's date (invalid when it holds none)
};

// Reads DateCfg and the ZAB record. ErrorKind::Layout when DateCfg lacks a field the month
// needs, NotFound when it has no record.
MonthSettings read_month_settings();

// Writes the accepted month `yymm` into DateCfg (ntyear, ntmonth, datenow, and datex when
// `typed` holds a date), and when `month_end` holds a date also the ZAB record of BDesc (bankid as
// dd/mm/yyyy, ddesc in Thai words; a catalogue without a ZAB record gets one). Both tables are
// written in one FileScope: all or nothing.
void write_month(std::string_view yymm, const std::optional<Date>& typed,
                 const std::optional<Date>& month_end);

}  // namespace kelvara::admin
