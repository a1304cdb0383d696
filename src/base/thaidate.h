// Thai date texts and the amount in Thai words. Every text these routines give is CP874, like all
// text of the core.
#pragma once

#include <string>
#include <string_view>

#include "base/date.h"
#include "base/money.h"

namespace kelvara {

// The Buddhist-era year of a Christian year (2026 -> 2569), and back: the years the user sees and
// types are Buddhist-era, a Date holds the Christian year.
constexpr int buddhist_year(int christian_year) { return christian_year + 543; }
constexpr int christian_year(int buddhist_year) { return buddhist_year - 543; }

// A date as Thai text in one of six formats (1 to 6), with the Buddhist-era year; an invalid
// (empty) date, or a format number outside 1 to 6, gives empty text.
//   1 "2 กุมภาพันธ์ 2559"   2 "กุมภาพันธ์"   3 "ก.พ."   4 "วันอังคาร"   5 "2 ก.พ. 2559"   6 "2/2/ 2559"
std::string thidate(const Date& date, int format);

// The Thai month name (1..12), full or abbreviated, CP874.
std::string thai_month_name(int month, bool abbreviated = false);

// The amount in Thai words as written on payment documents; empty text for 0 or less and above
// 9,999,999,999.99.
std::string num2thi(money::Satang amount);

// dd/mm/yyyy with leading zeros and the Buddhist-era year; empty text for an empty date.
std::string thaidate(const Date& date);

// Reads dd/mm/yyyy with the Buddhist-era year (the first six and the last four characters);
// empty text, or a text that forms no valid date, gives an empty (invalid) date. Trailing blanks
// (a padded text field) are dropped first; a day or month may have a blank in place of its
// leading zero (" 2/ 2/2559"); the text must hold at least ten characters.
Date EnglishDate(std::string_view text);

}  // namespace kelvara
