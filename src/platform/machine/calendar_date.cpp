/*
 * Turns calendar days into text and back, and into a running day count. Both parsers check the
 * length and separators, then pass each field to one digit reader, whose -1 for a non-digit fails
 * their range checks. The two day-count conversions undo each other for real dates, and the ISO
 * parser relies on that to refuse days a month lacks, while the other parser checks only ranges.
 */
#include "platform/machine/calendar_date.hpp"

#include <cstdio>
#include <ctime>

namespace dezidu {

std::string formatDate(const CalendarDate& d) {
    char text[16];
    // The remainders hold each field to its width, so the text fits the buffer: year 12024 prints
    // as 2024.
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", d.month % 100, d.day % 100, d.year % 10000);
    return text;
}

namespace {

int digitsValue(std::string_view digits) {
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::optional<CalendarDate> parseDate(std::string_view text) {
    if (text.size() != 10 || text[2] != '-' || text[5] != '-') return std::nullopt;
    int month = digitsValue(text.substr(0, 2));
    int day = digitsValue(text.substr(3, 2));
    int year = digitsValue(text.substr(6, 4));
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 0) return std::nullopt;
    return CalendarDate{year, month, day};
}

std::string isoDate(const CalendarDate& d) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year % 10000, d.month % 100, d.day % 100);
    return text;
}

long daysSinceEpoch(const CalendarDate& d) {
    // Years run from March here, which puts a leap day at the very end; January and February count
    // with the year before.
    long y = d.year - (d.month <= 2 ? 1 : 0);
    // Division truncates toward zero, so negative years are shifted first: -1 falls in era -1 as
    // its year 399.
    long era = (y >= 0 ? y : y - 399) / 400;
    long yearOfEra = y - era * 400;
    // March is month 0, and the fraction gives the days before a month: April gives (153 + 2) / 5
    // = 31.
    long dayOfYear = (153 * (d.month + (d.month > 2 ? -3 : 9)) + 2) / 5 + d.day - 1;
    long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

CalendarDate dateOfDaysSinceEpoch(long days) {
    days += 719468;
    long era = (days >= 0 ? days : days - 146096) / 146097;
    long dayOfEra = days - era * 146097;
    // The corrections take out leap days before dividing: day 1460, a 29 February, gives 1459 /
    // 365 = 3, not year 4.
    long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    long monthIndex = (5 * dayOfYear + 2) / 153;
    int day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    int month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

std::optional<CalendarDate> parseIsoDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    CalendarDate date{digitsValue(text.substr(0, 4)), digitsValue(text.substr(5, 2)), digitsValue(text.substr(8, 2))};
    // The day has no upper bound here: 1997-02-30 passes, then comes back as 1997-03-02 and is
    // refused below.
    if (date.year < 0 || date.month < 1 || date.month > 12 || date.day < 1) return std::nullopt;
    // The calendar has the day when it comes back from its number unchanged.
    if (dateOfDaysSinceEpoch(daysSinceEpoch(date)) != date) return std::nullopt;
    return date;
}

CalendarDate localToday() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace dezidu
