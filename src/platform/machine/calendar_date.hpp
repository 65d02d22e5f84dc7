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

// MM-DD-YYYY, zero-padded: "03-07-1994", as the news files write a date.
std::string formatDate(const CalendarDate& date);

// A date as formatDate writes it; none for any other text, or a month or day out of range.
std::optional<CalendarDate> parseDate(std::string_view text);

// YYYY-MM-DD: "1994-03-07", as the command line shows a date.
std::string isoDate(const CalendarDate& date);
// A day written as isoDate writes it that the calendar has (no 1997-02-30); none otherwise.
std::optional<CalendarDate> parseIsoDate(std::string_view text);

// Days since 1970-01-01 of a day of the Gregorian calendar.
long daysSinceEpoch(const CalendarDate& date);
// The day `days` after 1970-01-01.
CalendarDate dateOfDaysSinceEpoch(long days);

// Today by the local clock.
CalendarDate localToday();

}  // namespace dezidu
