// The snow step and post-step on small rows of cells: melt and outflow,
// a daily step in a night and a day part, deposition into the precipitation
// input, seasonal factors, slides, glacier
// melt with the outflow storages of a glacier subbasin and permafrost.
#include <cmath>
#include <gtest/gtest.h>

#include "snow/snow_test_support.h"

using snow_test::GlacierSection;
using snow_test::SnowRun;
using snow_test::SnowSection;

TEST(SnowStep, DegreeDayMeltOnAnHourlyStep) {
    SnowRun m;
    ASSERT_EQ(m.start(SnowSection().text()), 0) << m.console();
    m.model->state().solid[1][2] = 10.0;
    m.model->state().total[1][2] = 10.0;
    m.add("temperature", 5.0);
    m.add("precipitation", 2.0);
    m.step(1, 1, 1);
    EXPECT_NEAR(m.value("snowstorage_solid", 2), 9.0, 1e-12);
    EXPECT_NEAR(m.value("snowstorage_liquid", 2), 0.9, 1e-12);
    EXPECT_NEAR(m.value("snowcover_outflow", 2), 2.1, 1e-12);
    EXPECT_NEAR(m.value("melt_from_snowcover", 2), 2.1, 1e-12);
    EXPECT_NEAR(m.value("rain_fraction", 2), 2.0, 1e-12);
    EXPECT_NEAR(m.value("snow_storage_total", 2), 9.9, 1e-12);
    // Rain on bare ground leaves at once, and it is no melt.
    EXPECT_NEAR(m.value("snowcover_outflow", 1), 2.0, 1e-12);
    EXPECT_EQ(m.value("melt_from_snowcover", 1), 0.0);
    // Snow cover over 5 mm: a snow day share, the age grows, snow albedo.
    EXPECT_NEAR(m.value("days_snow", 2), 1.0 / 24.0, 1e-12);
    EXPECT_NEAR(m.value("snow_age", 2), 1.0 / 24.0, 1e-12);
    EXPECT_NEAR(m.value("albedo", 2), 0.5 + 0.35 * std::exp(-0.05 / 24.0), 1e-12);
    EXPECT_EQ(m.value("albedo", 1), 0.2);
}

TEST(SnowStep, DailyStepInANightAndADayPart) {
    SnowRun m;
    SnowSection section;
    section.stepMinutes = 1440;
    section.set(9, "3   C0").set(7, "0   CWH");
    ASSERT_EQ(m.start(section.text()), 0) << m.console();
    m.model->state().solid[1][1] = 100.0;
    m.model->state().total[1][1] = 100.0;
    m.at("temperature_night", 1) = -2.0;
    m.at("temperature", 1) = 4.0;
    m.step(24, 21, 3);
    const double day = m.model->sun.daylightShare;
    EXPECT_GT(day, 0.4);
    EXPECT_LT(day, 0.6);
    // 3 mm/(K day) x 4 K over the day part; the night part melts nothing.
    EXPECT_NEAR(m.value("snowcover_outflow", 1), 12.0 * day, 1e-12);
    EXPECT_NEAR(m.value("snowstorage_solid", 1), 100.0 - 12.0 * day, 1e-12);
}

// The deposition methods write the deposited snow into the precipitation
// input of the step, once a step, for the parts and outputs after them.
TEST(SnowStep, DepositionRaisesThePrecipitationInputOnce) {
    for (const int stepMinutes : {60, 1440}) {
        SnowRun m;
        m.add("deposition_index", 0.3);
        SnowSection section = SnowSection().method(10);
        section.stepMinutes = stepMinutes;
        ASSERT_EQ(m.start(section.text()), 0) << m.console();
        m.add("temperature", -5.0);
        m.add("temperature_night", -5.0);
        m.add("precipitation", 2.0);
        m.step(stepMinutes == 60 ? 1 : 24, 10, 1);
        for (int col = 1; col <= 3; ++col) {
            EXPECT_NEAR(m.value("precipitation", col), 2.6, 1e-12) << stepMinutes << " min, column " << col;
            EXPECT_NEAR(m.value("snowstorage_solid", col), 2.6, 1e-12) << stepMinutes << " min, column " << col;
        }
    }
}

// A daily step in a night and a day part, each splitting the step's
// precipitation P as it fell: the snow of a part is raised by D times
// itself, its rain never. The raise of the precipitation input is the
// deposited snow, and the snow cover receives exactly the raised input. A
// snowy night and a rainy day: the day's rain is the day's share of P, not
// of the raised input. The same holds for a partly glacierised cell whose
// snow covers both melt by the snow method (glacier method 13): the glacier
// part gets the free part's partition.
TEST(SnowStep, DepositionOfASplitStepRaisesSnowOnly) {
    struct Case {
        double night, day;          // temperatures [degC]
        double snowNight, snowDay;  // snow fraction of P (T0R 1, transzone 1 degC)
        bool partlyGlacierised;     // cell 1 half glacier (method 13)
    };
    const Case cases[] = {{-5.0, 10.0, 1.0, 0.0, false},
                          {-5.0, -5.0, 1.0, 1.0, false},
                          {10.0, -5.0, 0.0, 1.0, false},
                          {1.0, 10.0, 0.5, 0.0, false},
                          {-5.0, 10.0, 1.0, 0.0, true}};
    const double P = 2.0, D = 0.3;
    for (const Case& c : cases) {
        SCOPED_TRACE("night " + std::to_string(c.night) + ", day " + std::to_string(c.day) +
                     (c.partlyGlacierised ? ", half glacier" : ""));
        SnowRun m;
        m.add("deposition_index", D);
        std::string text;
        SnowSection section = SnowSection().method(10);
        section.stepMinutes = 1440;
        text = section.text();
        if (c.partlyGlacierised) {
            m.add("GlacierizedCells", 0.0);
            m.add("GlacierCodes", -9999.0);
            m.at("GlacierizedCells", 1) = 0.5;
            m.at("GlacierCodes", 1) = 1.0;
            text += GlacierSection().dynamic(13).text();
        }
        ASSERT_EQ(m.start(text), 0) << m.console();
        m.add("temperature", c.day);
        m.add("temperature_night", c.night);
        m.add("precipitation", P);
        m.step(24, 21, 3);
        const double night = m.model->sun.nightShare, day = m.model->sun.daylightShare;
        ASSERT_GT(night, 0.3);
        ASSERT_GT(day, 0.3);
        const double snowOfP = P * (night * c.snowNight + day * c.snowDay);
        const double rain = P * (night * (1.0 - c.snowNight) + day * (1.0 - c.snowDay));
        for (int col = 1; col <= 3; ++col) {
            EXPECT_NEAR(m.value("rain_fraction", col), rain, 1e-12) << "column " << col;
            EXPECT_NEAR(m.value("snow_fraction", col), (1.0 + D) * snowOfP, 1e-12) << "column " << col;
            EXPECT_NEAR(m.value("precipitation", col), P + D * snowOfP, 1e-12) << "column " << col;
            // The outflow of the free half is a depth over the cell.
            const double freeShare = c.partlyGlacierised && col == 1 ? 0.5 : 1.0;
            EXPECT_NEAR(m.value("snow_storage_total", col) + m.value("snowcover_outflow", col) / freeShare,
                        P + D * snowOfP, 1e-12)
                << "column " << col;
        }
        if (c.partlyGlacierised) {
            EXPECT_NEAR(m.value("TotalSnowStorage_onGlacier", 1) + m.value("SnowMelt_onGlacier", 1), P + D * snowOfP,
                        1e-12);
        }
    }
}

// The deposition raises each step's precipitation once, for that step, in
// daily steps of a night and a day part (by the snow of the night at -5 degC
// and of the day where it is cold too). Cell 1 holds 2 mm all along (a standard grid, or an interpolator
// that keeps its grid): before every step it holds 2 mm and every day it
// receives 2 mm raised once. Cell 2 gets fresh amounts on some days and none
// on others: the raise starts from the fresh amounts, and a kept day
// receives what the day before received. The snow cover of each cell books
// exactly the raised amounts.
TEST(SnowStep, DepositionRaisesEachStepsPrecipitationOnce) {
    SnowRun m;
    m.add("deposition_index", 0.3);
    SnowSection section = SnowSection().method(10);
    section.stepMinutes = 1440;
    ASSERT_EQ(m.start(section.text()), 0) << m.console();
    m.add("temperature_night", -5.0);
    m.add("precipitation", 2.0);
    struct Day {
        int day;
        double dayTemperature;  // [degC]; the night is -5 degC
        double fresh2;          // cell 2's new amount [mm], or NAN (kept)
        double before2;         // what cell 2 holds before the step
    };
    const Day days[] = {{10, -5.0, NAN, 2.0}, {11, -5.0, 3.0, 3.0}, {12, 10.0, NAN, 3.0},
                        {13, 10.0, NAN, 3.0}, {14, -5.0, 1.0, 1.0}, {15, -5.0, NAN, 1.0}};
    double received[3] = {}, left[3] = {};
    for (const Day& d : days) {
        SCOPED_TRACE(d.day);
        m.beginStep();
        m.add("temperature", d.dayTemperature);
        if (!std::isnan(d.fresh2)) m.at("precipitation", 2) = d.fresh2;
        EXPECT_EQ(m.at("precipitation", 1), 2.0);
        EXPECT_EQ(m.at("precipitation", 2), d.before2);
        m.step(24, d.day, 1);
        const double snowShare = d.dayTemperature < 0.0 ? 1.0 : m.model->sun.nightShare;
        for (const int col : {1, 2}) {
            const double raised = (1.0 + 0.3 * snowShare) * (col == 1 ? 2.0 : d.before2);
            const double input = m.value("snow_fraction", col) + m.value("rain_fraction", col);
            EXPECT_NEAR(m.at("precipitation", col), raised, 1e-12) << "column " << col;
            EXPECT_NEAR(input, raised, 1e-12) << "column " << col;
            received[col] += input;
            left[col] += m.value("snowcover_outflow", col);
        }
    }
    for (const int col : {1, 2})
        EXPECT_NEAR(received[col], m.value("snow_storage_total", col) + left[col], 1e-12) << "column " << col;
}

TEST(SnowStep, SeasonalRadiationMeltFactorOverTheYear) {
    SnowRun m;
    ASSERT_EQ(m.start(SnowSection().text()), 0) << m.console();
    struct Case {
        int day, month;
        double d;  // day number: day + (month - 1) x length of that month
    };
    const Case cases[] = {{1, 1, 1}, {31, 1, 31}, {1, 2, 29}, {1, 3, 63}, {20, 6, 170}, {31, 12, 372}};
    for (const Case& c : cases)
        EXPECT_NEAR(m.model->seasonalMeltFactor(c.day, c.month), 2.0 + 1.0 * std::sin((c.d - 80.0) * 0.017214206),
                    1e-12)
            << c.day << "." << c.month;
    EXPECT_NEAR(m.model->seasonalMeltFactor(21, 6), 3.0, 1e-4);  // d = 171: the maximum RMFMAX
}

// Three cells down a 40 degree slope to the east (elevations 900, 800, 700),
// every cell sending its slides to the right.
TEST(SnowStep, SlidesConserveMassOnASlopeOfThreeCells) {
    SnowRun m;
    m.at("elevation", 1) = 900.0;
    m.at("elevation", 2) = 800.0;
    m.at("elevation", 3) = 700.0;
    m.add("slope_angle", 40.0);
    m.add("slidefraction1", 0.0);
    m.add("slidefraction2", 0.0);
    m.add("slidefraction3", 1.0);
    m.add("slidefraction4", 0.0);
    m.add("temperature", -5.0);
    ASSERT_EQ(m.start(SnowSection().method(8).text()), 0) << m.console();
    for (int c = 1; c <= 3; ++c) m.model->state().solid[1][c] = m.model->state().total[1][c] = 100.0;
    m.step(1, 1, 1);
    const double kept = 1.0 - 40.0 / 55.0;  // maximum deposition [mm]
    EXPECT_NEAR(m.value("max_deposition", 1), kept, 1e-12);
    EXPECT_NEAR(m.value("snowstorage_solid", 1), 90.0, 1e-9);
    EXPECT_NEAR(m.value("snowstorage_solid", 2), 90.0 + kept, 1e-9);
    EXPECT_NEAR(m.value("snowstorage_solid", 3), 120.0 - kept, 1e-9);
    EXPECT_NEAR(m.value("mobile_mass", 3), 30.0 - 2.0 * kept, 1e-9);
    double sum = 0.0;
    for (int c = 1; c <= 3; ++c) sum += m.value("snow_storage_total", c);
    EXPECT_NEAR(sum, 300.0, 1e-9);
}

// A glacier subbasin of three cells, the third an ice cell without snow:
// ice melt 6 x 5 / 24 = 1.25 mm on a third of the subbasin.
TEST(SnowStep, IceMeltFeedsTheOutflowStoragesOfItsSubbasin) {
    SnowRun m;
    m.add("ice_firn", -9999.0);
    m.at("ice_firn", 3) = 1.0;
    m.add("temperature", 5.0);
    ASSERT_EQ(m.start(SnowSection().text() + GlacierSection().text()), 0) << m.console();
    m.step(1, 1, 7);
    EXPECT_NEAR(m.value("melt_from_ice", 3), 1.25, 1e-12);
    EXPECT_EQ(m.value("melt_from_ice", 1), 0.0);
    const double W = 1.0 / 3.0;
    const double a = std::exp(-1.0 / 10.0), b = std::exp(-1.0 / 20.0), c = std::exp(-1.0 / 5.0);
    const double qice = (1.0 - a) * 1.25 + a * 0.5;
    EXPECT_NEAR(m.model->state().Qice[1], qice, 1e-12);
    EXPECT_NEAR(m.model->state().Qfirn[1], b * 0.25, 1e-12);
    EXPECT_NEAR(m.model->state().Qsnow[1], c * 0.125, 1e-12);
    EXPECT_NEAR(m.runoff()[0][1], (qice + b * 0.25 + c * 0.125) * W, 1e-12);
    // Firn melts by its own factor; snow on the glacier first protects it.
    SnowRun firn;
    firn.add("ice_firn", -9999.0);
    firn.at("ice_firn", 3) = 2.0;
    firn.add("temperature", 5.0);
    ASSERT_EQ(firn.start(SnowSection().text() + GlacierSection().text()), 0) << firn.console();
    firn.model->state().solid[1][3] = firn.model->state().total[1][3] = 50.0;
    firn.step(1, 1, 7);
    EXPECT_EQ(firn.value("melt_from_firn", 3), 0.0);
    EXPECT_NEAR(firn.value("snowstorage_solid", 3), 50.0 - 4.0 * 5.0 / 24.0, 1e-12);
    firn.model->state().solid[1][3] = firn.model->state().total[1][3] = 0.0;
    firn.model->state().liquid[1][3] = 0.0;
    firn.step(2, 1, 7);
    EXPECT_NEAR(firn.value("melt_from_firn", 3), 5.0 * 5.0 / 24.0, 1e-12);
}

// Where the thaw coefficient has no data the cell has no permafrost: its
// roots keep their depth through a snow-free day (and no thaw depth of
// -9999 m x the root of the days cuts them), while the cell beside it thaws.
TEST(SnowStep, ACellWithoutThawCoefficientHasNoPermafrost) {
    SnowRun m;
    const Grid coefficient = m.add("ThawCoeffPermaFrost", 0.05);
    coefficient[1][2] = -9999.0;
    m.add("PermafrostThawDepth", 0.0);
    m.add("root_depth1", 1.0);
    m.add("temperature", 5.0);
    ASSERT_EQ(m.start(SnowSection().text() + snow_test::permafrostSection()), 0) << m.console();
    for (int h = 1; h <= 24; ++h) m.step(h, 1, 7);
    EXPECT_NEAR(m.value("PermafrostThawDepth", 1), 0.05, 1e-12);
    EXPECT_EQ(m.value("PermafrostThawDepth", 2), 0.0);
    EXPECT_EQ(m.value("root_depth1", 2), 1.0);
    for (const RootZoneChange& cut : m.model->getRootZoneChanges()) EXPECT_NE(cut.column, 2);
}

TEST(SnowStep, PermafrostThawsWhileSnowFreeAndResetsUnderLastingSnow) {
    SnowRun m;
    m.add("ThawCoeffPermaFrost", 0.05);
    m.add("PermafrostThawDepth", 0.0);
    m.add("root_depth1", 1.0);
    m.add("temperature", 5.0);
    ASSERT_EQ(m.start(SnowSection().text() + snow_test::permafrostSection()), 0) << m.console();
    for (int h = 1; h <= 24; ++h) m.step(h, 1, 7);
    EXPECT_NEAR(m.value("PermafrostThawDepth", 1), 0.05, 1e-12);  // one snow-free day
    EXPECT_NEAR(m.value("root_depth1", 1), 0.05 * std::sqrt(1.0 / 24.0), 1e-12);
    // Snow above Max_SWE_SnowFree for three days resets the thaw.
    m.add("temperature", -5.0);
    m.model->state().solid[1][1] = m.model->state().total[1][1] = 20.0;
    for (int d = 2; d <= 3; ++d)
        for (int h = 1; h <= 24; ++h) m.step(h, d, 7);
    EXPECT_NEAR(m.value("PermafrostThawDepth", 1), 0.05, 1e-12);
    for (int h = 1; h <= 24; ++h) m.step(h, 4, 7);
    EXPECT_EQ(m.value("PermafrostThawDepth", 1), 0.0);
    EXPECT_EQ(m.value("SnowFreeDaysGrid", 1), 0.0);
}
