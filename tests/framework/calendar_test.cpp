#include "framework/calendar.h"

#include <gtest/gtest.h>

TEST(Calendar, MonthLengthsOfTheGregorianCalendar) {
    struct Case {
        int year, month, days;
    };
    const Case cases[] = {
        {2021, 2, 28}, {2020, 2, 29}, {1900, 2, 28}, {2000, 2, 29}, {2100, 2, 28},
        {2020, 1, 31}, {2020, 4, 30}, {2020, 12, 31}, {2020, 0, 0},  {2020, 13, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(daysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
}

TEST(Calendar, UtcHoursOfDates) {
    struct Case {
        int year, month, day, hour;
        long long hours;
    };
    const Case cases[] = {
        {1970, 1, 1, 0, 0},
        {1970, 1, 2, 0, 24},
        {1969, 12, 31, 23, -1},
        {2000, 3, 1, 0, 11017LL * 24},  // after a leap day of a year divisible by 400
        {2020, 1, 1, 24, 18262LL * 24 + 24},
        {2020, 1, 2, 0, 18263LL * 24},  // hour 24 is hour 0 of the next day
        {2021, 3, 28, 2, 18714LL * 24 + 2},  // no daylight-saving gap
        {1600, 1, 1, 0, -135140LL * 24},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utcHours(c.year, c.month, c.day, c.hour), c.hours) << c.year << "-" << c.month << "-" << c.day;
    // Consecutive days over the end of a leap February.
    EXPECT_EQ(utcHours(2020, 3, 1, 0) - utcHours(2020, 2, 28, 0), 48);
    EXPECT_EQ(utcHours(2100, 3, 1, 0) - utcHours(2100, 2, 28, 0), 24);
}
