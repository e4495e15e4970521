// The registry of the files a run reads and writes: no output may replace an
// input, whatever the spelling of the two names; outputs written while the
// run is set up reach their places only after that check; a missing output
// folder is named with the reason.
#include "framework/run/run_files.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "framework/diagnostics/exit_codes.h"
#include "framework/framework_test_support.h"

using korvo_test::readFile;

namespace {

// What thrownCode gives for a call that returns.
constexpr int kAccepted = -1;

void writeThrough(const std::string& target, const std::string& text, const char* mode = "w") {
    std::FILE* file = std::fopen(target.c_str(), mode);
    ASSERT_NE(file, nullptr) << target;
    std::fputs(text.c_str(), file);
    std::fclose(file);
}

}  // namespace

// An output that is an input is refused at the end of the set-up, and the
// input keeps its content: the same name, the same file through another
// spelling or a link. Other outputs are written in their places.
TEST(RunFiles, AnOutputThatIsAnInputIsRefusedBeforeItIsWritten) {
    struct Case {
        const char* what;
        std::string output;  // relative to the test folder
        int status;
    };
    const Case cases[] = {
        {"the same name", "elevation.asc", exit_code::kOutputRefused},
        {"with ./ in it", "./elevation.asc", exit_code::kOutputRefused},
        {"through a folder and ..", "sub/../elevation.asc", exit_code::kOutputRefused},
        {"a symbolic link to it", "symbolic.asc", exit_code::kOutputRefused},
        {"a hard link to it", "hard.asc", exit_code::kOutputRefused},
        {"another file", "temperature.asc", kAccepted},
    };
    for (const Case& c : cases) {
        korvo_test::TempDir dir;
        CapturedDiagnostics diag;
        std::filesystem::create_directory(dir.file("sub"));
        const std::string input = dir.write("elevation.asc", "the elevation model\n");
        std::filesystem::create_symlink(input, dir.file("symbolic.asc"));
        std::filesystem::create_hard_link(input, dir.file("hard.asc"));
        const std::string output = dir.file(c.output);
        int status = kAccepted;
        {
            RunFiles files(diag.stream());
            files.makeCurrent();
            noteRunInput(input, "grid");
            writeThrough(outputTarget(output, "output of the grid temperature"), "a temperature grid\n");
            status = thrownCode([&] { files.finishSetUp(); });
        }
        EXPECT_EQ(status, c.status) << c.what << "\n" << diag.console();
        EXPECT_EQ(readFile(input), "the elevation model\n") << c.what;
        if (c.status == kAccepted) {
            EXPECT_EQ(readFile(output), "a temperature grid\n") << c.what;
        } else {
            EXPECT_NE(diag.console().find("the output file " + output +
                                          " (output of the grid temperature) would replace the input file " + input +
                                          " (grid) of this run"),
                      std::string::npos)
                << c.what << "\n"
                << diag.console();
        }
        EXPECT_EQ(RunFiles::current(), nullptr) << c.what;
    }
}

// An output whose name is known at the start but that is written later (the
// warm-start file, a grid of the end of the run) is checked at the end of
// the set-up as well; after it, each file opened for writing is checked at
// once (a dated name collides only when it is an input's). The warm-start
// file alone may be read at the start and replaced at the end.
TEST(RunFiles, NamesKnownAtTheStartAndNamesOfTheTimeLoop) {
    struct Case {
        const char* what;
        RunFileKind inputKind;
        RunFileKind outputKind;
        bool atStart;  // noted at the start, or opened in the time loop
        int status;
    };
    const Case cases[] = {
        {"warm-start file read and written", RunFileKind::WarmStart, RunFileKind::WarmStart, true, kAccepted},
        {"warm-start file written over the control file", RunFileKind::Other, RunFileKind::WarmStart, true,
         exit_code::kOutputRefused},
        {"an end-of-run grid over a grid", RunFileKind::Other, RunFileKind::Other, true, exit_code::kOutputRefused},
        {"a dated grid over a grid", RunFileKind::Other, RunFileKind::Other, false, exit_code::kOutputRefused},
        {"the warm-start file at the end", RunFileKind::WarmStart, RunFileKind::WarmStart, false, kAccepted},
    };
    for (const Case& c : cases) {
        korvo_test::TempDir dir;
        CapturedDiagnostics diag;
        const std::string file = dir.write("state.txt", "the start\n");
        RunFiles files(diag.stream());
        files.makeCurrent();
        noteRunInput(file, "input", c.inputKind);
        if (c.atStart) files.noteOutput(file, "output", c.outputKind);
        int status = thrownCode([&] { files.finishSetUp(); });
        if (!c.atStart && status == kAccepted) status = thrownCode([&] { outputTarget(file, "output", c.outputKind); });
        EXPECT_EQ(status, c.status) << c.what << "\n" << diag.console();
        EXPECT_EQ(readFile(file), "the start\n") << c.what;
    }
}

// No two outputs share a file: the day and the night statistics, two
// reservoir tables, the warm-start file or the diagnostics file and a table,
// two grid outputs. The second of two owners that name one file (however it
// is spelt) is refused with 26 naming both, at start-up or when it is first
// opened in the time loop; the writers of one output (the three sections of
// the warm-start file, a table appended to later) and the writers that name
// no owner (the logs) share their file.
TEST(RunFiles, TwoOutputsNeverShareAFile) {
    struct Opened {
        const char* name;
        const char* role;
        const char* owner;
        bool appends;
    };
    struct Case {
        const char* what;
        std::vector<Opened> setUp;     // opened while the run is set up
        std::vector<Opened> timeLoop;  // opened afterwards
        int status;
        std::string entry;
    };
    const Case cases[] = {
        {"two statistics tables",
         {{"temp_stat.txt", "statistics table", "table 1", false},
          {"./temp_stat.txt", "statistics table", "table 2", false}},
         {},
         exit_code::kOutputRefused,
         "the output file <dir>/./temp_stat.txt (statistics table) is also the output file <dir>/temp_stat.txt "
         "(statistics table) of this run: two outputs never share a file"},
        {"the diagnostics file over a table",
         {{"runoff_stat.txt", "diagnostics file", "diagnostics file", false},
          {"runoff_stat.txt", "statistics table", "table 1", false}},
         {},
         exit_code::kOutputRefused,
         "the output file <dir>/runoff_stat.txt (statistics table) is also the output file <dir>/runoff_stat.txt "
         "(diagnostics file)"},
        {"the warm-start file over a grid output",
         {{"out.asc", "output of the grid snow", "output of the grid snow", false},
          {"out.asc", "warm-start file written", kWarmStartOwner, false}},
         {},
         exit_code::kOutputRefused,
         "(warm-start file written) is also the output file <dir>/out.asc (output of the grid snow)"},
        {"a reservoir table first opened in the time loop",
         {{"sp.txt", "table of reservoir 1", "table 1", false}},
         {{"sub/../sp.txt", "table of reservoir 2", "table 2", false}},
         exit_code::kOutputRefused,
         "the output file <dir>/sub/../sp.txt (table of reservoir 2) is also the output file <dir>/sp.txt (table of "
         "reservoir 1)"},
        {"the sections of the warm-start file",
         {{"state.ftz", "warm-start file written", kWarmStartOwner, false}},
         {{"state.ftz", "warm-start file written", kWarmStartOwner, false},
          {"state.ftz", "warm-start file written", kWarmStartOwner, true}},
         kAccepted,
         ""},
        {"a table appended to later",
         {{"sp.txt", "table of reservoir 1", "table 1", false}},
         {{"sp.txt", "table of reservoir 1", "table 1", true}},
         kAccepted,
         ""},
        {"logs that parts append to",
         {{"modell.log", "soil log", "", true}, {"modell.log", "model log", "", true}},
         {},
         kAccepted,
         ""},
    };
    for (const Case& c : cases) {
        korvo_test::TempDir dir;
        CapturedDiagnostics diag;
        std::filesystem::create_directory(dir.file("sub"));
        RunFiles files(diag.stream());
        files.makeCurrent();
        const auto open = [&](const Opened& o) {
            writeThrough(outputTarget(dir.file(o.name), o.role, RunFileKind::Other, o.appends, o.owner), "rows\n",
                         o.appends ? "a" : "w");
        };
        int status = thrownCode([&] {
            for (const Opened& o : c.setUp) open(o);
            files.finishSetUp();
            for (const Opened& o : c.timeLoop) open(o);
        });
        EXPECT_EQ(status, c.status) << c.what << "\n" << diag.console();
        if (!c.entry.empty()) {
            std::string entry = c.entry;
            for (std::size_t at; (at = entry.find("<dir>")) != std::string::npos;) entry.replace(at, 5, dir.path());
            EXPECT_NE(diag.console().find(entry), std::string::npos) << c.what << "\n"
                                                                     << entry << "\n"
                                                                     << diag.console();
        }
    }
}

// A list file names files read later, in the time loop (the surveys of an
// assimilation list, the grids of an input list): each is an input from the
// start, so an output of the set-up may not replace it. So are the dated
// files of a grid read anew periodically.
TEST(RunFiles, FilesThatAListOrADateNamesAreInputsFromTheStart) {
    struct Case {
        const char* what;
        const char* output;
        int status;
    };
    const Case cases[] = {
        {"a grid of a list row", "survey.asc", exit_code::kOutputRefused},
        {"a grid behind a further column", "radar.asc", exit_code::kOutputRefused},
        {"a word of the header", "header.asc", kAccepted},
        {"a dated file of a periodic grid", "lai.asc_2020011524", exit_code::kOutputRefused},
        {"a file named like one but not dated", "lai.asc_20200115", kAccepted},
    };
    for (const Case& c : cases) {
        korvo_test::TempDir dir;
        CapturedDiagnostics diag;
        for (const char* grid : {"survey.asc", "radar.asc", "header.asc", "lai.asc_2020011524", "lai.asc_20200115"})
            dir.write(grid, "a grid\n");
        const std::string surveys =
            dir.write("surveys.txt", "free text\nYYYY MM DD HH header.asc\n2020 2 15 24 survey.asc\n");
        const std::string radar = dir.write("radar.txt", "1\n2\n3\n4\n5\n2020 1 1 1 7 radar.asc\n");
        const auto inFolder = [&](const std::string& name) { return dir.file(name); };
        int status = kAccepted;
        {
            RunFiles files(diag.stream());
            files.makeCurrent();
            noteRunListedInputs(surveys, 3, 4, "grid of the assimilation list", inFolder);
            noteRunListedInputs(radar, 6, 5, "grid of the input list", inFolder);
            noteRunDatedInputs(dir.file("lai.asc"), "periodic file");
            writeThrough(outputTarget(dir.file(c.output), "output"), "an output\n");
            status = thrownCode([&] { files.finishSetUp(); });
        }
        EXPECT_EQ(status, c.status) << c.what << "\n" << diag.console();
        EXPECT_EQ(readFile(dir.file(c.output)), c.status == kAccepted ? "an output\n" : "a grid\n") << c.what;
    }
}

// The records of a run (the diagnostics file, the intern copy of the control
// file) are written from the start: one named like an input is refused as
// soon as both are known, in either order. A set-up that fails for another
// reason still puts the intern copy in its place; the one it reads from
// while it is set up is its stand-in.
TEST(RunFiles, RecordsOfTheRun) {
    for (const bool inputFirst : {true, false}) {
        korvo_test::TempDir dir;
        CapturedDiagnostics diag;
        const std::string station = dir.write("run.ctl.intern", "a station file\n");
        RunFiles files(diag.stream());
        files.makeCurrent();
        const int status = thrownCode([&] {
            if (inputFirst) noteRunInput(station, "station file");
            writeThrough(outputTarget(station, "intern copy of the control file", RunFileKind::Record), "a copy\n");
            if (!inputFirst) noteRunInput(station, "station file");
        });
        EXPECT_EQ(status, exit_code::kOutputRefused) << inputFirst << "\n" << diag.console();
        EXPECT_NE(diag.console().find("the output file " + station +
                                      " (intern copy of the control file) would "
                                      "replace the input file " +
                                      station + " (station file) of this run"),
                  std::string::npos)
            << diag.console();
        EXPECT_EQ(readFile(station), "a station file\n") << inputFirst;
    }
    korvo_test::TempDir dir;
    CapturedDiagnostics diag;
    const std::string intern = dir.file("run.ctl.intern");
    const std::string table = dir.file("table.txt");
    {
        RunFiles failed(diag.stream());
        failed.makeCurrent();
        const std::string standIn = outputTarget(intern, "intern copy of the control file", RunFileKind::Record);
        writeThrough(standIn, "a copy\n");
        EXPECT_EQ(runReadPath(intern), standIn);
        writeThrough(outputTarget(table, "table"), "header\n");
    }
    EXPECT_EQ(readFile(intern), "a copy\n");
    EXPECT_FALSE(std::filesystem::exists(table));
}

// While the run is set up nothing reaches the output folder: a set-up that
// fails leaves no file behind; one that ends puts every stand-in in its
// place, also what a writer appended to a file it opened again.
TEST(RunFiles, OutputsOfTheSetUpReachTheirPlacesOnlyAtItsEnd) {
    korvo_test::TempDir dir;
    CapturedDiagnostics diag;
    const std::string table = dir.file("table.txt");
    const std::string log = dir.write("model.log", "an earlier run\n");
    {
        RunFiles failed(diag.stream());
        failed.makeCurrent();
        writeThrough(outputTarget(table, "table"), "header\n");
        EXPECT_TRUE(failed.settingUp());
    }
    EXPECT_FALSE(std::filesystem::exists(table));

    RunFiles files(diag.stream());
    files.makeCurrent();
    const std::string target = outputTarget(table, "table");
    EXPECT_NE(target, table);
    writeThrough(target, "header\n");
    writeThrough(outputTarget(table, "table", RunFileKind::Other, true), "row 1\n", "a");
    writeThrough(outputTarget(log, "model log", RunFileKind::Other, true), "this run\n", "a");
    EXPECT_FALSE(std::filesystem::exists(table));
    EXPECT_EQ(thrownCode([&] { files.finishSetUp(); }), kAccepted) << diag.console();
    EXPECT_FALSE(files.settingUp());
    EXPECT_EQ(readFile(table), "header\nrow 1\n");
    EXPECT_EQ(readFile(log), "an earlier run\nthis run\n");
    EXPECT_EQ(outputTarget(table, "table"), table);
}

// A missing output folder ends the start-up with one FATAL entry that names
// it and says why; so does a file in its place. A run that writes nothing
// into its DefaultOutputDirectory does not need it.
TEST(RunFiles, AnOutputFolderThatCannotBeUsedIsNamedWithTheReason) {
    struct Case {
        const char* what;
        const char* setting;      // the DefaultOutputDirectory
        const char* tableFolder;  // where the one output goes
        std::string reason;       // empty: accepted
    };
    const Case cases[] = {
        {"missing DefaultOutputDirectory", "missing", "missing",
         "the output folder {missing} (DefaultOutputDirectory of [output_interval]) cannot be used: No such file or "
         "directory; create it before the run"},
        {"a file as DefaultOutputDirectory", "plain.txt", "plain.txt",
         "the output folder {plain.txt} (DefaultOutputDirectory of [output_interval]) is not a folder"},
        {"missing folder of one output", "", "missing",
         "the output folder {missing} (table {missing/table.txt}) cannot be used: No such file or directory"},
        {"missing DefaultOutputDirectory that receives nothing", "missing", "sub", ""},
    };
    for (const Case& c : cases) {
        korvo_test::TempDir dir;
        CapturedDiagnostics diag;
        dir.write("plain.txt", "no folder\n");
        std::filesystem::create_directory(dir.file("sub"));
        RunFiles files(diag.stream());
        files.makeCurrent();
        const std::string setting = *c.setting ? dir.file(c.setting) : std::string();
        const std::string table = dir.file(std::string(c.tableFolder) + "/table.txt");
        const int status = thrownCode([&] {
            writeThrough(outputTarget(table, "table"), "header\n");
            files.requireOutputFolder(setting);
            files.finishSetUp();
        });
        std::string reason = c.reason;
        for (std::size_t at = reason.find('{'); at != std::string::npos; at = reason.find('{')) {
            const std::size_t end = reason.find('}', at);
            reason.replace(at, end - at + 1, dir.file(reason.substr(at + 1, end - at - 1)));
        }
        const std::vector<std::string> fatal = diag.entries(0);
        if (reason.empty()) {
            EXPECT_EQ(status, kAccepted) << c.what << "\n" << diag.console();
            EXPECT_EQ(readFile(table), "header\n") << c.what;
            continue;
        }
        EXPECT_EQ(status, exit_code::kOutputRefused) << c.what;
        ASSERT_EQ(fatal.size(), 1u) << c.what << "\n" << diag.console();
        EXPECT_NE(fatal[0].find(reason), std::string::npos) << c.what << "\n" << fatal[0] << "\n" << reason;
        EXPECT_FALSE(std::filesystem::exists(table)) << c.what;
    }
}
