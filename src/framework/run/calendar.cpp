/*
 * Calendar arithmetic for step dates, built on one count of hours. hoursSinceYearOne makes that
 * count, utcHours shifts it to 1970, and sameInstant and reaches compare through it. None of these
 * checks its argument; stepOfItsDay does, and moves a stamp across a day, month or year end only
 * when it is a calendar date.
 */
#include "framework/run/calendar.h"

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    static const int days[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && isLeapYear(year) ? 29 : days[month];
}

bool isCalendarDate(StepDate date) {
    return date.year >= 1 && date.year <= 9999 && date.month >= 1 && date.month <= 12 && date.day >= 1 &&
           date.day <= daysInMonth(date.year, date.month) && date.hour >= 0 && date.hour <= 24;
}

long long hoursSinceYearOne(StepDate date) {
    const long long y = static_cast<long long>(date.year) - 1;
    // Leap days of the y complete years before the date: for 2001, y is 2000 and the sum is 730000
    // + 500 - 20 + 5 = 730485 days.
    long long days = y * 365 + y / 4 - y / 100 + y / 400;
    for (int m = 1; m < date.month; ++m) days += daysInMonth(date.year, m);
    days += date.day - 1;
    return days * 24 + date.hour;
}

long long utcHours(StepDate date) {
    static const long long epoch = hoursSinceYearOne(StepDate{1970, 1, 1, 0});
    return hoursSinceYearOne(date) - epoch;
}

bool sameInstant(StepDate a, StepDate b) { return utcHours(a) == utcHours(b); }

// The second test matters when date is hour 24 and bound is hour 0 of the next day, which the
// field order puts later.
bool reaches(StepDate date, StepDate bound) { return date >= bound || sameInstant(date, bound); }

StepDate stepOfItsDay(StepDate stamp, double hourShift) {
    if (!isCalendarDate(stamp)) return stamp;
    StepDate day = stamp;
    if (hourShift > 0.0) {
        // Stamps at the start of their step: hour 24 is 0 h of the next day.
        if (stamp.hour != 24) return stamp;
        day.hour = 0;
        if (++day.day <= daysInMonth(day.year, day.month)) return day;
        day.day = 1;
        if (++day.month > 12) {
            day.month = 1;
            ++day.year;
        }
        // Hour 24 of 31 December 9999 has no day after it in the calendar.
        return isCalendarDate(day) ? day : stamp;
    }
    if (stamp.hour != 0) return stamp;
    // Borrows backwards: 0 h of 1 March 2024 becomes day 0, then month 2, then day 29 at hour 24.
    day.hour = 24;
    if (--day.day >= 1) return day;
    if (--day.month < 1) {
        day.month = 12;
        --day.year;
    }
    day.day = daysInMonth(day.year, day.month);
    // 0 h of 1 January of year 1 has no day before it in the calendar.
    return day.year >= 1 ? day : stamp;
}

double interpolateLinear(double x1, double y1, double x2, double y2, double x) {
    if (x2 == x1) return y1;
    return (x - x1) / (x2 - x1) * y2 + (x2 - x) / (x2 - x1) * y1;
}
