/*
 * Counts hours on the Gregorian calendar by leap-year arithmetic alone; utcHours shifts the count
 * so that 1970 starts at zero.
 */
#include "framework/calendar.h"

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    static const int days[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && isLeapYear(year) ? 29 : days[month];
}

bool isCalendarDate(int year, int month, int day, int hour) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month) &&
           hour >= 0 && hour <= 24;
}

long long hoursSinceYearOne(int year, int month, int day, int hour) {
    const long long y = static_cast<long long>(year) - 1;
    // Days of the full years before `year`, leap days included: for 1970, y = 1969 gives 492 - 19
    // + 4 = 477 leap days.
    long long days = y * 365 + y / 4 - y / 100 + y / 400;
    for (int m = 1; m < month; ++m) days += daysInMonth(year, m);
    days += day - 1;
    return days * 24 + hour;
}

long long utcHours(int year, int month, int day, int hour) {
    static const long long epoch = hoursSinceYearOne(1970, 1, 1, 0);
    return hoursSinceYearOne(year, month, day, hour) - epoch;
}
