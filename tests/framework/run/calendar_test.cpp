#include "framework/run/calendar.h"

#include <gtest/gtest.h>
#include <string>

TEST(Calendar, MonthLengthsOfTheGregorianCalendar) {
    struct Case {
        int year, month, days;
    };
    const Case cases[] = {
        {2021, 2, 28}, {2020, 2, 29}, {1900, 2, 28},  {2000, 2, 29}, {2100, 2, 28},
        {2020, 1, 31}, {2020, 4, 30}, {2020, 12, 31}, {2020, 0, 0},  {2020, 13, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(daysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
}

TEST(Calendar, MonthLengthsWithoutLeapDay) {
    EXPECT_EQ(kMonthLengthWithoutLeapDay[2], 28);
    EXPECT_EQ(kMonthLengthWithoutLeapDay[12], 31);
}

TEST(Calendar, InterpolateLinear) {
    const double cases[][6] = {
        // x1, y1, x2, y2, x, expected
        {1, 10, 3, 20, 2, 15}, {1, 10, 3, 20, 5, 30}, {1, 10, 3, 20, -1, 0}, {2, 7, 2, 9, 5, 7}, {0, 1, 1, 1, 0.3, 1},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(interpolateLinear(c[0], c[1], c[2], c[3], c[4]), c[5]);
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
        {2020, 1, 2, 0, 18263LL * 24},       // hour 24 is hour 0 of the next day
        {2021, 3, 28, 2, 18714LL * 24 + 2},  // no daylight-saving gap
        {1600, 1, 1, 0, -135140LL * 24},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utcHours(StepDate{c.year, c.month, c.day, c.hour}), c.hours)
            << c.year << "-" << c.month << "-" << c.day;
    // Consecutive days over the end of a leap February.
    EXPECT_EQ(utcHours(StepDate{2020, 3, 1, 0}) - utcHours(StepDate{2020, 2, 28, 0}), 48);
    EXPECT_EQ(utcHours(StepDate{2100, 3, 1, 0}) - utcHours(StepDate{2100, 2, 28, 0}), 24);
}

// The two orderings of step dates: the operators order the fields in turn,
// so the end of a day (hour 24) lies before hour 0 of the next day; the
// calendar makes the two the same instant.
TEST(Calendar, StepDateOrderAndInstant) {
    struct Case {
        StepDate a, b;
        bool before, equal, sameInstant;
    };
    const Case cases[] = {
        {{2020, 3, 1, 6}, {2020, 3, 1, 6}, false, true, true},
        {{2020, 3, 1, 23}, {2020, 3, 1, 24}, true, false, false},
        {{2020, 3, 1, 24}, {2020, 3, 2, 0}, true, false, true},    // end of a day, start of the next
        {{2020, 1, 31, 24}, {2020, 2, 1, 0}, true, false, true},   // month end
        {{2020, 12, 31, 24}, {2021, 1, 1, 0}, true, false, true},  // year end
        {{2020, 12, 31, 23}, {2021, 1, 1, 0}, true, false, false},
        {{2020, 2, 28, 24}, {2020, 2, 29, 0}, true, false, true},  // leap day
        {{2020, 2, 28, 24}, {2020, 3, 1, 0}, true, false, false},
        {{2021, 2, 28, 24}, {2021, 3, 1, 0}, true, false, true},    // no leap day
        {{2020, 1, 31, 0}, {2020, 2, 1, 0}, true, false, false},    // a later day of an earlier month
        {{2020, 12, 31, 24}, {2021, 1, 1, 1}, true, false, false},  // a later month of an earlier year
        {{1999, 12, 31, 24}, {2000, 1, 1, 0}, true, false, true},
    };
    for (const Case& c : cases) {
        const StepDate a = c.a, b = c.b;
        SCOPED_TRACE(std::to_string(a.year) + "-" + std::to_string(a.month) + "-" + std::to_string(a.day) + " " +
                     std::to_string(a.hour) + " h");
        EXPECT_EQ(a < b, c.before);
        EXPECT_EQ(b > a, c.before);
        EXPECT_EQ(a <= b, c.before || c.equal);
        EXPECT_EQ(b >= a, c.before || c.equal);
        EXPECT_FALSE(b < a);
        EXPECT_EQ(a == b, c.equal);
        EXPECT_EQ(a != b, !c.equal);
        EXPECT_EQ(sameInstant(a, b), c.sameInstant);
        EXPECT_EQ(utcHours(a) == utcHours(b), c.sameInstant);
    }
    // The field order is the key year*93000 + month*7750 + day*250 + hour,
    // with no overflow in years far beyond the calendar's.
    EXPECT_EQ((StepDate{2020, 12, 31, 24}.orderKey()), 2020LL * 93000 + 12 * 7750 + 31 * 250 + 24);
    EXPECT_LT((StepDate{99999, 1, 1, 0}), (StepDate{100000, 1, 1, 0}));
}

// A stamp is dated on the day of its step: without a shift 0 h is hour 24
// of the day before (the step that ends then), with a shift hour 24 is 0 h
// of the next day (the step that starts then); every other stamp, and a
// date outside the calendar, stays.
TEST(Calendar, StepOfItsDay) {
    struct Case {
        StepDate stamp;
        double hourShift;
        StepDate step;
    };
    const Case cases[] = {
        {{2020, 3, 2, 0}, 0, {2020, 3, 1, 24}},    {{2020, 3, 1, 0}, 0, {2020, 2, 29, 24}},  // leap day
        {{2021, 1, 1, 0}, 0, {2020, 12, 31, 24}},  {{2020, 3, 1, 24}, 0, {2020, 3, 1, 24}},
        {{2020, 3, 1, 6}, 0, {2020, 3, 1, 6}},     {{1, 1, 1, 0}, 0, {1, 1, 1, 0}},  // no day before
        {{2020, 2, 28, 24}, 24, {2020, 2, 29, 0}}, {{2020, 12, 31, 24}, 24, {2021, 1, 1, 0}},
        {{2020, 3, 1, 24}, 1, {2020, 3, 2, 0}},    {{2020, 3, 1, 0}, 24, {2020, 3, 1, 0}},
        {{2020, 3, 1, 23}, 1, {2020, 3, 1, 23}},   {{9999, 12, 31, 24}, 24, {9999, 12, 31, 24}},  // no day after
        {{2020, 2, 30, 0}, 0, {2020, 2, 30, 0}},                                                  // no calendar date
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stamp.year) + "-" + std::to_string(c.stamp.month) + "-" +
                     std::to_string(c.stamp.day) + " " + std::to_string(c.stamp.hour) + " h, shift " +
                     std::to_string(c.hourShift));
        const StepDate step = stepOfItsDay(c.stamp, c.hourShift);
        EXPECT_EQ(step, c.step);
        EXPECT_TRUE(sameInstant(step, c.stamp));
    }
}

TEST(Calendar, CalendarDatesAndHoursSinceYearOne) {
    struct Case {
        StepDate date;
        bool calendar;
    };
    const Case cases[] = {
        {{2020, 2, 29, 0}, true},  {{2021, 2, 29, 0}, false},  {{1900, 2, 29, 0}, false},   {{2000, 2, 29, 0}, true},
        {{2020, 4, 31, 0}, false}, {{2020, 12, 31, 24}, true}, {{2020, 12, 31, 25}, false}, {{2020, 1, 1, -1}, false},
        {{2020, 1, 0, 0}, false},  {{2020, 0, 1, 0}, false},   {{2020, 13, 1, 0}, false},   {{0, 1, 1, 0}, false},
        {{1, 1, 1, 0}, true},      {{9999, 12, 31, 24}, true}, {{10000, 1, 1, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isCalendarDate(c.date), c.calendar)
            << c.date.year << "-" << c.date.month << "-" << c.date.day << " " << c.date.hour << " h";
    EXPECT_EQ(hoursSinceYearOne(StepDate{1, 1, 1, 0}), 0);
    EXPECT_EQ(hoursSinceYearOne(StepDate{1, 1, 1, 24}), hoursSinceYearOne(StepDate{1, 1, 2, 0}));
    EXPECT_EQ(hoursSinceYearOne(StepDate{2, 1, 1, 0}), 365 * 24);
    EXPECT_EQ(hoursSinceYearOne(StepDate{2021, 1, 1, 0}) - hoursSinceYearOne(StepDate{2020, 1, 1, 0}), 366 * 24);
}
