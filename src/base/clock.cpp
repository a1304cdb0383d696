#include "base/clock.h"

#include <cstdio>
#include <ctime>

namespace kelvara::clock {

namespace {
std::optional<Date> fixed_today;
}

Date today() {
    if (fixed_today) return *fixed_today;
    std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::string time_of_day() {
    if (fixed_today) return "00:00:00";
    std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char out[16];
    std::snprintf(out, sizeof out, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return out;
}

void set_today(std::optional<Date> date) { fixed_today = date; }

}  // namespace kelvara::clock
