// The vegetation curves of a land-use entry for one cell and one day: fix
// points moved with the altitude and the phenology, linear interpolation
// between them, and the monthly resistances of the line form.
#include "landuse/landuse_curves.h"

#include <cmath>
#include <cstring>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/run/calendar.h"
#include "landuse/landuse_entry.h"

namespace {

// Sum of the month lengths before the month (at most the first eleven) plus the day.
int dayOfYearWith(const int lengths[13], int day, int month) {
    int sum = 0;
    for (int m = 1; m < month && m <= 11; ++m) sum += lengths[m];
    return sum + day;
}

bool isResistance(LanduseCurve curve) {
    return curve == LanduseCurve::Rsc || curve == LanduseCurve::RsInterception || curve == LanduseCurve::RsEvaporation;
}

// The first fix point 1..n whose placed day is not before the day (or is
// negative), n + 1 when there is none.
int intervalOfDay(const std::vector<int>& days, int n, int dayOfYear) {
    for (int i = 1; i <= n; ++i)
        if (days[static_cast<std::size_t>(i)] >= dayOfYear || days[static_cast<std::size_t>(i)] < 0) return i;
    return n + 1;
}

}  // namespace

int februaryLength(int year) { return daysInMonth(year, 2); }

int dayOfYear(int day, int month, int year) {
    int lengths[13] = {31, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    lengths[2] = februaryLength(year);
    return dayOfYearWith(lengths, day, month);
}

// Altitude shifts of fix points are cut here [d]: far beyond any year.
constexpr int kLargestAltitudeShift = 1000000;

int altitudeShift(double altitude, double gradient) {
    // A shift beyond any year (or no number at all, from an absurd gradient)
    // stays a shift beyond any year, without overflowing the conversion: the
    // fix point then lies outside the year and is reported as such.
    const double shift = (altitude - 400.0) * gradient;
    if (!(std::fabs(shift) < kLargestAltitudeShift))
        return shift < 0.0 ? -kLargestAltitudeShift : kLargestAltitudeShift;
    // The tolerance keeps products such as 30 m x 0.1 d/m, which come out a
    // hair below 3 in binary, at the whole day they stand for.
    return static_cast<int>(std::trunc(shift + std::copysign(1e-9, shift)));
}

double LanduseEntry::interpolate(double x1, double y1, double x2, double y2, double x) {
    // A flat stretch stays exactly flat: the weighted sum of two equal values
    // can miss them in the last digit, and a root depth that drifts so moves
    // root-zone water every day.
    if (x1 == x2 || y1 == y2) return y1;
    return (x - x1) / (x2 - x1) * y2 + (x2 - x) / (x2 - x1) * y1;
}

int LanduseEntry::computeJulianDay(int day, int month, int year) {
    state_.monthLengths[2] = februaryLength(year);
    const int result = dayOfYearWith(state_.monthLengths, day, month);
    if (result < 0 || result > 366) throw exit_code::kDayOutsideYear;
    return result;
}

const std::vector<double>& LanduseEntry::curveValues(LanduseCurve curve) const {
    switch (curve) {
        case LanduseCurve::Rsc:
            return values_.rsc;
        case LanduseCurve::RsInterception:
            return values_.rs_interception;
        case LanduseCurve::RsEvaporation:
            return values_.rs_evaporation;
        case LanduseCurve::Z0:
            return values_.Z0;
        case LanduseCurve::LAI:
            return values_.LAI;
        case LanduseCurve::VCF:
            return values_.VCF;
        case LanduseCurve::RootDepth:
            return values_.RootDepth;
        case LanduseCurve::Albedo:
            return values_.Albedo;
        case LanduseCurve::SrStemDiameter:
            return values_.SR_StemDiameter;
        case LanduseCurve::SrResidCovrg:
            break;
    }
    return values_.SR_ResidCovrg;
}

const double* LanduseEntry::cellStartTimes(int layer, int row, int column) const {
    if (!hasPerCellFixPoints()) return nullptr;
    if (layer < 1 || layer >= static_cast<int>(cellGrids_.startTimeStacks.size()) || !cellGrids_.startTimeStacks[layer])
        return nullptr;
    return cellGrids_.startTimeStacks[layer][row][column];
}

int LanduseEntry::cellInterval(const double* levels, int dayOfYear) const {
    // The first level from 2 on whose day lies after the day; the search ends
    // at the last fix point and at a fix point the cell has not reached yet.
    if (dayOfYear < levels[1]) return 1;
    int d = 1;
    while (d < values_.fixPointCount && levels[d] > 0) {
        ++d;
        if (dayOfYear < levels[d]) break;
    }
    return d;
}

int LanduseEntry::cellPhenologyStart(int layer, int row, int column) const {
    if (!usesPhenologyStart()) return -1;
    if (layer < 1 || layer >= static_cast<int>(cellGrids_.phenologyStartGrids.size()) ||
        !cellGrids_.phenologyStartGrids[layer])
        return -1;
    return static_cast<int>(std::trunc(cellGrids_.phenologyStartGrids[layer][row][column]));
}

int LanduseEntry::placeFixPoints(DiagnosticsStream& log, int dayOfYear, double altitude, int phenologyStart,
                                 const CellAddress* report) {
    const int n = values_.fixPointCount;
    if (placementKept(altitude, phenologyStart)) return intervalOfDay(state_.correctedDays, n, dayOfYear);
    state_.correctedDays.assign(n + 1, 0);
    for (int i = 1; i <= n; ++i)
        state_.correctedDays[i] = values_.JulDays.at(i) + altitudeShift(altitude, values_.AltDep.at(i));
    const int k = values_.phenologyMarker;
    if (usesPhenologyStart() && k >= 1 && k < n) {
        state_.correctedDays[k] = phenologyStart;
        state_.correctedDays[k + 1] = phenologyStart + values_.JulDays[k + 1];
    }
    for (int i = 1; i <= n; ++i) {
        if (state_.correctedDays[i] >= -1 && state_.correctedDays[i] <= 366) continue;
        if (report) {
            writeEntry(&log, "FATAL: Coordinates: i=", report->row, ", j=", report->column, "\nLayer=", report->layer,
                       "\nAltitude=", altitude, "m\nJulday=", dayOfYear, "\nLanduse Code=", code,
                       "\nTStart=", state_.defaultPhenologyStart);
        }
        failWithEntry(&log, exit_code::kFixPointOutsideYear,
                      "FATAL: \n---ERROR--\naltitude correction resulted in a Julian day of ", state_.correctedDays[i],
                      " for fix point ", i, " (JD should be between 1 and 366)");
    }
    // The interval before the first fix point continues the one after the last
    // fix point as this cell places it.
    state_.correctedDays[0] = state_.correctedDays[n] - 366;
    keepPlacement(altitude, phenologyStart);
    return intervalOfDay(state_.correctedDays, n, dayOfYear);
}

LanduseEntry::PlacementGradients LanduseEntry::placementGradients() const {
    PlacementGradients result;
    if (hasPerCellFixPoints()) return result;
    for (int i = 1; i <= values_.fixPointCount && i < static_cast<int>(values_.AltDep.size()); ++i) {
        const double g = std::fabs(values_.AltDep[static_cast<std::size_t>(i)]);
        if (!std::isfinite(g)) return result;
        if (g == 0.0 || (result.count > 0 && g == result.sizes[0]) || (result.count > 1 && g == result.sizes[1]))
            continue;
        if (result.count == 2) return result;
        result.sizes[result.count++] = g;
    }
    result.keyed = true;
    return result;
}

bool LanduseEntry::placementKey(const PlacementGradients& gradients, double altitude, int layer, int row, int column,
                                unsigned long long& key) const {
    if (!gradients.keyed || !std::isfinite(altitude)) return false;
    // 21 bits per part: the shifts stay within +-1000000 days.
    constexpr long long kOffset = 1LL << 20;
    const int start = cellPhenologyStart(layer, row, column);
    if (start <= -kOffset || start >= kOffset) return false;
    const auto part = [&](long long value, int slot) {
        return static_cast<unsigned long long>(value + kOffset) << (21 * slot);
    };
    key = part(gradients.count > 0 ? altitudeShift(altitude, gradients.sizes[0]) : 0, 0) |
          part(gradients.count > 1 ? altitudeShift(altitude, gradients.sizes[1]) : 0, 1) | part(start, 2);
    return true;
}

bool LanduseEntry::placementKept(double altitude, int phenologyStart) const {
    const Placement& p = placement_;
    return p.valid && std::memcmp(&p.altitude, &altitude, sizeof altitude) == 0 && p.phenologyStart == phenologyStart &&
           p.method == values_.method && p.phenologyMarker == values_.phenologyMarker && p.julDays == values_.JulDays &&
           p.altDep == values_.AltDep && p.days == state_.correctedDays;
}

void LanduseEntry::keepPlacement(double altitude, int phenologyStart) {
    // Assigned member by member: the vectors keep their storage.
    Placement& p = placement_;
    p.valid = true;
    p.altitude = altitude;
    p.phenologyStart = phenologyStart;
    p.method = values_.method;
    p.phenologyMarker = values_.phenologyMarker;
    p.julDays = values_.JulDays;
    p.altDep = values_.AltDep;
    p.days = state_.correctedDays;
}

int LanduseEntry::findFixPointInterval(DiagnosticsStream& log, int dayOfYear, double altitude, int phenologyStart) {
    return placeFixPoints(log, dayOfYear, altitude, phenologyStart, nullptr);
}

void LanduseEntry::correctFixPoints(DiagnosticsStream& log, double altitude, int phenologyStart) {
    placeFixPoints(log, 0, altitude, phenologyStart, nullptr);
}

int LanduseEntry::placedInterval(DiagnosticsStream& log, int& dayOfYear, double altitude, int layer, int row,
                                 int column, bool reportCell) {
    const CellAddress cell{layer, row, column};
    int d =
        placeFixPoints(log, dayOfYear, altitude, cellPhenologyStart(layer, row, column), reportCell ? &cell : nullptr);
    if (d > values_.fixPointCount) {
        // After the last fix point: the interval that wraps into the next year.
        d = 1;
        dayOfYear -= 366;
    }
    return d;
}

double LanduseEntry::monthlyValue(const std::vector<double>& v, int day, int month) const {
    if (month < 1 || month > 12 || day < 0 || day > state_.monthLengths[month]) throw exit_code::kMonthOutsideYear;
    // Each month's value holds on its 15th; between two 15ths the weight runs
    // over the days from the first 15th, which number the first month's length.
    int lower = month;
    int span = state_.monthLengths[month];
    int offset = day - 15;
    if (day < 15) {
        lower = month - 1;
        span = state_.monthLengths[lower];
        offset = span - 15 + day;
    }
    return interpolate(0.0, v.at(lower), span, v.at(lower + 1), offset);
}

double LanduseEntry::curveAtDay(LanduseCurve curve, DiagnosticsStream& log, int dayOfYear, double altitude, int layer,
                                int row, int column) {
    const std::vector<double>& v = curveValues(curve);
    if (const double* q = cellStartTimes(layer, row, column)) {
        const int d = cellInterval(q, dayOfYear);
        const double threshold = getForcingThreshold(d);
        if (threshold > 0) {
            // The interval ends at a fix point reached by forcing: the forcing sum
            // since the last fix point sets the position.
            const double reached = q[0];
            double forcing = reached;
            if (layer < static_cast<int>(cellGrids_.forcingSumGrids.size()) && cellGrids_.forcingSumGrids[layer])
                forcing = cellGrids_.forcingSumGrids[layer][row][column];
            return interpolate(reached, v.at(d - 1), threshold, v.at(d), forcing);
        }
        // A fix point not reached yet: the last one reached holds.
        if (q[d] <= 0) return v.at(d - 1);
        return interpolate(q[d - 1], v.at(d - 1), q[d], v.at(d), dayOfYear);
    }
    if (isResistance(curve) && values_.method <= kLanduseLineForm) {
        int yearLength = 0;
        for (int m = 1; m <= 12; ++m) yearLength += state_.monthLengths[m];
        int rest = dayOfYear > yearLength ? dayOfYear % yearLength : dayOfYear;
        int month = 1;
        while (month <= 12 && rest > state_.monthLengths[month]) rest -= state_.monthLengths[month++];
        if (rest == 0) rest = 1;
        if (rest < 0 || month > 12) throw exit_code::kDayIsNoDate;
        return monthlyValue(v, rest, month);
    }
    int d = placedInterval(log, dayOfYear, altitude, layer, row, column, curve == LanduseCurve::RootDepth);
    // Before the cell's growing season starts the value of the fix point before
    // the start holds.
    if (usesPhenologyStart() && d == values_.phenologyMarker) return v.at(d - 1);
    return interpolate(state_.correctedDays[d - 1], v.at(d - 1), state_.correctedDays[d], v.at(d), dayOfYear);
}

double LanduseEntry::curveOnDate(LanduseCurve curve, DiagnosticsStream& log, int day, int month, int year,
                                 double altitude, int layer, int row, int column) {
    if (isResistance(curve) && values_.method <= kLanduseLineForm) {
        state_.monthLengths[2] = februaryLength(year);
        return monthlyValue(curveValues(curve), day, month);
    }
    return curveAtDay(curve, log, computeJulianDay(day, month, year), altitude, layer, row, column);
}

void LanduseEntry::preparePhenology(int day, int month, int year) {
    if (!usesPhenologyStart()) return;
    state_.phenologyActive = 1;
    const int start = computeJulianDay(day, month, year);
    if (start > values_.maxStartJDforDP1 && values_.phenologyMarker >= 1 &&
        values_.phenologyMarker < values_.fixPointCount)
        state_.defaultPhenologyStart = values_.maxStartJDforDP1 - values_.JulDays[values_.phenologyMarker + 1];
}

double LanduseEntry::getVegetationDayAtDay(DiagnosticsStream& log, int dayOfYear, double altitude, int layer, int row,
                                           int column) {
    const int start = values_.StartVegetationPeriodForBalance;
    const int stop = values_.StopVegetationPeriodForBalance;
    if (start == 0) return 0.0;
    if (const double* q = cellStartTimes(layer, row, column)) {
        const int d = cellInterval(q, dayOfYear);
        return d > start && (d <= stop || stop < start) && dayOfYear >= q[d - 1] ? dayOfYear : -1.0;
    }
    const int d = placedInterval(log, dayOfYear, altitude, layer, row, column, false);
    return d >= start && (d < stop || stop < start) && dayOfYear >= state_.correctedDays[d] &&
                   state_.correctedDays[d] > 0
               ? dayOfYear
               : -1.0;
}

double LanduseEntry::getVegetationStopDayAtDay(DiagnosticsStream& log, int dayOfYear, double altitude, int layer,
                                               int row, int column) {
    const int stop = values_.StopVegetationPeriodForBalance;
    if (stop == 0) return 0.0;
    if (const double* q = cellStartTimes(layer, row, column)) {
        const int d = cellInterval(q, dayOfYear);
        return d - 1 == stop && dayOfYear == q[d - 1] ? dayOfYear : -1.0;
    }
    const int d = placedInterval(log, dayOfYear, altitude, layer, row, column, false);
    return d == stop && dayOfYear == state_.correctedDays[d] ? dayOfYear : -1.0;
}

double LanduseEntry::getVegetationDayOnDate(DiagnosticsStream& log, int day, int month, int year, double altitude,
                                            int layer, int row, int column) {
    return getVegetationDayAtDay(log, computeJulianDay(day, month, year), altitude, layer, row, column);
}

double LanduseEntry::getVegetationStopDayOnDate(DiagnosticsStream& log, int day, int month, int year, double altitude,
                                                int layer, int row, int column) {
    return getVegetationStopDayAtDay(log, computeJulianDay(day, month, year), altitude, layer, row, column);
}

void LanduseEntry::fillStartTimeLevels(int day, int month, int year, double altitude, double nodataValue,
                                       double* levels, int levelCount) const {
    const int startDay = dayOfYear(day, month, year);
    levels[0] = 0.0;
    for (int p = 1; p <= levelCount; ++p) {
        if (p > values_.fixPointCount) {
            levels[p] = nodataValue;
            continue;
        }
        if (usesPhenologyStart() && p == values_.phenologyMarker) {
            // The growing-season marker is no day: shifted with the altitude it
            // would count as reached, and the season's start would then move a
            // later fix point. It waits for the start (-1).
            levels[p] = -1.0;
            continue;
        }
        // A threshold of 0 or less marks a fix point with a fixed day: it is
        // placed at once and never waits for a forcing sum.
        const double threshold = getForcingThreshold(p);
        const bool passed = startDay >= values_.JulDays[p];
        levels[p] = threshold <= 0 || passed ? values_.JulDays[p] + altitudeShift(altitude, values_.AltDep[p]) : -1.0;
        if (passed && threshold > 0) levels[0] = threshold;
    }
}
