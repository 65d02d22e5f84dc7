// The calendar's dates as the news files and the command line write them, and the day count
// that ages them.
#include "platform/machine/calendar_date.hpp"

#include <gtest/gtest.h>

namespace dezidu {
namespace {

// The news form is written and read back; the ISO form is only written.
TEST(CalendarDate, EachDateIsWrittenBothWaysAndReadBack) {
    const struct {
        CalendarDate date;
        const char* news;
        const char* iso;
    } cases[] = {
        {{1994, 3, 7}, "03-07-1994", "1994-03-07"},
        {{2000, 2, 29}, "02-29-2000", "2000-02-29"},
        {{1970, 1, 1}, "01-01-1970", "1970-01-01"},
        {{9999, 12, 31}, "12-31-9999", "9999-12-31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.news);
        EXPECT_EQ(formatDate(c.date), c.news);
        EXPECT_EQ(isoDate(c.date), c.iso);
        EXPECT_EQ(parseDate(c.news), c.date);
    }
}

TEST(CalendarDate, TextThatIsNotSuchADateReadsAsNone) {
    // Fields need their full width, dashes and digits only, and months and days must be in range.
    // The last text has the right length, but a lenient number reader would take its sign.
    for (const char* text : {"", "3-7-1994", "03-07-94", "03/07/1994", "13-01-1994", "00-10-1994", "01-32-1994",
                             "01-00-1994", "0a-07-1994", "03-07-1994 ", "03-07-+994"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseDate(text).has_value());
    }
}

TEST(CalendarDate, DaysAreCountedFromTheFirstOfJanuary1970) {
    // 1 March 1970 is 31 + 28 = 59 days on. 1 January 2000 is 30 * 365 days plus 7 leap days,
    // 10957, and 1 March adds 31 + 29. The 1900 row holds only if that year has no 29 February.
    const struct {
        CalendarDate date;
        long days;
    } cases[] = {
        {{1970, 1, 1}, 0},       {{1969, 12, 31}, -1},   {{1970, 3, 1}, 59},
        {{2000, 1, 1}, 10957},   {{2000, 3, 1}, 11017},  {{1900, 3, 1}, -25508},
        {{2024, 2, 29}, 19782},  {{2024, 3, 1}, 19783},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(isoDate(c.date));
        EXPECT_EQ(daysSinceEpoch(c.date), c.days);
    }
}

}  // namespace
}  // namespace dezidu
