// Gregorian month lengths for the periods of the output aggregation, and the
// UTC hour count of data dates.
#ifndef KORVO_FRAMEWORK_CALENDAR_H
#define KORVO_FRAMEWORK_CALENDAR_H

bool isLeapYear(int year);
// Days of `month` (1..12) in `year`: 29 for February of a leap year; 0 for
// a month outside 1..12.
int daysInMonth(int year, int month);
// Whether year (1..9999), month, day and hour (0..24, hour 24 being the end
// of the day) form a date of the Gregorian calendar.
bool isCalendarDate(int year, int month, int day, int hour);
// Hours from 1 January of year 1, 0 h, to a calendar date; hour 24 of a day
// is hour 0 of the next.
long long hoursSinceYearOne(int year, int month, int day, int hour);

// Hours from 1970-01-01 00:00 UTC to hour `hour` of a calendar date
// (Gregorian calendar, no time zone or daylight saving): equal dates give
// equal hours, and hour 24 of a day equals hour 0 of the next.
long long utcHours(int year, int month, int day, int hour);

#endif
