// The application with the parts Korvo has, on the toy catchment.
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/run/application.h"
#include "framework/toy_run.h"
#include "support/held_cells.h"
#include "support/test_files.h"

using korvo_test::countOf;
using korvo_test::readFile;
using korvo_test::TempDir;
using korvo_test::WorkingDir;
using korvo_test::writeFile;

namespace {

// The toy run in a fresh working directory, its control file possibly edited.
struct ToyCatchment {
    TempDir dir;
    WorkingDir working{dir.path()};
    std::ostringstream console;
    DiagnosticsStream diag{console, dir.file("d.xml"), 4};
    Application application;

    explicit ToyCatchment(const std::string& controlText = korvo_test::toyRunControlText()) {
        korvo_test::copyToyRunInput(dir.path());
        writeFile(controlFile(), controlText);
    }
    std::string controlFile() const { return dir.file("toy.ctl"); }
    // The integer that call throws, or 0.
    template <class Call>
    int result(Call call) {
        try {
            call();
        } catch (int code) {
            return code;
        }
        return 0;
    }
    int init() {
        const std::string name = controlFile();
        const char* argv[] = {"korvo", name.c_str()};
        return result([&] { application.init(&diag, 2, argv, 1); });
    }
};

// The toy run's control text with `from` replaced by `to`; empty when it has no `from`.
std::string toyRunControlTextWith(const std::string& from, const std::string& to) {
    std::string text = korvo_test::toyRunControlText();
    const std::size_t at = text.find(from);
    return at == std::string::npos ? std::string() : text.replace(at, from.size(), to);
}

}  // namespace

TEST(ApplicationToy, InitWithoutControlFileThrows2) {
    TempDir dir;
    std::ostringstream console;
    DiagnosticsStream diag(console, dir.file("d.xml"), 4);
    const char* argv[] = {"korvo", "x.ctl"};
    for (int argc : {1, 2}) {
        Application application;
        const int position = argc == 1 ? 1 : 2;  // no argument at all / beyond the last argument
        EXPECT_THROW(application.init(&diag, argc, argv, position), int);
    }
    EXPECT_NE(console.str().find("usage: korvovcz"), std::string::npos);
}

TEST(ApplicationToy, StartUpAndShutDownWithTheReaderInterpolatorsAndTracerSetUp) {
    ToyCatchment toy;
    ASSERT_EQ(toy.init(), 0) << toy.console.str();
    EXPECT_EQ(toy.application.internFileName(), toy.controlFile() + ".intern");
    EXPECT_NE(readFile(toy.controlFile() + ".intern").find("[substance_transport]\n0"), std::string::npos);
    const HandOverSettings& settings = toy.application.settings();
    EXPECT_EQ(settings.meteoCount, 2);
    EXPECT_EQ(settings.ncols, 6);
    EXPECT_EQ(settings.nrows, 5);
    EXPECT_EQ(settings.gridRegistry, toy.application.gridRegistry());
    // Every part the application creates shares the one record of the run.
    ASSERT_NE(settings.runServices, nullptr);
    EXPECT_EQ(settings.runServices->ncols, 6);
    EXPECT_EQ(settings.runServices->nrows, 5);
    EXPECT_EQ(settings.runServices->gridRegistry, toy.application.gridRegistry());
    // The interpolators' result grids follow the reader's grids (entries 1 to N+2).
    GridRegistry& table = *toy.application.gridRegistry();
    const int first = settings.standardGridCount + 3;
    EXPECT_EQ(table.entry(first).gridName, "temperature");
    EXPECT_EQ(table.entry(first + 1).gridName, "precipitation");
    EXPECT_NE(table.entry(first).grid, nullptr);

    toy.application.ClearMemory();
    EXPECT_EQ(toy.application.gridRegistry(), nullptr);
    const std::string console = toy.console.str();
    EXPECT_NE(console.find("free memory ...\n"), std::string::npos);
    EXPECT_LT(console.find("deleting interpolator for temperature"), console.find("meteointerpolators are freed..."));
    EXPECT_LT(console.find("meteointerpolators are freed..."), console.find("deleting module tracer_ini"));
    EXPECT_LT(console.find("deleting module tracer_ini"), console.find("deleting module defaults"));
    EXPECT_EQ(console.substr(console.size() - std::string("o.k.\n\nthe end.\n").size()), "o.k.\n\nthe end.\n");
}

TEST(ApplicationToy, RunsToTheEndOfItsStationData) {
    ToyCatchment toy;
    ASSERT_EQ(toy.init(), 0) << toy.console.str();
    int result = -1;
    const int thrown = toy.result([&] { result = toy.application.run(); });
    EXPECT_EQ(thrown, 0) << toy.console.str();
    EXPECT_EQ(result, 0);
    // The grids hold the last row (hour 2): inverse distance weighting of
    // temperatures 0.5, 0.0, -0.5 and the nearest of precipitations 0.0, 0.0, 0.1.
    GridRegistry& table = *toy.application.gridRegistry();
    const HandOverSettings& settings = toy.application.settings();
    const int first = settings.standardGridCount + 3;
    const Grid zones = table.entry(1).grid;
    int cells = 0;
    for (int r = 1; r <= settings.nrows; ++r)
        for (int c = 1; c <= settings.ncols; ++c) {
            if (!(zones[r][c] > settings.nodata)) continue;
            ++cells;
            EXPECT_GE(table.entry(first).grid[r][c], -0.5) << r << "," << c;
            EXPECT_LE(table.entry(first).grid[r][c], 0.5) << r << "," << c;
            const double precipitation = table.entry(first + 1).grid[r][c];
            EXPECT_TRUE(precipitation == 0.0 || precipitation == 0.1) << r << "," << c << ": " << precipitation;
        }
    EXPECT_GT(cells, 0);
    EXPECT_EQ(toy.result([&] { toy.application.ClearMemory(); }), 0);
}

// The run-length code and the halo of the parallel regions, named by the
// point output, are made and written: row 1 of the toy holds a cell outside
// the catchment, three cells of instance 0 and two more outside, row 2 five
// cells of instance 0 and one outside; a run of one instance has no halo.
TEST(ApplicationToy, PointOutputWritesTheRunLengthCodeAndTheHaloOfTheRegions) {
    ToyCatchment toy(korvo_test::toyRunControlText() +
                     "\n[special_output]\n1\n60\nnumfiles = 1;\nfile {\n header = regions;\n filename = regions.txt;\n"
                     " entity { ID = MPIHelper; Symbol = H; Xcoords = 1150 1350 1050 1150; Ycoords = 2450 2450 2350 "
                     "2350; }\n entity { ID = MPIHalo; Symbol = O; Xcoords = 1150; Ycoords = 2450; }\n}\n");
    std::filesystem::create_directory(toy.dir.file("output"));
    ASSERT_EQ(toy.init(), 0) << toy.console.str();
    int result = -1;
    ASSERT_EQ(toy.result([&] { result = toy.application.run(); }), 0) << toy.console.str();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(toy.result([&] { toy.application.ClearMemory(); }), 0);
    const std::vector<std::string> lines = korvo_test::splitLines(readFile(toy.dir.file("output/regions.txt")));
    ASSERT_EQ(lines.size(), 6u) << readFile(toy.dir.file("output/regions.txt"));
    EXPECT_EQ(lines[0], "YY\tMM\tDD\tHH\tH/2/1\tH/4/1\tH/1/2\tH/2/2\tO/2/1");
    // Points of catchment cells: row 1 the lengths 3 and 2 of its runs, row
    // 2 the value 0 and the length 5 of its first run. No halo.
    for (std::size_t row = 3; row < lines.size(); ++row) {
        const std::string values = "\t3\t2\t0\t5\t-9999";
        ASSERT_GT(lines[row].size(), values.size());
        EXPECT_EQ(lines[row].substr(lines[row].size() - values.size()), values) << lines[row];
    }
}

// Ctrl-C choice 1 makes the step in which it is given the last one of the
// run: the interpolated grid's run sum (write code 10) is written for that
// step, although the station data and the model period go on.
TEST(ApplicationToy, CtrlCChoiceOneWritesTheRunSumsOfItsStep) {
    const std::string text = toyRunControlTextWith("temperature_result.asc\n0      write code",
                                                   "temperature_result.asc\n10     write code: sum over the run");
    ASSERT_FALSE(text.empty());
    ToyCatchment toy(text);
    std::filesystem::create_directory(toy.dir.file("output"));
    std::istringstream answer("1\n");
    toy.application.setConsoleInput(answer);
    ASSERT_EQ(toy.init(), 0) << toy.console.str();
    toy.application.interruptState = Application::kInterruptPending;  // Ctrl-C before the first step
    int result = -1;
    ASSERT_EQ(toy.result([&] { result = toy.application.run(); }), 0) << toy.console.str();
    EXPECT_EQ(result, 99);

    // One step ran: the sum is the grid of hour 0.
    const HandOverSettings& settings = toy.application.settings();
    const Grid temperature = toy.application.gridRegistry()->entry(settings.standardGridCount + 3).grid;
    const std::string sumFile = toy.dir.file("output/temperature_result.sum");
    std::istringstream sum(readFile(sumFile));
    std::string word;
    for (int header = 0; header < 12; ++header) sum >> word;
    for (int r = 1; r <= settings.nrows; ++r)
        for (int c = 1; c <= settings.ncols; ++c) {
            double value = 0.0;
            ASSERT_TRUE(sum >> value) << sumFile << " " << r << "," << c;
            const double cell = korvo_test::heldCell(temperature, r, c, settings.ncols, settings.nodata);
            EXPECT_NEAR(value, cell, 1e-4) << r << "," << c;
            if (cell != settings.nodata) {
                EXPECT_LE(value, -1.5) << r << "," << c;
                EXPECT_GE(value, -2.5) << r << "," << c;
            }
        }
    EXPECT_EQ(toy.result([&] { toy.application.ClearMemory(); }), 0);
}

// The station data end after three hourly rows, long before the end of the
// model period: the third step is the last one, and the run sum of the
// interpolated grid (write code 10) is written for it as at a regular end,
// not lost.
TEST(ApplicationToy, InputEndingBeforeTheEndDateStillWritesTheRunSums) {
    const std::string text = toyRunControlTextWith("temperature_result.asc\n0      write code",
                                                   "temperature_result.asc\n10     write code: sum over the run");
    ASSERT_FALSE(text.empty());
    ToyCatchment toy(text);
    std::filesystem::create_directory(toy.dir.file("output"));
    ASSERT_EQ(toy.init(), 0) << toy.console.str();
    int result = -1;
    ASSERT_EQ(toy.result([&] { result = toy.application.run(); }), 0) << toy.console.str();
    EXPECT_EQ(result, 0);
    const std::string console = toy.console.str();
    const std::string warning = "the input of temperature ends in ";
    ASSERT_NE(console.find(warning), std::string::npos) << console;
    EXPECT_EQ(console.find(warning), console.rfind(warning)) << "one WARNING entry";
    EXPECT_NE(console.find("(end of file): the last date read is 1.1.2001 2 h, before the model end 31.12.2001 23 h; "
                           "the run ends with this step"),
              std::string::npos)
        << console;
    EXPECT_EQ(countOf(readFile(toy.dir.file("d.xml")), "<line level=\"2\" description= \"the input of "), 2)
        << "temperature and precipitation both end";

    // Each step's value lies between its station values: the three hours
    // sum to between -2.5 - 2.0 - 0.5 and -1.5 - 1.0 + 0.5.
    const HandOverSettings& settings = toy.application.settings();
    const std::string sumFile = toy.dir.file("output/temperature_result.sum");
    ASSERT_TRUE(std::filesystem::exists(sumFile));
    std::istringstream sum(readFile(sumFile));
    std::string word;
    for (int header = 0; header < 12; ++header) sum >> word;
    int cells = 0;
    for (int r = 1; r <= settings.nrows; ++r)
        for (int c = 1; c <= settings.ncols; ++c) {
            double value = 0.0;
            ASSERT_TRUE(sum >> value) << sumFile << " " << r << "," << c;
            if (value == settings.nodata) continue;
            ++cells;
            EXPECT_GE(value, -5.0) << r << "," << c;
            EXPECT_LE(value, -2.0) << r << "," << c;
        }
    EXPECT_GT(cells, 0);
    EXPECT_EQ(toy.result([&] { toy.application.ClearMemory(); }), 0);
}

// The precipitation data end one row before the temperature data: the run
// ends with the last step both have, and a WARNING names the precipitation
// file, its last date and the model end; temperature is not named.
TEST(ApplicationToy, OneInterpolatorEndingBeforeTheOthersIsNamed) {
    ToyCatchment toy;
    const std::string file = toy.dir.file("input/precipitation.txt");
    const std::string text = readFile(file);
    writeFile(file, text.substr(0, text.find("2001 1 1 2 ")));
    ASSERT_EQ(toy.init(), 0) << toy.console.str();
    int result = -1;
    ASSERT_EQ(toy.result([&] { result = toy.application.run(); }), 0) << toy.console.str();
    EXPECT_EQ(result, 0);
    const std::string console = toy.console.str();
    EXPECT_EQ(countOf(console,
                      "the input of precipitation ends in input/precipitation.txt"
                      " (end of file): the last date read is 1.1.2001 1 h, before the model end "
                      "31.12.2001 23 h; the run ends with this step"),
              1)
        << console;
    EXPECT_EQ(countOf(console, "the input of temperature ends"), 0) << console;
    EXPECT_EQ(countOf(readFile(toy.dir.file("d.xml")), "<line level=\"2\" description= \"the input of "), 1);
    EXPECT_EQ(toy.result([&] { toy.application.ClearMemory(); }), 0);
}

TEST(ApplicationToy, MissingRequiredSectionEndsTheRunWith17) {
    for (const char* section : {"[output_interval]", "[model_time]", "[substance_transport]"}) {
        std::string text = korvo_test::toyRunControlText();
        const std::size_t at = text.find(section);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::string(section).size(), "[renamed]");
        ToyCatchment toy(text);
        EXPECT_EQ(toy.init(), 17) << section;
        const std::string entry = std::string("error in control file, ") + section + "; (EOF)not found!";
        // A part whose construction failed is gone before the start-up catches its code.
        const std::size_t fatal = toy.console.str().find(entry + "\n");
        ASSERT_NE(fatal, std::string::npos) << toy.console.str();
        EXPECT_NE(toy.console.str().find("\nexceptions in ModellApplication::init() caught!\n", fatal),
                  std::string::npos)
            << toy.console.str();
        const std::string file = readFile(toy.dir.file("d.xml"));
        EXPECT_NE(file.find("\t<line level=\"0\" description= \"" + entry + "\"/>\n"), std::string::npos) << file;
    }
}

// A part reads the first section of its name: a second one further down the
// control file would be read by nobody, whether it switches the part on or
// not. It ends the start-up naming the lines of both.
TEST(ApplicationToy, ASecondSectionOfAPartIsRefused) {
    struct Case {
        const char* added;  // appended to the toy control file
        int code;           // of init
        int level;          // of the entry: 0 FATAL, 2 WARNING; -1 no entry
        std::string entry;  // without its level prefix
    };
    const std::string twice = "error in control file, the section ";
    const std::string once = "): only one copy of a section is read";
    const Case cases[] = {
        // The toy file has the radiation correction switched off; a second
        // section further down would switch it on.
        {"[radiation_correction]\n1\n60\n", 17, 0,
         twice + "[radiation_correction] is given twice (lines 54 and 169" + once},
        // Likewise the submodels: the toy file's own sections are switched off.
        {"[evapotranspiration]\n1\n60\n", 17, 0,
         twice + "[evapotranspiration] is given twice (lines 153 and 169" + once},
        {"[snow_model]\n1\n60\n", 17, 0, twice + "[snow_model] is given twice (lines 161 and 169" + once},
        {"[interception_model]\n2\n60\n", 17, 0,
         twice + "[interception_model] is given twice (lines 165 and 169" + once},
        {"[routing_model]\n1\n60\n", 17, 0, twice + "[routing_model] is given twice (lines 157 and 169" + once},
    };
    // What the start-up writes without any of these sections.
    std::string plain;
    {
        ToyCatchment toy;
        ASSERT_EQ(toy.init(), 0) << toy.console.str();
        plain = korvo_test::replacedAll(toy.console.str(), toy.dir.path(), "");
    }
    for (const Case& c : cases) {
        ToyCatchment toy(korvo_test::toyRunControlText() + "\n" + c.added);
        EXPECT_EQ(toy.init(), c.code) << c.added << toy.console.str();
        const std::string console = toy.console.str();
        const std::string file = readFile(toy.dir.file("d.xml"));
        std::string rest = console;
        if (c.level >= 0) {
            EXPECT_EQ(countOf(console, c.entry + "\n"), 1) << c.added << console;
            const std::string line = "<line level=\"" + std::to_string(c.level) + "\" description= \"" + c.entry;
            EXPECT_NE(file.find(line + "\"/>\n"), std::string::npos) << c.added << file;
            const std::size_t at = rest.find(c.entry + "\n");
            if (at != std::string::npos) rest.erase(at, c.entry.size() + 1);
        }
        if (c.code != 0) {
            EXPECT_NE(console.find(c.entry + "\nexceptions in ModellApplication::init() caught!\n"), std::string::npos)
                << c.added << console;
            continue;
        }
        // Besides its entry the start-up is the same.
        EXPECT_EQ(korvo_test::replacedAll(rest, toy.dir.path(), ""), plain) << c.added;
        toy.application.ClearMemory();
    }
}

// The corrections of the forcing switched on in the toy file run to the end
// of the station data; each of their sections is required (17 without it).
TEST(ApplicationToy, CorrectionsRunWithTheForcingAndNeedTheirSections) {
    const std::string exposureOff = "[radiation_correction]\n0      switch\n60     time step [min]";
    const std::string superpositionOff =
        "[RegionalSuperposition]\n0      switch: no superposition\n60     time step [min]";
    const std::string precipitationOff = "[precipitation_correction]\n0      do it";
    const std::string superpositionOn = "[RegionalSuperposition]\n1\n60\nNumberOfEntities = 0;";
    const std::string precipitationOn = "[precipitation_correction]\n1      do it";
    struct Switch {
        const std::string& from;
        std::string to;
    };
    const std::vector<std::vector<Switch>> runs = {
        // Exposure correction with shading and temperature, 4 sub-intervals.
        {{exposureOff,
          "[radiation_correction]\n1 switch\n60\n2 method\ncorr_t.asc\n0\n1.5\nexkorr.asc\n0\nshadow.asc\n0\n1\n4\n"}},
        // Superposition without entities.
        {{superpositionOff, superpositionOn}},
        // Precipitation correction of the station values (temperature by
        // inverse distance, no wind), and of the grid when the superposition is on.
        {{precipitationOff, precipitationOn}},
        {{precipitationOff, precipitationOn}, {superpositionOff, superpositionOn}},
    };
    for (const std::vector<Switch>& run : runs) {
        std::string text = korvo_test::toyRunControlText();
        for (const Switch& change : run) {
            const std::size_t at = text.find(change.from);
            ASSERT_NE(at, std::string::npos) << change.from;
            text.replace(at, change.from.size(), change.to);
        }
        ToyCatchment toy(text);
        ASSERT_EQ(toy.init(), 0) << text << toy.console.str();
        int result = -1;
        EXPECT_EQ(toy.result([&] { result = toy.application.run(); }), 0) << toy.console.str();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(toy.result([&] { toy.application.ClearMemory(); }), 0);
    }
    for (const char* section : {"[radiation_correction]", "[RegionalSuperposition]", "[precipitation_correction]"}) {
        ToyCatchment without(toyRunControlTextWith(section, "[renamed]"));
        EXPECT_EQ(without.init(), 17) << section;
        EXPECT_NE(without.console.str().find(std::string("error in control file, ") + section + "; (EOF)not found!"),
                  std::string::npos)
            << without.console.str();
    }
}

// The snow model requires its section: without it the start-up ends with 17.
TEST(ApplicationToy, MissingSnowSectionEndsTheStartUpWith17) {
    const std::string text = toyRunControlTextWith("[snow_model]", "[no_snow_model]");
    ASSERT_FALSE(text.empty());
    ToyCatchment toy(text);
    EXPECT_EQ(toy.init(), 17);
    EXPECT_EQ(countOf(toy.console.str(), "error in control file, [snow_model]; (EOF)not found!\n"), 1)
        << toy.console.str();
}

TEST(ApplicationToy, SoilAndInterceptionSectionsAreRequired) {
    struct Case {
        const char* from;
        const char* to;
        int code;
        const char* entry;
    };
    const Case cases[] = {
        {"[soil_model]", "[no_soil_model]", 17, "[soil_model]"},
        {"[infiltration_model]", "[no_infiltration_model]", 17, "[infiltration_model]"},
        {"[interception_model]", "[no_interception_model]", 17, "[interception_model]"},
        // Infiltration needs the soil model, whatever its non-zero switch.
        {"[infiltration_model]\n0", "[infiltration_model]\n2", 47,
         "Das Infiltrationsmodell kann nur ausgefuehrt werden, wenn"},
    };
    for (const Case& c : cases) {
        ToyCatchment toy(toyRunControlTextWith(c.from, c.to));
        EXPECT_EQ(toy.init(), c.code) << c.to << toy.console.str();
        EXPECT_NE(toy.console.str().find(c.entry), std::string::npos) << toy.console.str();
        EXPECT_NE(readFile(toy.dir.file("d.xml")).find("level=\"0\""), std::string::npos);
    }
}

// The evapotranspiration model needs its section: without it the start-up
// ends with exit 17; switched on, it looks for the grids it needs.
TEST(ApplicationToy, EvapotranspirationSectionIsRequired) {
    const std::string section = "[evapotranspiration]\n0      module switch (0 = off)\n60     time step [min]\n";
    {
        const std::string text = toyRunControlTextWith(section, "");
        ASSERT_FALSE(text.empty());
        ToyCatchment toy(text);
        EXPECT_EQ(toy.init(), 17);
        EXPECT_NE(toy.console.str().find("error in control file, [evapotranspiration]; (EOF)not found!\n"),
                  std::string::npos)
            << toy.console.str();
    }
    {
        // Switched on without the rest of the section.
        ToyCatchment toy(toyRunControlTextWith(section, "[evapotranspiration]\n1\n60\n"));
        EXPECT_EQ(toy.init(), 17);
        EXPECT_NE(toy.console.str().find("Methode fuer ; evapotranspirationnot found!"), std::string::npos)
            << toy.console.str();
    }
}

// The routing needs its section; switched on it needs the soil model's
// subbasins ("zonegrid_soilmodel"), which the toy run does not have.
TEST(ApplicationToy, RoutingSectionIsRequired) {
    const std::string without = toyRunControlTextWith("[routing_model]", "[routing_model_not]");
    ASSERT_FALSE(without.empty());
    ToyCatchment toy(without);
    EXPECT_EQ(toy.init(), 17);
    EXPECT_EQ(countOf(toy.console.str(), "error in control file, [routing_model]; (EOF)not found!\n"), 1)
        << toy.console.str();
    ToyCatchment on(toyRunControlTextWith("[routing_model]\n0      switched off",
                                          "[routing_model]\n1\n60\n1 1000 20 1\nq.txt 0\nnone.txt\n0\n0\nTG 12 (AE = "
                                          "1, AT = 1)\n"));
    EXPECT_EQ(on.init(), 33) << on.console.str();
    EXPECT_NE(on.console.str().find("zonegrid_soilmodel"), std::string::npos) << on.console.str();
}

// Station data to grids, the common use of a run with every submodel off:
// the temperature reaches only the cells within 1700 m of a station, and its
// first row holds no value. A look-up of the grid is no use of it (the
// switched-off exposure correction of a daily step looks the temperature up
// for its night copy): the run writes nodata where no station reaches and
// leaves the first step out of the run's mean (write code 53). A part that is
// on and uses the temperature in its step (the exposure correction of the
// temperature) is refused at the first step, as before.
TEST(ApplicationToy, OnlyAPartThatUsesAnInterpolatedGridRefusesItsNodata) {
    const std::string lookUpOnly = "[radiation_correction]\n0      switch\n1440   time step [min]";
    const std::string temperatureCorrected =
        "[radiation_correction]\n1 switch\n60\n2 method\ncorr_t.asc\n0\n1.5\nexkorr.asc\n0\nshadow.asc\n0\n1\n4\n";
    struct Case {
        const char* what;
        const std::string& correction;
        int code;
    };
    const Case cases[] = {
        {"every submodel off", lookUpOnly, 0},
        {"the exposure correction uses the temperature", temperatureCorrected, 1050},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text =
            toyRunControlTextWith("[radiation_correction]\n0      switch\n60     time step [min]", c.correction);
        for (const auto& [from, to] :
             {std::pair<std::string, std::string>{"temperature_result.asc\n0      write code",
                                                  "temperature_result.asc\n53     write code"},
              {"50000  maximum distance [m]\n0      anisotropy slope\n1      anisotropy b/a\n-100",
               "1700   maximum distance [m]\n0      anisotropy slope\n1      anisotropy b/a\n-100"}}) {
            const std::size_t at = text.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, from.size(), to);
        }
        ToyCatchment toy(text);
        std::filesystem::create_directory(toy.dir.file("output"));
        const std::string stations = toy.dir.file("input/temperature.txt");
        const std::string rows = readFile(stations);
        const std::size_t first = rows.find("2001 1 1 0 -1.5 -2.0 -2.5");
        ASSERT_NE(first, std::string::npos);
        writeFile(stations, std::string(rows).replace(first, 25, "2001 1 1 0 -9999 -9999 -9999"));
        ASSERT_EQ(toy.init(), 0) << toy.console.str();
        int result = -1;
        const int thrown = toy.result([&] { result = toy.application.run(); });
        if (c.code != 0) {
            EXPECT_EQ(thrown, c.code);
            EXPECT_NE(readFile(toy.dir.file("d.xml"))
                          .find("there is no grid of a previous step to keep, and the model reads temperature"),
                      std::string::npos);
            continue;
        }
        ASSERT_EQ(thrown, 0) << toy.console.str();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(toy.result([&] { toy.application.ClearMemory(); }), 0);
        // The run's mean: row 3, column 5 is reached only by the western
        // station, whose hours 1 and 2 hold -1.0 and 0.5; row 1, column 2 by
        // none.
        std::istringstream mean(readFile(toy.dir.file("output/temperature_result.mit")));
        std::string word;
        for (int header = 0; header < 12; ++header) mean >> word;
        std::vector<double> values;
        for (double value = 0.0; mean >> value;) values.push_back(value);
        ASSERT_EQ(values.size(), 30u);
        EXPECT_NEAR(values[2 * 6 + 4], -0.25, 1e-4);
        EXPECT_EQ(values[0 * 6 + 1], -9999.0);
    }
}
