// Gregorian month lengths for the periods of the output aggregation, and the
// UTC hour count of data dates.
#ifndef KORVO_FRAMEWORK_CALENDAR_H
#define KORVO_FRAMEWORK_CALENDAR_H

bool isLeapYear(int year);
// Days of `month` (1..12) in `year`: 29 for February of a leap year; 0 for
// a month outside 1..12.
int daysInMonth(int year, int month);

// Hours from 1970-01-01 00:00 UTC to hour `hour` of the date (proleptic
// Gregorian calendar, no time zone or daylight saving): equal dates give
// equal hours, and hour 24 of a day equals hour 0 of the next.
long long utcHours(int year, int month, int day, int hour);

#endif
