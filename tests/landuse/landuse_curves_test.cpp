#include "landuse/landuse_curves.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "framework/framework_test_support.h"
#include "framework/text/block_items.h"
#include "landuse/landuse_entry.h"

namespace {

// An entry parsed from the items of a block of the method.
LanduseEntry entryOf(DiagnosticsStream& log, const std::string& method, const std::string& items) {
    LanduseEntry entry(1);
    entry.parseBlock(log,
                     "3 meadow { method = " + method + "; RootDist = 1; TReduWet = 0.95; HReduDry = 3; " + items + " }",
                     method);
    return entry;
}

// The items of a block whose curve of interest is LAI (and the root depth);
// the other curves are flat.
std::string curveItems(const std::string& days, const std::string& lai, const std::string& altDep) {
    std::string flat;
    for (std::size_t i = 0; i < splitList(days).size(); ++i) flat += "1 ";
    return "JulDays = " + days + "; LAI = " + lai + "; AltDep = " + altDep + "; Albedo = " + flat + "; rsc = " + flat +
           "; Z0 = " + flat + "; VCF = " + flat + "; RootDepth = " + lai + ";";
}

const char kDp1Keys[] = " DP1_t1_dorm = 32; DP1_T_Bf = 4; JDReset_TStart = 330; maxStartJDforDP1 = 160;";

// Fix point 3 marks the growing-season start; fix point 4 lies 30 days after it.
LanduseEntry phenologyEntry(DiagnosticsStream& log) {
    return entryOf(log, "DynamicPhenology_1",
                   curveItems("1 90 -1 30 366", "1 2 3 4 5", "0 0 0 0 0") + " F* = 300;" + kDp1Keys);
}

// Fix points 1, 100, 200, 366; fix points 2 and 3 are reached by forcing sums 150 and 300.
LanduseEntry forcingEntry(DiagnosticsStream& log, const std::string& altDep, const std::string& thresholds) {
    return entryOf(
        log, "DynamicPhenology_3",
        curveItems("1 100 200 366", "1 2 3 4", altDep) + " ForcingThreshold = " + thresholds + ";" + kDp1Keys);
}

// One cell (row 1, column 1) of one layer, as the parameter-grid set-up hands it over.
struct CellGrid {
    explicit CellGrid(double value) : row(2, value), rows{nullptr, row.data()} {}
    Grid grid() { return rows.data(); }
    std::vector<double> row;
    std::vector<double*> rows;
};
struct CellStack {
    explicit CellStack(std::vector<double> levels)
        : levels(std::move(levels)), columns{nullptr, this->levels.data()}, rows{nullptr, columns.data()} {}
    Stack stack() { return rows.data(); }
    std::vector<double> levels;
    std::vector<double*> columns;
    std::vector<double**> rows;
};

class LanduseCurves : public ::testing::Test {
protected:
    DiagnosticsStream& log() { return *diag.stream(); }
    CapturedDiagnostics diag;
};

}  // namespace

TEST_F(LanduseCurves, DayOfTheYearFollowsTheGregorianCalendar) {
    struct Case {
        int day, month, year, expected;
    };
    const Case cases[] = {{31, 12, 2001, 365}, {31, 12, 2000, 366}, {1, 3, 2000, 61},  {1, 3, 1900, 60},
                          {1, 3, 2100, 60},    {0, 1, 2001, 0},     {29, 2, 2004, 60}, {1, 13, 2001, 335}};
    LanduseEntry entry;
    for (const Case& c : cases) {
        EXPECT_EQ(entry.computeJulianDay(c.day, c.month, c.year), c.expected)
            << c.day << "." << c.month << "." << c.year;
        EXPECT_EQ(dayOfYear(c.day, c.month, c.year), c.expected);
    }
    entry.computeJulianDay(1, 1, 2000);
    EXPECT_EQ(entry.monthLength(2), 29);
    EXPECT_EQ(thrownCode([&] { entry.computeJulianDay(33, 12, 2001); }), 150);
    EXPECT_EQ(entry.monthLength(2), 28);
}

TEST_F(LanduseCurves, AltitudeShiftsTheFixPoints) {
    struct Case {
        double altitude, gradient;
        int shift;
    };
    const Case cases[] = {{400, 0.025, 0}, {800, 0.025, 10}, {0, 0.025, -10},  {1000, -0.025, -15},
                          {403.9, 0.5, 1}, {500, 0.29, 29},  {908, 0.025, 12}, {-108, 0.025, -12}};
    for (const Case& c : cases) EXPECT_EQ(altitudeShift(c.altitude, c.gradient), c.shift) << c.altitude;

    // Fix points 100 and 200 with values 1 and 3.
    LanduseEntry entry = entryOf(log(), "VariableDayCount", curveItems("100 200", "1 3", "0.025 0.025"));
    struct DayCase {
        int day;
        double altitude, lai;
    };
    const DayCase days[] = {{150, 400, 2.0}, {100, 400, 1.0}, {200, 400, 3.0},
                            {160, 800, 2.0}, {140, 0, 2.0},   {110, 800, 1.0}};
    for (const DayCase& c : days)
        EXPECT_DOUBLE_EQ(entry.getLaiAtDay(log(), c.day, c.altitude, 1, 1, 1), c.lai) << c.day << " " << c.altitude;
    EXPECT_EQ(entry.findFixPointInterval(log(), 150, 800, -1), 2);
    EXPECT_EQ(entry.placedFixPointDays(), (std::vector<int>{-156, 110, 210}));
}

// A land use keeps its last placement of the fix points for the next cell:
// any other altitude, or fix points changed since, places them anew, and the
// curves come out as from a fresh entry.
TEST_F(LanduseCurves, KeptPlacementFollowsAltitudeAndFixPoints) {
    LanduseEntry entry = entryOf(log(), "VariableDayCount", curveItems("100 200", "1 3", "0.025 0.025"));
    struct Case {
        double altitude;
        int day;
        std::vector<int> placed;
    };
    const Case cases[] = {{800, 150, {-156, 110, 210}}, {800, 150, {-156, 110, 210}}, {400, 150, {-166, 100, 200}},
                          {800, 205, {-156, 110, 210}}, {-0.0, 150, {-176, 90, 190}}, {0.0, 150, {-176, 90, 190}}};
    for (const Case& c : cases) {
        LanduseEntry fresh = entryOf(log(), "VariableDayCount", curveItems("100 200", "1 3", "0.025 0.025"));
        EXPECT_EQ(entry.getLaiAtDay(log(), c.day, c.altitude, 1, 1, 1),
                  fresh.getLaiAtDay(log(), c.day, c.altitude, 1, 1, 1))
            << c.altitude << " " << c.day;
        EXPECT_EQ(entry.placedFixPointDays(), c.placed) << c.altitude;
    }
    // The same altitude after the entry was read anew with another shift
    // per 100 m: placed anew.
    const std::string steeper = curveItems("100 200", "1 3", "0.05 0.05");
    entry.parseBlock(
        log(), "3 meadow { method = VariableDayCount; RootDist = 1; TReduWet = 0.95; HReduDry = 3; " + steeper + " }",
        "VariableDayCount");
    EXPECT_EQ(entry.findFixPointInterval(log(), 150, 800, -1), 2);
    EXPECT_EQ(entry.placedFixPointDays(), (std::vector<int>{-146, 120, 220}));
}

// Between two fix points of the same value the curve is that value to the
// last digit on every day (a root depth that drifts in the last digit would
// move root-zone water every day).
TEST_F(LanduseCurves, FlatStretchIsExactlyFlat) {
    for (double value : {0.3, 0.35, 1.2, 0.1})
        for (int day = 1; day <= 110; ++day)
            ASSERT_EQ(LanduseEntry::interpolate(1, value, 110, value, day), value) << value << " " << day;
}

TEST_F(LanduseCurves, DaysAfterTheLastFixPointWrapToTheFirstOfTheNextYear) {
    LanduseEntry entry = entryOf(log(), "VariableDayCount", curveItems("100 200", "1 3", "0.025 0.025"));
    // At 400 m: between day 200 - 366 (value 3) and day 100 (value 1).
    EXPECT_DOUBLE_EQ(entry.getLaiAtDay(log(), 300, 400, 1, 1, 1), (100.0 * 1 + 166.0 * 3) / 266.0);
    // At 800 m the last fix point lies on day 210: the wrap-around starts there,
    // so the day after it is 1/266 of the way to the first fix point.
    EXPECT_DOUBLE_EQ(entry.getLaiAtDay(log(), 210, 800, 1, 1, 1), 3.0);
    EXPECT_DOUBLE_EQ(entry.getLaiAtDay(log(), 211, 800, 1, 1, 1), (1.0 * 1 + 265.0 * 3) / 266.0);
    EXPECT_EQ(entry.placedFixPointDays()[0], 210 - 366);
    // The first days of the year continue the same interval.
    EXPECT_DOUBLE_EQ(entry.getLaiAtDay(log(), 1, 800, 1, 1, 1), (157.0 * 1 + 109.0 * 3) / 266.0);
}

TEST_F(LanduseCurves, FixPointsPlacedOutsideTheYearEndTheRun) {
    LanduseEntry entry = entryOf(log(), "VariableDayCount", curveItems("100 360", "1 3", "0 0.1"));
    EXPECT_NO_THROW(entry.getLaiAtDay(log(), 150, 460, 1, 1, 1));  // day 366
    EXPECT_EQ(thrownCode([&] { entry.getLaiAtDay(log(), 150, 470, 1, 1, 1); }), 152);
    EXPECT_EQ(diag.console(),
              "\n---ERROR--\naltitude correction resulted in a Julian day of 367 for fix point 2 (JD should be "
              "between 1 and 366)\n");

    CapturedDiagnostics rootDiag;
    EXPECT_EQ(thrownCode([&] { entry.getRootDepthAtDay(*rootDiag.stream(), 150, 470, 2, 4, 5); }), 152);
    EXPECT_EQ(rootDiag.console(),
              "Coordinates: i=4, j=5\nLayer=2\nAltitude=470m\nJulday=150\nLanduse Code=3\nTStart=-1\n"
              "\n---ERROR--\naltitude correction resulted in a Julian day of 367 for fix point 2 (JD should be "
              "between 1 and 366)\n");

    // Days 0 and -1 pass.
    LanduseEntry early = entryOf(log(), "VariableDayCount", curveItems("10 200", "1 3", "0.025 0"));
    EXPECT_NO_THROW(early.getLaiAtDay(log(), 150, 0, 1, 1, 1));    // 10 - 10 = 0
    EXPECT_NO_THROW(early.getLaiAtDay(log(), 150, -40, 1, 1, 1));  // 10 - 11 = -1
}

TEST_F(LanduseCurves, PhenologyStartMovesTheGrowingSeason) {
    LanduseEntry entry = phenologyEntry(log());
    ASSERT_EQ(entry.getPhenologyMarker(), 3);
    CellGrid start(120);
    entry.setPhenologyStartGrids({nullptr, start.grid()});
    struct Case {
        double start;
        int day;
        double lai;
    };
    const Case cases[] = {
        {120, 100, 2.0},                             // before the start: fix point 2 holds
        {120, 120, 2.0},                             // the start day itself
        {120, 135, 3.5},                             // halfway from the start to 30 days after it
        {120, 200, (50.0 * 5 + 166.0 * 4) / 216.0},  // toward the last fix point
        {-1, 200, 2.0},                              // no start yet: fix point 2 holds
        {-1, 60, (59.0 * 2 + 30.0 * 1) / 89.0},      // before the marker, ordinary interpolation
    };
    for (const Case& c : cases) {
        start.row[1] = c.start;
        EXPECT_DOUBLE_EQ(entry.getLaiAtDay(log(), c.day, 400, 1, 1, 1), c.lai) << c.start << " " << c.day;
    }

    // Without phenology grids the start counts as not reached.
    LanduseEntry bare = phenologyEntry(log());
    EXPECT_DOUBLE_EQ(bare.getLaiAtDay(log(), 200, 400, 1, 1, 1), 2.0);

    // A run that starts after the latest start day begins with a start moved back.
    bare.preparePhenology(1, 7, 2001);
    EXPECT_EQ(bare.isPhenologyActive(), 1);
    EXPECT_EQ(bare.getDefaultPhenologyStart(), 160 - 30);
    LanduseEntry early = bare;
    early.setDefaultPhenologyStart(-1);
    early.preparePhenology(1, 1, 2001);
    EXPECT_EQ(early.getDefaultPhenologyStart(), -1);
}

TEST_F(LanduseCurves, ForcingSumPlacesTheCellBetweenFixPointsReachedByForcing) {
    LanduseEntry entry = forcingEntry(log(), "0 0 0 0", "0 150 300 0");
    CellStack reachedFirst({50, 1, -1, -1, -1});
    CellGrid forcing(100);
    entry.setStartTimeGrids({nullptr, reachedFirst.stack()}, 5);
    entry.setForcingSumGrids({nullptr, forcing.grid()});
    // Threshold 150, level 0 at 50, forcing sum 100: halfway between fix points 1 and 2.
    EXPECT_DOUBLE_EQ(entry.getLaiAtDay(log(), 60, 400, 1, 1, 1), 1.5);

    // Fix points reached on days 1, 90 and 180, the last one not yet: the value
    // of the last fix point reached holds.
    CellStack reachedThree({300, 1, 90, 180, -1});
    entry.setStartTimeGrids({nullptr, reachedThree.stack()}, 5);
    EXPECT_DOUBLE_EQ(entry.getLaiAtDay(log(), 250, 400, 1, 1, 1), 3.0);
    // Toward a fix point with a fixed day the day interpolates between the days reached.
    CellStack reachedAll({0, 1, 90, 180, 366});
    entry.setStartTimeGrids({nullptr, reachedAll.stack()}, 5);
    EXPECT_DOUBLE_EQ(entry.getLaiAtDay(log(), 250, 400, 1, 1, 1), (70.0 * 4 + 116.0 * 3) / 186.0);
}

TEST_F(LanduseCurves, MonthlyResistancesInterpolateBetweenMidMonthValues) {
    LanduseEntry entry;
    entry.parseLine(
        log(), "5 forest 0.15 10 20 30 40 50 60 70 80 90 100 110 120 1 120 240 366 4 6 6 4 1 1 1 1 1 1 1 1 1 1 1 1", 1);
    struct Case {
        int day, month, year;
        double rsc;
    };
    const Case cases[] = {
        {15, 3, 2001, 30.0},
        {1, 3, 2001, (14.0 * 30 + 14.0 * 20) / 28.0},  // 14 of the 28 days from 15 February
        {1, 3, 2000, (15.0 * 30 + 14.0 * 20) / 29.0},  // leap year: 15 of 29 days
        {14, 2, 2001, (30.0 * 20 + 1.0 * 10) / 31.0},  // one day before February's own value
        {31, 12, 2001, (16.0 * 10 + 15.0 * 120) / 31.0},
        {1, 1, 2002, (17.0 * 10 + 14.0 * 120) / 31.0},
        {5, 1, 2002, (21.0 * 10 + 10.0 * 120) / 31.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.day) + "." + std::to_string(c.month) + "." + std::to_string(c.year));
        EXPECT_DOUBLE_EQ(entry.getRscOnDate(log(), c.day, c.month, c.year, 1500, 1, 1, 1), c.rsc);
        EXPECT_DOUBLE_EQ(entry.getRsEvaporationOnDate(log(), c.day, c.month, c.year, 0, 1, 1, 1), c.rsc);
    }
    EXPECT_EQ(entry.getRsInterceptionOnDate(log(), 1, 3, 2001, 0, 1, 1, 1), 20.0);

    // Every day of a common and a leap year lies between the two mid-month values around it.
    const double monthly[14] = {120, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 10};
    for (int year : {2001, 2004}) {
        for (int month = 1; month <= 12; ++month) {
            const int length = month == 2 ? februaryLength(year) : entry.monthLength(month);
            for (int day = 1; day <= length; ++day) {
                const int lower = day < 15 ? month - 1 : month;
                const double a = monthly[lower], b = monthly[lower + 1];
                const double value = entry.getRscOnDate(log(), day, month, year, 0, 1, 1, 1);
                EXPECT_GE(value, std::min(a, b)) << day << "." << month << "." << year;
                EXPECT_LE(value, std::max(a, b)) << day << "." << month << "." << year;
            }
        }
    }

    // At a day: day 60 of a common year is 1 March.
    entry.computeJulianDay(1, 1, 2001);
    EXPECT_DOUBLE_EQ(entry.getRscAtDay(log(), 60, 0, 1, 1, 1), (14.0 * 30 + 14.0 * 20) / 28.0);
    EXPECT_EQ(thrownCode([&] { entry.getRscOnDate(log(), 1, 13, 2001, 0, 1, 1, 1); }), 154);
    EXPECT_EQ(thrownCode([&] { entry.getRscOnDate(log(), 32, 1, 2001, 0, 1, 1, 1); }), 154);
    EXPECT_EQ(thrownCode([&] { entry.getRscAtDay(log(), -5, 0, 1, 1, 1); }), 153);
    // The other curves of a line entry use the fix points.
    EXPECT_DOUBLE_EQ(entry.getLaiOnDate(log(), 30, 4, 2001, 400, 1, 1, 1), 6.0);
}

TEST_F(LanduseCurves, VegetationPeriodOpensAndClosesOnItsFixPoints) {
    LanduseEntry entry = entryOf(log(), "VariableDayCount",
                                 curveItems("1 100 200 366", "1 2 3 4", "0 0 0 0") +
                                     " StartVegetationPeriodForBalance = 2; StopVegetationPeriodForBalance = 3;");
    struct Case {
        int day;
        double start, stop;
    };
    const Case cases[] = {{99, -1, -1}, {100, 100, -1}, {101, -1, -1}, {200, -1, 200}, {201, -1, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(entry.getVegetationDayAtDay(log(), c.day, 400, 1, 1, 1), c.start) << c.day;
        EXPECT_EQ(entry.getVegetationStopDayAtDay(log(), c.day, 400, 1, 1, 1), c.stop) << c.day;
    }
    EXPECT_EQ(entry.getVegetationDayOnDate(log(), 10, 4, 2001, 400, 1, 1, 1), 100.0);
    LanduseEntry none = entryOf(log(), "VariableDayCount", curveItems("1 100 200 366", "1 2 3 4", "0 0 0 0"));
    EXPECT_EQ(none.getVegetationDayAtDay(log(), 100, 400, 1, 1, 1), 0.0);
    EXPECT_EQ(none.getVegetationStopDayAtDay(log(), 200, 400, 1, 1, 1), 0.0);
}

TEST_F(LanduseCurves, StartTimeLevelsUseTheGregorianStartDay) {
    LanduseEntry entry = forcingEntry(log(), "0.025 0.025 0.025 0", "-1 150 300 0");
    std::vector<double> levels(6, 0.0);
    // 9 April 2000 is day 100 of the leap year: fix point 2 is reached, its
    // threshold is in force; fix point 4 (threshold 0) has its fixed day.
    entry.fillStartTimeLevels(9, 4, 2000, 800, -9999, levels.data(), 5);
    EXPECT_EQ(levels, (std::vector<double>{150, 11, 110, -1, 366, -9999}));
    // 9 April 2001 is day 99.
    entry.fillStartTimeLevels(9, 4, 2001, 400, -9999, levels.data(), 5);
    EXPECT_EQ(levels, (std::vector<double>{0, 1, -1, -1, 366, -9999}));

    // The growing-season marker of DynamicPhenology_4 (JulDays -1) is no day:
    // it waits for the season's start, whatever its altitude shift (10 days at 800 m).
    LanduseEntry larch =
        entryOf(log(), "DynamicPhenology_4",
                curveItems("1 -1 30 300 366", "1 1 5 5 1", "0.025 0.025 0 0 0") + " F* = 300;" + kDp1Keys +
                    " DP4_t0_dorm = 300; DP4_t1_dorm = 60; DP4_T0 = 5; DP4_T1 = 5; DP4_Par_a = 100;"
                    " DP4_Par_b = -10; DP4_T_xylstop = 5; DP4_t_xs1 = 200; DP4_SPSLF = 4;");
    larch.fillStartTimeLevels(1, 3, 2001, 800, -9999, levels.data(), 5);
    EXPECT_EQ(levels, (std::vector<double>{0, 11, -1, 30, 300, 366}));
}

// The parameter grids evaluate the curves once per placement key and day:
// every curve must give cells of one key the same values to the last digit,
// and cells whose fix points lie on other days must get another key.
TEST_F(LanduseCurves, CellsOfOnePlacementKeyGetTheSameValues) {
    struct Case {
        const char* what;
        std::string method, items;
    };
    const Case cases[] = {
        {"one gradient and its negative", "VariableDayCount",
         curveItems("1 100 160 220 260 366", "0.5 1 4.5 4 0.5 0.5", "0 0.025 0.025 -0.025 -0.025 0")},
        {"two gradients", "VariableDayCount", curveItems("1 100 200 366", "1 2 3 4", "0 0.013 -0.04 0")},
        {"no gradient", "VariableDayCount", curveItems("1 100 200 366", "1 2 3 4", "0 0 0 0")},
        {"phenology start", "DynamicPhenology_1",
         curveItems("1 90 -1 30 366", "1 2 3 4 5", "0 0.02 0 0 0") + " F* = 300;" + kDp1Keys},
    };
    const LanduseCurve curves[] = {LanduseCurve::Rsc, LanduseCurve::Z0,        LanduseCurve::LAI,
                                   LanduseCurve::VCF, LanduseCurve::RootDepth, LanduseCurve::Albedo};
    CellGrid start(0);
    for (const Case& c : cases) {
        LanduseEntry entry = entryOf(log(), c.method, c.items);
        entry.setPhenologyStartGrids({nullptr, start.grid()});
        // The values of the first cell of each key, and its fix-point days.
        struct Seen {
            unsigned long long key;
            std::vector<int> placed;
            std::vector<double> values;
        };
        for (int day : {1, 45, 100, 131, 170, 230, 300, 366}) {
            std::vector<Seen> seen;
            for (double altitude = 380.0; altitude < 1400.0; altitude += 3.7) {
                start.row[1] = altitude < 900.0 ? 120.0 : 135.0;
                unsigned long long key = 0;
                ASSERT_TRUE(entry.placementKey(entry.placementGradients(), altitude, 1, 1, 1, key)) << c.what;
                std::vector<double> values;
                for (LanduseCurve curve : curves)
                    values.push_back(entry.curveAtDay(curve, log(), day, altitude, 1, 1, 1));
                values.push_back(entry.getVegetationDayAtDay(log(), day, altitude, 1, 1, 1));
                values.push_back(entry.getVegetationStopDayAtDay(log(), day, altitude, 1, 1, 1));
                entry.correctFixPoints(log(), altitude, static_cast<int>(start.row[1]));
                const std::vector<int> placed = entry.placedFixPointDays();
                bool found = false;
                for (const Seen& s : seen) {
                    if (s.key == key) {
                        found = true;
                        EXPECT_EQ(s.values, values) << c.what << ", day " << day << ", altitude " << altitude;
                    } else {
                        EXPECT_NE(s.placed, placed) << c.what << ": two keys for one placement at " << altitude;
                    }
                }
                if (!found) seen.push_back({key, placed, values});
            }
            EXPECT_GT(seen.size(), std::string(c.what) == "no gradient" ? 0u : 10u) << c.what;
        }
    }
    // Fix points of the cell's own have no key.
    LanduseEntry own = forcingEntry(log(), "0 0 0 0", "0 150 300 0");
    unsigned long long key = 0;
    EXPECT_FALSE(own.placementKey(own.placementGradients(), 400.0, 1, 1, 1, key));
    // Three distinct gradients are not keyed.
    LanduseEntry three = entryOf(log(), "VariableDayCount", curveItems("1 100 200 366", "1 2 3 4", "0 0.01 0.02 0.03"));
    EXPECT_FALSE(three.placementKey(three.placementGradients(), 400.0, 1, 1, 1, key));
    // Nor is an altitude that is no number.
    LanduseEntry plain = entryOf(log(), "VariableDayCount", curveItems("1 100 200 366", "1 2 3 4", "0 0.01 0.01 0"));
    EXPECT_TRUE(plain.placementKey(plain.placementGradients(), 400.0, 1, 1, 1, key));
    EXPECT_FALSE(plain.placementKey(plain.placementGradients(), std::nan(""), 1, 1, 1, key));
}
