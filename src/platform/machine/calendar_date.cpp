#include "platform/machine/calendar_date.hpp"

#include <cstdio>
#include <ctime>

namespace dezidu {

std::string formatDate(const CalendarDate& d) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", d.month % 100, d.day % 100, d.year % 10000);
    return text;
}

CalendarDate localToday() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace dezidu
