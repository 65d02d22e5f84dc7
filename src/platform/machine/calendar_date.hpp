// A day of the calendar, as the system clock gives it.
#pragma once

#include <string>

namespace dezidu {

struct CalendarDate {
    int year = 1970;
    int month = 1;
    int day = 1;
    friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

// MM-DD-YYYY, zero-padded: "03-07-1994".
std::string formatDate(const CalendarDate& date);

// Today by the local clock.
CalendarDate localToday();

}  // namespace dezidu
