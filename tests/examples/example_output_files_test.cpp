// Runs of the korvo program on a copy of the example catchment whose outputs
// go to the folder of its inputs: an output named like an input ends the
// start-up with exit 26 and one entry naming both files, and every input
// keeps its content; without such a name the run goes on. The diagnostics
// file and the intern copy of the control file are outputs like any other,
// and a grid an assimilation list names is an input from the start. A
// missing output folder is named at start-up with the reason.
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "../support/korvo_process.h"
#include "../support/test_files.h"
#include "example_copy.h"

using korvo_test::readFile;
using korvo_test::replaceOnce;
using korvo_test::writeFile;

namespace {

const char kOutputFolder[] = "$set $output = output/";

// Every file of the copy and its content.
std::map<std::string, std::string> contents(const korvo_test::TempDir& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.is_regular_file()) files[entry.path().filename().string()] = readFile(entry.path().string());
    return files;
}

}  // namespace

TEST(ExampleCatchment, AnOutputNeverOverwritesAnInput) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> changes;  // of catchment.ctl
        int status;
        std::string entry;  // as the console shows it
        std::string arguments = "catchment.ctl";
        std::vector<std::pair<const char*, const char*>> copies = {};  // file made from another before the run
    };
    const Case cases[] = {
        {"temperature grid named like the elevation model",
         {{"\ntemperature.asc\n", "\nelevation.asc\n"}},
         26,
         "the output file ./elevation.asc (output of the grid temperature) would replace the input file "
         "./elevation.asc (grid) of this run"},
        {"statistics file named like a station file read later",
         {{"temperature_stat.txt 2001", "precipitation.txt 2001"}},
         26,
         "the output file ./precipitation.txt (statistics table) would replace the input file ./precipitation.txt "
         "(station "
         "file) of this run"},
        {"warm-start file named like the control file",
         {{"storage.ftz    warm-start", "catchment.ctl    warm-start"}},
         26,
         "the output file ./catchment.ctl (warm-start file written) would replace the input file catchment.ctl "
         "(control file) of this run"},
        {"snow grid named like the zone grid",
         {{"snow_storage.asc  total", "subbasins.asc  total"}},
         26,
         "the output file ./subbasins.asc (output of the grid snow_storage_total) would replace the input file "
         "./subbasins.asc (grid) of this run"},
        {"statistics file that is a station file through a link",
         {{"temperature_stat.txt 2001", "linked_wind.txt 2001"}},
         26,
         "the output file ./linked_wind.txt (statistics table) would replace the input file ./wind.txt (station file) "
         "of this "
         "run"},
        {"temperature grid named like the snow-survey grid, read after the run's end",
         {{"\ntemperature.asc\n", "\nsnow_survey.asc\n"}},
         26,
         "the output file ./snow_survey.asc (output of the grid temperature) would replace the input file "
         "./snow_survey.asc (grid of the assimilation list snow_survey_list.txt) of this run"},
        {"diagnostics file named like a grid",
         {},
         26,
         "the output file elevation.asc (diagnostics file) would replace the input file ./elevation.asc (grid) of "
         "this run",
         "catchment.ctl -diagfile:elevation.asc"},
        {"diagnostics file named like the zone grid",
         {},
         26,
         "the output file subbasins.asc (diagnostics file) would replace the input file ./subbasins.asc (grid) of "
         "this run",
         "-diagfile:subbasins.asc catchment.ctl"},
        {"diagnostics file named like a station file",
         {},
         26,
         "the output file wind.txt (diagnostics file) would replace the input file ./wind.txt (station file) of "
         "this run",
         "catchment.ctl -diagfile:wind.txt"},
        {"diagnostics file named like the snow-survey grid",
         {},
         26,
         "the output file ./snow_survey.asc (diagnostics file) would replace the input file ./snow_survey.asc (grid "
         "of the assimilation list snow_survey_list.txt) of this run",
         "catchment.ctl -diagfile:./snow_survey.asc"},
        {"intern copy named like the control file of the next run",
         {},
         26,
         "the output file catchment.ctl.intern (intern copy of the control file) would replace the input file "
         "catchment.ctl.intern (control file) of this run",
         "catchment.ctl catchment.ctl.intern",
         {{"catchment.ctl.intern", "catchment.ctl"}}},
        {"intern copy named like a station file",
         {{"\nwind.txt\n", "\ncatchment.ctl.intern\n"}},
         26,
         "the output file catchment.ctl.intern (intern copy of the control file) would replace the input file "
         "./catchment.ctl.intern (station file) of this run",
         "catchment.ctl",
         {{"catchment.ctl.intern", "wind.txt"}}},
        {"no output named like an input", {}, 0, "the end."},
    };
    for (const Case& c : cases) {
        korvo_test::TempDir dir;
        korvo_test::copyExampleForThreeDays(dir);
        std::filesystem::create_hard_link(dir.file("wind.txt"), dir.file("linked_wind.txt"));
        std::string control = readFile(dir.file("catchment.ctl"));
        replaceOnce(control, kOutputFolder, "$set $output = ./");
        for (const auto& [from, to] : c.changes) replaceOnce(control, from, to);
        writeFile(dir.file("catchment.ctl"), control);
        for (const auto& [made, from] : c.copies) std::filesystem::copy_file(dir.file(from), dir.file(made));
        const std::map<std::string, std::string> before = contents(dir);
        const korvo_test::Outcome run = korvo_test::runKorvo(dir.path(), c.arguments);
        EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.console;
        EXPECT_NE(run.console.find(c.entry), std::string::npos) << c.what << "\n" << run.console;
        const std::map<std::string, std::string> after = contents(dir);
        for (const auto& [name, content] : before) {
            const auto kept = after.find(name);
            ASSERT_NE(kept, after.end()) << c.what << ": " << name;
            EXPECT_TRUE(kept->second == content) << c.what << ": " << name << " was changed";
        }
        // A refused run writes no output of its set-up (statistics headers,
        // derived grids) either.
        if (c.status != 0) {
            EXPECT_EQ(after.count("temperature_stat.txt"), 0u) << c.what;
        }
    }
}

// No two outputs share a file: the second would replace the first, and the
// run reported success after losing one. Refused at start-up with 26 naming
// both, before any output of the set-up reaches its folder.
TEST(ExampleCatchment, TwoOutputsNeverShareAFile) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> changes;  // of catchment.ctl
        std::string entry;                                         // as the console shows it
        std::string arguments = "catchment.ctl";
    };
    const Case cases[] = {
        {"the night and the day temperature statistics",
         {{"temperature_night_stat.txt 0", "temperature_stat.txt 2001"}},
         "the output file ./temperature_stat.txt (statistics table) is also the output file ./temperature_stat.txt "
         "(statistics table) of this run: two outputs never share a file"},
        {"the diagnostics file over a statistics table",
         {},
         "the output file ./precipitation_stat.txt (statistics table) is also the output file "
         "./precipitation_stat.txt (diagnostics file) of this run",
         "catchment.ctl -diagfile:./precipitation_stat.txt"},
        {"the warm-start file over a grid output",
         {{"storage.ftz    warm-start", "temperature.asc    warm-start"}},
         "the output file ./temperature.asc (warm-start file written) is also the output file ./temperature.asc "
         "(output of the grid temperature) of this run"},
        {"two grid outputs",
         {{"\ntemperature_night.asc\n0      write code: none", "\ntemperature.asc\n371    write code"}},
         "is also the output file ./temperature.asc (output of the grid temperature"},
        {"the diagnostics file over the runoff table",
         {},
         "the output file ./runoff_stat.txt (statistics table) is also the output file ./runoff_stat.txt (diagnostics "
         "file) of this run",
         "catchment.ctl -diagfile:./runoff_stat.txt"},
        {"two reservoir tables",
         {{"SP 1 (file = lake.txt", "SP 1 (file = reservoir.txt"}},
         "the output file ./reservoir.txt (table of reservoir 1) is also the output file ./reservoir.txt (table of "
         "reservoir 2) of this run"},
        {"the point output over a statistics table",
         {{"filename = stations.txt;", "filename = runoff_stat.txt;"}},
         "is also the output file ./runoff_stat.txt (statistics table) of this run"},
    };
    for (const Case& c : cases) {
        korvo_test::TempDir dir;
        korvo_test::copyExampleForThreeDays(dir);
        std::string control = readFile(dir.file("catchment.ctl"));
        replaceOnce(control, kOutputFolder, "$set $output = ./");
        for (const auto& [from, to] : c.changes) replaceOnce(control, from, to);
        writeFile(dir.file("catchment.ctl"), control);
        const korvo_test::Outcome run = korvo_test::runKorvo(dir.path(), c.arguments);
        EXPECT_EQ(run.status, 26) << c.what << "\n" << run.console;
        EXPECT_NE(run.console.find(c.entry), std::string::npos) << c.what << "\n" << run.console;
        EXPECT_FALSE(std::filesystem::exists(dir.file("temperature.asc"))) << c.what;
    }
}

// A warm start in one folder: the state grids and the warm-start file are
// read at the start from the folder the run writes them to at the end. Each
// carries the state of its own grid or model on, so the end state replaces
// the start state; a grid of another name may still not be written there.
TEST(ExampleCatchment, AWarmStartInOneFolderReplacesItsStartStateByItsEndState) {
    korvo_test::TempDir dir;
    korvo_test::copyExampleForThreeDays(dir);
    std::string control = readFile(dir.file("catchment.ctl"));
    replaceOnce(control, kOutputFolder, "$set $output = ./");
    korvo_test::writeDoubleStateGrids(control);
    writeFile(dir.file("catchment.ctl"), control);
    const korvo_test::Outcome cold = korvo_test::runKorvo(dir.path(), "catchment.ctl");
    ASSERT_EQ(cold.status, 0) << cold.console;
    const std::string coldEnd = readFile(dir.file("snow_solid.asc"));
    const std::string coldStorage = readFile(dir.file("storage.ftz"));

    korvo_test::startWarm(control);
    writeFile(dir.file("catchment.ctl"), control);
    const korvo_test::Outcome warm = korvo_test::runKorvo(dir.path(), "catchment.ctl");
    ASSERT_EQ(warm.status, 0) << warm.console;
    // Three more days of snow and flow: the end state differs from the start.
    EXPECT_TRUE(readFile(dir.file("snow_solid.asc")) != coldEnd);
    EXPECT_TRUE(readFile(dir.file("storage.ftz")) != coldStorage);

    replaceOnce(control, "\ntemperature.asc\n", "\nsnow_solid.asc\n");
    writeFile(dir.file("catchment.ctl"), control);
    const std::string warmEnd = readFile(dir.file("snow_solid.asc"));
    const korvo_test::Outcome other = korvo_test::runKorvo(dir.path(), "catchment.ctl");
    EXPECT_EQ(other.status, 26) << other.console;
    // The temperature grid would replace the start state, and the end state
    // of the snow grid would replace it in turn: two outputs of one file.
    EXPECT_NE(other.console.find("the output file ./snow_solid.asc (output of the grid snowstorage_solid) is also the "
                                 "output file ./snow_solid.asc (output of the grid temperature)"),
              std::string::npos)
        << other.console;
    EXPECT_TRUE(readFile(dir.file("snow_solid.asc")) == warmEnd);
}

TEST(ExampleCatchment, AMissingOutputFolderIsNamedAtStartUp) {
    korvo_test::TempDir dir;
    korvo_test::copyExampleForThreeDays(dir);
    std::string control = readFile(dir.file("catchment.ctl"));
    replaceOnce(control, kOutputFolder, "$set $output = results/");
    writeFile(dir.file("catchment.ctl"), control);
    const korvo_test::Outcome run = korvo_test::runKorvo(dir.path(), "catchment.ctl");
    EXPECT_EQ(run.status, 26) << run.console;
    EXPECT_NE(run.console.find("the output folder results/ (DefaultOutputDirectory of [output_interval]) cannot be "
                               "used: No such file or directory; create it before the run"),
              std::string::npos)
        << run.console;
    // Nothing of the run's set-up was written beside the inputs.
    EXPECT_FALSE(std::filesystem::exists(dir.file("results")));
}
