// Calendar and altitude helpers of the land-use curves. The curve evaluations
// themselves are members of LanduseEntry (landuse_entry.h) and live in
// landuse_curves.cpp.
#ifndef KORVO_CONTROLFILE_LANDUSE_CURVES_H
#define KORVO_CONTROLFILE_LANDUSE_CURVES_H

// 29 in leap years of the Gregorian calendar (divisible by 4 and not by 100, or
// divisible by 400), else 28.
int februaryLength(int year);

// Day of the year (1 = 1 January) of a date, with the Gregorian February of its
// year. A month of 1 or less adds no month before it, a month above 12 adds the
// first eleven. The result is not checked.
int dayOfYear(int day, int month, int year);

// Shift of a fix point [days] at an elevation [m] for a gradient [days/m] above
// 400 m, the fraction dropped toward zero (12.7 days give 12, -12.7 give -12).
int altitudeShift(double altitude, double gradient);

#endif
