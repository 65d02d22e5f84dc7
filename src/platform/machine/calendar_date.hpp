// A day of the calendar, as the system clock gives it.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace dezidu {

struct CalendarDate {
    int year = 1970;
    int month = 1;
    int day = 1;
    friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
    friend auto operator<=>(const CalendarDate&, const CalendarDate&) = default;  // earlier first
};

// MM-DD-YYYY, zero-padded: "03-07-1994".
std::string formatDate(const CalendarDate& date);

// YYYY-MM-DD (ISO 8601): "1994-03-07".
std::string formatIsoDate(const CalendarDate& date);
// A day written YYYY-MM-DD that the calendar has (no 02-30); none otherwise.
std::optional<CalendarDate> parseIsoDate(std::string_view text);

// The days since 1970-01-01 of a day of the Gregorian calendar, and the day of such a number.
long dayNumber(const CalendarDate& date);
CalendarDate dateOfDayNumber(long days);

// Today by the local clock.
CalendarDate localToday();

}  // namespace dezidu
