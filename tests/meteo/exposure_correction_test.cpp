#include "meteo/exposure_correction.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

#include "framework/diagnostics/failure_code.h"
#include "framework/framework_test_support.h"
#include "meteo/exposure_correction_cell.h"
#include "meteo/grid_model.h"
#include "meteo/shading_reference.h"
#include "meteo/terrain_shading.h"

using meteo_test::GridModel;
using meteo_test::TestGrid;

namespace {

const double kPi = 3.141592653;  // the submodels' value of pi

// "[radiation_correction]" with method, Tkorr, recompute interval N and S.
std::string section(int method, double factor, int interval, int splits, int stepMinutes = 60) {
    return "[radiation_correction]\n1 switch\n" + std::to_string(stepMinutes) + " time step\n" +
           std::to_string(method) + " method\ncorr_t.asc\n0\n" + std::to_string(factor) +
           " Tkorr\nexkorr.asc\n0\nshadow.asc\n0\n" + std::to_string(interval) + " N\n" + std::to_string(splits) +
           " S\n";
}

// Clear-sky beam [Wh/m2] of one lit hour at zenith angle z.
double beam(double z) { return 1367.0 * std::pow(0.86, 0.9 / std::cos(z)); }

struct Exposure {
    GridModel model;
    TestGrid& slope;
    TestGrid& aspect;
    TestGrid& temperature;
    CapturedDiagnostics diag;
    std::unique_ptr<ExposureCorrection> part;
    int code = -1;  // thrown by the construction, 0 when none

    Exposure(int rows, int columns)
        : model(rows, columns, 100.0),
          slope(model.add("slope_angle", 0.0)),
          aspect(model.add("slope_aspect", 0.0)),
          temperature(model.add("temperature", 10.0)) {
        model.entry(2).gridName = "[elevation_model]";
    }
    void build(const std::string& text) {
        model.controlFile(text);
        code = failureCode(diag.stream(),
                           [&] { part = std::make_unique<ExposureCorrection>(diag.stream(), model.settings); });
    }
    double ratio(int r, int c) { return part->grids().correction[r][c]; }
};

}  // namespace

// Dark hours of a sub-interval against sunrise 5 h and sunset 19 h, and the
// sun times of a polar summer (sunset before sunrise on the clock).
TEST(SubIntervalDarkness, BeforeSunriseAndAfterSunset) {
    struct Case {
        double start, end, rise, set, before, after;
    };
    const Case cases[] = {
        {10, 11, 5, 19, 0, 0},  // full day
        {4, 6, 5, 19, 1, 0},    // sunrise inside
        {18, 20, 5, 19, 0, 1},  // sunset inside
        {1, 2, 5, 19, 0, 1},    // before sunrise: night counted after sunset
        {21, 22, 5, 19, 0, 1},  // after sunset
        {0, 24, 5, 19, 5, 5},   // a whole day
        {1, 2, 3, 1, 0, 1},     // light wraps midnight: 1..3 dark
        {23, 24, 3, 1, 0, 0},   // wrapped light
    };
    for (const Case& c : cases) {
        double before = -1.0;
        double after = -1.0;
        subIntervalDarkness(c.start, c.end, c.rise, c.set, before, after);
        EXPECT_DOUBLE_EQ(before, c.before) << c.start << ".." << c.end;
        EXPECT_DOUBLE_EQ(after, c.after) << c.start << ".." << c.end;
    }
}

// The clear-sky beam on a flat cell, a 30 degree south and a 30 degree north
// slope at the sun position of the hour that ends 13 h on 21 June at 47 N.
TEST(ExposureCorrection, BeamOnSouthAndNorthSlopesAgainstTheFlat) {
    Exposure x(1, 3);
    x.slope.at(1, 2) = 30.0;
    x.aspect.at(1, 2) = 180.0;
    x.slope.at(1, 3) = 30.0;
    x.aspect.at(1, 3) = 0.0;
    x.build(section(3, 0.0, 1, 1));
    ASSERT_EQ(x.code, 0) << x.diag.console();
    x.part->timeStep(StepDate{2020, 6, 21, 13});

    const double A = x.part->sun.azimuth;
    const double Z = x.part->sun.zenith;
    EXPECT_NEAR(A, kPi, 0.3);    // about south
    EXPECT_NEAR(Z, 0.38, 0.05);  // 90 - 66.4 deg at noon
    const double s = 30.0 * kPi / 180.0;
    const double south = std::sin(s) * std::sin(Z) * std::cos(A - kPi) + std::cos(s) * std::cos(Z);
    const double north = std::sin(s) * std::sin(Z) * std::cos(A) + std::cos(s) * std::cos(Z);
    EXPECT_NEAR(x.ratio(1, 1), 1.0, 1e-12);
    EXPECT_NEAR(x.ratio(1, 2), south / std::cos(Z), 1e-9);
    EXPECT_NEAR(x.ratio(1, 3), north / std::cos(Z), 1e-9);
    EXPECT_GT(x.ratio(1, 2), 1.0);
    EXPECT_LT(x.ratio(1, 3), 1.0);
    EXPECT_NEAR(x.part->grids().effectiveMax[1][1], beam(Z) * std::cos(Z), 1e-6);
    EXPECT_NEAR(x.part->grids().effectiveMax[1][2], beam(Z) * south, 1e-6);
    EXPECT_NEAR(x.part->state().horizontalTotal, beam(Z) * std::cos(Z), 1e-6);
    // The grid handed to evapotranspiration and snow.
    EXPECT_EQ(x.part->getRadiationCorrectionGrid(), x.part->grids().correction.grid);
    const int index = x.model.find("radiation_correction");
    ASSERT_GT(index, 0);
    EXPECT_EQ(x.model.entry(index).grid, x.part->grids().correction.grid);
    EXPECT_EQ(x.part->grids().correction.index, index);
    EXPECT_GT(x.model.find("Shadow"), 0);
    EXPECT_GT(x.model.find("Ieff_max"), 0);
    EXPECT_EQ(x.model.find("corr_temperature"), 0);  // method 3: radiation only
}

// The clear-sky radiation stands in for the global radiation of the glacier
// melt: a run with a global radiation gets it only when the control file
// names it; the ratio is the same either way.
TEST(ExposureCorrection, ClearSkyRadiationOnlyWithoutAGlobalRadiation) {
    const struct {
        const char* what;
        bool globalRadiation;
        const char* extra;
        bool made;
    } cases[] = {
        {"no global radiation", false, "", true},
        {"a global radiation", true, "", false},
        {"a global radiation, the grid named", true, "[special_output]\nIeff_max\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Exposure x(1, 2);
        x.slope.at(1, 2) = 30.0;
        x.aspect.at(1, 2) = 180.0;
        if (c.globalRadiation) x.model.add("global_radiation", 500.0);
        x.build(section(3, 0.0, 1, 1) + c.extra);
        ASSERT_EQ(x.code, 0) << x.diag.console();
        x.part->timeStep(StepDate{2020, 6, 21, 13});
        EXPECT_EQ(x.model.find("Ieff_max") > 0, c.made);
        EXPECT_EQ(static_cast<bool>(x.part->grids().effectiveMax), c.made);
        const double Z = x.part->sun.zenith;
        const double s = 30.0 * kPi / 180.0;
        EXPECT_NEAR(
            x.ratio(1, 2),
            (std::sin(s) * std::sin(Z) * std::cos(x.part->sun.azimuth - kPi) + std::cos(s) * std::cos(Z)) / std::cos(Z),
            1e-9);
        if (c.made) {
            EXPECT_NEAR(x.part->grids().effectiveMax[1][1], beam(Z) * std::cos(Z), 1e-6);
        }
    }
}

// T + Tkorr L ln q with L = 0.5 without a sunshine grid; a ratio of 0.2 or
// less lowers T by Tkorr 1.6094 L; between recomputes the ratio is held and
// the temperature of each step is corrected again.
TEST(ExposureCorrection, TemperatureCorrectionWithHeldRatio) {
    Exposure x(1, 3);
    x.slope.at(1, 2) = 30.0;
    x.aspect.at(1, 2) = 180.0;
    x.slope.at(1, 3) = 80.0;  // steep north face: no direct sun at all
    x.aspect.at(1, 3) = 0.0;
    x.build(section(4, 2.0, 3, 1));
    ASSERT_EQ(x.code, 0) << x.diag.console();
    ASSERT_NE(x.part->grids().correctedTemperature.grid, nullptr);
    EXPECT_EQ(x.part->state().countdown, 3);  // the first step recomputes
    x.part->timeStep(StepDate{2020, 6, 21, 13});
    EXPECT_EQ(x.part->state().countdown, 1);
    const double q = x.ratio(1, 2);
    Grid corrected = x.part->grids().correctedTemperature.grid;
    EXPECT_NEAR(corrected[1][1], 10.0, 1e-12);
    EXPECT_NEAR(corrected[1][2], 10.0 + 2.0 * 0.5 * std::log(q), 1e-12);
    EXPECT_DOUBLE_EQ(x.ratio(1, 3), 0.0);
    EXPECT_NEAR(corrected[1][3], 10.0 - 2.0 * 1.6094 * 0.5, 1e-12);

    // Step 2 lies in the night, but N = 3 holds the ratio of step 1.
    x.temperature.at(1, 2) = 20.0;
    x.part->timeStep(StepDate{2020, 6, 22, 2});
    EXPECT_DOUBLE_EQ(x.ratio(1, 2), q);
    EXPECT_NEAR(corrected[1][2], 20.0 + 2.0 * 0.5 * std::log(q), 1e-12);
    x.part->timeStep(StepDate{2020, 6, 22, 3});
    EXPECT_EQ(x.part->state().countdown, 3);
    // Step 4 recomputes: a night hour gives no sun and leaves T as it is.
    x.part->timeStep(StepDate{2020, 6, 22, 2});
    EXPECT_DOUBLE_EQ(x.ratio(1, 2), 0.0);
    EXPECT_DOUBLE_EQ(corrected[1][2], 20.0);
    EXPECT_DOUBLE_EQ(corrected[1][3], 10.0);
}

// The section fills the parameters; the shading methods make the terrain
// shading and a shadow grid over every row, the others none; the grids read are
// bound once at the set-up.
TEST(ExposureCorrection, SectionFillsParametersStateAndGrids) {
    struct Case {
        int method;
        bool shades, correctsTemperature;
    };
    const Case cases[] = {{1, true, false}, {2, true, true}, {3, false, false}, {4, false, true}};
    for (const Case& c : cases) {
        Exposure x(3, 2);
        x.build(section(c.method, 1.5, 4, 6));
        ASSERT_EQ(x.code, 0) << x.diag.console();
        const ExposureCorrectionParameters& p = x.part->parameters();
        EXPECT_EQ(p.method, c.method);
        EXPECT_DOUBLE_EQ(p.temperatureFactor, 1.5);
        EXPECT_EQ(p.recomputeInterval, 4);
        EXPECT_EQ(p.subIntervals, 6);
        EXPECT_EQ(p.shades(), c.shades) << c.method;
        EXPECT_EQ(p.correctsTemperature(), c.correctsTemperature) << c.method;
        const ExposureCorrectionState& state = x.part->state();
        EXPECT_EQ(state.shading != nullptr, c.shades) << c.method;
        EXPECT_EQ(state.shadowFirstRow, 1);
        EXPECT_EQ(state.shadowLastRow, 3);
        EXPECT_EQ(state.shadow.index, x.model.find("Shadow"));
        const ExposureCorrectionGrids& grids = x.part->grids();
        EXPECT_EQ(grids.slopeAngle, x.slope.grid());
        EXPECT_EQ(grids.slopeAspect, nullptr);  // in the tilts: the reader may free it
        // Only a part that reads the temperature looks it up: a grid looked
        // up by its name must hold a value on every catchment cell.
        EXPECT_EQ(grids.temperature, c.correctsTemperature ? x.temperature.grid() : nullptr) << c.method;
        EXPECT_EQ(grids.sunshineDuration, nullptr);
        EXPECT_EQ(grids.correctedTemperature.index, x.model.find("corr_temperature")) << c.method;
        EXPECT_EQ(static_cast<bool>(grids.correctedTemperature), c.correctsTemperature) << c.method;
        EXPECT_FALSE(grids.temperatureNight);  // hourly steps keep no night copy
    }
}

// The beam on one cell's slope, sun 60 degrees from the zenith in the south
// (north = -sin Z, east = 0): the flat takes g cos Z, a 30 degree south
// slope g cos 30, a north slope steeper than 60 degrees nothing; clouds make
// a sunlit slope see what the flat sees but leave a slope behind the sun
// dark; the incidence is capped at 5 cos Z.
TEST(SlopeBeam, CellKernel) {
    struct Case {
        double slope, aspect;  // [deg]
        bool cloudy;
        double expected;  // share of the beam g
    };
    const double z = 60.0 * kPi / 180.0;
    const Case cases[] = {
        {0, 0, false, std::cos(z)},   {30, 180, false, std::cos(30.0 * kPi / 180.0)},
        {30, 180, true, std::cos(z)}, {30, 0, false, std::cos(90.0 * kPi / 180.0)},
        {70, 0, false, 0.0},          {70, 0, true, 0.0},
    };
    const double g = 500.0;
    for (const Case& c : cases) {
        const double s = c.slope * kPi / 180.0;
        const double a = c.aspect * kPi / 180.0;
        const double value = slopeBeam(g, -std::sin(z), 0.0, std::cos(z), std::sin(s) * std::cos(a),
                                       std::sin(s) * std::sin(a), std::cos(s), c.cloudy);
        EXPECT_NEAR(value, g * std::max(c.expected, 0.0), 1e-9) << c.slope << " " << c.aspect << " " << c.cloudy;
    }
    // A sun 89.9 degrees from the zenith on a slope that faces it: 5 cos Z.
    const double low = 89.9 * kPi / 180.0;
    EXPECT_NEAR(slopeBeam(g, -std::sin(low), 0.0, std::cos(low), -1.0, 0.0, 0.0, false), g * 5.0 * std::cos(low), 1e-9);
}

// The corrected temperature of one cell: T + Tkorr L ln q above a ratio of
// 0.2, T - Tkorr 1.6094 L at or below it in a step with sun, T in a step
// without; a missing temperature stays missing.
TEST(ExposedTemperature, CellKernel) {
    struct Case {
        double t, ratio, share, factor;
        bool sunny;
        double expected;
    };
    const double nodata = -9999.0;
    const Case cases[] = {
        {10.0, 1.0, 0.5, 2.0, true, 10.0},
        {10.0, std::exp(1.0), 0.5, 2.0, true, 11.0},
        {10.0, std::exp(-1.0), 1.0, 2.0, true, 8.0},
        {10.0, 0.2, 0.5, 2.0, true, 10.0 - 2.0 * 1.6094 * 0.5},
        {10.0, 0.0, 1.0, 2.0, true, 10.0 - 2.0 * 1.6094},
        {10.0, 0.0, 1.0, 2.0, false, 10.0},
        {nodata, 2.0, 1.0, 2.0, true, nodata},
        {nodata, 0.0, 1.0, 2.0, true, nodata},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(exposedTemperature(c.t, c.ratio, c.share, c.factor, c.sunny, nodata), c.expected, 1e-12)
            << c.t << " " << c.ratio << " " << c.sunny;
}

// A day stamped at hour 0 with no shift is the day before the stamp, not
// a night; a daily step keeps the uncorrected temperature as
// "temperature_night".
TEST(ExposureCorrection, DailyStepStampedAtHourZero) {
    Exposure x(1, 2);
    x.slope.at(1, 2) = 30.0;
    x.aspect.at(1, 2) = 180.0;
    x.build(section(4, 2.0, 1, 24, 1440));
    ASSERT_EQ(x.code, 0) << x.diag.console();
    x.part->timeStep(StepDate{2020, 6, 21, 0});
    EXPECT_NEAR(x.ratio(1, 1), 1.0, 1e-12);
    EXPECT_GT(x.ratio(1, 2), 0.5);
    EXPECT_GT(x.part->state().horizontalTotal, 1000.0);
    ASSERT_NE(x.part->grids().temperatureNight.grid, nullptr);
    x.temperature.at(1, 1) = -3.0;
    x.part->timeStep(StepDate{2020, 6, 22, 0});
    EXPECT_DOUBLE_EQ(x.part->grids().temperatureNight.grid[1][1], -3.0);
}

// A wall at the south edge at winter noon: every cell north of it lies in
// its shadow and receives no direct beam; without shading (method 3) the
// same cells see the sun.
TEST(ExposureCorrection, CellsBehindARidgeGetNoDirectBeam) {
    for (int method : {1, 3}) {
        Exposure x(5, 3);
        for (int c = 1; c <= 3; ++c) x.model.grid(2).at(5, c) = 10000.0;
        x.build(section(method, 0.0, 1, 1));
        ASSERT_EQ(x.code, 0) << x.diag.console();
        x.part->timeStep(StepDate{2020, 12, 21, 13});
        for (int r = 1; r <= 4; ++r)
            for (int c = 1; c <= 3; ++c) {
                EXPECT_DOUBLE_EQ(x.part->state().shadow[r][c], method == 1 ? 1.0 : 0.0) << method << " " << r;
                EXPECT_NEAR(x.ratio(r, c), method == 1 ? 0.0 : 1.0, 1e-12) << method << " " << r;
            }
        EXPECT_NEAR(x.ratio(5, 2), 1.0, 1e-12);
    }
}

// The shadow of a 5 m ridge at column 8 of a row of 10 m cells, sun in the
// east at 0.1 rad: the line sinks 10 tan(0.1) = 1.0033 m per cell, so
// columns 7 down to 4 lie below it and column 3 is lit again.
TEST(TerrainShading, ShadowBehindARidgeOnASyntheticRow) {
    TestGrid elevation(1, 10, 0.0);
    TestGrid zone(1, 10, 1.0);
    TestGrid shadow(1, 10, 0.0);
    elevation.at(1, 8) = 5.0;
    ShadingGrids grids;
    grids.elevation = elevation.grid();
    grids.zone = zone.grid();
    grids.shadow = shadow.grid();
    grids.firstRow = grids.lastRow = 1;
    grids.ncols = 10;
    grids.cellsize = 10.0;
    TerrainShading shading(grids);
    shading.shade(1.5707963267948966, 0.1);
    const double expected[11] = {0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0};
    for (int c = 1; c <= 10; ++c) EXPECT_DOUBLE_EQ(shadow.at(1, c), expected[c]) << c;
    // The sun in the west casts the shadow to the east: columns 9 and 10.
    for (int c = 1; c <= 10; ++c) shadow.at(1, c) = 0.0;
    shading.shade(1.5 * 3.14159265359 + 0.001, 0.1);
    for (int c = 1; c <= 10; ++c) EXPECT_DOUBLE_EQ(shadow.at(1, c), c >= 9 ? 1.0 : 0.0) << c;
}

// Daily steps keep the uncorrected temperature as "temperature_night",
// unless the run has a night temperature of its own: readers find that one
// first, so a copy would only be written.
TEST(ExposureCorrection, SwitchedOffOnlyCopiesTheNightTemperature) {
    for (const bool interpolated : {false, true}) {
        SCOPED_TRACE(interpolated ? "with an interpolated night temperature" : "without");
        Exposure x(1, 2);
        TestGrid* own = interpolated ? &x.model.add("temperature_night", -7.0) : nullptr;
        x.model.controlFile("[radiation_correction]\n0\n1440\n");
        x.part = std::make_unique<ExposureCorrection>(x.diag.stream(), x.model.settings);
        EXPECT_EQ(x.part->getRadiationCorrectionGrid(), nullptr);
        EXPECT_EQ(x.model.find("radiation_correction"), 0);
        x.temperature.at(1, 2) = 4.5;
        x.part->timeStep(StepDate{2020, 6, 1, 24});
        const int night = x.model.find("temperature_night");
        ASSERT_GT(night, 0);
        if (interpolated) {
            EXPECT_EQ(x.part->grids().temperatureNight.grid, nullptr);
            EXPECT_EQ(x.model.entry(night).grid, own->grid());
            EXPECT_DOUBLE_EQ(own->at(1, 2), -7.0);
            continue;
        }
        ASSERT_NE(x.part->grids().temperatureNight.grid, nullptr);
        EXPECT_DOUBLE_EQ(x.part->grids().temperatureNight.grid[1][2], 4.5);
        x.part.reset();
        EXPECT_TRUE(x.model.entry(night).gridName.empty());
    }
}

// Bad sections end construction with the code thrown and one FATAL entry.
TEST(ExposureCorrection, BadSections) {
    struct Case {
        std::string text;
        int code;
        const char* entry;
    };
    const Case cases[] = {
        {section(7, 1.0, 1, 1), 17, "the method of correction is 7; it must be 1"},
        {section(0, 1.0, 1, 1), 17, "the method of correction is 0; it must be 1"},
        {section(2, 1.0, 1, 0), 17, "the number of sub-intervals per time step is 0; it must be at least 1"},
        {"[radiation_correction]\n1\n60\n2\ncorr.asc\n0\nnone\n", 17, "scaling factor for Tkorr for "},
    };
    for (const Case& c : cases) {
        Exposure x(1, 2);
        x.build(c.text);
        EXPECT_EQ(x.code, c.code) << c.text;
        EXPECT_EQ(korvo_test::countOf(x.diag.file(), "level=\"0\""), 1) << x.diag.file();
        EXPECT_NE(x.diag.console().find(c.entry), std::string::npos) << x.diag.console();
        x.part.reset();
        for (const char* name : {"radiation_correction", "Shadow", "Ieff_max", "corr_temperature"})
            EXPECT_EQ(x.model.find(name), 0) << name;
    }
}

// A grid table with room for one grid: the ratio grid takes it, the shadow
// grid finds none (exit 12). The failed construction gives the ratio grid's
// entry back itself: no part is left whose destructor could.
TEST(ExposureCorrection, AFullGridTableFreesWhatWasRegistered) {
    Exposure x(1, 2);
    const int free = x.model.settings.gridRegistry->firstFree();
    for (int i = free + 1; i <= kLastSearchedGridIndex; ++i) x.model.entry(i).gridName = "taken";
    x.build(section(2, 1.5, 1, 1));
    EXPECT_EQ(x.code, 12) << x.diag.console();
    EXPECT_EQ(x.part, nullptr);
    EXPECT_EQ(x.model.entry(free).gridName, "");
    EXPECT_EQ(x.model.entry(free).grid, nullptr);
    EXPECT_EQ(korvo_test::countOf(x.diag.file(), "level=\"0\""), 1) << x.diag.file();
}

namespace {

// A rough terrain of 100 m cells whose catchment does not fill its
// rectangle (an ellipse with a hole), with slopes facing every way and a
// temperature that changes from step to step.
void roughTerrain(Exposure& x, int rows, int columns) {
    x.model.cutCatchment([&](int r, int c) {
        const double y = (r - 0.5 * rows) / (0.46 * rows), z = (c - 0.5 * columns) / (0.5 * columns);
        return y * y + z * z <= 1.0 && !(r > rows / 2 && r < rows / 2 + 3 && c > columns / 3 && c < columns / 3 + 5);
    });
    TestGrid& elevation = x.model.grid(2);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= columns; ++c) {
            const double ridge = 900.0 * std::exp(-std::pow((r - 0.3 * rows) / 3.0, 2.0));
            const double peak =
                1200.0 * std::exp(-(std::pow(r - 0.7 * rows, 2) + std::pow(c - 0.75 * columns, 2)) / 12.0);
            const double rough = 60.0 * std::sin(0.9 * r) * std::cos(0.7 * c) + 25.0 * std::sin(1.7 * r + 2.3 * c);
            elevation.at(r, c) = 500.0 + 20.0 * c + ridge + peak + rough;
            x.slope.at(r, c) = std::fmod(r * 7.0 + c * 3.0, 45.0);
            x.aspect.at(r, c) = std::fmod(r * 37.0 + c * 53.0, 360.0);
        }
}

void setTemperature(Exposure& x, int rows, int columns, int step) {
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= columns; ++c) x.temperature.at(r, c) = -3.0 + 0.2 * r - 0.1 * c + 1.5 * (step % 7);
}

}  // namespace

// "Shadow", "radiation_correction" and "corr_temperature" of the shading
// methods are those of the plain march of the rays for every sun position,
// on a terrain whose catchment does not fill its rectangle: hourly, 3-hourly
// and daily steps, with sub-intervals of one and two hours and a recompute
// interval of 1 and 2 steps, in winter, spring and summer. The expected
// values come from a correction without shading (method 4) that steps each
// sub-interval as a step of its own: the shaded cells drop out of its beam.
TEST(ExposureCorrection, ShadingEqualsThePlainMarchOfTheRays) {
    constexpr int kRows = 24, kColumns = 30;
    struct Case {
        int stepMinutes, subIntervals, interval;
    };
    const Case cases[] = {{60, 1, 1}, {60, 1, 2}, {180, 3, 1}, {1440, 24, 1}, {1440, 12, 2}};
    const int dates[][2] = {{21, 12}, {20, 3}, {21, 6}};
    for (const Case& k : cases) {
        SCOPED_TRACE("step " + std::to_string(k.stepMinutes) + " min, S " + std::to_string(k.subIntervals) + ", N " +
                     std::to_string(k.interval));
        Exposure x(kRows, kColumns);
        roughTerrain(x, kRows, kColumns);
        x.build(section(2, 1.5, k.interval, k.subIntervals, k.stepMinutes));
        ASSERT_EQ(x.code, 0) << x.diag.console();
        // One sub-interval as a step of its own, without shading.
        const int subMinutes = k.stepMinutes / k.subIntervals;
        Exposure open(kRows, kColumns);
        roughTerrain(open, kRows, kColumns);
        open.build(section(4, 1.5, 1, 1, subMinutes));
        ASSERT_EQ(open.code, 0) << open.diag.console();

        TestGrid expectedShadow(kRows, kColumns, 0.0);
        ShadingGrids reference;
        reference.elevation = x.model.grid(2).grid();
        reference.zone = x.model.grid(1).grid();
        reference.shadow = expectedShadow.grid();
        reference.lastRow = kRows;
        reference.ncols = kColumns;
        reference.cellsize = 100.0;
        TestGrid ratio(kRows, kColumns, 0.0);
        double total = 0.0;
        int step = 0, recomputed = 0, shadedCells = 0;
        for (const auto& date : dates) {
            for (int hour = k.stepMinutes / 60; hour <= 24; hour += k.stepMinutes / 60, ++step) {
                setTemperature(x, kRows, kColumns, step);
                x.part->timeStep(StepDate{2020, date[1], date[0], hour});
                if (step % k.interval == 0) {
                    // The sub-intervals of the step, each with the rays of its sun.
                    TestGrid beam(kRows, kColumns, 0.0);
                    total = 0.0;
                    for (int end = hour - k.stepMinutes / 60 + subMinutes / 60; end <= hour; end += subMinutes / 60) {
                        open.part->timeStep(StepDate{2020, date[1], date[0], end});
                        if (open.part->sun.isNight)
                            meteo_test::resetShadow(reference);
                        else
                            meteo_test::resetAndMarchRays(reference, open.part->sun.azimuth, open.part->sun.elevation);
                        for (int r = 1; r <= kRows; ++r)
                            for (int c = 1; c <= kColumns; ++c)
                                if (x.model.grid(1).at(r, c) != -9999.0) {
                                    if (expectedShadow.at(r, c) < 0.5)
                                        beam.at(r, c) += open.part->grids().effectiveMax[r][c];
                                    else
                                        ++shadedCells;
                                }
                        total += open.part->state().horizontalTotal;
                    }
                    for (int r = 1; r <= kRows; ++r)
                        for (int c = 1; c <= kColumns; ++c) ratio.at(r, c) = total > 0.0 ? beam.at(r, c) / total : 0.0;
                    ++recomputed;
                }
                int differing = 0;
                for (int r = 1; r <= kRows; ++r)
                    for (int c = 1; c <= kColumns; ++c) {
                        if (x.model.grid(1).at(r, c) == -9999.0) continue;
                        const double expected =
                            exposedTemperature(x.temperature.at(r, c), ratio.at(r, c), 0.5, 1.5, total > 0.0, -9999.0);
                        const bool same = x.part->state().shadow[r][c] == expectedShadow.at(r, c) &&
                                          x.ratio(r, c) == ratio.at(r, c) &&
                                          x.part->grids().correctedTemperature[r][c] == expected;
                        if (!same && differing++ == 0)
                            ADD_FAILURE() << "day " << date[0] << "." << date[1] << " hour " << hour << ", row " << r
                                          << " column " << c << ": shadow " << x.part->state().shadow[r][c] << " ("
                                          << expectedShadow.at(r, c) << "), ratio " << x.ratio(r, c) << " ("
                                          << ratio.at(r, c) << "), temperature "
                                          << x.part->grids().correctedTemperature[r][c] << " (" << expected << ")";
                    }
                EXPECT_EQ(differing, 0) << "day " << date[0] << "." << date[1] << " hour " << hour;
            }
        }
        EXPECT_EQ(recomputed, (step + k.interval - 1) / k.interval);
        EXPECT_GT(shadedCells, 0);
    }
}
