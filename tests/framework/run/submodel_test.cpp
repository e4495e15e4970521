/*
 * Exercises Submodel from construction to release: reading its section of an intern file, stepping
 * with progress lines, sun position and daylight share, tracer grids and statistics, and the
 * ranking of module zones. Most tests change the shared settings first, then call build, which
 * writes the intern file, constructs the submodel and turns an exception into its code. They then
 * drive the object and compare its fields and the captured console or file output. The order
 * matters: the constructor takes over the settings, and timeStep has to store a date before
 * daylightFraction can use it. The grid table belongs to the fixture and outlives the grids local
 * to a test, so a test that enters such a grid clears the pointer again before it returns.
 */
#include "framework/run/submodel.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "controlfile/tracer_setup.h"
#include "framework/framework_test_support.h"
#include "framework/run/calendar.h"
#include "framework/test_grid.h"
#include "support/test_files.h"

namespace {

// The settings the application hands to every submodel: a grid of 3 columns
// and 2 rows with one zone, a site at 47 N on its reference meridian (15 E),
// daily progress lines and data hours that mark the step ends.
struct SubmodelSettings {
    // The settings keep pointers to the arrays and the grid table of this same object. It must
    // therefore stay in place and outlive each submodel built from it; a copy would still point
    // into the source.
    SubmodelSettings() {
        settings.outputControl = 24;
        settings.intervalMinutes = 0.0;
        settings.latitude = 47.0;
        settings.longitude = 15.0;
        settings.referenceMeridian = 15.0;
        settings.zoneTables.codeToZone = codeToZone;
        settings.zoneTables.zoneTable = zones;
        settings.zoneTables.rowRange = rows;
        settings.zoneTables.zoneCount = 1;
        settings.zoneTables.maxZoneCode = 1;
        settings.ncols = 3;
        settings.nrows = 2;
        settings.firstRow = 1;
        settings.lastRow = 2;
        settings.cellsize = 100.0;
        settings.gridRegistry = &table;
    }
    GridRegistry table;
    // Indexed by zone code up to maxZoneCode: code 0 leads to zone 0 and code 1 to zone 1.
    int codeToZone[2] = {0, 1};
    ZoneRecord zones[2];
    // Rows count from 1, so element 0 is only a filler; rows 1 and 2 both span columns 1 to 3.
    RowRange rows[3] = {{}, {1, 3}, {1, 3}};
    HandOverSettings settings;
};

class SubmodelTest : public ::testing::Test {
protected:
    // Builds a submodel from `content` as its intern file; returns the thrown
    // code, or -1 when construction succeeded.
    int build(const std::string& content, const std::string& module = "snow_model", bool required = true) {
        base.settings.internFileName = directory.write("run.ctl.intern", content);
        // The previous submodel has to go first: its destructor gives back its grid table entries
        // before the next one is constructed. It also leaves part null when construction throws,
        // so no test can go on with an object from an earlier build.
        part.reset();
        return thrownCode([&] { part = std::make_unique<Submodel>(diag.stream(), base.settings, module, required); });
    }
    // Members are destroyed in reverse order. The submodel goes first, while the grid table in
    // base, the diagnostics and the directory it may still use exist.
    korvo_test::TempDir directory;
    CapturedDiagnostics diag;
    SubmodelSettings base;
    std::unique_ptr<Submodel> part;
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

// Each case builds a submodel from a small intern file and checks either the exit code and message
// or the values read. Both value lines may carry text after the number, and lines may end in CRLF.
TEST_F(SubmodelTest, SwitchAndTimeStep) {
    struct Case {
        const char* what;
        std::string content;
        bool required;
        double minToIntEnd;
        int code;  // -1: constructed
        int moduleSwitch;
        int timeStep;
        bool fileOpen;
        // An empty text is found in any string, so those cases demand nothing of the console.
        const char* consoleText;  // part of the console output
    };
    // The cases separate two kinds of failure: a line that holds no number ends with 17, a number
    // that cannot serve as time step with 63. The step is checked even when the switch is 0, as
    // the case with -60 shows. A min_to_int_end of 60 is accepted for a step of 60, while 61 is
    // refused.
    const Case cases[] = {
        {"switched on", "[a]\n0\n[snow_model] snow\n2 switch\n60 step [min]\n7\n", true, 0, -1, 2, 60, true, ""},
        {"CRLF lines", "[snow_model]\r\n1\r\n1440\r\n7\r\n", true, 0, -1, 1, 1440, true, ""},
        {"switched off", "[snow_model]\n0\n60\n7\n", true, 0, -1, 0, 60, false, ""},
        {"step truncated", "[snow_model]\n1\n59.9\n7\n", true, 0, -1, 1, 59, true, ""},
        {"min_to_int_end equal to the step", "[snow_model]\n1\n60\n7\n", true, 60, -1, 1, 60, true, ""},
        {"required section missing", "[snow]\n1\n60\n", true, 0, 17, 0, 0, false,
         "error in control file, [snow_model]; (EOF)not found!\n"},
        {"optional section missing", "[snow]\n1\n60\n", false, 0, -1, 0, 0, false,
         "section [snow_model] not found in "},
        {"switch unreadable", "[snow_model]\non\n60\n", true, 0, 17, 0, 0, false,
         "error in control file, flow control parameter for ; snow_modelnot found! [snow_model] line 1 (module "
         "switch) holds \"on\" where a number belongs; accepted: -2147483648..2147483647\n"},
        {"step missing", "[snow_model]\n1\n", true, 0, 17, 0, 0, false,
         "error in control file, time interval for ; snow_modelnot found! [snow_model] line 2 (time step) holds "
         "\"\" where a number belongs; accepted: above 0 (exit 63) [min]\n"},
        {"step 0", "[snow_model]\n1\n0\n", true, 0, 63, 0, 0, false,
         "the time step of the module snow_model is 0 minutes"},
        {"negative step", "[snow_model]\n0\n-60\n", true, 0, 63, 0, 0, false,
         "the time step of the module snow_model is -60 minutes"},
        {"step beyond 32 bits", "[snow_model]\n1\n3e9\n", true, 0, 63, 0, 0, false,
         "the time step of the module snow_model is 3e+09 minutes"},
        {"min_to_int_end longer than the step", "[snow_model]\n1\n60\n", true, 61, 63, 0, 0, false,
         "the time step 60 minutes as given in the section for the module snow_model \n"
         "is shorter than the parameter min_to_int_end with 61 minutes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        base.settings.intervalMinutes = c.minToIntEnd;
        // The capture collects the output of all cases, so only the text added by this build is
        // searched. Otherwise a message of an earlier case could satisfy a later one.
        const std::size_t consoleBefore = diag.console().size();
        ASSERT_EQ(build(c.content, "snow_model", c.required), c.code);
        const std::string console = diag.console().substr(consoleBefore);
        EXPECT_TRUE(contains(console, c.consoleText)) << console;
        // After a failed construction part is null, so nothing below may run.
        if (c.code != -1) continue;
        EXPECT_EQ(part->moduleName, "snow_model");
        EXPECT_EQ(part->getModuleSwitch(), c.moduleSwitch);
        EXPECT_EQ(part->getTimeStep(), c.timeStep);
        // An optional section that was not found leaves the time step at 0, for which 1440 / step
        // has no usable value.
        if (c.timeStep > 0) {
            EXPECT_DOUBLE_EQ(part->stepsPerDay, 1440.0 / part->timeStepMinutes);
        }
        // The file stays open only for a module that is switched on. With switch 0, or without an
        // optional section, the stream is already closed when the constructor returns.
        EXPECT_EQ(part->cursor.stream.is_open(), c.fileOpen);
        if (c.fileOpen) {
            // The derived constructor reads on from the line after the time step.
            int next = 0;
            std::string rest;
            part->cursor.readValue(part->cursor.stream, "%d", &next, "own value ", rest);
            EXPECT_EQ(next, 7);
        }
    }
}

TEST_F(SubmodelTest, MissingSectionLevels) {
    // A required section ends the run with one FATAL entry and exit 17.
    EXPECT_EQ(build("[soil_model]\n1\n60\n", "snow_model", true), 17);
    EXPECT_TRUE(contains(diag.file(),
                         "<line level=\"0\" description= \"error in control file, [snow_model]; "
                         "(EOF)not found!\"/>"));

    // Without an optional one the run goes on with the module off, as meant:
    // an INFO entry, no WARNING.
    CapturedDiagnostics quiet;
    // A second capture is needed, because diag already holds the level 0 entry of the required
    // section above and the checks for its absence would fail on it. The submodel is constructed
    // directly, since build writes to diag.
    base.settings.internFileName = directory.write("other.intern", "[soil_model]\n1\n60\n");
    Submodel optional(quiet.stream(), base.settings, "special_output", false);
    EXPECT_EQ(optional.getModuleSwitch(), 0);
    EXPECT_FALSE(optional.cursor.stream.is_open());
    EXPECT_FALSE(contains(quiet.file(), "level=\"0\"")) << quiet.file();
    EXPECT_FALSE(contains(quiet.console(), "FATAL")) << quiet.console();
    EXPECT_TRUE(contains(quiet.file(), "<line level=\"3\" description= \"section [special_output] not found in "))
        << quiet.file();
    EXPECT_FALSE(contains(quiet.file(), "level=\"2\"")) << quiet.file();
    // With the module off the step returns without storing the date, so the day keeps its initial
    // 0.
    optional.timeStep(StepDate{2020, 1, 1, 24});
    EXPECT_EQ(optional.services.currentDate.day, 0);
}

TEST_F(SubmodelTest, OtherConstructionFailures) {
    // The intern file cannot be opened.
    base.settings.internFileName = directory.path() + "/missing.intern";
    // Constructed without build, which would write an intern file and so make the opening succeed.
    EXPECT_EQ(thrownCode([&] { Submodel(diag.stream(), base.settings, "snow_model", true); }), 28);
    EXPECT_TRUE(contains(diag.console(), "error opening " + directory.path() + "/missing.intern\n"));

    // An output control of 0 would divide the progress test by zero.
    base.settings.outputControl = 0;
    // build supplies a readable intern file again, so the output control is the only thing left
    // that can cause the 17.
    EXPECT_EQ(build("[snow_model]\n1\n60\n"), 17);
    EXPECT_TRUE(
        contains(diag.console(), "output control (steps between progress lines) is 0 for the module snow_model"));
}

// A null codeToZone makes the constructor return before it stores or opens anything. The file name
// leads to no file on purpose: opening it would throw 28. The module name stays empty and the
// registry pointer null, although the settings provide both; the integer option has its default of
// 1.
TEST_F(SubmodelTest, WithoutZoneMapNothingIsRead) {
    base.settings.zoneTables.codeToZone = nullptr;
    base.settings.internFileName = directory.path() + "/missing.intern";
    Submodel bare(diag.stream(), base.settings, "snow_model", true);
    EXPECT_EQ(bare.moduleName, "");
    EXPECT_EQ(bare.getModuleSwitch(), 0);
    EXPECT_EQ(bare.services.run.gridRegistry, nullptr);
    EXPECT_EQ(bare.getIntOption(), 1);
    EXPECT_EQ(diag.console(), "");
}

TEST_F(SubmodelTest, ConstructionStoresTheSettings) {
    base.settings.timeShift = 1.5;
    base.settings.end.year = 2021;
    base.settings.end.month = 12;
    base.settings.end.day = 31;
    base.settings.end.hour = 24;
    base.settings.start.year = 2021;
    base.settings.start.month = 1;
    base.settings.start.day = 2;
    base.settings.start.hour = 1;
    // Both entries have to be filled before build, because the constructor takes zoneGrid and
    // elevationModel from the table.
    GridTableEntry& zoneEntry = base.table.entry(1);
    TestGrid zones{{1, 1, 1}, {1, 1, 1}};
    zoneEntry.grid = zones.grid();
    zoneEntry.gridName = "zone_grid";
    GridTableEntry& elevationEntry = base.table.entry(2);
    TestGrid elevation{{410, 420, 430}, {400, 405, 415}};
    elevationEntry.grid = elevation.grid();
    elevationEntry.gridName = "elevation_model";
    ASSERT_EQ(build("[snow_model]\n1\n60\n"), -1);
    EXPECT_EQ(part->zoneGrid, zones.grid());
    EXPECT_EQ(part->elevationModel, elevation.grid());
    EXPECT_EQ(part->services.period.start, (StepDate{2021, 1, 2, 1}));
    // These compare addresses: the submodel works on the caller's tables and holds no copy of
    // them, so the tables must live as long as it does.
    EXPECT_EQ(part->services.run.zoneTables.codeToZone, base.codeToZone);
    EXPECT_EQ(part->services.run.zoneTables.rowRange, base.rows);
    EXPECT_EQ(part->services.getLogInterval(), 24);
    EXPECT_EQ(part->services.period.end, (StepDate{2021, 12, 31, 24}));
    EXPECT_DOUBLE_EQ(part->timeShift, 1.5);
    EXPECT_DOUBLE_EQ(part->siteLatitude, 47.0);
    EXPECT_DOUBLE_EQ(part->referenceMeridian, 15.0);
    EXPECT_TRUE(contains(diag.console(), "initializing module snow_model\n"));
    // The cells belong to the two local TestGrid objects, which end with this test body, while the
    // table lives on in the fixture. Clearing the pointers keeps it from referring to released
    // cells.
    zoneEntry.grid = nullptr;
    elevationEntry.grid = nullptr;
}

// Line 1 of "[output_interval]" counts steps: the first step of the run
// writes its progress line and then every logInterval-th step, whatever the
// hour stamps of the steps.
TEST_F(SubmodelTest, ProgressLineEveryLogIntervalSteps) {
    struct Case {
        int logInterval;
        int stepMinutes;
        int firstHour;       // stamps firstHour, firstHour + step, ... within a day
        double minToIntEnd;  // [min]
        int steps;
        int lines;
    };
    // The expected count is steps / logInterval rounded up, as the first step writes too. For 365
    // steps and an interval of 10, steps 0, 10, ..., 360 write, which makes 37 lines; for 48 steps
    // and an interval of 5, steps 0 to 45 give 10. Cases that differ only in the first hour or in
    // min_to_int_end must give the same count.
    const Case cases[] = {
        {1, 1440, 24, 0, 365, 365},  {2, 1440, 24, 0, 365, 183},   {10, 1440, 24, 0, 365, 37},
        {30, 1440, 24, 0, 365, 13},  {10, 1440, 0, 1440, 365, 37}, {10, 1440, 0, 0, 365, 37},
        {24, 60, 1, 0, 48, 2},       {24, 60, 0, 60, 48, 2},       {5, 60, 1, 0, 48, 10},
        {1000, 1440, 24, 0, 365, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.logInterval) + " every " + std::to_string(c.stepMinutes) + " min from hour " +
                     std::to_string(c.firstHour));
        base.settings.outputControl = c.logInterval;
        base.settings.intervalMinutes = c.minToIntEnd;
        ASSERT_EQ(build("[snow_model]\n1\n" + std::to_string(c.stepMinutes) + "\n"), -1);
        const std::size_t before = diag.console().size();
        const int perDay = 1440 / c.stepMinutes;
        int day = 1, month = 1;
        for (int step = 0; step < c.steps; ++step) {
            // The operators work from left to right: step within the day, times minutes, divided
            // by 60. Hourly step 25 from hour 1 gives 25 % 24 = 1, so hour 2; with daily steps the
            // remainder is 0 and the hour stays at firstHour.
            const int hour = c.firstHour + step % perDay * c.stepMinutes / 60;
            part->timeStep(StepDate{2021, month, day, hour});
            EXPECT_EQ(part->services.currentDate.hour, hour);
            EXPECT_EQ(part->services.currentDate.day, day);
            EXPECT_EQ(part->services.currentDate.month, month);
            EXPECT_EQ(part->services.currentDate.year, 2021);
            // The day advances only on the last step of a day, because && skips ++day otherwise.
            // In a daily run step 30 is 31 January: day becomes 32, exceeds 31 and turns into 1
            // February. The last step of a full year leaves month at 13, but the loop ends there
            // and no step receives it.
            if (step % perDay == perDay - 1 && ++day > daysInMonth(2021, month)) {
                day = 1;
                ++month;
            }
        }
        const std::string lines = diag.console().substr(before);
        EXPECT_EQ(korvo_test::countOf(lines, " (time of meteo data)\n"), c.lines) << lines;
        // rfind with start position 0 can only match at the very beginning, so this checks that
        // the first output of the run is the line of its first step.
        EXPECT_EQ(lines.rfind(
                      "          snow_model 1.1.2021 " + std::to_string(c.firstHour) + ". h (time of meteo data)\n", 0),
                  0u)
            << lines;
    }
    // The line carries no level word, so it is a debug entry in the file.
    EXPECT_TRUE(contains(diag.file(),
                         "<line level=\"4\" description= \"          snow_model 1.1.2021 24. h "
                         "(time of meteo data)\"/>"));
}

TEST_F(SubmodelTest, SwitchedOffStepStoresNothing) {
    ASSERT_EQ(build("[snow_model]\n0\n60\n"), -1);
    // Construction itself writes an initializing line, so the output is compared from here on. A
    // module that is off must not even write the progress line that is otherwise due on the first
    // step.
    const std::size_t before = diag.console().size();
    part->timeStep(StepDate{2020, 1, 1, 24});
    EXPECT_EQ(part->services.currentDate.day, 0);
    EXPECT_EQ(diag.console().substr(before), "");
}

namespace {

// A submodel whose own sunrise and sunset replace the computed ones, to show
// that the daylight share takes them through the object.
class FixedSunSubmodel : public Submodel {
public:
    using Submodel::Submodel;
    // Date and site are ignored; the case sets both clock hours, and the daylight code receives
    // them through the reference parameters.
    void sunriseSunset(int, int, double, double, double& rise, double& set) override {
        rise = fixedRise;
        set = fixedSet;
    }
    double fixedRise = 6.0;
    double fixedSet = 18.0;
};

}  // namespace

TEST_F(SubmodelTest, DaylightShareOfAStep) {
    struct Case {
        const char* what;
        double step;         // [min]
        double minToIntEnd;  // [min]
        int hour;
        double rise, set;
        // before and after are hours of darkness within the step, night is their sum divided by
        // the step length in hours.
        double before, after, night;
    };
    // The step ends at hour + minToIntEnd / 60 and begins one step length earlier. Hour 7 with a
    // 60 min step covers 6 to 7; sunrise at 6.5 leaves 0.5 h dark before it. Hour 19 covers 18 to
    // 19; sunset at 18.25 leaves 0.75 h after it. A step that is wholly dark is booked under
    // after, even in the morning. A rise of 20 with a set of 4 means light across midnight, and
    // hours such as -17.5 and 42.25 count as 6.5 and 18.25.
    const Case cases[] = {
        {"day: half dark", 1440, 0, 24, 6, 18, 6, 6, 0.5},
        {"hour before sunrise", 60, 0, 6, 6.5, 18.25, 0, 1, 1},
        {"hour with sunrise", 60, 0, 7, 6.5, 18.25, 0.5, 0, 0.5},
        {"noon", 60, 0, 13, 6.5, 18.25, 0, 0, 0},
        {"hour with sunset", 60, 0, 19, 6.5, 18.25, 0, 0.75, 0.75},
        {"last hour", 60, 0, 24, 6.5, 18.25, 0, 1, 1},
        {"shifted: hour 6 ends at 7", 60, 60, 6, 6.5, 18.25, 0.5, 0, 0.5},
        {"light across midnight", 60, 0, 3, 20, 4, 0, 0, 0},
        {"dark after a sunset at 4", 60, 0, 5, 20, 4, 0, 1, 1},
        {"half an hour after a sunset at 4", 60, 30, 4, 20, 4, 0, 0.5, 0.5},
        {"clock hours outside 0..24", 60, 0, 7, -17.5, 42.25, 0.5, 0, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        base.settings.intervalMinutes = c.minToIntEnd;
        base.settings.internFileName =
            directory.write("sun.intern", "[snow_model]\n1\n" + std::to_string(c.step) + "\n");
        // build creates a plain Submodel, so the derived one is constructed here, anew for each
        // case, as the step length and min_to_int_end are taken in by the constructor.
        FixedSunSubmodel fixedSun(diag.stream(), base.settings, "snow_model", true);
        fixedSun.fixedRise = c.rise;
        fixedSun.fixedSet = c.set;
        // The step has to come first, because it stores the date and hour whose interval
        // daylightFraction divides into light and dark.
        fixedSun.timeStep(StepDate{2020, 3, 21, c.hour});
        fixedSun.daylightFraction();
        EXPECT_DOUBLE_EQ(fixedSun.sun.darkBeforeSunrise, c.before);
        EXPECT_DOUBLE_EQ(fixedSun.sun.darkAfterSunset, c.after);
        EXPECT_DOUBLE_EQ(fixedSun.sun.nightShare, c.night);
        EXPECT_DOUBLE_EQ(fixedSun.sun.daylightShare, 1 - c.night);
        // A step counts as night only above a night share of 0.95, so a step that is dark for
        // three quarters still has isNight 0.
        EXPECT_EQ(fixedSun.sun.isNight, c.night > 0.95 ? 1 : 0);
    }
}

// Hand computation with the object's pi = 3.141592653 and February of 28 days.
// Declination d = -23.4 cos(n / 58.09155423), n = day + 10 + days of the
// months before. Equation of time e [h] linear between the first-day values
// [min] of the month and the next one. Site 47 N on its reference meridian:
// x = tan 47 tan d, h = acos(x) 12 / pi, sunrise h - e, sunset 24 - h - e.
//   21.3.:  n  90, d  -0.50348, e = 11/31 (-12.6/60) + 20/31 (-4.2/60) = -0.119677,
//           x -0.009423, h 6.03600, sunrise 6.15567, sunset 18.08368
//   21.6.:  n 182, d  23.39913, e = 10/30 (2.5/60) + 20/30 (-3.5/60) = -0.025000,
//           x  0.464036, h 4.15681, sunrise 4.18181, sunset 19.86819
//   23.9.:  n 276, d  -0.90610, e = 8/30 (-0.3/60) + 22/30 (10/60) = 0.120889,
//           x -0.016960, h 6.06479, sunrise 5.94390, sunset 17.81432
//   21.12.: n 365, d -23.40000, e = 11/31 (11.3/60) + 20/31 (-3.2/60) = 0.032419,
//           x -0.464055, h 7.84327, sunrise 7.81085, sunset 16.12431
//   1.1.:   n  11, d -22.98174, e = -3.2/60 = -0.053333
//   31.1.:  n  41, d -17.80984, e = 1/31 (-3.2/60) + 30/31 (-13.6/60) = -0.221075
// Sun elevation at true noon: 90 - |47 - d|.
TEST_F(SubmodelTest, SolarGeometryAtAMidLatitudeSite) {
    ASSERT_EQ(build("[snow_model]\n1\n60\n"), -1);
    struct Case {
        int day, month;
        double declination, equation, rise, set;
    };
    const Case cases[] = {
        {21, 3, -0.50348, -0.119677, 6.15567, 18.08368}, {21, 6, 23.39913, -0.025000, 4.18181, 19.86819},
        {23, 9, -0.90610, 0.120889, 5.94390, 17.81432},  {21, 12, -23.40000, 0.032419, 7.81085, 16.12431},
        {1, 1, -22.98174, -0.053333, 7.85676, 16.24990}, {31, 1, -17.80984, -0.221075, 7.56451, 16.87764},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.day) + "." + std::to_string(c.month) + ".");
        EXPECT_NEAR(part->solarDeclination(c.day, c.month), c.declination, 1e-5);
        EXPECT_NEAR(part->equationOfTime(c.day, c.month), c.equation, 1e-6);
        double rise = 0, set = 0;
        part->sunriseSunset(c.day, c.month, 47.0, 15.0, rise, set);
        EXPECT_NEAR(rise, c.rise, 1e-4);
        EXPECT_NEAR(set, c.set, 1e-4);
        // True noon lies halfway between sunrise and sunset.
        const double noon = 12.0 - c.equation;
        // sunElevation returns degrees, whereas sunAzimuthElevation below returns both angles in
        // radians, hence the conversion by 180 / pi there.
        EXPECT_NEAR(part->sunElevation(c.day, c.month, 47.0, 15.0, noon), 90.0 - std::fabs(47.0 - c.declination), 1e-4);
        double azimuth = 0, elevation = 0;
        part->sunAzimuthElevation(c.day, c.month, 47.0, 15.0, noon, azimuth, elevation);
        EXPECT_NEAR(elevation * 180.0 / part->pi, 90.0 - std::fabs(47.0 - c.declination), 1e-4);
        // With south at pi and the morning values between pi / 2 and pi, the azimuth runs
        // clockwise from north.
        EXPECT_NEAR(azimuth, part->pi, 1e-6);  // south
        // Morning in the east-south-east, afternoon mirrored to the west.
        double morning = 0, afternoon = 0;
        part->sunAzimuthElevation(c.day, c.month, 47.0, 15.0, noon - 3.0, morning, elevation);
        part->sunAzimuthElevation(c.day, c.month, 47.0, 15.0, noon + 3.0, afternoon, elevation);
        EXPECT_GT(morning, part->pi / 2);
        EXPECT_LT(morning, part->pi);
        // Three hours before and after true noon lie at equal angles on either side of south, pi -
        // a and pi + a, so their sum is a full circle.
        EXPECT_NEAR(morning + afternoon, 6.28318530718, 1e-6);
        // At sunrise the sun stands on the horizon.
        EXPECT_NEAR(part->sunElevation(c.day, c.month, 47.0, 15.0, c.rise), 0.0, 1e-3);
    }
    // One degree of longitude east of the meridian: everything 4 minutes earlier.
    double rise = 0, set = 0;
    part->sunriseSunset(21, 6, 47.0, 16.0, rise, set);
    // The earth turns 15 degrees per hour, so one degree is 1/15 h: sunrise moves from 4.18181 to
    // about 4.11514, and sunset by the same amount.
    EXPECT_NEAR(rise, 4.18181 - 1.0 / 15.0, 1e-4);
    EXPECT_NEAR(set, 19.86819 - 1.0 / 15.0, 1e-4);
    // On the equator the sun is up for 12 hours.
    part->sunriseSunset(21, 6, 0.0, 15.0, rise, set);
    EXPECT_NEAR(set - rise, 12.0, 1e-12);
}

// At 70 degrees x = tan 70 tan d is 1.18889 at the summer solstice and
// -1.18894 at the winter solstice: the sun neither sets nor rises.
TEST_F(SubmodelTest, PolarDayAndNight) {
    struct Case {
        double latitude;
        int day, month;
        double daylight;
    };
    const Case cases[] = {
        {70, 21, 6, 1},
        {70, 21, 12, 0},
        {-70, 21, 6, 0},
        {-70, 21, 12, 1},
    };
    for (const Case& c : cases) {
        for (const double step : {60.0, 1440.0}) {
            SCOPED_TRACE(std::to_string(c.latitude) + " " + std::to_string(c.month) + " " + std::to_string(step));
            // The latitude goes in before build because daylightFraction works with the site
            // stored in the object, while sunriseSunset gets its latitude as an argument.
            base.settings.latitude = c.latitude;
            ASSERT_EQ(build("[snow_model]\n1\n" + std::to_string(step) + "\n"), -1);
            // The start values of -1 can be no result here, so the checks below prove that both
            // outputs were written.
            double rise = -1, set = -1;
            part->sunriseSunset(c.day, c.month, c.latitude, 15.0, rise, set);
            // Polar day and polar night both report a rise of 24 and a set of 0. The pair alone
            // does not tell them apart; daylightFraction has to, as the expected share is 1 in one
            // case and 0 in the other.
            EXPECT_EQ(rise, 24.0);
            EXPECT_EQ(set, 0.0);
            for (const int hour : {1, 12, 24}) {
                part->timeStep(StepDate{2020, c.month, c.day, hour});
                part->daylightFraction();
                EXPECT_EQ(part->sun.daylightShare, c.daylight);
                EXPECT_EQ(part->sun.nightShare, 1 - c.daylight);
                EXPECT_EQ(part->sun.isNight, c.daylight == 0 ? 1 : 0);
                EXPECT_EQ(part->sun.darkBeforeSunrise, 0.0);
                // In the polar night the whole step is booked as dark after sunset: 1 h for the 60
                // min step and 24 h for the daily one.
                EXPECT_EQ(part->sun.darkAfterSunset, c.daylight == 0 ? step / 60 : 0.0);
            }
        }
    }
}

// With the sun in the zenith no compass direction is defined, so the azimuth may take any value as
// long as it is a number. The elevation must still reach 90 degrees.
TEST_F(SubmodelTest, SunInTheZenithGivesNoNaN) {
    ASSERT_EQ(build("[snow_model]\n1\n60\n"), -1);
    // Latitude equal to the declination: the sun stands in the zenith at true noon.
    for (const auto& [day, month] : {std::pair{21, 6}, std::pair{21, 3}, std::pair{21, 12}}) {
        const double latitude = part->solarDeclination(day, month);
        const double noon = 12.0 - part->equationOfTime(day, month);
        double azimuth = 0, elevation = 0;
        part->sunAzimuthElevation(day, month, latitude, 15.0, noon, azimuth, elevation);
        EXPECT_NEAR(elevation, part->pi / 2, 1e-6);
        EXPECT_FALSE(std::isnan(azimuth));
        EXPECT_NEAR(part->sunElevation(day, month, latitude, 15.0, noon), 90.0, 1e-4);
    }
}

TEST_F(SubmodelTest, InvalidDateForTheSolarGeometry) {
    ASSERT_EQ(build("[snow_model]\n1\n60\n"), -1);
    // The date of a run without meteorological input is -9999.
    EXPECT_EQ(thrownCode([&] { part->solarDeclination(-9999, -9999); }), 63);
    // Month and day are checked separately: month 13 with a valid day and day 0 with a valid month
    // both end with 63, instead of reaching for month values that do not exist.
    EXPECT_EQ(thrownCode([&] { part->equationOfTime(1, 13); }), 63);
    EXPECT_EQ(thrownCode([&] { part->equationOfTime(0, 1); }), 63);
    EXPECT_TRUE(
        contains(diag.console(), "no valid date (day 1, month 13) for the solar geometry of the module snow_model"));
    // A switched-on module that has not had a step yet has no date either.
    EXPECT_EQ(thrownCode([&] { part->daylightFraction(); }), 63);
}

TEST(SubmodelArithmetic, Helpers) {
    SubmodelSettings base;
    // Without a zone map the constructor reads no file, and the arithmetic below needs none of the
    // settings.
    base.settings.zoneTables.codeToZone = nullptr;
    Submodel part(nullptr, base.settings, "snow_model", true);
    const double pi = part.pi;
    struct Incidence {
        double a1, t1, a2, t2, expected;
    };
    // The arguments are two directions, each as azimuth and angle from the vertical. The result is
    // cos t1 cos t2 + sin t1 sin t2 cos(a1 - a2). For the second case 0.75 + 0.25 = 1; for the
    // last the azimuth term vanishes and 0.5 remains.
    const Incidence incidences[] = {
        {0, 0, 1, pi / 3, 0.5},             // flat ground: cos of the zenith angle
        {pi, pi / 6, pi, pi / 6, 1.0},      // slope facing the sun at its zenith angle
        {0, pi / 2, pi, pi / 2, -1.0},      // opposite horizontal directions
        {pi / 2, pi / 4, pi, pi / 4, 0.5},  // aspects 90 degrees apart
    };
    for (const Incidence& c : incidences) EXPECT_NEAR(part.cosIncidence(c.a1, c.t1, c.a2, c.t2), c.expected, 1e-9);

    // Values come first, then their weights: (2 * 1 + 4 * 3) / 4 = 3.5. Weights that add up to 0
    // give 0 instead of a division by zero, also when they cancel as 1 and -1 do.
    EXPECT_DOUBLE_EQ(part.weightedMean(2, 4, 0, 0), 0.0);
    EXPECT_DOUBLE_EQ(part.weightedMean(2, 4, 1, 3), 3.5);
    EXPECT_DOUBLE_EQ(part.weightedMean(2, 4, 1, -1), 0.0);
    // Equal second and third arguments have a difference of 0, for which the result is 0.
    EXPECT_DOUBLE_EQ(part.scaleByDifference(2, 3, 3), 0.0);
    EXPECT_DOUBLE_EQ(part.scaleByDifference(2, 3, 1), 3.0);
    EXPECT_DOUBLE_EQ(part.multiply(2.5, -4), -10.0);
    part.setIntOption(5);
    EXPECT_EQ(part.getIntOption(), 5);
}

// The state decides what a call does: 0 stays silent and remains 0, 1 writes the values and moves
// to 2, and 2 falls back to 0. A caller has to set it to 1 to get a report.
TEST(SubmodelFpeReport, OnlyStateOneWrites) {
    CapturedDiagnostics diag;
    SubmodelSettings base;
    base.settings.zoneTables.codeToZone = nullptr;
    Submodel part(diag.stream(), base.settings, "snow_model", true);
    part.reportFpe(1, 2, 3, 4, 0.5, 1, 2, 3, 4);
    EXPECT_EQ(part.fpeReportState, 0);
    EXPECT_EQ(diag.console(), "");
    part.fpeReportState = 1;
    part.reportFpe(1, 2, 3, 4, 0.5, 1, 2, 3, 4);
    EXPECT_EQ(part.fpeReportState, 2);
    EXPECT_EQ(diag.console(), "fpe in i1: 1, i2: 2, i3: 3, i4: 4\na1: 0.5 a2: 1 a3: 2 a4: 3 a5: 4 \n");
    part.reportFpe(1, 2, 3, 4, 0.5, 1, 2, 3, 4);
    EXPECT_EQ(part.fpeReportState, 0);
}

// A count of 0 must not touch the specification array, which is null here. It creates no records,
// not even the unused one at index 0, and takes no grid table entry, so entry 1 is still the first
// free one.
TEST_F(SubmodelTest, NoTracers) {
    ASSERT_EQ(build("[snow_model]\n1\n60\n"), -1);
    part->initTracers(0, nullptr, nullptr, 200);
    EXPECT_EQ(part->tracerSet.count, 0);
    EXPECT_TRUE(part->tracerSet.records.empty());
    part->freeTracers();
    EXPECT_EQ(base.table.firstFree(), 1);
}

namespace {

// Two tracers: a radioactive one with a half time of 10 days and a stable one.
std::vector<TracerSpec> twoTracers() {
    // Tracers count from 1 and element 0 is unused, hence three elements for two tracers.
    std::vector<TracerSpec> tracers(3);
    tracers[1].name = "chl";
    tracers[1].radioactive = 1;
    tracers[1].half_time = 10.0;
    tracers[1].path = "out/";
    tracers[1].statext = "stat";
    tracers[1].gridext = "grd";
    tracers[1].gridcode = 11;
    tracers[2].name = "o18";
    tracers[2].path = "out/";
    tracers[2].statext = "st";
    tracers[2].gridext = "g";
    return tracers;
}

}  // namespace

// Follows two tracers from registration to release. Each takes a storage and then a flux entry in
// the grid table; entry 1 holds the zone grid, so the first gets 2 and 3 and the second 4 and 5.
TEST_F(SubmodelTest, TracerGridsAreRegisteredAndFreed) {
    // Zone grid: the cell in row 1, column 3 lies outside the catchment.
    TestGrid zones{{1, 1, -9999}, {1, 1, 1}};
    base.table.entry(1).grid = zones.grid();
    base.table.entry(1).gridName = "zone_grid";
    ASSERT_EQ(build("[snow_model]\n1\n1440\n"), -1);

    std::vector<TracerSpec> tracers = twoTracers();
    part->initTracers(2, tracers.data(), nullptr, 200);
    ASSERT_EQ(part->tracerSet.records.size(), 3u);
    // A day with a half time of 10 days leaves 0.5^0.1 = 0.933033.
    EXPECT_NEAR(tracers[1].decayPerStep, 0.933033, 1e-6);
    // A stable tracer keeps the factor 0, the same value a radioactive one gets for a half time of
    // 0. The factor alone therefore does not tell whether a tracer decays.
    EXPECT_EQ(tracers[2].decayPerStep, 0.0);

    const TracerRecord& first = part->tracerSet.records[1];
    EXPECT_EQ(first.storageGridIndex, 2);
    EXPECT_EQ(first.fluxGridIndex, 3);
    EXPECT_EQ(base.table.entry(2).gridName, "concstor_tracer_1_snow_model");
    EXPECT_EQ(base.table.entry(3).gridName, "concflux_tracer_1_snow_model");
    // The file name joins path, tracer name, the beginning of the module name, here "snow_", and
    // the extension. The extension "stat" is cut to "sta", while shorter ones stay as they are.
    EXPECT_EQ(base.table.entry(2).fileName, "out/chlsnow_.grd");
    EXPECT_EQ(base.table.entry(2).outputMode, 1);
    EXPECT_EQ(base.table.entry(2).aggregation, 1);
    EXPECT_EQ(first.statisticFileName, "out/chlsnow_.sta");
    // Cells without a zone are set to the nodata value and all others start at 0.
    EXPECT_EQ(first.storageGrid[1][3], -9999.0);
    EXPECT_EQ(first.storageGrid[1][1], 0.0);
    EXPECT_EQ(first.storageGrid[2][3], 0.0);
    // One element for the single zone plus the one at index 0.
    EXPECT_EQ(first.zoneTableCopy.size(), 2u);
    EXPECT_EQ(part->tracerSet.records[2].storageGridIndex, 4);
    EXPECT_EQ(base.table.entry(5).gridName, "concflux_tracer_2_snow_model");
    EXPECT_EQ(part->tracerSet.records[2].gridFileName, "out/o18snow_.g");

    part->freeTracers();
    // An empty grid name marks an entry as free again.
    for (int i = 2; i <= 5; ++i) EXPECT_EQ(base.table.entry(i).gridName, "") << i;
    EXPECT_EQ(part->tracerSet.records[1].storageGrid, nullptr);
    part->freeTracers();  // nothing left to release
    // The submodel is released while the local zone grid still exists; only then is the table's
    // pointer to it cleared.
    part.reset();
    base.table.entry(1).grid = nullptr;
}

TEST_F(SubmodelTest, TracerGridsNeverOverwriteAnEntryInUse) {
    ASSERT_EQ(build("[snow_model]\n1\n60\n"), -1);
    // Entry 1 free, entry 2 held by another part: the flux grid goes to 3.
    TestGrid elevation{{0, 0, 0}, {0, 0, 0}};
    base.table.entry(2).grid = elevation.grid();
    base.table.entry(2).gridName = "elevation";
    std::vector<TracerSpec> tracers = twoTracers();
    tracers[1].half_time = 0.0;
    part->initTracers(1, tracers.data(), nullptr, 200);
    EXPECT_EQ(tracers[1].decayPerStep, 0.0);  // a half time of 0 leaves nothing
    // The search takes free entries one at a time and does not need two neighbouring ones: storage
    // goes to 1, entry 2 is passed over, flux goes to 3.
    EXPECT_EQ(part->tracerSet.records[1].storageGridIndex, 1);
    EXPECT_EQ(part->tracerSet.records[1].fluxGridIndex, 3);
    EXPECT_EQ(base.table.entry(2).gridName, "elevation");
    EXPECT_EQ(base.table.entry(2).grid, elevation.grid());
    part.reset();  // the destructor releases what freeTracers did not
    EXPECT_EQ(base.table.entry(1).gridName, "");
    EXPECT_EQ(base.table.entry(3).gridName, "");
    base.table.entry(2).grid = nullptr;
}

TEST_F(SubmodelTest, TracersInAFullGridTable) {
    ASSERT_EQ(build("[snow_model]\n1\n60\n"), -1);
    // A name alone marks an entry as taken; no grid is needed behind it. Entry 999 is the last
    // usable one.
    for (int i = 1; i <= 998; ++i) base.table.entry(i).gridName = "taken" + std::to_string(i);
    std::vector<TracerSpec> tracers = twoTracers();
    // Only entry 999 free: the storage grid takes it and the flux grid finds none.
    EXPECT_EQ(thrownCode([&] { part->initTracers(1, tracers.data(), nullptr, 200); }), 12);
    EXPECT_TRUE(contains(diag.console(), "no free grid in memory,(max. 1000)!\n"));
    // The storage grid was registered before the search for the flux grid threw. freeTracers must
    // also release such a half finished tracer, or entry 999 would stay taken.
    part->freeTracers();
    EXPECT_EQ(base.table.entry(999).gridName, "");
    // No entry free at all.
    base.table.entry(999).gridName = "taken999";
    // The code is the same 12 as above, but the text differs: here the search for the storage grid
    // already fails.
    EXPECT_EQ(thrownCode([&] { part->initTracers(1, tracers.data(), nullptr, 200); }), 12);
    EXPECT_TRUE(contains(diag.console(),
                         "no free grid left. Please contact the author to set the number of available grids to a "
                         "larger value 1000\n"));
}

TEST_F(SubmodelTest, TracerStatisticAndStorageGridFromFile) {
    TestGrid zones{{1, 1, -9999}, {1, 1, 1}};
    base.table.entry(1).grid = zones.grid();
    base.table.entry(1).gridName = "zone_grid";
    // The statistic header takes the zone code and the area fraction from this record: the column
    // title "1" and the 1.0000000 in its third line.
    base.zones[1].code = 1;
    base.zones[1].areaFraction = 1.0;
    base.settings.DefaultOutputDirectory = directory.path() + "/";
    base.settings.InitialStateDirectory = directory.path() + "/";
    ASSERT_EQ(build("[snow_model]\n1\n60\n"), -1);
    // Makes initTracers read the storage grid from a file instead of starting at 0. It has to be
    // set between construction and initTracers.
    part->readGridParameter = 1;
    directory.write("chlsnow_.grd",
                    "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 100\nNODATA_value -9999\n"
                    "1 2 -9999\n4 5 6\n");
    std::vector<TracerSpec> tracers = twoTracers();
    // With an empty path the names are formed with the directories of the settings: the grid is
    // read from the initial state directory, the statistic goes to the default output directory.
    tracers[1].path = "";
    tracers[1].statcode = 2001;  // every zone and the catchment, one row per step
    std::vector<StatisticFileRecord> records(kStatisticFileRecordTableSize);

    part->initTracers(1, tracers.data(), records.data(), kStatisticFileRecordNumber);
    const TracerRecord& tracer = part->tracerSet.records[1];
    // The first data row of the file becomes row 1 of the grid, so row 1, column 2 is 2 and row 2,
    // column 3 is 6.
    EXPECT_EQ(tracer.storageGrid[1][2], 2.0);
    EXPECT_EQ(tracer.storageGrid[2][3], 6.0);
    EXPECT_EQ(tracer.statisticFileName, directory.path() + "/chlsnow_.sta");
    const std::vector<std::string> header = korvo_test::splitLines(korvo_test::readFile(tracer.statisticFileName));
    ASSERT_EQ(header.size(), 3u);
    EXPECT_EQ(header[0], "YY\tMM\tDD\tHH\t\"1\"\ttot_average");
    EXPECT_EQ(header[1], "tracer concentration for tracer 1 (chl) _submodel:snow_model");
    EXPECT_EQ(header[2], "--\t--\t--\t--\t1.0000000\t1.0000");
    ASSERT_FALSE(records[0].isFree());
    EXPECT_EQ(*records[0].title, header[1]);

    // This has to happen while the local record table still exists. The fixture destroys the
    // submodel only after the test body, when the pointer to records would no longer be valid.
    part->freeTracers();
    EXPECT_TRUE(records[0].isFree());
    base.table.entry(1).grid = nullptr;
}

TEST_F(SubmodelTest, TracerStatisticFailureIsReturned) {
    // A listed subbasin without a zone: the statistic throws 1.
    int outputList[] = {0, 5};
    base.settings.outputListCount = 1;
    base.settings.outputList = outputList;
    base.settings.DefaultOutputDirectory = directory.path() + "/";
    ASSERT_EQ(build("[snow_model]\n1\n60\n"), -1);
    std::vector<TracerSpec> tracers = twoTracers();
    tracers[1].statcode = 5001;
    // The code thrown by the statistic passes through initTracers to the caller unchanged.
    EXPECT_EQ(thrownCode([&] { part->initTracers(1, tracers.data(), nullptr, 0); }), 1);
    EXPECT_TRUE(contains(diag.console(), "there is a code in the output list which no zone exists for (5)"));
}

TEST_F(SubmodelTest, RankModuleZones) {
    ASSERT_EQ(build("[soil_model]\n1\n60\n", "soil_model"), -1);
    Grid moduleZones = nullptr;
    ZoneRanking ranking;
    // The grid is looked up under "zonegrid_" and the module name without its underscore. No entry
    // has that name yet, so the ranking ends with 33.
    EXPECT_EQ(thrownCode([&] { part->rankModuleZones(moduleZones, ranking); }), 33);
    EXPECT_TRUE(contains(diag.console(), "zonegrid_soilmodel not found in memory"));

    // Codes are rounded: 2.7 belongs to zone code 3. Relative cell areas weigh the zones.
    TestGrid subbasins{{3, 2.7, -9999}, {7, 7, 3}};
    TestGrid areas{{1, 1, 1}, {0.5, 0.5, 1}};
    base.table.entry(3).grid = subbasins.grid();
    base.table.entry(3).gridName = "zonegrid_soilmodel";
    base.table.entry(3).fileName = "subbasins.asc";
    // Set on the constructed object, because rankModuleZones reads the cell areas at the time of
    // the call.
    part->services.run.zoneTables.relCellArea = areas.grid();
    part->rankModuleZones(moduleZones, ranking);
    // The caller receives the pointer from the grid table and not a copy, so it must not release
    // this grid.
    EXPECT_EQ(moduleZones, subbasins.grid());
    EXPECT_TRUE(contains(diag.console(), "ranking zones from subbasins.asc for soil_model\n"));
    ASSERT_EQ(ranking.zoneCount, 2);
    EXPECT_EQ(ranking.maxZoneCode, 7);
    // Zones are numbered from 1: code 3 becomes zone 1 and code 7 zone 2, while the nodata cell
    // joins neither.
    EXPECT_EQ(ranking.codeToZone[3], 1);
    EXPECT_EQ(ranking.codeToZone[7], 2);
    EXPECT_DOUBLE_EQ(ranking.zones[1].cellCount, 3);
    // Zone 1 has three cells of relative area 1, zone 2 has two of 0.5. That makes 3 and 1 out of
    // 4, so 0.75 and 0.25; counting cells alone would give 0.6 and 0.4.
    EXPECT_DOUBLE_EQ(ranking.zones[1].areaFraction, 0.75);
    EXPECT_DOUBLE_EQ(ranking.zones[2].areaFraction, 0.25);
    // Catchment: 4 relative cells of 100 m x 100 m = 0.04 km2.
    EXPECT_DOUBLE_EQ(ranking.zones[0].areaFraction, 0.04);
    base.table.entry(3).grid = nullptr;
}
