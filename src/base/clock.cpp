#include "base/clock.h"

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

void set_today(std::optional<Date> date) { fixed_today = date; }

}  // namespace kelvara::clock
