// A calendar date with the Christian year, as dBase D fields store it. The Buddhist-era year that
// the user sees is year + 543 and is produced only by the Thai date routines (thaidate.h).
#pragma once

#include <compare>
#include <string>

namespace kelvara {

struct Date {
    int year = 0;   // Christian year
    int month = 0;  // 1..12
    int day = 0;    // 1..31

    auto operator<=>(const Date&) const = default;

    bool valid() const;
    // 0 = Sunday .. 6 = Saturday.
    int weekday() const;
    static int days_in_month(int year, int month);

    // "yyyymmdd", the form of a dBase D field.
    std::string to_dbf() const;
    // Reads "yyyymmdd"; an empty or all-blank text, or one that is no valid date, gives an invalid
    // Date (valid() false).
    static Date from_dbf(std::string_view text);
};

}  // namespace kelvara
