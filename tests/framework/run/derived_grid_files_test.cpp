/*
 * Checks how grids derived from a source grid are named, registered, written and released again. A
 * name made from the source file goes to createDerivedGrid, which claims a registry entry and
 * returns its index; the test fills the cells through that entry, and writeDerivedGrid puts them
 * on disk. The fixture supplies the temporary directory, the reader and the registry, and
 * gridCount is passed along to count the grids created. Creation has to come first, since both
 * writing and releasing work on the returned index.
 */
#include "framework/run/derived_grid_files.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "controlfile/derived_grid_fixture.h"

using korvo_test::DerivedGridFixture;
using korvo_test::N;

// Only a dot inside the last path component starts a suffix, so run.v2/zone keeps its directory
// whole, and a leading dot as in .zone belongs to the name. Of several suffixes just the last
// goes: zone.tar.gz becomes zone.tar.intern.csx. A variable in angle brackets is dropped together
// with the suffix before it.
TEST(InternFileName, CutsOnlyTheSuffixOfTheFileName) {
    const struct {
        const char* source;
        const char* expected;
    } cases[] = {
        {"zone.asc", "zone.intern.csx"},
        {"zone", "zone.intern.csx"},
        {"run.v2/zone", "run.v2/zone.intern.csx"},
        {"run.v2/zone.asc", "run.v2/zone.intern.csx"},
        {"C:\\data.1\\zone", "C:\\data.1\\zone.intern.csx"},
        {"/data/zone.tar.gz", "/data/zone.tar.intern.csx"},
        {"grids/.zone", "grids/.zone.intern.csx"},
        {"grids.nc<zone>", "grids.intern.csx"},
    };
    for (const auto& c : cases) EXPECT_EQ(internFileName(c.source, ".intern.csx"), c.expected) << c.source;
}

TEST(DerivedGridFiles, WrittenNextToTheSourceGridNotInTheOutputDirectory) {
    DerivedGridFixture f({{1, 2}});
    std::filesystem::create_directory(f.dir.file("run.v2"));
    // The first derived grid lands in entry 3, the lowest one free in this fixture.
    const int index = createDerivedGrid(f.reader, "CellSizeX", "run.v2/zone.intern.csx", kNoFreeGrid, f.gridCount);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(f.gridCount, 1);
    EXPECT_EQ(f.registry.entry(3).gridName, "CellSizeX");
    EXPECT_EQ(f.registry.entry(3).fileName, "run.v2/zone.intern.csx");
    EXPECT_EQ(f.registry.entry(3).outputMode, 0);
    // Rows and columns count from 1, so the single row of two cells is [1][1] and [1][2].
    f.registry.entry(3).grid[1][1] = 7;
    f.registry.entry(3).grid[1][2] = 8;

    EXPECT_EQ(derivedGridPath(f.reader, "run.v2/zone.intern.csx"), f.dir.file("run.v2/zone.intern.csx"));
    writeDerivedGrid(f.reader, index);
    const std::string text = korvo_test::readFile(f.dir.file("run.v2/zone.intern.csx"));
    EXPECT_NE(text.find("ncols\t2\nnrows\t1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n7\t8\n"), std::string::npos) << text;
}

TEST(DerivedGridFiles, RelativeInputDirectoryIsTakenFromTheWorkingDirectory) {
    DerivedGridFixture f({{1}});
    korvo_test::WorkingDir working(f.dir.path());
    f.reader.run.output.InitialStateDirectory = "in/";
    const std::string path = derivedGridPath(f.reader, "zone.intern.cx");
    // The expected path is built while the working directory is still switched; the absolute name
    // below must come back without the in/ prefix.
    EXPECT_EQ(std::filesystem::path(path), std::filesystem::current_path() / "in/zone.intern.cx");
    EXPECT_EQ(derivedGridPath(f.reader, "/abs/zone.intern.cx"), "/abs/zone.intern.cx");
}

TEST(DerivedGridFiles, FullGridTableEndsTheRunWithTheGridsOwnMessage) {
    DerivedGridFixture f({{1}});
    // A name alone marks an entry as taken; no cells are needed to fill the table.
    for (int i = 3; i < kGridTableLimit; ++i) f.registry.entry(i).gridName = "taken";
    EXPECT_EQ(
        thrownCode([&] { createDerivedGrid(f.reader, "slope_aspect", "dem.intern.ex", kNoFreeGridLeft, f.gridCount); }),
        12);
    EXPECT_NE(f.consoleText().find("no free grid left (at position 1000)\n"), std::string::npos);
    // The failed creation must leave the count as it was.
    EXPECT_EQ(f.gridCount, 0);
    for (int i = 3; i < kGridTableLimit; ++i) f.registry.entry(i).gridName.clear();
}

// A derived grid is computed again on every run: a file that holds its text
// already stays untouched (its time stamp too); a file of other content, or
// a longer or shorter one, is written anew.
TEST(DerivedGridFiles, FileHoldingTheSameTextIsNotWrittenAgain) {
    namespace fs = std::filesystem;
    DerivedGridFixture f({{1, 2}});
    const int index = createDerivedGrid(f.reader, "CellSizeX", "zone.intern.csx", kNoFreeGrid, f.gridCount);
    f.registry.entry(3).grid[1][1] = 7;
    f.registry.entry(3).grid[1][2] = 8.25;
    const std::string file = f.dir.file("zone.intern.csx");
    writeDerivedGrid(f.reader, index);
    const std::string text = korvo_test::readFile(file);
    ASSERT_NE(text.find("\n7\t8.25\n"), std::string::npos) << text;

    // Set back a whole day, the time stamp shows a rewrite however coarse the file system's clock
    // is.
    const fs::file_time_type old = fs::last_write_time(file) - std::chrono::hours(24);
    fs::last_write_time(file, old);
    // Cleared so that the value 2 below can only come from the second call, which skips the file
    // but still has to set the header.
    f.reader.fileHeader[0] = 0;
    writeDerivedGrid(f.reader, index);
    EXPECT_EQ(fs::last_write_time(file), old);
    EXPECT_EQ(f.reader.fileHeader[0], 2);  // the header as if written

    // Replacing the last three characters turns the final 8.25 into 8.9. The second variant begins
    // with the complete text, so comparing only that many characters would miss the extra line;
    // the last two are a cut-off file and an empty one.
    const std::string changed[] = {text.substr(0, text.size() - 3) + "9\n", text + "1\n", text.substr(0, 20), ""};
    for (const std::string& content : changed) {
        korvo_test::writeFile(file, content);
        // Writing the changed content renewed the time stamp; without setting it back, the check
        // for a new time would prove nothing.
        fs::last_write_time(file, old);
        writeDerivedGrid(f.reader, index);
        EXPECT_EQ(korvo_test::readFile(file), text);
        EXPECT_NE(fs::last_write_time(file), old);
    }
}

// A grid only the start-up reads goes once it has served, unless a section of
// the control file may ask for it by its name; its entry stays the reader's.
TEST(DerivedGridFiles, StartUpGridIsFreedUnlessTheControlFileNamesIt) {
    const struct {
        const char* controlText;
        bool freed;
    } cases[] = {
        {"[special_output]\nCoordX\n", true},
        {"[special_output]\nCellSizeX\n", false},
    };
    for (const auto& c : cases) {
        DerivedGridFixture f({{1, 2}});
        f.controlFileName = f.dir.write("run.ctl.intern", c.controlText);
        const int index = createDerivedGrid(f.reader, "CellSizeX", "zone.intern.csx", kNoFreeGrid, f.gridCount);
        EXPECT_EQ(releaseStartUpGrid(f.reader, f.controlFileName, index), c.freed) << c.controlText;
        EXPECT_EQ(f.registry.entry(3).grid == nullptr, c.freed) << c.controlText;
        EXPECT_EQ(f.registry.entry(3).gridName, "CellSizeX");
        // The name stays in the entry after release, yet the lookup returns 0 because it no longer
        // has cells.
        EXPECT_EQ(f.reader.findGrid("CellSizeX", false), c.freed ? 0 : index) << c.controlText;
        // The next grid does not take the entry.
        EXPECT_EQ(createDerivedGrid(f.reader, "CellSizeY", "zone.intern.csy", kNoFreeGrid, f.gridCount), 4);
        EXPECT_FALSE(releaseStartUpGrid(f.reader, f.controlFileName, index)) << c.controlText;  // nothing more to free
    }
}
