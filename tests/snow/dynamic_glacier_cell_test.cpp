// Per-cell pieces of the glaciers: the melt of snow, firn and ice; of the
// dynamic glaciers initial firn, firn melt, the
// yearly firn shift, surplus snow moving onto the glacier part and the step
// that ends the evaluation day.
#include "snow/dynamic_glacier_cell.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "framework/run/calendar.h"

// Degree days or radiation; only the ice under debris takes the factor D.
TEST(DynamicGlacierCell, GlacierMeltByDegreeDaysOrWithRadiation) {
    struct Case {
        bool degreeDay;
        double D;
        double melt;  // [mm/step] at DDF 6 and MF 2 [mm/(K day)], I 100, A 0.005, 3 K, 24 steps a day
    };
    const Case cases[] = {
        {true, 1.0, 0.75},   // 6 x 3 / 24
        {true, 0.5, 0.375},  // debris halves the ice melt
        {false, 1.0, 1.75},  // (2 / 24 + 100 x 0.005) x 3
        {false, 0.5, 0.875},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(glacierMelt(c.degreeDay, 6.0, 2.0, 100.0, 0.005, c.D, 3.0, 24.0), c.melt, 1e-12)
            << c.degreeDay << " " << c.D;
    // No warmth, no melt.
    EXPECT_EQ(glacierMelt(false, 6.0, 2.0, 100.0, 0.005, 1.0, 0.0, 24.0), 0.0);
}

TEST(DynamicGlacierCell, InitialFirnGrowsPerHundredMetresAboveTheFirnBase) {
    EXPECT_DOUBLE_EQ(initialFirnLayer(2500.0, 2000.0, 50.0), 250.0);
    EXPECT_DOUBLE_EQ(initialFirnLayer(2100.0, 2000.0, 50.0), 50.0);
    EXPECT_DOUBLE_EQ(initialFirnLayer(1900.0, 2000.0, 50.0), 0.0);
}

TEST(DynamicGlacierCell, FirnMeltTakesTheLayersAndOnlyTheRestIsIceMelt) {
    struct Case {
        std::vector<double> layers;  // 1..3
        double F;
        double taken, ice;
        std::vector<double> after;  // 0..3
    };
    const Case cases[] = {
        {{30, 20, 10}, 25, 25, 0, {35, 5, 20, 10}},
        {{30, 20, 10}, 55, 55, 0, {5, 0, 0, 5}},
        {{30, 20, 10}, 100, 60, 40, {0, 0, 0, 0}},
        {{-9999, 20, 10}, 25, 25, 0, {5, 0, 0, 5}},
    };
    for (const Case& c : cases) {
        double layers[4] = {0, c.layers[0], c.layers[1], c.layers[2]};
        double ice = 0.0;
        EXPECT_DOUBLE_EQ(meltFirnLayers(layers, 3, c.F, -9999.0, ice), c.taken);
        EXPECT_DOUBLE_EQ(ice, c.ice);
        EXPECT_DOUBLE_EQ(c.taken + c.ice, c.F);
        for (int i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ(layers[i], c.after[static_cast<std::size_t>(i)]) << c.F << " " << i;
    }
}

TEST(DynamicGlacierCell, YearlyShiftTurnsSnowIntoFirnAndTheLastLayerIntoIce) {
    double layers[4] = {60, 30, 20, 10};
    EXPECT_DOUBLE_EQ(shiftFirnLayers(layers, 3, 5.0), 10.0);
    const double expected[4] = {55, 5, 30, 20};
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(layers[i], expected[i]);
}

TEST(DynamicGlacierCell, SurplusSnowMovesOntoTheGlacierPartAndIntoItsMassBalance) {
    // 1500 mm on the free three quarters, at most 1000 stay: 500 mm x 0.75 of
    // the cell go to the glacier quarter as 1500 mm; the cell mean stays.
    SnowParts free{1200.0, 300.0, 1500.0};
    SnowParts glacier{};
    double gmb = 10.0;
    moveSnowOntoGlacier(0.25, 1000.0, free, glacier, gmb);
    EXPECT_DOUBLE_EQ(free.total, 1000.0);
    EXPECT_DOUBLE_EQ(free.solid, 800.0);
    EXPECT_DOUBLE_EQ(free.liquid, 200.0);
    EXPECT_DOUBLE_EQ(glacier.total, 1500.0);
    EXPECT_DOUBLE_EQ(glacier.solid, 1200.0);
    EXPECT_DOUBLE_EQ(glacier.liquid, 300.0);
    EXPECT_DOUBLE_EQ(gmb, 1510.0);
    EXPECT_DOUBLE_EQ(0.75 * free.total + 0.25 * glacier.total, 0.75 * 1500.0);
    // Below the limit or on a cell all glacier nothing moves.
    for (double W : {0.25, 1.0}) {
        SnowParts f{900.0, 0.0, 900.0}, g{};
        double m = 0.0;
        moveSnowOntoGlacier(W, 1000.0, f, g, m);
        EXPECT_EQ(f.total, 900.0);
        EXPECT_EQ(m, 0.0);
    }
}

namespace {

// The stamps of the steps from first.month.year to last day.month.year of a
// stamping: stampsPerDay stamps a day from firstHour on, stepHours apart.
struct Stamp {
    int hour, day, month, year;
};
std::vector<Stamp> stampsOf(Stamp first, Stamp last, int firstHour, int stepHours) {
    std::vector<Stamp> stamps;
    int d = first.day, m = first.month, y = first.year;
    for (;;) {
        for (int h = firstHour; h < firstHour + 24; h += stepHours) stamps.push_back({h, d, m, y});
        if (d == last.day && m == last.month && y == last.year) return stamps;
        if (++d > daysInMonth(y, m)) {
            d = 1;
            if (++m > 12) m = 1, ++y;
        }
    }
}

}  // namespace

// Whatever the stamp marks (the start or the end of the step), exactly one
// step of the days around the evaluation day ends it: the step whose
// interval holds its end, 24 h of the evaluation day.
TEST(DynamicGlacierCell, OneStepEndsTheEvaluationDayForEveryStamping) {
    struct Case {
        const char* stamping;
        int evalDay, evalMonth;
        int firstHour, stepHours;
        double shift;    // [h] from the stamp to the end of the step
        Stamp expected;  // the evaluation step
    };
    const Case cases[] = {
        {"daily at hour 0, start of the day", 30, 9, 0, 24, 24.0, {0, 30, 9, 2020}},
        {"daily at hour 24", 30, 9, 24, 24, 0.0, {24, 30, 9, 2020}},
        {"daily at hour 0, end of the day", 30, 9, 0, 24, 0.0, {0, 1, 10, 2020}},
        {"daily at hour 12, end of the step", 30, 9, 12, 24, 0.0, {12, 1, 10, 2020}},
        {"hourly 0..23, start of the hour", 30, 9, 0, 1, 1.0, {23, 30, 9, 2020}},
        {"hourly 1..24", 30, 9, 1, 1, 0.0, {24, 30, 9, 2020}},
        {"hourly 0..23, end of the hour", 30, 9, 0, 1, 0.0, {0, 1, 10, 2020}},
        {"three-hourly 0..21, start", 30, 9, 0, 3, 3.0, {21, 30, 9, 2020}},
        {"hourly, shift of 30 min", 30, 9, 0, 1, 0.5, {0, 1, 10, 2020}},
        {"daily at hour 0 across the year's end", 31, 12, 0, 24, 0.0, {0, 1, 1, 2021}},
        {"daily at hour 24 on the year's last day", 31, 12, 24, 24, 0.0, {24, 31, 12, 2020}},
    };
    for (const Case& c : cases) {
        const bool yearEnd = c.evalMonth == 12;
        const Stamp from = yearEnd ? Stamp{0, 29, 12, 2020} : Stamp{0, 28, 9, 2020};
        const Stamp to = yearEnd ? Stamp{0, 2, 1, 2021} : Stamp{0, 2, 10, 2020};
        GlacierEvaluationDay evaluation(c.evalDay, c.evalMonth, c.stepHours, c.shift);
        int evaluations = 0;
        std::string missed;
        for (const Stamp& s : stampsOf(from, to, c.firstHour, c.stepHours)) {
            if (!evaluation.isEvaluationStep(StepDate{s.year, s.month, s.day, s.hour}, missed)) continue;
            ++evaluations;
            EXPECT_EQ(s.hour, c.expected.hour) << c.stamping;
            EXPECT_EQ(s.day, c.expected.day) << c.stamping;
            EXPECT_EQ(s.month, c.expected.month) << c.stamping;
            EXPECT_EQ(s.year, c.expected.year) << c.stamping;
            EXPECT_EQ(missed, "") << c.stamping;
        }
        EXPECT_EQ(evaluations, 1) << c.stamping;
    }
}

// A model year without an evaluation (29 February of a common year, a day
// the month does not have) gives one WARNING per such year; a day every
// year holds gives one evaluation a year and no warning.
TEST(DynamicGlacierCell, AModelYearWithoutEvaluationIsReported) {
    struct Case {
        int evalDay, evalMonth;
        int evaluations, warnings;
    };
    for (const Case& c : {Case{30, 9, 3, 0}, Case{29, 2, 1, 2}, Case{31, 9, 0, 3}}) {
        GlacierEvaluationDay evaluation(c.evalDay, c.evalMonth, 24.0, 24.0);
        int evaluations = 0, warnings = 0;
        std::string missed, first;
        for (const Stamp& s : stampsOf({0, 1, 3, 2021}, {0, 31, 3, 2024}, 0, 24)) {
            evaluations += evaluation.isEvaluationStep(StepDate{s.year, s.month, s.day, s.hour}, missed);
            if (missed.empty()) continue;
            if (++warnings == 1) first = missed;
        }
        EXPECT_EQ(evaluations, c.evaluations) << c.evalDay << "." << c.evalMonth;
        EXPECT_EQ(warnings, c.warnings) << c.evalDay << "." << c.evalMonth;
        if (c.evalDay == 29) {
            EXPECT_EQ(first,
                      "WARNING: dynamic glaciers: no step from 1.3.2021 0 h to 2.3.2022 0 h (time of meteo "
                      "data) ended the evaluation day 29.2. (GMBEvalDay, GMBEvalMonth): the glacier mass "
                      "balance was not evaluated in this model year");
        }
    }
}
