// The application driver with stand-in parts: the start-up order and its
// hand-overs, the stages of a step, the Ctrl-C menu, the end of a run and the
// behaviour after a fatal error.
#include "framework/run/application.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/framework_test_support.h"
#include "framework/run/ctrl_c_handler.h"
#include "framework/run/program_entry.h"
#include "framework/stand_in_parts.h"
#include "support/test_files.h"

using korvo_test::readFile;
using korvo_test::StandInFactory;
using korvo_test::StandInScript;
using korvo_test::TempDir;

namespace {

using Calls = std::vector<std::string>;

// One run of the application on stand-in parts.
struct StandInRun {
    // The members depend on this order: the diagnostics stream is built over the console and a
    // file in the directory, so both come before it. Destruction runs the other way round, so the
    // application goes first and the directory last.
    TempDir dir;
    std::ostringstream console;
    DiagnosticsStream diag{console, dir.file("d.xml"), 4};
    StandInScript script;  // outlives the application, whose parts record into it
    // Empty unless a test fills it with str(), so a Ctrl-C menu in a run without a typed answer
    // meets the end of input, which counts as choice 1.
    std::istringstream input;
    // Held by pointer so that a test can destroy the application early with owned.reset() and then
    // look at what its destructor recorded in the script.
    std::unique_ptr<Application> owned{std::make_unique<Application>(std::make_unique<StandInFactory>(script))};
    // A short name for *owned. After owned.reset() it refers to a destroyed object, so from there
    // on a test may use the script, the directory and the console, but not this reference.
    Application& application = *owned;

    StandInRun() {
        script.directory = dir.path();
        script.interruptState = &application.interruptState;
        application.setConsoleInput(input);
    }
    // Starts up as if the program had been called with the control file run.ctl. An error code
    // thrown by the start-up passes through to the caller, so tests of failing starts wrap this in
    // thrownCode.
    void init() {
        const char* argv[] = {"korvo", "run.ctl"};
        application.init(&diag, 2, argv, 1);
    }
    // Runs init and returns its calls; the list is cleared for what follows.
    Calls initCalls() {
        init();
        // The list is copied before it is cleared, so the caller gets the start-up calls while the
        // script goes on recording into an empty list.
        Calls calls = script.calls;
        script.calls.clear();
        return calls;
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(dir.file(name)); }
};

// Looks for the whole text of a call, arguments included: "landuse.timeStep 0 1 1 2001 60 0" is
// not found when the recorded call ends in 1. A part of a call has to be searched for with find
// instead.
bool contains(const Calls& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// The calls of `calls` whose part is one of `parts`, in their order.
Calls callsOf(const Calls& calls, std::initializer_list<const char*> parts) {
    // The comparison covers the part's name and the dot after it. For "snow" the length is 4, so
    // the first 5 characters of a call must be "snow.", and "snow.computeSnowStep 0 1 1 2001" is
    // taken while a part whose name merely begins with "snow" would not be.
    Calls selected;
    for (const std::string& call : calls)
        for (const char* part : parts)
            if (call.compare(0, std::char_traits<char>::length(part) + 1, std::string(part) + ".") == 0)
                selected.push_back(call);
    return selected;
}

// The full list of one step with superposition off and snow ahead of interception; the numbers
// after most names are hour, day, month and year. CtrlCMenu also uses its length, 30 calls, to
// find where the first step ends. That length holds with superposition on too, where
// precipitation.correctGrid takes the place of precipitation.correctStationValues.
const Calls kStepOfJanuaryFirst = {
    "interpolator1.fitElevationRegression 0",
    "precipitation.correctStationValues",
    "interpolator1.interpolateStep 0 1 1 2001",
    "interpolator2.interpolateStep 0 1 1 2001",
    "superposition.timeStep 0 1 1 2001",
    "reader.updatePeriodicGrids 0 1 1 2001 60",
    "landuse.gridReadAgain 5",
    "landuse.timeStep 0 1 1 2001 60 1",
    "soil.shiftRootZoneWater 1",
    "assimilation.timeStep 0 1 1 2001",
    "interpolator1.writeResultGrid",
    "interpolator2.writeResultGrid",
    "superposition.writeOutput",
    "radiation.timeStep 0 1 1 2001",
    "evapotranspiration.computePotentialEvapotranspiration 0 1 1 2001",
    "evapotranspiration.computeSnowEvaporation 0 1 1 2001",
    "snow.computeSnowStep 0 1 1 2001",
    "snow.finishSnowStep 0 1 1 2001",
    "interception.timeStep 0 1 1 2001",
    "soil.timeStep 0 1 1 2001",
    "evapotranspiration.computeRealEvapotranspiration 0 1 1 2001",
    "routing.timeStep 0 1 1 2001",
    "reader.writeStandardGrids 0 1 1 2001",
    "reader.writeVariableGrids 0 1 1 2001",
    "reader.resetGridStatistics",
    "reader.accumulateGridStatistics",
    "reader.evaluateGridStatistics 0 1 1 2001",
    "pointoutput.collectRows 0 1 1 2001",
    "interpolator1.advanceStep",
    "interpolator2.advanceStep",
};

// Flushes in the order of the end of a run (also Ctrl-C choice 3).
const Calls kFlushes = {
    "interpolator1.flushStatistics", "interpolator2.flushStatistics", "evapotranspiration.flushStatistics",
    "snow.flushStatistics",          "interception.flushStatistics",  "soil.flushStatistics",
    "routing.flushOutputs",          "superposition.flushStatistics", "pointoutput.flushFiles",
    "reader.writeGridStatistics",
};

// Snow, interception and soil give up their tracers before any submodel is deleted, and the tracer
// set-up itself goes later. The reader, created first, goes last: it also holds the grids it
// adopted from the land use.
const Calls kDeletions = {
    "interpolator2.deleted", "interpolator1.deleted",
    "snow.freeTracers",      "interception.freeTracers",
    "soil.freeTracers",      "routing.deleted",
    "soil.deleted",          "interception.deleted",
    "snow.deleted",          "evapotranspiration.deleted",
    "radiation.deleted",     "superposition.deleted",
    "precipitation.deleted", "tracers.deleted",
    "pointoutput.deleted",   "assimilation.deleted",
    "landuse.deleted",       "reader.deleted",
};

// A completed run writes its warm-start sections between the flushes and the deletions, a failed
// run writes none. Dropping those entries lets both kinds be compared with the same kFlushes and
// kDeletions.
Calls withoutWarmStarts(const Calls& calls) {
    Calls kept;
    for (const std::string& call : calls)
        if (call.find(".warm-start") == std::string::npos) kept.push_back(call);
    return kept;
}

// The calls that switch the parts off after a failed or cancelled run. The order is neither that
// of creation nor that of deletion, and the tracer set-up is not among the parts.
Calls deactivations() {
    Calls calls;
    for (const char* part :
         {"interpolator1", "interpolator2", "evapotranspiration", "snow", "interception", "soil", "routing",
          "radiation", "superposition", "precipitation", "pointoutput", "assimilation", "landuse", "reader"})
        calls.push_back(std::string(part) + ".setActive 0");
    return calls;
}

// Puts the lists one behind the other, so an expected sequence can be composed from the constants
// above, for example the flushes, then the deactivations, then the deletions.
Calls joined(std::initializer_list<Calls> lists) {
    Calls all;
    for (const Calls& list : lists) all.insert(all.end(), list.begin(), list.end());
    return all;
}

}  // namespace

// Compares the complete list of start-up calls, so an added, missing or swapped call fails the
// test just as a wrong argument does. A change to the start-up order has to be entered here.
TEST(Application, StartUpCreatesAndWiresThePartsInOrder) {
    StandInRun run;
    // In the connect calls the first value tells whether interception runs before snow. The two
    // names after it are grids handed on from the radiation and snow parts; they read "none" when
    // the part is missing or, for snow, switched off.
    const Calls expected = {
        "reader.created",
        "reader.readNextStage",
        // The land use sets up between the reader's stages; its grids join the reader's.
        "landuse.created",
        "landuse.setUp",
        "reader.adoptGrids 3",
        "reader.readNextStage",
        "reader.createGridStatistics",
        "reader.handOverSettings",
        "reader.setActive 1",
        "landuse.setActive 1",
        "interpolator1.created temperature 1",
        "interpolator1.setWarningSwitch 1",
        "interpolator1.setHourShift 1",
        "interpolator1.setActive 1",
        "interpolator2.created precipitation 2",
        "interpolator2.setWarningSwitch 1",
        "interpolator2.setHourShift 1",
        "interpolator2.setActive 1",
        "tracers.created tracer_ini",
        "tracers.setActive 1",
        "superposition.created RegionalSuperposition",
        "precipitation.created precipitation_correction 2",
        "precipitation.setMaxElevation 2500",
        "precipitation.setActive 1",
        "radiation.created radiation_correction",
        "radiation.setActive 1",
        "evapotranspiration.created evapotranspiration",
        "snow.created snow_model",
        "evapotranspiration.setActive 1",
        "interception.created interception_model",
        "soil.created infiltration_model",
        // The tracer set-up read two tracers; the submodels receive none.
        "snow.initTracers 0",
        "interception.initTracers 0",
        "interception.setActive 1",
        "soil.initTracers 0",
        "soil.setActive 1",
        "evapotranspiration.initLakeModel [lake_model]",
        "snow.initLakeModel [lake_model]",
        "routing.created routing_model",
        "routing.initLakeGrids 0",
        "routing.setSubbasinRunoff runoff",
        "routing.initRouting",
        "routing.readStorageSection storage.ftz 1",
        "routing.setActive 1",
        "snow.setSubbasinRunoff runoff",
        "snow.readStorageSection storage.ftz 1",
        "snow.setActive 1",
        "pointoutput.created special_output",
        "routing.collectReservoirs",
        "assimilation.created data_assimilation reservoirs 2",
        // Every part is built: what only the building read goes.
        "reader.releaseStartUpGrids",
        // Then, in one place, every part binds what it reads from the others.
        "reader.connect 0 radiation_correction snowstorage_solid 7",
        "landuse.connect 0 radiation_correction snowstorage_solid 7",
        "interpolator1.connect 0 radiation_correction snowstorage_solid 7",
        "interpolator2.connect 0 radiation_correction snowstorage_solid 7",
        "tracers.connect 0 radiation_correction snowstorage_solid 7",
        "superposition.connect 0 radiation_correction snowstorage_solid 7",
        "precipitation.connect 0 radiation_correction snowstorage_solid 7",
        "radiation.connect 0 radiation_correction snowstorage_solid 7",
        "evapotranspiration.connect 0 radiation_correction snowstorage_solid 7",
        "snow.connect 0 radiation_correction snowstorage_solid 7",
        "interception.connect 0 radiation_correction snowstorage_solid 7",
        "soil.connect 0 radiation_correction snowstorage_solid 7",
        "routing.connect 0 radiation_correction snowstorage_solid 7",
        "pointoutput.connect 0 radiation_correction snowstorage_solid 7",
        "assimilation.connect 0 radiation_correction snowstorage_solid 7",
    };
    EXPECT_EQ(run.initCalls(), expected);
    EXPECT_EQ(run.application.active, 1);
    // The name follows from the argument given to init: "run.ctl" with ".intern" added.
    EXPECT_EQ(run.application.internFileName(), "run.ctl.intern");
    EXPECT_NE(run.console.str().find("file modappli, compiled at "), std::string::npos);
}

TEST(Application, InterceptionMethodDecidesWhetherInterceptionRunsBeforeSnow) {
    struct Case {
        int method;
        bool interceptionFirst;
    };
    // The methods 10 and 11 lie on the two sides of the change: up to 10 snow runs first, with 11
    // and 21 interception does. Each method gets a fresh run, because the order is settled during
    // init.
    for (const Case c : {Case{3, false}, Case{10, false}, Case{11, true}, Case{21, true}}) {
        StandInRun run;
        run.script.interceptionMethod = c.method;
        const Calls init = run.initCalls();
        // The flag appears as text in the recorded calls. With method 11 the loop below looks for
        // "snow.connect 1 radiation_correction snowstorage_solid 7", with method 3 for the same
        // call with 0.
        const std::string flag = c.interceptionFirst ? "1" : "0";
        EXPECT_EQ(run.application.isInterceptionFirst(), c.interceptionFirst) << c.method;
        EXPECT_EQ(run.application.getInterceptionMethod(), c.method);
        EXPECT_TRUE(contains(init, "routing.initLakeGrids " + flag)) << c.method;
        for (const char* part : {"snow.", "soil."})
            EXPECT_TRUE(contains(init, part + ("connect " + flag) + " radiation_correction snowstorage_solid 7"))
                << part << c.method;
        // Rain and snow are split by interception with the snow model's thresholds.
        EXPECT_EQ(contains(init, "interception.setSnowThresholds 0.5 2"), c.interceptionFirst) << c.method;

        // initCalls left the list empty, so what is compared below comes from the one computed
        // step alone.
        run.application.run();
        // The snow model's two calls must stay next to each other in both orders; interception
        // comes before or after the pair and never between them.
        const Calls snowFirst = {"snow.computeSnowStep 0 1 1 2001", "snow.finishSnowStep 0 1 1 2001",
                                 "interception.timeStep 0 1 1 2001"};
        const Calls interceptionFirst = {"interception.timeStep 0 1 1 2001", "snow.computeSnowStep 0 1 1 2001",
                                         "snow.finishSnowStep 0 1 1 2001"};
        EXPECT_EQ(callsOf(run.script.calls, {"snow", "interception"}),
                  c.interceptionFirst ? interceptionFirst : snowFirst)
            << c.method;
    }
}

// The clock a benchmark hands the application receives the time of every
// stage in its slot; snow and interception each their own, in either order.
TEST(Application, StageClockTimesEveryStage) {
    // One method for each order: with 3 snow runs before interception, with 11 after it. The same
    // limits must hold for both, so time booked to the wrong one of the two stages shows up.
    for (const int method : {3, 11}) {
        StandInRun run;
        run.script.interceptionMethod = method;
        // The delays are in milliseconds and far apart, so that the comparisons below can tell the
        // stages from one another: 20 for interception, 100 for soil and 300 for routing, checked
        // as 0.020, 0.100 and 0.300 seconds.
        run.script.slowCalls = {{"interception.timeStep", 20}, {"soil.timeStep", 100}, {"routing.timeStep", 300}};
        run.init();
        StageClock clock;
        run.application.setStageClock(&clock);
        // The wall time is taken around run() from a clock that cannot be set back, and it
        // encloses the stage times, so it is a true upper limit for their sum.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(run.application.run(), 0);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Each sleep lands in its own stage and in no other. A sleep may
        // last longer on a loaded machine but never shorter, so the stages
        // are compared with each other rather than with fixed upper bounds.
        EXPECT_GE(clock.seconds(Stage::Interception), 0.020) << method;
        EXPECT_LT(clock.seconds(Stage::Interception), clock.seconds(Stage::Soil)) << method;
        EXPECT_GE(clock.seconds(Stage::Soil), 0.100) << method;
        EXPECT_LT(clock.seconds(Stage::Soil), clock.seconds(Stage::Routing)) << method;
        EXPECT_GE(clock.seconds(Stage::Routing), 0.300) << method;
        // Snow has no delay of its own. If interception's sleep were booked to snow, snow would
        // get the 20 milliseconds or more and this comparison would fail.
        EXPECT_LT(clock.seconds(Stage::Snow), clock.seconds(Stage::Interception)) << method;
        double sum = 0.0;
        // Count stands behind the last stage, so the loop reaches the stages added before it later
        // on. The sum exceeds the wall time when stages overlap: the sleeps alone take 0.42
        // seconds, and booking soil's twice would add another 0.1.
        for (int s = 0; s < static_cast<int>(Stage::Count); ++s) sum += clock.seconds(static_cast<Stage>(s));
        EXPECT_LE(sum, wall) << method;
    }
}

// The parts are created here but their switches are 0, unlike in EmptyPlacesAreSkipped, where they
// do not exist. The others must then be told that there is nothing to read: evapotranspiration is
// connected without a snow grid.
TEST(Application, SwitchedOffPartsHandOnNothing) {
    StandInRun run;
    run.script.snowSwitch = 0;
    run.script.soilSwitch = 0;
    run.script.routingSwitch = 0;
    const Calls init = run.initCalls();
    EXPECT_TRUE(contains(init, "evapotranspiration.connect 0 radiation_correction none 0"));
    for (const char* part : {"routing", "snow"}) {
        EXPECT_FALSE(contains(init, std::string(part) + ".setSubbasinRunoff runoff")) << part;
        EXPECT_FALSE(contains(init, std::string(part) + ".setActive 1")) << part;
    }
    EXPECT_FALSE(contains(init, "routing.collectReservoirs"));
    // With routing off its reservoirs are not collected, so the assimilation is still created but
    // receives 0 of them instead of the 2 of a full start-up.
    EXPECT_TRUE(contains(init, "assimilation.created data_assimilation reservoirs 0"));
    run.application.run();
    // Without the soil model the land-use parameters stay, and no root-zone water moves.
    EXPECT_TRUE(contains(run.script.calls, "landuse.timeStep 0 1 1 2001 60 0"));
    // Searches for the method name inside each call, so the water shift is noticed whatever part
    // or argument it is recorded with.
    for (const std::string& call : run.script.calls) EXPECT_EQ(call.find("shiftRootZoneWater"), std::string::npos);
}

TEST(Application, OneStepCallsEveryStageInOrder) {
    StandInRun run;
    // Switched off to match kStepOfJanuaryFirst, in which the station values are corrected. With
    // superposition on, the grid would be corrected instead and the lists would differ.
    run.script.superpositionSwitch = 0;
    run.init();
    run.script.calls.clear();
    EXPECT_EQ(run.application.run(), 0);
    EXPECT_EQ(run.script.calls, kStepOfJanuaryFirst);
}

TEST(Application, StagesThatDependOnSwitchesAndMethods) {
    struct Case {
        const char* what;
        std::function<void(StandInScript&)> set;
        Calls present;
        Calls absent;
    };
    // The two first cases rest on the period handed to the reader: 60 minutes is the model step,
    // while 1440 = 24 x 60 minutes is a whole day. An evapotranspiration part that is switched off
    // and one that is missing must lead to the same value.
    const Case cases[] = {
        {"evapotranspiration off: the reader works with a day",
         [](StandInScript& s) { s.evapotranspirationSwitch = 0; },
         {"reader.updatePeriodicGrids 0 1 1 2001 1440"},
         {"reader.updatePeriodicGrids 0 1 1 2001 60"}},
        {"no evapotranspiration model: the reader works with a day",
         [](StandInScript& s) { s.absent = {"evapotranspiration"}; },
         {"reader.updatePeriodicGrids 0 1 1 2001 1440"},
         {}},
        {"data assimilation off",
         [](StandInScript& s) { s.assimilationSwitch = 0; },
         {},
         {"assimilation.timeStep 0 1 1 2001"}},
        {"only methods 10 and 11 fit the elevation regression",
         [](StandInScript& s) {
             // The first interpolator gets method 11 and the second method 12, so a single run
             // shows both the method that fits the regression and one that does not.
             s.methods = {11, 12};
         },
         {"interpolator1.fitElevationRegression 0"},
         {"interpolator2.fitElevationRegression 0"}},
    };
    for (const Case& c : cases) {
        StandInRun run;
        // The script has to be changed before init, since the parts are created and wired from it
        // there.
        c.set(run.script);
        run.init();
        run.application.run();
        // The start-up calls are still in the list here. That does no harm, because the texts
        // looked for are calls of a step and do not occur during start-up.
        for (const std::string& call : c.present)
            EXPECT_TRUE(contains(run.script.calls, call)) << c.what << ": " << call;
        for (const std::string& call : c.absent)
            EXPECT_FALSE(contains(run.script.calls, call)) << c.what << ": " << call;
    }
}

TEST(Application, PrecipitationCorrectionOfStationsOrOfTheGrid) {
    struct Case {
        int superpositionSwitch;
        bool onGrids;
        Calls order;
    };
    // The corrections do not exclude each other: without superposition but with a correction on
    // grids, the station values are corrected first and the grid again after the superposition
    // stage. In the third case the grid is corrected although onGrids is false, because
    // superposition is on.
    const Case cases[] = {
        // Without superposition the station values are corrected before they are interpolated.
        {0,
         false,
         {"precipitation.correctStationValues", "superposition.timeStep 0 1 1 2001", "superposition.writeOutput"}},
        {0,
         true,
         {"precipitation.correctStationValues", "superposition.timeStep 0 1 1 2001", "precipitation.correctGrid",
          "superposition.writeOutput"}},
        // With it the interpolated grid is corrected after the superposition.
        {1, false, {"superposition.timeStep 0 1 1 2001", "precipitation.correctGrid", "superposition.writeOutput"}},
    };
    for (const Case& c : cases) {
        StandInRun run;
        run.script.superpositionSwitch = c.superpositionSwitch;
        run.script.precipitationOnGrids = c.onGrids;
        run.init();
        run.script.calls.clear();
        run.application.run();
        EXPECT_EQ(callsOf(run.script.calls, {"superposition", "precipitation"}), c.order)
            << c.superpositionSwitch << c.onGrids;
    }
}

TEST(Application, EmptyPlacesAreSkipped) {
    // The run as far as the submodels exist: reader, interpolators and tracer set-up.
    StandInRun run;
    // For these names the factory delivers no part. Reader, land use, interpolators and tracer
    // set-up remain, and the driver has to step over the empty places at start-up, in a step and
    // at the end.
    run.script.absent = {"superposition", "precipitation", "radiation", "evapotranspiration", "snow",
                         "interception",  "soil",          "routing",   "pointoutput",        "assimilation"};
    run.init();
    // Only the parts there are connected, and they are handed no grid.
    Calls connected;
    for (const std::string& call : run.script.calls)
        if (call.find(".connect ") != std::string::npos) connected.push_back(call);
    // Nobody supplies a radiation or snow grid, so both names read "none" and the last value is 0,
    // yet the parts that exist still get their connect call.
    EXPECT_EQ(connected, (Calls{"reader.connect 0 none none 0", "landuse.connect 0 none none 0",
                                "interpolator1.connect 0 none none 0", "interpolator2.connect 0 none none 0",
                                "tracers.connect 0 none none 0"}));
    run.script.calls.clear();
    EXPECT_EQ(run.application.run(), 0);
    // Without evapotranspiration the reader and the land use work with 1440 minutes, and without
    // soil the last argument of landuse.timeStep is 0. The grid statistics and the advance of the
    // interpolators do not depend on the submodels.
    EXPECT_EQ(run.script.calls, (Calls{
                                    "interpolator1.fitElevationRegression 0",
                                    "interpolator1.interpolateStep 0 1 1 2001",
                                    "interpolator2.interpolateStep 0 1 1 2001",
                                    "reader.updatePeriodicGrids 0 1 1 2001 1440",
                                    "landuse.gridReadAgain 5",
                                    "landuse.timeStep 0 1 1 2001 1440 0",
                                    "interpolator1.writeResultGrid",
                                    "interpolator2.writeResultGrid",
                                    "reader.writeStandardGrids 0 1 1 2001",
                                    "reader.writeVariableGrids 0 1 1 2001",
                                    "reader.resetGridStatistics",
                                    "reader.accumulateGridStatistics",
                                    "reader.evaluateGridStatistics 0 1 1 2001",
                                    "interpolator1.advanceStep",
                                    "interpolator2.advanceStep",
                                }));
    run.script.calls.clear();
    run.application.ClearMemory();
    // The end of the run keeps its usual order with the gaps closed up. No warm-start section
    // appears, since routing, soil and snow, which write them, are not there.
    EXPECT_EQ(run.script.calls, (Calls{"interpolator1.flushStatistics", "interpolator2.flushStatistics",
                                       "reader.writeGridStatistics", "interpolator2.deleted", "interpolator1.deleted",
                                       "tracers.deleted", "landuse.deleted", "reader.deleted"}));
}

TEST(Application, RunEndsWhenAnInputEnds) {
    // Three rows of input, one hour apart; the second variable may have fewer.
    for (const int precipitationRows : {3, 2}) {
        StandInRun run;
        run.script.steps = 3;
        // Sets the row count of variable 2, the precipitation, by itself, while variable 1 keeps
        // the three rows of steps. With 2 rows the shorter input ends the run after two steps.
        run.script.rowsOf = {{2, precipitationRows}};
        run.init();
        run.script.calls.clear();
        EXPECT_EQ(run.application.run(), 0);
        Calls expected = {"routing.timeStep 0 1 1 2001", "routing.timeStep 1 1 1 2001", "routing.timeStep 2 1 1 2001"};
        // Cuts the full list down to the number of precipitation rows: 3 leaves it as it is, 2
        // drops the call of hour 2. Running out of input is a normal end, so run() returns 0 in
        // both cases.
        expected.resize(static_cast<std::size_t>(precipitationRows));
        EXPECT_EQ(callsOf(run.script.calls, {"routing"}), expected) << precipitationRows;
    }
}

TEST(Application, ClearMemoryFlushesWritesTheWarmStartSectionsThenDeletes) {
    StandInRun run;
    run.init();
    run.application.run();
    run.script.calls.clear();
    run.application.ClearMemory();
    // The end of a run is written out here in full, warm-start sections included. They must come
    // after the flushes and before the first deletion, because the parts that write them have to
    // exist still.
    const Calls expected = joined({kFlushes,
                                   {"routing.warm-start",
                                    "soil.warm-start",
                                    "snow.warm-start",
                                    "interpolator2.deleted",
                                    "interpolator1.deleted",
                                    "snow.freeTracers",
                                    "interception.freeTracers",
                                    "soil.freeTracers",
                                    "routing.deleted",
                                    "soil.deleted",
                                    "interception.deleted",
                                    "snow.deleted",
                                    "evapotranspiration.deleted",
                                    "radiation.deleted",
                                    "superposition.deleted",
                                    "precipitation.deleted",
                                    "tracers.deleted",
                                    "pointoutput.deleted",
                                    "assimilation.deleted",
                                    "landuse.deleted",
                                    "reader.deleted"}});
    EXPECT_EQ(run.script.calls, expected);
    // Ties the shared constants to the list above: without its warm starts it must equal kFlushes
    // followed by kDeletions. The tests of failing runs use those constants and so check the same
    // order.
    EXPECT_EQ(withoutWarmStarts(expected), joined({kFlushes, kDeletions}));
    // Routing writes the file anew, soil and snow append.
    EXPECT_EQ(readFile(run.dir.file("storage.ftz")), "[routing_model]\n[soil_model]\n[snow_model]\n");
    // The row was only buffered during the step; the flush at the end of the run brought it into
    // the file. CtrlCMenu shows the opposite with choice 2, where this file does not come into
    // being.
    EXPECT_EQ(readFile(run.dir.file("soil.rows")), "0 1 1 2001\n");
    EXPECT_EQ(run.application.active, 0);
    const std::string console = run.console.str();
    EXPECT_NE(console.find("end of simulation reached successfully!\nfree memory ...\nmeteointerpolators are "
                           "freed...\no.k.\nnow removing modules...\no.k.\n\nthe end.\n"),
              std::string::npos)
        << console;
}

TEST(Application, CtrlCMenu) {
    // The complete text is compared, so counting its occurrences checks the wording and the number
    // of menus together.
    const std::string menu =
        "\nCtrl-C: cancel the model? \n0 = no (continue)\n1 = cancel with next interval (writing all grids and "
        "buffers)\n2 = cancel now without saving buffers!\n3 = flush buffers and go on with simulation\n\n"
        "choose one of the above options: \n";
    // A case gives the typed answers, the steps during which Ctrl-C arrives, and what must follow.
    // The counts cover the calls made by run() alone, so the flush at the end of a run is not
    // among the flushes.
    struct Case {
        const char* answer;
        std::set<int> interruptAfterSteps;  // Ctrl-C during these steps of three
        int result;                         // returned by run, or the code it throws
        long menus;                         // how often the menu is shown
        long steps;                         // steps computed
        long flushes;                       // flushes of the soil statistics while running
    };
    // The menu appears at the start of the step after the Ctrl-C. With choice 1 that step is still
    // computed, so an interrupt in step 1 of 3 gives 2 steps and the result 99; with choice 2 it
    // is not, which leaves 1 step. Answers that are no offered number, such as 7, abc and -1,
    // count as 0 and all 3 steps run.
    const Case cases[] = {
        {"0\n", {1}, 0, 1, 3, 0},
        {"7\n", {1}, 0, 1, 3, 0},
        {"abc\n", {1}, 0, 1, 3, 0},
        {"-1\n", {1}, 0, 1, 3, 0},
        {"1\n", {1}, 99, 1, 2, 0},
        {"", {1}, 99, 1, 2, 0},  // started without a console: end of input
        {"2\n", {1}, exit_code::kStoppedByUser, 1, 1, 0},
        {"3\n3\n", {1, 2}, 0, 2, 3, 2},  // the menu comes again after choice 3
        {"1\n", {1, 2}, 99, 1, 2, 0},    // after choice 1 a further Ctrl-C asks nothing
    };
    for (const Case& c : cases) {
        StandInRun run;
        run.script.steps = 3;
        run.script.interruptAfterSteps = c.interruptAfterSteps;
        run.input.str(c.answer);
        run.init();
        run.script.calls.clear();
        int result = -1;
        // thrownCode gives -1 when nothing was thrown. A code that is thrown leaves result at -1,
        // so the check below takes result in the first case and the thrown code in the second.
        const int thrown = thrownCode([&] { result = run.application.run(); });
        const Calls calls = run.script.calls;
        const std::string console = run.console.str();
        SCOPED_TRACE(std::string("answer \"") + c.answer + "\"");
        EXPECT_EQ(thrown == -1 ? result : thrown, c.result);
        EXPECT_EQ(korvo_test::countOf(console, menu), c.menus);
        // Counts the steps by their soil.timeStep calls. The date behind the name changes from
        // step to step, so the text is compared from the start of the call and not as a whole.
        EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                                [](const std::string& call) { return call.rfind("soil.timeStep", 0) == 0; }),
                  c.steps);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "soil.flushStatistics"), c.flushes);

        // 99 means that the user asked for an orderly stop. It is returned and not thrown, so the
        // parts are still there and the normal end of the run follows.
        if (c.result == 99) {
            EXPECT_EQ(run.application.interruptState, 99);
            // Every part ends its run with the date of the step in which the user chose to stop.
            EXPECT_TRUE(contains(calls, "interpolator1.setEndToCurrentDate"));
            EXPECT_TRUE(contains(calls, "interpolator2.setEndToCurrentDate"));
            // The interpolators are told to end at their current date, without an argument. The
            // other parts receive the date itself, and their order is checked too. The search text
            // ".setEndTime" does not match the interpolators' "setEndToCurrentDate".
            Calls ends;
            for (const std::string& call : calls)
                if (call.find(".setEndTime") != std::string::npos) ends.push_back(call);
            Calls expectedEnds;
            for (const char* part : {"radiation", "superposition", "evapotranspiration", "snow", "interception", "soil",
                                     "routing", "reader", "landuse", "pointoutput"})
                expectedEnds.push_back(std::string(part) + ".setEndTime 1 1 1 2001");
            EXPECT_EQ(ends, expectedEnds);
            // An orderly stop is treated as a completed run: ClearMemory writes the warm-start
            // sections and the rows of both computed steps, hours 0 and 1.
            run.application.ClearMemory();
            EXPECT_EQ(readFile(run.dir.file("storage.ftz")), "[routing_model]\n[soil_model]\n[snow_model]\n");
            EXPECT_EQ(readFile(run.dir.file("soil.rows")), "0 1 1 2001\n1 1 1 2001\n");
        }
        if (std::string(c.answer).empty()) {
            EXPECT_NE(console.find("no answer to the Ctrl-C menu (end of input): choice 1"), std::string::npos);
        }
        if (c.result == exit_code::kStoppedByUser) {
            EXPECT_NE(console.find("program manually killed by pressing Ctrl-C and selecting 2!\nException in "
                                   "Modellapplication::run() caught!\n"),
                      std::string::npos)
                << console;
            // Only the active flags are cleared: no buffer is written, no part deleted.
            const Calls after(calls.begin() + static_cast<long>(kStepOfJanuaryFirst.size()), calls.end());
            EXPECT_EQ(after, deactivations());
            // Destroying the application after choice 2 must not bring back the work that the
            // choice declined: no part is deleted and neither the storage file nor the soil rows
            // are written. The checks read the script and the directory, since the application is
            // gone.
            run.owned.reset();
            EXPECT_FALSE(contains(run.script.calls, "reader.deleted"));
            EXPECT_FALSE(run.exists("storage.ftz"));
            EXPECT_FALSE(run.exists("soil.rows"));
        }
    }
}

TEST(Application, CtrlCPendingAfterTheLastStepDoesNotChangeTheResult) {
    StandInRun run;
    run.script.steps = 2;
    // The interrupt falls into step 2 of 2. The menu is shown at the start of a following step,
    // and there is none, so the flag stays pending and run() still returns 0.
    run.script.interruptAfterSteps = {2};
    run.init();
    EXPECT_EQ(run.application.run(), 0);
    EXPECT_EQ(run.application.interruptState, Application::kInterruptPending);
    EXPECT_EQ(run.console.str().find("Ctrl-C: cancel the model?"), std::string::npos);
}

TEST(Application, FatalErrorInAStepWritesTheBuffersButNoWarmStart) {
    StandInRun run;
    run.script.steps = 3;
    run.script.failingCall = "routing.timeStep";
    // Steps are counted from 1 here, while the recorded calls carry the hour, so failing step 2 is
    // the call "routing.timeStep 1 1 1 2001" looked for below.
    run.script.failingStep = 2;
    run.script.failureCode = 43;
    run.init();
    run.script.calls.clear();
    EXPECT_EQ(thrownCode([&] { run.application.run(); }), 43);
    const Calls calls = run.script.calls;
    const auto failure = std::find(calls.begin(), calls.end(), "routing.timeStep 1 1 1 2001");
    // Stops the test when the failing call is missing, because failure + 1 would otherwise point
    // beyond the end of the list.
    ASSERT_NE(failure, calls.end());
    // The failing call is recorded before it throws, and nothing more of the step may follow it.
    // The buffers are written first, while the parts are still active; then the parts are switched
    // off and deleted.
    EXPECT_EQ(Calls(failure + 1, calls.end()), joined({kFlushes, deactivations(), kDeletions}));
    // The rows of both steps reached the files; routing failed before its second row.
    EXPECT_EQ(readFile(run.dir.file("soil.rows")), "0 1 1 2001\n1 1 1 2001\n");
    // Soil runs before routing and so has the rows of both steps. Routing failed on its second,
    // and the point output, which comes after routing in a step, was not reached again; both have
    // one row.
    EXPECT_EQ(readFile(run.dir.file("routing.rows")), "0 1 1 2001\n");
    EXPECT_EQ(readFile(run.dir.file("pointoutput.rows")), "0 1 1 2001\n");
    EXPECT_FALSE(run.exists("storage.ftz"));
    EXPECT_NE(run.console.str().find("Exception in Modellapplication::run() caught!\n"), std::string::npos);
    // Nothing is left for the program entry to release.
    run.script.calls.clear();
    // run() has already deleted the parts on its way out, so destroying the application must
    // record no call. A second round of deletions would show up in the emptied list.
    run.owned.reset();
    EXPECT_TRUE(run.script.calls.empty());
}

TEST(Application, FailedEndOfRunOutputDoesNotStopTheOthers) {
    // A statistics file or a warm-start section that cannot be written fails
    // the run at its end, but the other buffers and warm-start sections of
    // the completed run are written and every part is deleted.
    struct Case {
        const char* failingCall;
        int code;
        const char* storage;
    };
    // When a flush fails, the three warm-start sections are still written. When the soil section
    // itself fails, it alone is missing: routing has begun the file before it and snow still
    // appends afterwards.
    for (const Case& c : {Case{"snow.flushStatistics", 18, "[routing_model]\n[soil_model]\n[snow_model]\n"},
                          Case{"soil.warm-start", 64, "[routing_model]\n[snow_model]\n"}}) {
        StandInRun run;
        run.script.failingCall = c.failingCall;
        run.script.failureCode = c.code;
        run.init();
        run.application.run();
        run.script.calls.clear();
        // The error is held back until the flushes, the sections and the deletions are through,
        // and only then thrown with its own code, so the caller still learns that the run failed.
        EXPECT_EQ(thrownCode([&] { run.application.ClearMemory(); }), c.code);
        // The failing call stays in the list because it is recorded before it fails. The
        // comparison therefore uses the same full lists as a run without errors.
        EXPECT_EQ(withoutWarmStarts(run.script.calls), joined({kFlushes, kDeletions}));
        EXPECT_EQ(readFile(run.dir.file("soil.rows")), "0 1 1 2001\n");
        EXPECT_EQ(readFile(run.dir.file("storage.ftz")), c.storage);
        EXPECT_NE(run.console.str().find("Exception in Modellapplication::ClearMemory() caught!\n"), std::string::npos);
    }
}

namespace {

// The land use's set-up fails (exit 31) after it has made its grids.
void failLanduseSetUp(StandInScript& script) {
    script.failingCall = "landuse.setUp";
    // 0 stands for the start-up, before the first step is counted.
    script.failingStep = 0;
    script.failureCode = 31;
}

}  // namespace

TEST(Application, TheReaderAdoptsTheGridsOfTheLanduseAlsoWhenItsSetUpFails) {
    // The reader releases the grids the land use made with its own; a set-up
    // that fails half-way has made some.
    struct Case {
        bool fails;
        Calls calls;
    };
    // The two lists differ in the fourth call alone. After a good set-up the reader goes on with
    // its next stage; after a failed one the grids are still adopted, 3 of them, before the
    // clean-up switches off the land use.
    const Case cases[] = {
        {false, {"landuse.created", "landuse.setUp", "reader.adoptGrids 3", "reader.readNextStage"}},
        {true, {"landuse.created", "landuse.setUp", "reader.adoptGrids 3", "landuse.setActive 0"}},
    };
    for (const Case& c : cases) {
        StandInRun run;
        if (c.fails) failLanduseSetUp(run.script);
        EXPECT_EQ(thrownCode([&] { run.init(); }), c.fails ? 31 : -1);
        const auto created = std::find(run.script.calls.begin(), run.script.calls.end(), "landuse.created");
        ASSERT_NE(created, run.script.calls.end());
        // Takes exactly four calls beginning with the creation of the land use, so the lists in
        // the cases must stay four long, and at least that many calls must have been recorded.
        EXPECT_EQ(Calls(created, created + 4), c.calls) << c.fails;
    }
}

TEST(Application, FatalErrorAtStartUpDeletesWhatWasBuilt) {
    struct Case {
        const char* what;
        std::function<void(StandInScript&)> set;
        int code;
        Calls deletions;
    };
    // What must be deleted depends on how far the start-up came. The point output and the
    // assimilation are built after routing and appear in none of these lists.
    const Case cases[] = {
        // The failed part was never returned: only the parts built before it are deleted.
        {"a constructor throws its code",
         [](StandInScript& s) {
             // The soil part throws in its constructor, so there is no object to release: neither
             // soil.freeTracers nor soil.deleted may appear, although interception, built just
             // before it, is freed and deleted.
             s.constructionError = {{"soil", 33}};
         },
         33,
         {"interpolator2.deleted", "interpolator1.deleted", "snow.freeTracers", "interception.freeTracers",
          "interception.deleted", "snow.deleted", "evapotranspiration.deleted", "radiation.deleted",
          "superposition.deleted", "precipitation.deleted", "tracers.deleted", "landuse.deleted", "reader.deleted"}},
        {"a wiring call throws",
         [](StandInScript& s) {
             // Here routing exists already and only its wiring fails, so in contrast to the case
             // above both routing and soil are deleted, and soil frees its tracers as well.
             s.failingCall = "routing.initRouting";
             s.failingStep = 0;
             s.failureCode = 43;
         },
         43,
         {"interpolator2.deleted", "interpolator1.deleted", "snow.freeTracers", "interception.freeTracers",
          "soil.freeTracers", "routing.deleted", "soil.deleted", "interception.deleted", "snow.deleted",
          "evapotranspiration.deleted", "radiation.deleted", "superposition.deleted", "precipitation.deleted",
          "tracers.deleted", "landuse.deleted", "reader.deleted"}},
        {"the land use fails in its set-up", failLanduseSetUp, 31, {"landuse.deleted", "reader.deleted"}},
        {"the output control is 0",
         [](StandInScript& s) { s.outputControl = 0; },
         17,
         {"landuse.deleted", "reader.deleted"}},
    };
    for (const Case& c : cases) {
        StandInRun run;
        c.set(run.script);
        EXPECT_EQ(thrownCode([&] { run.init(); }), c.code) << c.what;
        Calls deletions;
        // Keeps the deletions and the freeing of tracers in one list, so their order relative to
        // each other is checked. The deactivations in between are left out.
        for (const std::string& call : run.script.calls)
            if (call.find(".deleted") != std::string::npos || call.find(".freeTracers") != std::string::npos)
                deletions.push_back(call);
        EXPECT_EQ(deletions, c.deletions) << c.what;
        // Nothing has been computed: nothing to flush, no warm-start section.
        for (const std::string& call : run.script.calls) {
            // The short text covers the three names the parts use for it: flushStatistics,
            // flushOutputs and flushFiles.
            EXPECT_EQ(call.find("flush"), std::string::npos) << c.what << ": " << call;
            EXPECT_EQ(call.find("warm-start"), std::string::npos) << c.what << ": " << call;
        }
        EXPECT_NE(run.console.str().find("exceptions in ModellApplication::init() caught!\n"), std::string::npos)
            << c.what;
        EXPECT_EQ(run.application.active, 0) << c.what;
    }
    StandInRun run;
    run.script.outputControl = 0;
    // The code was checked in the table above. thrownCode is used here only to catch the
    // exception, so that the test can go on to the text of the message.
    thrownCode([&] { run.init(); });
    EXPECT_NE(run.console.str().find("error in control file, [output_interval]; the output control (steps between "
                                     "progress lines) must be 1 or more, not 0\n"),
              std::string::npos)
        << run.console.str();
}

TEST(Application, CtrlCMenuThroughTheSignalHandlerAndStandardInput) {
    // The real SIGINT handler marks the run; the menu reads its answer from
    // standard input. The handler ignores Ctrl-C after it fired, so a second
    // menu only comes when the loop installed it again.
    struct Case {
        const char* input;
        std::set<int> interruptAfterSteps;  // Ctrl-C during these steps of three
        int status;                         // the process status of the run
        long menus;
        bool handlerAgain;  // the handler is installed after the menu
        // SIGINT unless a case says otherwise; the last one sends SIGTERM.
        int signalNumber = SIGINT;
    };
    // The fourth case needs two menus and can only get the second one if the handler is back after
    // the first. In the SIGTERM case the waiting "2" must not be read: that answer would end the
    // run with 98, while the orderly stop gives 99.
    const Case cases[] = {
        {"1\n", {1}, 99, 1, true},
        {"", {1}, 99, 1, true},  // no console: end of input
        {"2\n", {1}, 98, 1, false},
        {"3\n0\n", {1, 2}, 0, 2, true},
        // A batch system's SIGTERM stops the run like choice 1, without a menu.
        {"2\n", {1}, 99, 0, true, SIGTERM},
    };
    // Standard input belongs to the whole test program. Its buffer is remembered here and put back
    // after each case, because the string stream that replaces it lives only as long as the loop
    // body.
    std::streambuf* const consoleBuffer = std::cin.rdbuf();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("input \"") + c.input + "\"");
        std::istringstream typed(c.input);
        std::cin.rdbuf(typed.rdbuf());
        std::cin.clear();
        StandInRun run;
        // Replaces the string stream that StandInRun set in its constructor, so the menu reads
        // from the redirected standard input.
        run.application.setConsoleInput(std::cin);
        run.script.steps = 3;
        run.script.realSignal = true;
        run.script.signalNumber = c.signalNumber;
        run.script.interruptAfterSteps = c.interruptAfterSteps;
        run.init();
        // The signal handler takes no object, so it finds the run through this registration. It
        // has to be made before the handler is installed and a signal can arrive.
        setRunningApplication(&run.application);
        installCtrlCHandler();
        int result = -1;
        const int thrown = thrownCode([&] { result = run.application.run(); });
        struct sigaction action {};
        // With a null pointer for the new action the call changes nothing and merely reports the
        // handler in place. This must happen before restoreDefaultCtrlC, which would replace the
        // one to be checked.
        sigaction(SIGINT, nullptr, &action);
        const bool handlerAgain = action.sa_handler == &handleCtrlC;
        // The registration is withdrawn while the application still exists, since run is destroyed
        // at the end of the loop body and the pointer would then lead nowhere.
        setRunningApplication(nullptr);
        restoreDefaultCtrlC();
        std::cin.rdbuf(consoleBuffer);
        std::cin.clear();

        // processStatus turns the result or the thrown code into what the process would exit with:
        // 0 and 99 stay as they are, and the code for a stop by the user becomes 98.
        EXPECT_EQ(processStatus(thrown == -1 ? result : thrown), c.status);
        const std::string console = run.console.str();
        EXPECT_EQ(korvo_test::countOf(console, "Ctrl-C: cancel the model?"), c.menus);
        EXPECT_EQ(handlerAgain, c.handlerAgain);
        EXPECT_EQ(korvo_test::countOf(console, "terminated (SIGTERM): the run stops after this step"),
                  c.signalNumber == SIGTERM ? 1 : 0)
            << console;
    }
}

TEST(Application, LibraryFailureEndsTheRunWith103) {
    // A failure that is not an integer (no memory, a library error) gets one
    // FATAL entry and the code 103 wherever it happens; what the steps
    // computed is still written, and only a completed run saves its state.
    enum Stage { kInit, kRun, kClearMemory };
    struct Case {
        const char* call;
        int step;  // 0: at start-up
        Stage stage;
        const char* layer;  // the entry of the layer that passes the code on
        const char* soilRows;
        bool warmStart;
    };
    // One failure in each phase of a run. The start-up has computed nothing, so no rows are
    // expected; the failure in step 2 leaves two soil rows and no saved state; the one at the end
    // comes after three complete steps, so the state is saved as well.
    const Case cases[] = {
        {"routing.initRouting", 0, kInit, "exceptions in ModellApplication::init() caught!", "", false},
        {"routing.timeStep", 2, kRun, "Exception in Modellapplication::run() caught!", "0 1 1 2001\n1 1 1 2001\n",
         false},
        {"snow.flushStatistics", 3, kClearMemory, "Exception in Modellapplication::ClearMemory() caught!",
         "0 1 1 2001\n1 1 1 2001\n2 1 1 2001\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        StandInRun run;
        run.script.steps = 3;
        run.script.failingCall = c.call;
        run.script.failingStep = c.step;
        run.script.failureText = "disk quota exceeded";
        int code = thrownCode([&] { run.init(); });
        // The phases run one after the other up to the one that is to fail. Those before it must
        // pass without an exception, which the code -1 confirms; otherwise the final check would
        // judge the wrong failure.
        if (c.stage != kInit) {
            ASSERT_EQ(code, -1);
            code = thrownCode([&] { run.application.run(); });
        }
        if (c.stage == kClearMemory) {
            ASSERT_EQ(code, -1);
            code = thrownCode([&] { run.application.ClearMemory(); });
        }
        EXPECT_EQ(code, 103);
        const std::string console = run.console.str();
        const std::size_t layer = console.find(std::string(c.layer) + "\n");
        EXPECT_NE(layer, std::string::npos) << console;
        // The cause must be reported before the layer that passes it on. A missing text fails here
        // too, because find then returns npos, the largest possible value, which is not less than
        // the position of the layer's entry.
        EXPECT_LT(console.find("disk quota exceeded\n"), layer) << console;
        EXPECT_NE(readFile(run.dir.file("d.xml")).find("<line level=\"0\" description= \"disk quota exceeded\"/>"),
                  std::string::npos);
        EXPECT_EQ(readFile(run.dir.file("soil.rows")), c.soilRows);
        // The warm-start file exists only in the third case: a run that broke off in a step or at
        // start-up leaves no state from which a later run could go on.
        EXPECT_EQ(run.exists("storage.ftz"), c.warmStart);
    }
}
