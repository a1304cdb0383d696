#include "base/clock.h"

#include <cstdio>
#include <ctime>

#include "base/platform.h"

namespace kelvara::clock {

namespace {
std::optional<Date> fixed_today;
}

Date today() {
    if (fixed_today) return *fixed_today;
    const std::tm local = platform::local_time(std::time(nullptr));
    return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::string time_of_day() {
    if (fixed_today) return "00:00:00";
    const std::tm local = platform::local_time(std::time(nullptr));
    char out[16];
    std::snprintf(out, sizeof out, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return out;
}

void set_today(std::optional<Date> date) { fixed_today = date; }

}  // namespace kelvara::clock
