/*
 * Checks a point output that reads single cells of registered grids at each step and writes them
 * as tab-separated rows to text files. Each test writes a control section as text, registers the
 * grids it refers to, builds a SpecialOutputClass from both and compares the exit code, the
 * console text or the file left on disk. Data rows pass through a buffer: appendRows takes the
 * values, and they reach the file when the buffer fills, on flushAll or on deletion. Grids
 * therefore have to be registered before the build, and file contents are compared only after one
 * of those three events.
 */
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "framework/grids/grid_memory.h"
#include "output/output_fixture.h"
#include "output/special_output_class.h"

namespace {

using korvo_test::countOf;
using korvo_test::readFile;

// The section with one file of the given entities.
std::string section(const std::string& entities, const std::string& fileName = "points.txt") {
    // The entities go in after the filename and inside the file block, so a caller can also slip
    // in items of the file itself, for example a second "filename = other.txt;". The text given
    // has to end in a line break, because the closing brace follows directly.
    return "[special_output]\n1\n60\nnumfiles = 1;\nfile {\n header = station_values;\n filename = " + fileName +
           ";\n" + entities + "}\n";
}

// One run directory and at most one output per test. build may be called repeatedly, and each call
// replaces the control text and the output but keeps the grids registered in run.
class SpecialOutputTest : public ::testing::Test {
protected:
    // Builds the point output from `content`; returns the thrown code, -1 when built.
    int build(const std::string& content) {
        // The control text has to be in place before the constructor runs, since the output is
        // built from the run's settings.
        run.control(content);
        // The old output is deleted before the new one is built. Otherwise the assignment would
        // delete it only after the new one had created its files, and its buffered rows could end
        // up in a new file of the same name.
        output.reset();
        // When the constructor throws, the assignment does not happen and output stays null. Tests
        // therefore assert -1 before they use output.
        return thrownCode([&] { output = std::make_unique<SpecialOutputClass>(run.diag.stream(), run.settings); });
    }
    // Declared before output so that it is destroyed after it: the output was given this run's
    // stream and settings and may still write rows while it is deleted.
    OutputRun run;
    std::unique_ptr<SpecialOutputClass> output;
};

}  // namespace

// The header cell shows the chosen cell as symbol/column/row, with rows counted from the north.
// The grid spans x 1000 to 1400 and y 2000 to 2300 in 4 columns and 3 rows, so a cell is 100 wide.
// For x = 1150 and y = 2250 that gives column 2, row 1, hence "T/2/1".
TEST_F(SpecialOutputTest, PutsPointsIntoTheCellsOnTheGridEdges) {
    struct Case {
        const char* what;
        const char* x;
        const char* y;
        int code;          // -1: built
        std::string text;  // the header cell, or the FATAL text
    };
    // The eastern and southern edges belong to the grid, the western and northern ones do not.
    // This follows from the border rule: a point on a border goes to the cell west or north of it,
    // so x = 1200 is column 2, while x = 1000 would need a column 0.
    const Case cases[] = {
        {"inside", "1150", "2250", -1, "T/2/1"},
        {"eastern edge", "1400", "2150", -1, "T/4/2"},
        {"southern edge", "1050", "2000", -1, "T/1/3"},
        {"south-eastern corner", "1400", "2000", -1, "T/4/3"},
        {"on a cell border: the western and northern cell", "1200", "2100", -1, "T/2/2"},
        {"north-western corner inside", "1000.5", "2299.9", -1, "T/1/1"},
        {"western edge", "1000", "2150", 1008,
         "x-coordinate 1000, defined as point 0 for entity temperature, is located outside the actual grid."},
        {"northern edge", "1050", "2300", 1008,
         "y-coordinate 2300, defined as point 0 for entity temperature, is located outside the actual grid."},
        {"east of the grid", "1450", "2150", 1008, "x-coordinate 1450, defined as point 0"},
        {"columns are checked before rows", "999", "1999", 1008, "x-coordinate 999,"},
        // Far beyond the grid: no column or row of int range.
        {"1e30 east", "1e30", "2150", 1008,
         "x-coordinate 1e+30, defined as point 0 for entity temperature, is located outside the actual grid. The "
         "grid spans x from 1000 to 1400."},
        {"1e30 south", "1050", "-1e30", 1008,
         "y-coordinate -1e+30, defined as point 0 for entity temperature, is located outside the actual grid. The "
         "grid spans y from 2000 to 2300."},
    };
    TestGrid temperature{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    run.registerGrid(5, "temperature", temperature.grid());
    for (const Case& c : cases) {
        const std::string entity =
            std::string(" entity { ID = temperature; Symbol = T; Xcoords = ") + c.x + "; Ycoords = " + c.y + "; }\n";
        // The assertion stops the whole test at the first wrong code, because the checks below
        // read either a file or a message that exists only for the expected outcome.
        ASSERT_EQ(build(section(entity)), c.code) << c.what << run.console();
        if (c.code < 0) {
            // The four date columns with their tabs take 12 characters. For "T/2/1" the comparison
            // covers 12 + 5 + 1 = 18 characters, and the line break at the end proves that no
            // further column follows.
            EXPECT_EQ(readFile(run.dir.file("points.txt")).substr(0, 12 + c.text.size() + 1),
                      "YY\tMM\tDD\tHH\t" + c.text + "\n")
                << c.what;
        } else {
            // Only containment is checked, so a case may give just the start of its message, as
            // "x-coordinate 999," does.
            EXPECT_TRUE(contains(run.console(), "Error in section [special_output]: " + c.text))
                << c.what << run.console();
        }
    }
}

TEST_F(SpecialOutputTest, WritesOneRowPerStepBehindItsHeaderLines) {
    TestGrid temperature{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    run.registerGrid(5, "temperature", temperature.grid());
    // A stack of 2 layers over the grid: value = 100 x layer + column.
    std::vector<std::vector<std::vector<double>>> layers(4, std::vector<std::vector<double>>(5, {0, 0, 0}));
    // Rows and columns count from 1, so index 0 stays unused in each dimension. The tables only
    // point into layers; none of the vectors may be resized once the pointers are taken.
    std::vector<std::vector<double*>> cells(4, std::vector<double*>(5));
    std::vector<double**> stackRows(4);
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 4; ++c) {
            // Entry 0 is a filler because levels count from 1 as well. Level 2 in column 2 reads
            // 202, level 1 in column 3 reads 103.
            layers[r][c] = {0, 100.0 + c, 200.0 + c};
            cells[r][c] = layers[r][c].data();
        }
        stackRows[r] = cells[r].data();
    }
    run.registerGrid(6, "soil_layers", temperature.grid(), stackRows.data(), 2);
    // Coordinates may be separated by blanks or by a comma, and the n-th X, Y and Level belong
    // together. The third entity names a grid that was never registered: the build still succeeds
    // and its three columns hold -9999.
    const std::string entities =
        " entity { ID = temperature; Symbol = T; Xcoords = 1050 1350; Ycoords = 2250, 2050; }\n"
        " entity { ID = soil_layers; Symbol = W; Xcoords = 1150 1250; Ycoords = 2150 2150; Level = 2 1; }\n"
        " entity { ID = not_registered; Symbol = N; Xcoords = 1050 1150 1250; Ycoords = 2050 2050 2050; }\n";
    ASSERT_EQ(build(section(entities)), -1) << run.console();
    for (int step = 1; step <= 3; ++step) {
        // The cell changes before each call while nothing is flushed in between. The rows 0.5, 1
        // and 1.5 thus show that values are taken at appendRows and not when the file is written.
        temperature.grid()[1][1] = 0.5 * step;
        output->appendRows(StepDate{2020, 1, step, 24});
    }
    // Nothing is written before the buffer is full or flushed.
    const std::string header =
        "YY\tMM\tDD\tHH\tT/1/1\tT/4/3\tW/2/2/2\tW/3/2/1\tN/1/3\tN/2/3\tN/3/3\n"
        "station_values\n"
        "YY\tMM\tDD\tHH\tT/1050/2250\tT/1350/2050\tW/1150/2150/2\tW/1250/2150/1\tN/1050/2050\tN/1150/2050\t"
        "N/1250/2050\n";
    EXPECT_EQ(readFile(run.dir.file("points.txt")), header);
    output->flushAll();
    EXPECT_EQ(readFile(run.dir.file("points.txt")), header +
                                                        "2020\t1\t1\t24\t0.5\t12\t202\t103\t-9999\t-9999\t-9999\n"
                                                        "2020\t1\t2\t24\t1\t12\t202\t103\t-9999\t-9999\t-9999\n"
                                                        "2020\t1\t3\t24\t1.5\t12\t202\t103\t-9999\t-9999\t-9999\n");
    // The three buffered rows count as 216 bytes, 72 for each row of seven values.
    EXPECT_TRUE(contains(run.console(), "write " + run.dir.file("points.txt") + "(216 of 2097152 buffer-bytes)\n"))
        << run.console();
    // One message for the entity, although it has three points and three steps were written.
    EXPECT_EQ(countOf(run.console(),
                      "point output: the run has no grid not_registered for entity N; its columns "
                      "hold -9999\n"),
              1);
    // Rows written are not written again, also not when the part is deleted.
    output.reset();
    EXPECT_EQ(countOf(readFile(run.dir.file("points.txt")), "2020\t"), 3);
}

// Points beside the catchment's columns of a grid that keeps only those
// read as missing; the points inside read their cells.
TEST_F(SpecialOutputTest, PointsBesideTheHeldColumnsOfAGridAreMissing) {
    GridMemory memory;
    // Entry 0 is unused. Row 1 holds columns 2 to 3, row 2 holds none (its last column lies before
    // its first) and row 3 holds all four.
    const RowRange ranges[] = {{}, {2, 3}, {0, -1}, {1, 4}};
    Grid grid = memory.spanMatrix(ranges, 3, 4);
    // Only held cells may be written, so the loop follows the ranges; for row 2 it does not run at
    // all. The values name their place: row 3, column 4 holds 34.
    for (int r = 1; r <= 3; ++r)
        for (int c = ranges[r].first; c <= ranges[r].last; ++c) grid[r][c] = 10.0 * r + c;
    run.registerGrid(5, "temperature", grid);
    // The points fall on row/column 1/1, 1/2, 1/4, 2/2 and 3/4. Only 1/2 and 3/4 are held, so the
    // row reads -9999, 12, -9999, -9999, 34.
    const std::string entity =
        " entity { ID = temperature; Symbol = T; Xcoords = 1050 1150 1350 1150 1350; Ycoords = 2250 2250 2250 "
        "2150 2050; }\n";
    ASSERT_EQ(build(section(entity)), -1) << run.console();
    output->appendRows(StepDate{2020, 1, 1, 24});
    output->flushAll();
    const std::string text = readFile(run.dir.file("points.txt"));
    EXPECT_NE(text.find("2020\t1\t1\t24\t-9999\t12\t-9999\t-9999\t34\n"), std::string::npos) << text;
    // The output goes before the grid's memory is freed, so nothing that refers to the cells
    // outlives them.
    output.reset();
    memory.freeMatrix(grid, 1, 3, 1, 4);
}

TEST_F(SpecialOutputTest, BuffersTwoMegabytesPerFileAndWritesTheRestWhenDeleted) {
    TestGrid temperature{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    run.registerGrid(5, "temperature", temperature.grid());
    ASSERT_EQ(build(section(" entity { ID = temperature; Symbol = T; Xcoords = 1050; Ycoords = 2050; }\n")), -1);
    ASSERT_EQ(output->files().size(), 1u);
    // The capacity is counted in rows and depends on the number of points in the file; here there
    // is one.
    EXPECT_EQ(output->files()[0]->capacity(), 65536);  // 2097152 / (2 x 8 + 16)
    // One step more than the buffer holds, so the limit is crossed exactly once.
    for (int step = 0; step < 65537; ++step) output->appendRows(StepDate{2020, 1, 1, step % 24});
    // The point lies in row 3, column 1, whose value is 9, so each data row ends in a tab, a 9 and
    // a line break. No flush was requested: the full buffer has been written, and the last row is
    // still waiting for the deletion below.
    EXPECT_EQ(countOf(readFile(run.dir.file("points.txt")), "\t9\n"), 65536);
    output.reset();
    EXPECT_EQ(countOf(readFile(run.dir.file("points.txt")), "\t9\n"), 65537);
}

TEST_F(SpecialOutputTest, PutsRelativeFileNamesIntoTheOutputDirectory) {
    // The grid t is not registered. That does not prevent the build, and the file is created all
    // the same.
    const std::string entity = " entity { ID = t; Symbol = T; Xcoords = 1050; Ycoords = 2050; }\n";
    ASSERT_EQ(build(section(entity, "relative.txt")), -1);
    EXPECT_EQ(output->files()[0]->fileName(), run.dir.file("relative.txt"));
    korvo_test::TempDir elsewhere;
    ASSERT_EQ(build(section(entity, elsewhere.file("absolute.txt"))), -1);
    EXPECT_EQ(output->files()[0]->fileName(), elsewhere.file("absolute.txt"));
    EXPECT_TRUE(std::filesystem::exists(elsewhere.file("absolute.txt")));
}

// Each case breaks one thing and expects both the exit code and the message. The code alone is not
// enough: 1007 stands for a wrong number of levels as well as for a file that cannot be created.
TEST_F(SpecialOutputTest, EndsTheRunOnABadSection) {
    TestGrid plain{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    run.registerGrid(5, "temperature", plain.grid());
    // A stack without any cell data: all rows share one row of null pointers. It serves only the
    // level checks, which need the number of layers, and no case gets as far as reading a value.
    std::vector<double*> noCells(5, nullptr);
    std::vector<double**> stackRows(4, noCells.data());
    run.registerGrid(6, "layers", plain.grid(), stackRows.data(), 2);
    const std::string point = "Xcoords = 1050; Ycoords = 2050;";
    struct Case {
        const char* what;
        std::string content;
        int code;
        std::string text;  // of the FATAL entry
    };
    // Most cases use the unregistered grid t, so coordinates and counts are checked even without a
    // grid of that name. The level cases need registered ones: level 0 is refused for the plain
    // grid, level 3 for the stack of 2 layers.
    const Case cases[] = {
        {"no numfiles", "[special_output]\n1\n60\nfiles = 1;\n", 104,
         "error in control file, [special_output]: item \"numfiles\" is missing"},
        {"numfiles no number", "[special_output]\n1\n60\nnumfiles = one;\n", 104,
         "error in control file, [special_output]: item \"numfiles\" holds no number (\"one\"); accepted: "
         "0..2147483647"},
        {"numfiles with letters", "[special_output]\n1\n60\nnumfiles = 1abc;\n", 104,
         "error in control file, [special_output]: item \"numfiles\" holds no number (\"1abc\"); accepted: "
         "0..2147483647"},
        {"numfiles below 0", "[special_output]\n1\n60\nnumfiles = -1;\n", 104,
         "error in control file, [special_output]: item \"numfiles\" is -1, outside the accepted range 0..2147483647"},
        {"X of 1e308", section(" entity { ID = t; Symbol = T; Xcoords = 1e308; Ycoords = 2050; }\n"), 1008,
         "Error in section [special_output]: x-coordinate 1e+308, defined as point 0 for entity t, is located outside "
         "the actual grid. The grid spans x from 1000 to 1400."},
        {"fewer file blocks than numfiles",
         "[special_output]\n1\n60\nnumfiles = 2;\nfile { header = h; filename = a; }\n\n", 104,
         "error in control file, [special_output]: the control file ends before block 2 of 2"},
        {"file block not closed", "[special_output]\n1\n60\nnumfiles = 1;\nfile {\n header = h;\n", 104,
         "error in control file, [special_output]: the control file ends inside block 1 of 1 (no closing \"}\")"},
        {"no filename", "[special_output]\n1\n60\nnumfiles = 1;\nfile { header = h; }\n", 104,
         "error in control file, [special_output], file 1: item \"filename\" is missing"},
        // Of two file names the first was written and the second dropped.
        {"file name twice", section(" filename = other.txt;\n entity { ID = t; Symbol = T; " + point + " }\n"), 104,
         "error in control file, [special_output], file 1: the key filename is given twice, in the lines "
         "\"filename = points.txt;\" and \"filename = other.txt;\""},
        {"an entity's ID twice", section(" entity { ID = t; ID = temperature; Symbol = T; " + point + " }\n"), 104,
         "error in control file, [special_output], file 1: the key ID is given twice, in the lines \"entity { ID = t; "
         "ID = temperature; Symbol = T; " +
             point + " }\" and \"entity { ID = t; ID = temperature; Symbol = T; " + point + " }\""},
        {"no ID", section(" entity { Symbol = T; " + point + " }\n"), 104,
         "error in control file, [special_output], file 1: item \"ID\" is missing"},
        // The file's own items are no items of its first entity.
        {"Symbol of the file only",
         "[special_output]\n1\n60\nnumfiles = 1;\nfile { header = h; filename = f; Symbol = S;\n entity { ID = t; " +
             point + " }\n}\n",
         104, "error in control file, [special_output], file 1: item \"Symbol\" is missing"},
        {"coordinate no number", section(" entity { ID = t; Symbol = T; Xcoords = 1050 x; Ycoords = 1 2; }\n"), 104,
         "error in control file, [special_output], file 1: item \"Xcoords\" holds no number (\"x\"); accepted: "
         "inside the grid (otherwise exit 1008) [m]"},
        {"coordinate with letters",
         section(" entity { ID = t; Symbol = T; Xcoords = 1050 1150; Ycoords = 2050 2050abc; }\n"), 104,
         "error in control file, [special_output], file 1: item \"Ycoords\" holds no number (\"2050abc\"); "
         "accepted: inside the grid, one per X (otherwise exit 1008, 1006) [m]"},
        {"coordinate in hexadecimal", section(" entity { ID = t; Symbol = T; Xcoords = 0x41A; Ycoords = 2050; }\n"),
         104,
         "error in control file, [special_output], file 1: item \"Xcoords\" holds no number (\"0x41A\"); accepted: "
         "inside the grid (otherwise exit 1008) [m]"},
        {"level with letters", section(" entity { ID = layers; Symbol = L; " + point + " Level = 1abc; }\n"), 104,
         "error in control file, [special_output], file 1: item \"Level\" holds no number (\"1abc\"); accepted: "
         "1..levels of the grid, one per point or none (otherwise exit 1009, 1007)"},
        {"entity without braces", section(" entity ID = t;\n"), 104,
         "error in control file, [special_output], file 1: an entity has no block in braces"},
        {"X and Y counts differ", section(" entity { ID = t; Symbol = T; Xcoords = 1050 1150; Ycoords = 2050; }\n"),
         1006,
         "Error in section [special_output]: count of X coordinates dos not match the number of Y coordinates for "
         "entity t"},
        {"levels count differs", section(" entity { ID = t; Symbol = T; " + point + " Level = 1 2; }\n"), 1007,
         "Error in section [special_output]: number of levels dos not match the number of X and Y coordinates for "
         "entity t. EIther each point has a level or none has."},
        {"level 0", section(" entity { ID = temperature; Symbol = T; " + point + " Level = 0; }\n"), 1009,
         "Error in section [special_output]: level 0 of point 0 for entity temperature is not a level of grid "
         "temperature"},
        {"level above the stack's layers", section(" entity { ID = layers; Symbol = L; " + point + " Level = 3; }\n"),
         1009,
         "Error in section [special_output]: level 3 of point 0 for entity layers is not a level of grid layers "
         "(levels 1 to 2)"},
        {"file cannot be created", section(" entity { ID = t; Symbol = T; " + point + " }\n", "no/such/dir/f.txt"),
         1007,
         "error opening file for special output of file\n" + run.dir.file("no/such/dir/f.txt") +
             "\n-> check file name, disk space or user rights"},
    };
    for (const Case& c : cases) {
        // Each case gets its own run, so its console holds only its own messages and the count of
        // exactly 1 below is meaningful.
        OutputRun fresh;
        fresh.registerGrid(5, "temperature", plain.grid());
        fresh.registerGrid(6, "layers", plain.grid(), stackRows.data(), 2);
        fresh.control(c.content);
        const int code = thrownCode([&] { SpecialOutputClass part(fresh.diag.stream(), fresh.settings); });
        EXPECT_EQ(code, c.code) << c.what << fresh.console();
        std::string text = c.text;
        // The expected text was composed with the directory of run, but the message names that of
        // fresh. The text is tested along with the code because the case with too many levels also
        // ends with 1007 and holds no path.
        if (c.code == 1007 && contains(text, "no/such/dir"))
            text = korvo_test::replacedAll(text, run.dir.path(), fresh.dir.path());
        // The added line break makes the message end where the expected text ends, so a missing or
        // additional tail fails the case.
        EXPECT_EQ(countOf(fresh.console(), text + "\n"), 1) << c.what << fresh.console();
        EXPECT_TRUE(contains(fresh.diag.file(), "<line level=\"0\"")) << c.what;
    }
}

TEST_F(SpecialOutputTest, ReportsAFileThatCannotBeAppendedTo) {
    korvo_test::TempDir elsewhere;
    const std::string name = elsewhere.file("gone/points.txt");
    // The directory has to exist during the build, because the constructor already creates the
    // file and its header.
    std::filesystem::create_directory(elsewhere.file("gone"));
    ASSERT_EQ(build(section(" entity { ID = t; Symbol = T; Xcoords = 1050; Ycoords = 2050; }\n", name)), -1);
    output->appendRows(StepDate{2020, 1, 1, 24});
    // The row is still in the buffer at this point. Removing the directory makes the flush the
    // first access that fails, and it ends with code 65.
    std::filesystem::remove_all(elsewhere.file("gone"));
    EXPECT_EQ(thrownCode([&] { output->flushAll(); }), 65);
    EXPECT_TRUE(contains(run.console(), "error opening \n" + name + "\n")) << run.console();
    // The rows that failed are not written again when the part is deleted.
    output.reset();
    EXPECT_EQ(countOf(run.console(), "error opening \n" + name), 1);
}

// The first number of the section is its switch. With 0 the rest is not demanded: the missing
// numfiles, which ends the run with 104 when the switch is 1, raises no error here.
TEST_F(SpecialOutputTest, StaysOffWithoutItsSection) {
    ASSERT_EQ(build("[other]\n1\n"), -1);
    EXPECT_EQ(output->getModuleSwitch(), 0);
    ASSERT_EQ(build("[special_output]\n0\n60\n"), -1);
    EXPECT_EQ(output->getModuleSwitch(), 0);
    EXPECT_TRUE(output->files().empty());
}

// A word before an "=" of a file block that is none of its items gets a
// WARNING with the nearest item; a missing required item is named.
TEST_F(SpecialOutputTest, UnknownItemsAreNamedWithTheNearestItem) {
    TestGrid plain{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    const std::string skipped = " is unknown and skipped with its value (the nearest key is ";
    struct Case {
        const char* what;
        std::string content;
        int code;
        std::vector<std::string> warnings;
    };
    // An unknown key alone does not end the run: "Levl" stands for an optional item, so the output
    // is built. "fileName" differs from "filename" only in case, yet it is unknown too, and the
    // run ends with 104 because the required item is then missing.
    const Case cases[] = {
        {"every item", section(" entity { ID = temperature; Symbol = T; Xcoords = 1050; Ycoords = 2050; }\n"), -1, {}},
        {"a misspelt item of an entity",
         section(" entity { ID = temperature; Symbol = T; Xcoords = 1050; Ycoords = 2050; Levl = 1; }\n"),
         -1,
         {"[special_output], file 1: the key Levl" + skipped +
          "Level) in the line:  entity { ID = temperature; Symbol = T; Xcoords = 1050; Ycoords = 2050; Levl = 1; }"}},
        {"a misspelt required item of the file",
         "[special_output]\n1\n60\nnumfiles = 1;\nfile {\n header = h;\n fileName = f.txt;\n}\n",
         104,
         {"[special_output], file 1: the key fileName" + skipped + "filename) in the line:  fileName = f.txt;"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OutputRun fresh;
        fresh.registerGrid(5, "temperature", plain.grid());
        fresh.control(c.content);
        const int code = thrownCode([&] { SpecialOutputClass part(fresh.diag.stream(), fresh.settings); });
        EXPECT_EQ(code, c.code) << fresh.console();
        // The whole list is compared, so an additional warning fails the case too, and the correct
        // section must produce none.
        EXPECT_EQ(fresh.diag.entries(2), c.warnings);
    }
}
