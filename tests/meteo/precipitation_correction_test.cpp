#include "meteo/precipitation_correction.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/diagnostics/failure_code.h"
#include "framework/grids/grid_registry.h"
#include "meteo_test_support.h"
#include "station_layout.h"

using namespace meteo_test;

namespace {

constexpr double kMissing = -1000.0;  // nodata bound 999
// Rain: factor 1.1 at calm, +0.05 per m/s; snow: 1.2 at calm, +0.1 per m/s; T0 = 0 degC.
const std::string kSection = "[precipitation_correction]\n1\n0.0\n1.1\n0.05\n1.2\n0.1\n";

// The three stations of stationFile (500/500, 1500/1500, 2500/1000) with `values`.
std::string threeStations(double a, double b, double c) {
    return stationFile("2020 1 1 24 " + number(a) + " " + number(b) + " " + number(c) + "\n");
}

// A model with interpolators by name (Thiessen, so that a gauge gets the
// value of the station on it) and the correction built on them.
struct Correction {
    MeteoModel model;
    std::vector<Interpolator*> interpolators{nullptr};
    std::vector<std::string> names{""};
    std::unique_ptr<PrecipitationCorrection> part;
    int code = -1;  // thrown by the construction, 0 when none

    void interpolator(const std::string& name, const std::string& file, int method = 4,
                      const std::string& methodLine = "none") {
        model.write(name + ".txt", file);
        ASSERT_EQ(model.create("[" + name + "]\n" + std::to_string(method) + "\n" + name + ".txt\n" + methodLine +
                                   "\n" + sectionTail(),
                               name),
                  0)
            << model.diag.console();
        interpolators.push_back(&model.last());
        names.push_back(name);
    }
    void build(const std::string& section = kSection) {
        model.settings.internFileName = model.write("run.ctl.intern", section);
        code = failureCode(model.diag.stream(), [&] {
            part = std::make_unique<PrecipitationCorrection>(model.diag.stream(), interpolators, names, model.settings);
        });
    }
};

}  // namespace

// Station mode: the values of the precipitation interpolator are corrected
// with the temperature and wind at each gauge before the interpolation; a
// temperature of exactly T0 is snow, a missing amount stays missing.
TEST(PrecipitationCorrection, StationModeRainAndSnow) {
    Correction x;
    x.interpolator("temperature", threeStations(5.0, 0.0, 0.1));
    x.interpolator("wind_speed", threeStations(2.0, 4.0, 6.0));
    x.interpolator("precipitation", threeStations(10.0, 20.0, kMissing));
    x.build();
    ASSERT_EQ(x.code, 0) << x.model.diag.console();
    EXPECT_FALSE(x.part->worksOnGrids());
    x.part->correctStationValues();
    const std::vector<double>& values = x.interpolators[3]->getStationValues();
    EXPECT_DOUBLE_EQ(values[1], 10.0 * (2.0 * 0.05 + 1.1));  // rain
    EXPECT_DOUBLE_EQ(values[2], 20.0 * (4.0 * 0.1 + 1.2));   // T = T0: snow
    EXPECT_DOUBLE_EQ(values[3], kMissing);
    EXPECT_DOUBLE_EQ(x.part->state().temperatureAtGauges[3], 0.1);
    EXPECT_DOUBLE_EQ(x.part->state().windAtGauges[2], 4.0);
    // The sources bound at the set-up: each interpolator by its name.
    const PrecipitationCorrectionGrids& bound = x.part->grids();
    EXPECT_EQ(bound.precipitationInterpolator, x.interpolators[3]);
    EXPECT_EQ(bound.temperatureInterpolator, x.interpolators[1]);
    EXPECT_EQ(bound.windInterpolator, x.interpolators[2]);
    EXPECT_EQ(bound.gaugeCount, 3);
    EXPECT_FALSE(bound.gridMode);
    EXPECT_FALSE(bound.noTemperature);
    EXPECT_EQ(x.part->parameters().doIt, 1);
    // The interpolation of the step uses the corrected values.
    x.interpolators[3]->interpolateStep(StepDate{2020, 1, 1, 24});
    EXPECT_DOUBLE_EQ(x.interpolators[3]->getResultGrid()[2][1], 12.0);
    x.part.reset();  // frees nothing of the interpolators' gauge arrays
    EXPECT_EQ(x.interpolators[3]->getStationX().size(), 4u);
}

// Equal amounts under different winds are no longer equal after the
// correction: the interpolation must not give every cell one of them.
TEST(PrecipitationCorrection, EqualAmountsDifferAfterTheCorrection) {
    Correction x;
    x.interpolator("wind_speed", threeStations(0.0, 0.0, 10.0));
    x.interpolator("precipitation", threeStations(10.0, 10.0, 10.0));
    x.build();
    ASSERT_EQ(x.code, 0);
    x.part->correctStationValues();
    x.interpolators[2]->interpolateStep(StepDate{2020, 1, 1, 24});
    Grid grid = x.interpolators[2]->getResultGrid();
    EXPECT_DOUBLE_EQ(grid[2][1], 11.0);  // no temperature: rain at calm
    EXPECT_TRUE(x.part->grids().noTemperature);
    EXPECT_EQ(x.part->grids().temperatureIndex, -1);
    EXPECT_EQ(x.part->grids().temperatureInterpolator, nullptr);
    EXPECT_DOUBLE_EQ(grid[2][3], 10.0 * (0.5 + 1.1));  // nearest to the windy gauge
}

namespace {

// The grids "precipitation", "temperature" and "wind_speed" of the grid
// mode in the correction's table (entries 10 to 12) while it lives.
struct GridModeGrids {
    GridModeGrids(GridRegistry& table, double precipitation, double temperature, double wind)
        : table(table),
          precipitation(kRows, kColumns, precipitation),
          temperature(kRows, kColumns, temperature),
          wind(kRows, kColumns, wind) {
        const char* names[] = {"precipitation", "temperature", "wind_speed"};
        TestGrid* grids[] = {&this->precipitation, &this->temperature, &this->wind};
        for (int i = 0; i < 3; ++i) {
            GridTableEntry& entry = table.entry(10 + i);
            entry.gridName = names[i];
            entry.fileName = names[i];
            entry.grid = grids[i]->grid();
            entry.firstRow = 1;
            entry.lastRow = kRows;
        }
    }
    ~GridModeGrids() {
        for (int i = 0; i < 3; ++i) table.entry(10 + i) = GridTableEntry();
    }
    GridRegistry& table;
    TestGrid precipitation, temperature, wind;
};

}  // namespace

// Grid mode: without a precipitation interpolator the grid "precipitation"
// is corrected with the grids "temperature" and "wind_speed"; a missing
// temperature counts as rain, a missing wind as calm.
TEST(PrecipitationCorrection, GridModeRainAndSnow) {
    Correction x;
    GridModeGrids g(x.model.table(), 10.0, 1.0, 2.0);
    TestGrid &precipitation = g.precipitation, &temperature = g.temperature, &wind = g.wind;
    temperature.at(1, 2) = -1.0;     // snow
    temperature.at(1, 3) = -9999.0;  // missing: rain
    wind.at(2, 1) = -9999.0;         // missing: calm
    precipitation.at(2, 2) = -9999.0;
    x.build();
    ASSERT_EQ(x.code, 0) << x.model.diag.console();
    EXPECT_TRUE(x.part->worksOnGrids());
    EXPECT_EQ(x.part->grids().precipitation, precipitation.grid());
    EXPECT_EQ(x.part->grids().temperature, temperature.grid());
    EXPECT_EQ(x.part->grids().wind, wind.grid());
    x.part->correctStationValues();  // nothing in grid mode
    EXPECT_DOUBLE_EQ(precipitation.at(1, 1), 10.0);
    x.part->correctGrid();
    EXPECT_DOUBLE_EQ(precipitation.at(1, 1), 10.0 * (2 * 0.05 + 1.1));
    EXPECT_DOUBLE_EQ(precipitation.at(1, 2), 10.0 * (2 * 0.1 + 1.2));
    EXPECT_DOUBLE_EQ(precipitation.at(1, 3), 10.0 * (2 * 0.05 + 1.1));
    EXPECT_DOUBLE_EQ(precipitation.at(2, 1), 10.0 * 1.1);
    EXPECT_DOUBLE_EQ(precipitation.at(2, 2), -9999.0);
}

// A precipitation grid that nobody writes anew (a standard grid of 2 mm a
// step, cell 1 1) is corrected once in every step: 2.4 mm each step, never
// 2.88 and 3.456 mm after two and three steps. Cell 1 2 gets 4 mm afresh
// on the second step and keeps it on the third. A second correction in one
// step (a step the run did not start by putting the grid back) fails loudly
// and changes nothing.
TEST(PrecipitationCorrection, GridModeCorrectsEachStepsAmountsOnce) {
    Correction x;
    GridModeGrids g(x.model.table(), 2.0, 1.0, 2.0);  // rain at 2 m/s: factor 1.2
    x.build();
    ASSERT_EQ(x.code, 0) << x.model.diag.console();
    InPlaceAdjustments& adjusted = x.model.table().inPlaceAdjustments;
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        adjusted.restore();  // as the run does before each step
        if (step == 2) g.precipitation.at(1, 2) = 4.0;
        EXPECT_EQ(g.precipitation.at(1, 1), 2.0);
        EXPECT_EQ(g.precipitation.at(1, 2), step == 1 ? 2.0 : 4.0);
        x.part->correctGrid();
        EXPECT_THROW(x.part->correctGrid(), std::logic_error);
        EXPECT_DOUBLE_EQ(g.precipitation.at(1, 1), 2.4);
        EXPECT_DOUBLE_EQ(g.precipitation.at(1, 2), step == 1 ? 2.4 : 4.8);
        EXPECT_TRUE(adjusted.adjusted(g.precipitation.grid()));
    }
}

// An interpolated precipitation grid corrected in grid mode (the wind is a
// grid of 2 m/s: factor 1.2): a day without any valid amount keeps the
// grid of the day before, which the correction then raises once from the
// interpolated amounts, as on that day, never by the square of the factor.
TEST(PrecipitationCorrection, GridModeKeptInterpolatorStepDoesNotDrift) {
    Correction x;
    x.interpolator("precipitation", stationFile("2020 1 1 24 10 20 30\n2020 1 2 24 " + number(kMissing) + " " +
                                                number(kMissing) + " " + number(kMissing) + "\n2020 1 3 24 5 5 5\n"));
    TestGrid wind(kRows, kColumns, 2.0);
    GridTableEntry& entry = x.model.table().entry(20);
    entry.gridName = entry.fileName = "wind_speed";
    entry.grid = wind.grid();
    entry.firstRow = 1;
    entry.lastRow = kRows;
    x.build();
    ASSERT_EQ(x.code, 0) << x.model.diag.console();
    ASSERT_TRUE(x.part->worksOnGrids());
    Interpolator& precipitation = *x.interpolators[1];
    const double interpolated[] = {10.0, 10.0, 5.0};  // at row 2, column 1 (station 1 the nearest)
    for (int day = 1; day <= 3; ++day) {
        SCOPED_TRACE(day);
        x.model.table().inPlaceAdjustments.restore();  // as the run does before each step
        if (day > 1) precipitation.advanceStep();
        precipitation.interpolateStep(StepDate{2020, 1, day, 24});
        EXPECT_EQ(precipitation.getResultGrid()[2][1], interpolated[day - 1]);
        x.part->correctGrid();
        EXPECT_DOUBLE_EQ(precipitation.getResultGrid()[2][1], 1.2 * interpolated[day - 1]);
    }
    entry = GridTableEntry();
}

// Switched off: nothing is bound, nothing changes, even without any grid.
TEST(PrecipitationCorrection, SwitchedOffDoesNothing) {
    Correction x;
    x.build("[precipitation_correction]\n0\n0\n1\n0\n1\n0\n");
    EXPECT_EQ(x.code, 0) << x.model.diag.console();
    EXPECT_EQ(x.part->grids().precipitation, nullptr);
    x.part->correctStationValues();
    x.part->correctGrid();
    EXPECT_FALSE(x.part->worksOnGrids());
}

// Bad sections end construction with the code thrown.
TEST(PrecipitationCorrection, BadSections) {
    struct Case {
        std::string section;
        int code;
        const char* entry;
    };
    const Case cases[] = {
        {"[other]\n", 17, "error in control file, [precipitation_correction]; (EOF)not found!"},
        {"[precipitation_correction]\n1\n0\n1.1\nfast\n", 17,
         "Anstieg Regen fuer ; precipitation_correctionnot found!"},
        // On, but the run has no grid "precipitation".
        {kSection, 33, "precipitation"},
    };
    for (const Case& c : cases) {
        Correction x;
        x.build(c.section);
        EXPECT_EQ(x.code, c.code) << c.section;
        EXPECT_NE(x.model.diag.console().find(c.entry), std::string::npos) << x.model.diag.console();
    }
}

// The refit of an elevation regression (h_low 500 m, h_up 1000 m) without
// temperature and wind: every sample is scaled by the rain constant 1.5.
//   - Elevations 200 to 500 m up to 1500 m: bands 1 and 3 scale, band 2
//     joins them again, the plane trend moves with a1.
//   - A catchment at one elevation (400 m): band 1 can only be sampled
//     there, so it keeps its slope and passes through the corrected value;
//     band 3 lies above the catchment and stays; band 2 joins them.
TEST(PrecipitationCorrection, RegressionRefitKeepsTheBandsJoined) {
    struct Case {
        const char* what;
        bool flat;
        double a[4], b[4];  // expected, bands 1..3
        double c0;
    };
    const double flatA1 = 1.5 * (2 + 0.01 * 400) - 0.01 * 400;
    const double flatB2 = (0.002 * 1000 + 4 - (0.01 * 500 + flatA1)) / 500;
    const Case cases[] = {
        {"elevations 200 to 500 m", false, {0, 3, 12, 6}, {0, 0.015, -0.003, 0.003}, 2.0},
        {"one elevation",
         true,
         {0, flatA1, (0.01 - flatB2) * 500 + flatA1, 4},
         {0, 0.01, flatB2, 0.002},
         1.0 + flatA1 - 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Correction x;
        x.interpolator("precipitation", threeStations(1.0, 2.0, 3.0), 10, "900 2000 100 1 0");
        for (int r = 1; r <= kRows; ++r)
            for (int col = 1; col <= kColumns; ++col)
                x.model.elevation().at(r, col) = c.flat ? 400.0 : 100.0 * (r + col);
        x.build("[precipitation_correction]\n1\n0\n1.5\n0\n1.5\n0\n");
        ASSERT_EQ(x.code, 0) << x.model.diag.console();
        x.part->setMaxElevation(c.flat ? 400.0 : 1500.0);
        Interpolator& m = *x.interpolators[1];
        RegressionSet set;
        set.bandLow = 500.0;
        set.bandHigh = 1000.0;
        const double a[4] = {0, 2, 3, 4}, b[4] = {0, 0.01, 0.005, 0.002};
        std::copy(a, a + 4, set.intercepts);
        std::copy(b, b + 4, set.slopes);
        set.c0 = 1.0;
        m.setRegression(1, set);
        x.part->correctStationValues();
        for (int band = 1; band <= 3; ++band) {
            EXPECT_NEAR(m.state().regression[1].intercepts[band], c.a[band], 1e-9) << band;
            EXPECT_NEAR(m.state().regression[1].slopes[band], c.b[band], 1e-12) << band;
        }
        EXPECT_NEAR(m.state().regression[1].bandHigh, 1000.0, 1e-12);
        EXPECT_NEAR(m.state().regression[1].c0, c.c0, 1e-9);
    }
}

// The same for the bilinear look-up of four stations (method 5) and its
// gradient form (method 6), which takes the elevation passed in.
TEST(PrecipitationCorrection, BilinearPointValueEqualsTheGrid) {
    const std::vector<Station> square = {{0, 0, 500, 0}, {2000, 0, 500, 20}, {0, 2000, 500, 2}, {2000, 2000, 500, 22}};
    std::vector<Station> gradients = square;
    for (Station& s : gradients) s.value = 0.001 * (1.0 + s.x / 1000.0);
    for (int method : {5, 6}) {
        SCOPED_TRACE(method);
        Correction x;
        x.model.write("grad.txt", stationFileOf(gradients));
        x.interpolator("temperature", stationFileOf(square), method, method == 6 ? "grad.txt\nnone" : "none");
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kColumns; ++c) x.model.elevation().at(r, c) = 300.0 + 200.0 * c - 100.0 * r;
        Interpolator& m = *x.interpolators[1];
        m.interpolateStep(StepDate{2020, 1, 1, 24});
        std::vector<double> work(5, 0.0);
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kColumns; ++c) {
                const double x0 = (c - 0.5) * kCellSize, y0 = (kRows - r + 0.5) * kCellSize;
                const double z = x.model.elevation().at(r, c);
                EXPECT_DOUBLE_EQ(m.interpolateAtPoint(x0, y0, z, work.data()), m.getResultGrid()[r][c]) << r << c;
                if (method == 6 && c <= 2) {  // inside the square of the stations
                    EXPECT_NEAR(m.interpolateAtPoint(x0, y0, z + 100.0, work.data()) - m.getResultGrid()[r][c],
                                100.0 * 0.001 * (1.0 + x0 / 1000.0), 1e-9)
                        << r << c;
                }
            }
        // Outside the grid there is no cell to look up.
        EXPECT_EQ(m.interpolateAtPoint(-500.0, 500.0, 500.0, work.data()), kMissing);
    }
}

// The point value of an interpolator at a cell centre with the cell's
// elevation is the value of the grid, for the point methods; a point without
// location has no value unless the method needs the elevation alone.
TEST(PrecipitationCorrection, PointValueEqualsTheGridAtCellCentres) {
    for (int method : {1, 4, 10, 12}) {
        SCOPED_TRACE(method);
        Correction x;
        const std::string line = method == 10 ? "900 2000 100 1 0" : method == 12 ? "-0.0065" : "none";
        x.interpolator("temperature", threeStations(5.0, 3.0, -1.0), method, line);
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kColumns; ++c) x.model.elevation().at(r, c) = 300.0 + 200.0 * c - 100.0 * r;
        Interpolator& m = *x.interpolators[1];
        if (method == 10) m.fitElevationRegression(0);
        m.interpolateStep(StepDate{2020, 1, 1, 24});
        std::vector<double> work(4, 0.0);
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kColumns; ++c)
                EXPECT_DOUBLE_EQ(m.interpolateAtPoint((c - 0.5) * kCellSize, (kRows - r + 0.5) * kCellSize,
                                                      x.model.elevation().at(r, c), work.data()),
                                 m.getResultGrid()[r][c])
                    << r << " " << c;
        const double unlocated = m.interpolateAtPoint(-9999.0, -9999.0, 800.0, work.data());
        if (method == 10) {
            EXPECT_GT(unlocated, kMissing);
        } else {
            EXPECT_EQ(unlocated, kMissing);
        }
    }
}
