// The application with the parts Korvo has, on the toy catchment.
#include <gtest/gtest.h>

#include <sstream>

#include "framework/diagnostics_stream.h"
#include "framework/modell_application.h"
#include "framework/toy_run.h"
#include "support/test_files.h"

using korvo_test::readFile;
using korvo_test::TempDir;
using korvo_test::WorkingDir;
using korvo_test::writeFile;

namespace {

// The toy run in a fresh working directory, its control file possibly edited.
struct ToyCatchment {
    // The order of these members matters. The directory must exist before the process enters it
    // and before diag opens its file there, and diag needs the console. Destruction runs
    // backwards, so the application goes first, while its stream, the working directory and the
    // files are still there.
    TempDir dir;
    WorkingDir working{dir.path()};
    std::ostringstream console;
    DiagnosticsStream diag{console, dir.file("d.xml"), 4};
    ModellApplication application;

    // The members are complete when this body runs, so the input is copied into a directory that
    // is already the working directory.
    explicit ToyCatchment(const std::string& controlText = korvo_test::toyRunControlText()) {
        korvo_test::copyToyRunInput(dir.path());
        writeFile(controlFile(), controlText);
    }
    std::string controlFile() const { return dir.file("toy.ctl"); }
    // The integer that call throws, or 0.
    template <class Call>
    int result(Call call) {
        // Only an int is caught; an exception of another type passes on and fails the test. Since
        // 0 stands for no throw, call must hand its own return value out through a capture.
        try {
            call();
        } catch (int code) {
            return code;
        }
        return 0;
    }
    int init() {
        // The name is kept in a local because argv points into its characters, which must last
        // until init returns.
        const std::string name = controlFile();
        const char* argv[] = {"korvo", name.c_str()};
        return result([&] { application.init(&diag, 2, argv, 1); });
    }
};

}  // namespace

// In both rounds the position equals argc, one past the last valid index of the arguments passed.
TEST(ModellApplicationToy, InitWithoutControlFileThrows2) {
    TempDir dir;
    std::ostringstream console;
    DiagnosticsStream diag(console, dir.file("d.xml"), 4);
    const char* argv[] = {"korvo", "x.ctl"};
    for (int argc : {1, 2}) {
        ModellApplication application;
        const int position = argc == 1 ? 1 : 2;  // no argument at all / beyond the last argument
        EXPECT_THROW(application.init(&diag, argc, argv, position), int);
    }
    EXPECT_NE(console.str().find("usage: korvovcz"), std::string::npos);
}

TEST(ModellApplicationToy, StartUpAndShutDownWithTheReaderInterpolatorsAndTracerSetUp) {
    ToyCatchment toy;
    ASSERT_EQ(toy.init(), 0) << toy.console.str();
    EXPECT_EQ(toy.application.internFileName(), toy.controlFile() + ".intern");
    EXPECT_NE(readFile(toy.controlFile() + ".intern").find("[substance_transport]\n0"), std::string::npos);
    const HandOverSettings& settings = toy.application.settings();
    EXPECT_EQ(settings.meteoCount, 2);
    EXPECT_EQ(settings.ncols, 6);
    EXPECT_EQ(settings.nrows, 5);
    EXPECT_EQ(settings.gridTable, toy.application.gridTable()->entries());
    // The interpolators' result grids follow the reader's grids (entries 1 to N+2).
    GridTable& table = *toy.application.gridTable();
    // With N standard grids the reader holds entries 1 to N+2, so the first interpolator follows
    // at N+3. For N = 5 that gives temperature at 8 and precipitation at 9.
    const int first = settings.standardGridCount + 3;
    EXPECT_EQ(table[first].gridName, "temperature");
    EXPECT_EQ(table[first + 1].gridName, "precipitation");
    EXPECT_NE(table[first].grid, nullptr);

    // After this call the application has no grid table any more, so the references taken above
    // are not used below; only the console text is examined.
    toy.application.ClearMemory();
    EXPECT_EQ(toy.application.gridTable(), nullptr);
    const std::string console = toy.console.str();
    EXPECT_NE(console.find("free memory ...\n"), std::string::npos);
    // Positions in the console text stand for the order of the teardown: the interpolators go
    // first, then tracer_ini, then defaults.
    EXPECT_LT(console.find("deleting interpolator for temperature"), console.find("meteointerpolators are freed..."));
    EXPECT_LT(console.find("meteointerpolators are freed..."), console.find("deleting module tracer_ini"));
    EXPECT_LT(console.find("deleting module tracer_ini"), console.find("deleting module defaults"));
    EXPECT_EQ(console.substr(console.size() - std::string("o.k.\n\nthe end.\n").size()), "o.k.\n\nthe end.\n");
}

TEST(ModellApplicationToy, RunsToTheEndOfItsStationData) {
    ToyCatchment toy;
    ASSERT_EQ(toy.init(), 0) << toy.console.str();
    // The -1 stays if run throws before it returns, so a thrown code and a returned result can be
    // told apart.
    int result = -1;
    const int thrown = toy.result([&] { result = toy.application.run(); });
    EXPECT_EQ(thrown, 0) << toy.console.str();
    EXPECT_EQ(result, 0);
    // The grids hold the last row (hour 2): inverse distance weighting of
    // temperatures 0.5, 0.0, -0.5 and the nearest of precipitations 0.0, 0.0, 0.1.
    GridTable& table = *toy.application.gridTable();
    const HandOverSettings& settings = toy.application.settings();
    const int first = settings.standardGridCount + 3;
    // Entry 1 is the zone grid, which decides the cells to look at; those without a zone are
    // skipped, as no result is expected there.
    const Grid zones = table[1].grid;
    int cells = 0;
    for (int r = 1; r <= settings.nrows; ++r)
        for (int c = 1; c <= settings.ncols; ++c) {
            if (!(zones[r][c] > settings.nodata)) continue;
            ++cells;
            // Inverse distance weighting is a mean with positive weights, so no cell can leave the
            // range of the station values, -0.5 to 0.5.
            EXPECT_GE(table[first].grid[r][c], -0.5) << r << "," << c;
            EXPECT_LE(table[first].grid[r][c], 0.5) << r << "," << c;
            const double precipitation = table[first + 1].grid[r][c];
            // The nearest station's value is taken over without arithmetic, so it can be compared
            // exactly: a cell holds 0.0 or 0.1 and nothing between.
            EXPECT_TRUE(precipitation == 0.0 || precipitation == 0.1) << r << "," << c << ": " << precipitation;
        }
    // Without this check a zone grid with no valid cell would pass, since the loop would have
    // compared nothing.
    EXPECT_GT(cells, 0);
    EXPECT_EQ(toy.result([&] { toy.application.ClearMemory(); }), 0);
}

TEST(ModellApplicationToy, MissingRequiredSectionEndsTheRunWith17) {
    for (const char* section : {"[output_interval]", "[model_time]", "[substance_transport]"}) {
        std::string text = korvo_test::toyRunControlText();
        const std::size_t at = text.find(section);
        ASSERT_NE(at, std::string::npos);
        // Only the heading is changed and the section's data stay in place, so the reader searches
        // to the end of the file for the name and reports (EOF).
        text.replace(at, std::string(section).size(), "[renamed]");
        ToyCatchment toy(text);
        EXPECT_EQ(toy.init(), 17) << section;
        const std::string entry = std::string("error in control file, ") + section + "; (EOF)not found!";
        EXPECT_NE(toy.console.str().find(entry + "\nexceptions in ModellApplication::init() caught!\n"),
                  std::string::npos)
            << toy.console.str();
        // The file is read while the stream is still open, so the entry must have reached the disk
        // by the time init has failed.
        const std::string file = readFile(toy.dir.file("d.xml"));
        EXPECT_NE(file.find("\t<line level=\"0\" description= \"" + entry + "\"/>\n"), std::string::npos) << file;
    }
}
