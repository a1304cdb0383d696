// "Today" for the whole program. No other code asks the system for the date, so a test can fix the
// day with set_today() and every rule that depends on it follows.
#pragma once

#include <optional>
#include <string>

#include "base/date.h"

namespace kelvara::clock {

// The local date, or the date fixed by set_today().
Date today();

// The local time of day as "hh:mm:ss" (for records that say when); "00:00:00" while the date is
// fixed by set_today(), so that what a test writes is the same on every run.
std::string time_of_day();

// Fixes today's date for this process (tests); std::nullopt returns to the system's clock.
void set_today(std::optional<Date> date);

}  // namespace kelvara::clock
