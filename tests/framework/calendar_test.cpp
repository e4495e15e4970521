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
