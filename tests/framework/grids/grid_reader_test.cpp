/*
 * Checks how grids and stacks are read from text, binary and netCDF files, and how they are
 * resampled, filled and refused. A test describes a raster as GridData, turns it into file bytes
 * with the builders at the top, writes them to a temporary directory and reads them back through
 * PartServices. It then compares the cells and the kept header, or the exit code and the console
 * text of a failed read. The fixture holds a model grid of 3 x 2 cells that the expected numbers
 * rest on. The SIGINT action, the retry pause and the working directory belong to the whole
 * process, so whatever changes them has to put them back.
 */
#include "framework/grids/grid_reader.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <netcdf>
#include <string>
#include <thread>
#include <vector>

#include "framework/framework_test_support.h"
#include "framework/grids/grid_memory.h"
#include "framework/run/ctrl_c_handler.h"
#include "framework/run/part_services.h"
#include "support/test_files.h"

namespace {

// --- fixtures: small grid files in every format ---------------------------

std::string littleEndian(double value, int width) {
    // The bytes are taken out by shifting, not by copying memory, so the file is little-endian on
    // a host of either byte order. Callers pass 8 or 4: any width other than 8 takes the float
    // branch, which fills only the first four bytes.
    unsigned char bytes[8];
    if (width == 8) {
        std::uint64_t bits;
        std::memcpy(&bits, &value, 8);
        for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
    } else {
        // Narrowing happens here, so a 4-byte file holds the nearest float: 0.1 is stored as 0.1f
        // and comes back as 0.10000000149..., not as 0.1.
        const float single = static_cast<float>(value);
        std::uint32_t bits;
        std::memcpy(&bits, &single, 4);
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
    }
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(width));
}

// Twelve header values and the cells (levels within a cell for stacks) in
// file order.
struct GridData {
    double ncols, nrows, xll, yll, cellsize, nodata;
    std::vector<double> cells;
    double levels = 0;  // twelfth value of a stack
};

// The values after nodata are fixed and fit only the cells 1 to 6: count 6, minimum 1, maximum 6,
// sum 21, mean 3.5. Grids with other cells carry the same numbers, so no test may expect them to
// match its cells. The twelfth value is 0 unless a stack sets its highest level.
std::vector<double> header12(const GridData& g) {
    return {g.ncols, g.nrows, g.xll, g.yll, g.cellsize, g.nodata, 6, 1, 6, 21, 3.5, g.levels};
}

// A file has (12 + cells) * width bytes: the model grid gives 144 as double and 72 as float.
// Nodata is the sixth value and ends at byte 48 or 24, which the tests with cut files count on.
// The number of cells is not compared with ncols * nrows, so a test can build a file that
// contradicts its header.
std::string binaryFile(const GridData& g, int width) {
    std::string bytes;
    for (double v : header12(g)) bytes += littleEndian(v, width);
    for (double v : g.cells) bytes += littleEndian(v, width);
    return bytes;
}

// Seventeen significant digits are enough for a double to survive the way through text unchanged,
// so cells read back can be compared exactly.
std::string number(double v) {
    std::ostringstream text;
    text.precision(17);
    text << v;
    return text.str();
}

// Writes only the six header lines; the values from the seventh on exist in binary files and
// stacks alone. With no cells the result is a bare header, to which a test can append rows of its
// own.
std::string textGrid(const GridData& g, const char* const keywords[6] = nullptr, const std::string& lineEnd = "\n") {
    static const char* const standard[6] = {"ncols", "nrows", "xllcorner", "yllcorner", "cellsize", "nodata_value"};
    if (!keywords) keywords = standard;
    const double header[6] = {g.ncols, g.nrows, g.xll, g.yll, g.cellsize, g.nodata};
    std::string text;
    for (int i = 0; i < 6; ++i) text += std::string(keywords[i]) + "  " + number(header[i]) + lineEnd;
    // A line ends after each ncols-th value, so ncols must not be 0 when there are cells. A
    // negative count is usable: -3 becomes a huge unsigned number, the remainder is never 0, and
    // all cells land on one line.
    const int ncols = static_cast<int>(g.ncols);
    for (std::size_t i = 0; i < g.cells.size(); ++i)
        text += number(g.cells[i]) + ((i + 1) % static_cast<std::size_t>(ncols) == 0 ? lineEnd : std::string(" "));
    return text;
}

// All values stand on one line, the levels of a cell next to each other, and a space follows the
// last value before the line end. Tests that cut characters off the end count on this: the last
// five characters are two one-digit values with their spaces and the newline.
std::string textStack(const GridData& g) {
    static const char* const keywords[12] = {"stack_ncols", "nrows", "xll", "yll", "cs",      "nodata",
                                             "cnt",         "min",   "max", "sum", "average", "numlevels"};
    const std::vector<double> header = header12(g);
    std::string text;
    for (int i = 0; i < 12; ++i) text += std::string(keywords[i]) + " " + number(header[i]) + "\n";
    for (double v : g.cells) text += number(v) + " ";
    return text + "\n";
}

// The model grid of the tests: 3 columns, 2 rows, corner (1000, 2000), 100 m cells.
const GridData kModelGrid{3, 2, 1000, 2000, 100, -9999, {1, 2, 3, 4, 5, 6}};
// Copied from kModelGrid during static initialisation, which runs in the order of definition
// within a source file, so this line has to stay below that one.
const std::vector<double> kCells = kModelGrid.cells;

// Files the process holds open (Linux).
std::size_t openFileCount() {
    // Walking the directory needs a descriptor of its own, which is counted as well. The result is
    // therefore meant for comparing two calls, not as an absolute number.
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

// With no new action given, sigaction only reports the present one and changes nothing, so a test
// can look at the handler as often as it likes.
void (*currentSigintAction())(int) {
    struct sigaction sa {};
    sigaction(SIGINT, nullptr, &sa);
    return sa.sa_handler;
}

// Each test gets a fresh fixture, and the order of its members matters. The memory takes the
// stream of diag, the services take the memory, and the working directory takes the path of the
// temporary one, so each stands below what it needs. Destruction runs backwards: the working
// directory is released before the directory it points into is deleted.
class GridReaderTest : public ::testing::Test {
protected:
    GridReaderTest() : memory(diag.stream()), workingDir(directory.path()) {
        memory.moduleName = "snow_model";
        services.run.ncols = 3;
        services.run.nrows = 2;
        services.run.firstRow = 1;
        services.run.lastRow = 2;
        services.run.xll = 1000;
        services.run.yll = 2000;
        services.run.cellsize = 100;
        services.run.nodata = -9999;
        // The slash is needed because prefixPath joins directory and name without adding a
        // separator; without it "grid.asc" would be looked for beside the directory under a merged
        // name.
        services.run.output.InitialStateDirectory = directory.path() + "/";
        services.run.gridRegistry = &table;
    }
    // Grids are freed with the model size valid at the end of the test, rows from 1. A test that
    // changes nrows or ncols must do so before its first read and then leave them. A grid with
    // another row range must not enter `grids`; the test has to free it itself.
    ~GridReaderTest() override {
        for (Grid g : grids) memory.freeMatrix(g, 1, services.run.nrows, 1, services.run.ncols);
        if (zone) memory.freeMatrix(zone, 1, services.run.nrows, 1, services.run.ncols);
        // Reading a grid installs handleCtrlC for the whole process, so the default is put back
        // lest the next test start with it.
        restoreDefaultCtrlC();
    }

    // Reads `file` (relative to the input directory) into a new grid with all options on.
    Grid read(const std::string& file, int fillMode = 0, double fillValue = 0, bool reportFill = true) {
        // Starts as null because the options ask for a new grid. It is added to `grids` only after
        // readGrid returns, so a read that throws leaves nothing for the destructor to free.
        Grid grid = nullptr;
        GridReadOptions options = GridReadOptions::newGrid();
        options.fill = GridReadOptions::fillOfCode(fillMode);
        options.verbose = true;
        options.fillValue = fillValue;
        options.reportFill = reportFill;
        services.readGrid(file, grid, options);
        grids.push_back(grid);
        return grid;
    }
    // Collects the cells row by row from row 1, column 1, the order of GridData::cells, so both
    // can be compared directly. Every row from 1 to nrows must be allocated; a grid holding only
    // its own rows has null pointers among them.
    std::vector<double> cells(Grid grid) const {
        std::vector<double> values;
        for (int r = 1; r <= services.run.nrows; ++r)
            for (int c = 1; c <= services.run.ncols; ++c) values.push_back(grid[r][c]);
        return values;
    }
    // A model grid of size x size cells, its south-western corner at
    // (1000, yll), every cell inside the catchment.
    void squareModelWithZone(int size, double yll) {
        // The size has to be set before setZone, which allocates and indexes by nrows and ncols.
        // firstRow stays 1 from the constructor, so the run owns all rows.
        services.run.ncols = services.run.nrows = services.run.lastRow = size;
        services.run.yll = yll;
        setZone(std::vector<double>(static_cast<std::size_t>(size * size), 1));
    }
    // Registers a zone grid (entry 1) from its cells; nodata marks cells outside the catchment.
    void setZone(const std::vector<double>& values) {
        // To be called at most once in a test: the destructor frees only the zone kept last. The
        // values come in row order, so with 3 columns cell (2, 1) is taken from index (2 - 1) * 3
        // + 1 - 1 = 3. Fewer than nrows * ncols values would be read past their end.
        zone = memory.matrix(1, services.run.nrows, 1, services.run.ncols, services.run.nrows);
        for (int r = 1; r <= services.run.nrows; ++r)
            for (int c = 1; c <= services.run.ncols; ++c)
                zone[r][c] = values[static_cast<std::size_t>((r - 1) * services.run.ncols + c - 1)];
        table.entry(1).grid = zone;
        table.entry(1).gridName = "zone";
        table.entry(1).fileName = "zones.asc";
    }
    // The path returned is the one the readers are expected to print, which is why the failure
    // tests put it in place of {F} in their messages.
    std::string write(const std::string& name, const std::string& content) { return directory.write(name, content); }
    std::string modelLog() const { return korvo_test::readFile(directory.path() + "/modell_0.log"); }

    korvo_test::TempDir directory;
    CapturedDiagnostics diag;
    GridRegistry table;
    GridMemory memory;  // allocation, the name "snow_model" and the stream
    PartServices services{memory};
    korvo_test::WorkingDir workingDir;  // the model log goes to the working directory
    std::vector<Grid> grids;
    Grid zone = nullptr;
};

}  // namespace

// Detection works on the first bytes alone, and binary files carry no mark of their own. They are
// told by the nodata value in the sixth header place, so a binary grid with nodata -1 stays
// unknown although its layout is right.
TEST(GridFileFormat, Detection) {
    const std::string doubleGrid = binaryFile(kModelGrid, 8);
    const std::string floatGrid = binaryFile(kModelGrid, 4);
    GridData otherNodata = kModelGrid;
    otherNodata.nodata = -1;
    struct Case {
        const char* what;
        std::string bytes;
        GridFileFormat expected;
    };
    // The cuts lie on both sides of the end of nodata: 48 bytes of a double header or 24 of a
    // float header are enough, 47 or 23 are not. The text keyword must be wholly lower or wholly
    // upper case, and four letters of it suffice.
    const Case cases[] = {
        {"text", "ncols 3\n", GridFileFormat::Text},
        {"text upper case", "NCOLS 3\r\n", GridFileFormat::Text},
        {"text of four bytes", "ncol", GridFileFormat::Text},
        {"mixed case keyword", "NCols 3\n", GridFileFormat::Unknown},
        {"three bytes", "nco", GridFileFormat::Unknown},
        {"empty", "", GridFileFormat::Unknown},
        {"netCDF classic", std::string("CDF\x01", 4) + std::string(20, '\0'), GridFileFormat::Netcdf},
        {"netCDF-4", std::string("\x89HDF\r\n\x1a\n", 8), GridFileFormat::Netcdf},
        {"GIF", "GIF89a" + std::string(10, '\0'), GridFileFormat::Gif},
        {"GIF of three bytes", "GIF", GridFileFormat::Unknown},
        {"double", doubleGrid, GridFileFormat::BinaryDouble},
        {"double header up to its nodata", doubleGrid.substr(0, 48), GridFileFormat::BinaryDouble},
        {"double cut before its nodata", doubleGrid.substr(0, 47), GridFileFormat::Unknown},
        {"float", floatGrid, GridFileFormat::BinaryFloat},
        {"float header up to its nodata", floatGrid.substr(0, 24), GridFileFormat::BinaryFloat},
        {"float cut before its nodata", floatGrid.substr(0, 23), GridFileFormat::Unknown},
        {"double with nodata -1", binaryFile(otherNodata, 8), GridFileFormat::Unknown},
        {"float with nodata -1", binaryFile(otherNodata, 4), GridFileFormat::Unknown},
        {"stack text is no grid", "stack_ncols 3\n", GridFileFormat::Unknown},
    };
    for (const Case& c : cases) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
        // No more than kFormatProbeBytes are handed over, however long the content is, so the
        // answer cannot depend on bytes behind the probe. Short contents go in with their real
        // length.
        EXPECT_EQ(detectGridFileFormat(bytes, std::min(c.bytes.size(), kFormatProbeBytes)), c.expected) << c.what;
    }
    // Grid and stack detection share the binary rule but not the text rule. "ncol" is enough for a
    // grid while "stac" is too short for a stack, and each refuses the text keyword of the other.
    const Case stacks[] = {
        {"text", "stack_ncols 3\n", GridFileFormat::Text},    {"four bytes", "stac", GridFileFormat::Unknown},
        {"double", doubleGrid, GridFileFormat::BinaryDouble}, {"float", floatGrid, GridFileFormat::BinaryFloat},
        {"grid text", "ncols 3\n", GridFileFormat::Unknown},
    };
    for (const Case& c : stacks) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
        EXPECT_EQ(detectStackFileFormat(bytes, std::min(c.bytes.size(), kFormatProbeBytes)), c.expected) << c.what;
    }
}

TEST(PrefixPath, AbsoluteAndRelativeNames) {
    // A name counts as absolute when it starts with a slash, with two backslashes, or with a drive
    // letter, colon and slash or backslash. "C:grid.asc" has no slash after its colon and so gets
    // the directory in front.
    const char* cases[][3] = {
        // directory, name, result
        {"in/", "grid.asc", "in/grid.asc"},
        {"in", "grid.asc", "ingrid.asc"},  // no separator is added
        {"in/", "sub/grid.asc", "in/sub/grid.asc"},
        {"in/", "/data/grid.asc", "/data/grid.asc"},
        {"in/", "C:\\data\\grid.asc", "C:\\data\\grid.asc"},
        {"in/", "d:/data/grid.asc", "d:/data/grid.asc"},
        {"in/", "\\\\server\\grid.asc", "\\\\server\\grid.asc"},
        {"in/", "C:grid.asc", "in/C:grid.asc"},
        {"", "grid.asc", "grid.asc"},
    };
    for (const auto& c : cases) {
        // prefixPath changes the string in place, so each case works on a copy of its name.
        std::string name = c[1];
        prefixPath(c[0], name);
        EXPECT_EQ(name, c[2]) << c[0] << " + " << c[1];
    }
}

TEST_F(GridReaderTest, ReadsEveryFormat) {
    const char* const upper[6] = {"NCOLS", "NROWS", "XLLCORNER", "YLLCORNER", "CELLSIZE", "NODATA_VALUE"};
    struct Case {
        const char* file;
        std::string content;
        double headerCount;  // the seventh header value: 0 for text grids
    };
    const Case cases[] = {
        {"lf.asc", textGrid(kModelGrid), 0},
        {"crlf.asc", textGrid(kModelGrid, upper, "\r\n"), 0},
        {"no-final-line-end.asc", textGrid(kModelGrid).substr(0, textGrid(kModelGrid).size() - 1), 0},
        {"grid.dbl", binaryFile(kModelGrid, 8), 6},
        {"grid.flt", binaryFile(kModelGrid, 4), 6},
    };
    for (const Case& c : cases) {
        write(c.file, c.content);
        const Grid grid = read(c.file);
        EXPECT_EQ(cells(grid), kCells) << c.file;
        // services.fileHeader describes the file read last, so it is compared before the next case
        // reads. The seventh value tells the kinds apart: text grids have six header lines and
        // leave 0 there, binary files give the 6 that header12 writes.
        const double expectedHeader[7] = {3, 2, 1000, 2000, 100, -9999, c.headerCount};
        for (int i = 0; i < 7; ++i) EXPECT_EQ(services.fileHeader[i], expectedHeader[i]) << c.file << " header " << i;
        EXPECT_NE(diag.console().find("reading " + directory.path() + "/" + c.file + " for snow_model..."),
                  std::string::npos);
    }
}

TEST_F(GridReaderTest, FloatValuesAreWidened) {
    GridData g = kModelGrid;
    g.cells = {0.1, 2, 3, 4, 5, 6};
    write("grid.flt", binaryFile(g, 4));
    // The expected number is the float widened to double. Comparing with 0.1 would fail, since the
    // digits lost when the file was written do not come back.
    EXPECT_EQ(read("grid.flt")[1][1], static_cast<double>(0.1f));
}

TEST_F(GridReaderTest, ReadsIntoAnExistingGrid) {
    write("grid.asc", textGrid(kModelGrid));
    Grid grid = memory.matrix(1, 2, 1, 3, 2);
    // Registered before the read, so the destructor frees the rows even when reading throws. The
    // copy in `grids` also serves as the old pointer in the check that readGrid did not replace
    // it.
    grids.push_back(grid);
    services.readGrid("grid.asc", grid, GridReadOptions());
    EXPECT_EQ(grids.back(), grid);  // the caller's rows stay
    EXPECT_EQ(cells(grid), kCells);
}

// Which files are read cell by cell and which are resampled onto the model grid.
TEST_F(GridReaderTest, RegularityOfTheFileGeometry) {
    struct Case {
        const char* what;
        double xll, yll, cellsize, nodata;
        std::vector<double> cells;
        std::vector<double> expected;
        double headerXll;
    };
    const std::vector<double> withHole = {1, 2, 3, 4, -1, 6};
    // The corner is floored before it is compared with the model's, and the header keeps the
    // floored value. Resampling uses the exact corner: 999.9 is reported as 999, yet the first
    // cell becomes 0.999 * 1 + 0.001 * 2 = 1.001, where a corner of 999 would give 1.01. The last
    // column has no eastern neighbour and keeps 3 and 6.
    const Case cases[] = {
        {"same corner", 1000, 2000, 100, -9999, kCells, kCells, 1000},
        {"corner 0.4 east: same after flooring", 1000.4, 2000.7, 100, -9999, kCells, kCells, 1000},
        {"smaller nodata: regular, its cells become the model's",
         1000,
         2000,
         100,
         -99999,
         {1, 2, 3, 4, -99999, 6},
         {1, 2, 3, 4, -9999, 6},
         1000},
        // The file lies 0.1 m further west: each model centre is 0.1 m east of
        // a file centre, one thousandth of the way to the eastern neighbour.
        {"corner 0.1 west: resampled", 999.9, 2000, 100, -9999, kCells, {1.001, 2.001, 3, 4.001, 5.001, 6}, 999},
        // Greater nodata: resampled at the very cell centres, so only the cell
        // holding the file's nodata becomes nodata.
        {"nodata -1: resampled", 1000, 2000, 100, -1, withHole, {1, 2, 3, 4, -9999, 6}, 1000},
    };
    for (const Case& c : cases) {
        GridData g = kModelGrid;
        g.xll = c.xll;
        g.yll = c.yll;
        g.cellsize = c.cellsize;
        g.nodata = c.nodata;
        g.cells = c.cells;
        write("grid.asc", textGrid(g));
        const std::vector<double> values = cells(read("grid.asc"));
        // Weights such as 0.001 have no exact binary form, so the resampled cells are compared
        // within a tolerance, unlike the cells copied one by one.
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], c.expected[i], 1e-9) << c.what << " cell " << i;
        EXPECT_EQ(services.fileHeader[2], c.headerXll) << c.what;
    }
}

// "xllcenter" and "yllcenter" give the centre of the lower-left cell, half a
// cell north-east of its corner: a file on the model grid that says so is
// read cell by cell, not half a cell off.
TEST_F(GridReaderTest, CellCentresOfTheHeader) {
    struct Case {
        const char* what;
        const char* x;
        const char* y;
        double xValue, yValue;
        double cornerX, cornerY;  // of the header, floored
        bool modelCells;          // read cell by cell as the model's
    };
    // Each axis follows its own keyword, so a centre in x may stand beside a corner in y. Half a
    // cell is taken off before flooring: 1050 - 50 = 1000 fits the model, while a centre at 1000
    // means a corner at 950 and forces resampling.
    const Case cases[] = {
        {"corners", "xllcorner", "yllcorner", 1000, 2000, 1000, 2000, true},
        {"centres", "xllcenter", "yllcenter", 1050, 2050, 1000, 2000, true},
        {"centres in upper case", "XLLCENTER", "YLLCENTER", 1050, 2050, 1000, 2000, true},
        {"centre of x, corner of y", "xllcenter", "yllcorner", 1050, 2000, 1000, 2000, true},
        {"centres at the model's corner", "xllcenter", "yllcenter", 1000, 2000, 950, 1950, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const char* const keywords[6] = {"ncols", "nrows", c.x, c.y, "cellsize", "nodata_value"};
        GridData g = kModelGrid;
        g.xll = c.xValue;
        g.yll = c.yValue;
        write("centres.asc", textGrid(g, keywords));
        const std::vector<double> values = cells(read("centres.asc"));
        EXPECT_EQ(services.fileHeader[2], c.cornerX);
        EXPECT_EQ(services.fileHeader[3], c.cornerY);
        if (c.modelCells)
            EXPECT_EQ(values, kCells);
        else
            EXPECT_NE(values, kCells);
    }
}

// A file of 50 m cells over the model grid of 100 m cells: every model cell
// centre lies between four file cell centres.
TEST_F(GridReaderTest, ResamplesAFileOfOtherCellSize) {
    // Six columns and four rows of 50 m cover the same 300 m x 200 m as the model. The value tells
    // its place: model cell (1, 1) lies over 11, 12, 21 and 22, whose mean is 16.5.
    GridData g{6, 4, 1000, 2000, 50, -9999, {}};
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 6; ++c) g.cells.push_back(10 * r + c);  // value 10 * row + column
    write("fine.dbl", binaryFile(g, 8));
    // Model cell (r, c) covers file rows 2r-1..2r and columns 2c-1..2c: the mean of the four.
    EXPECT_EQ(cells(read("fine.dbl")), (std::vector<double>{16.5, 18.5, 20.5, 36.5, 38.5, 40.5}));

    // The raster mask keeps its nodata cells.
    Grid mask = memory.matrix(1, 2, 1, 3, 2);
    grids.push_back(mask);
    for (int c = 1; c <= 3; ++c) mask[1][c] = mask[2][c] = 1;
    mask[2][2] = -9999;
    // From here on the mask applies to each later read of these services. Only its nodata cell (2,
    // 2) changes the result; the other cells keep the means of the first read.
    services.setRasterGeoreference(0, 0, 0, mask);
    EXPECT_EQ(cells(read("fine.dbl")), (std::vector<double>{16.5, 18.5, 20.5, 36.5, -9999, 40.5}));

    // Resampling is told, once per file geometry, and the file is kept with
    // its cell size for the code checks of the set-up.
    const std::vector<std::string> warnings = diag.entries(2);
    // fine.dbl has been read twice by now, with and without the mask, and still gives a single
    // warning. The count is asserted rather than expected because the next line takes the first
    // entry.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "the grid " + directory.path() +
                               "/fine.dbl (cell size 50, 6 x 4 cells, lower left corner 1000 2000, nodata -9999) has "
                               "not the geometry of the model grid (cell size 100, 3 x 2 cells, lower left corner "
                               "1000 2000, nodata -9999): it is resampled onto the model cells; method: bilinear "
                               "(each cell weighs the four file cells around its centre)");
    EXPECT_EQ(services.resampledGrids, (std::map<std::string, double>{{directory.path() + "/fine.dbl", 50.0}}));
    // A file of the model's geometry is neither told nor kept.
    write("same.asc", textGrid(kModelGrid));
    read("same.asc");
    EXPECT_EQ(diag.entries(2).size(), 1u);
    EXPECT_EQ(services.resampledGrids.size(), 1u);
}

// Codes are never averaged: land use 10 and 30 shifted by half a cell gave
// code 20 everywhere, a subbasin grid of other cells 1.5. A grid of codes
// of another geometry takes the code of the file cell under each model
// cell's centre, and the warning names the grid and the method.
TEST_F(GridReaderTest, CodesAreResampledByTheCellUnderTheCentre) {
    // The file reaches from 950 to 1350 and so covers the model's 1000 to 1300. The two rows
    // alternate in opposite phase, so a slip by one column or one row swaps 10 and 30 and shows at
    // once.
    const GridData alternating{4, 2, 950, 2000, 100, -9999, {10, 30, 10, 30, 30, 10, 30, 10}};
    struct Case {
        const char* what;
        const char* gridName;
        GridData file;
        std::vector<double> expected;
        const char* method;
    };
    // Shifted by 50 m, the first centre at 1050 is the edge between file columns 1 and 2, and the
    // eastern one gives 30. Shifted by 30 m, the first column spans 970 to 1070, holds that centre
    // and gives 10. A missing code under a centre stays nodata; it is not borrowed from a
    // neighbour.
    const Case cases[] = {
        // The model centres lie on the file's cell edges: the eastern cell counts.
        {"land use shifted 50 m west", "landuse", alternating, {30, 10, 30, 10, 30, 10}, "the code of the file cell"},
        {"land use shifted 30 m west",
         "landuse",
         {4, 2, 970, 2000, 100, -9999, alternating.cells},
         {10, 30, 10, 30, 10, 30},
         "the code of the file cell"},
        // The centre at 1150 m lies on the edge of the first two file cells.
        {"subbasins of 150 m cells",
         "zonegrid_soilmodel",
         {2, 2, 1000, 1950, 150, -9999, {1, 2, 3, 4}},
         {1, 2, 2, 3, 4, 4},
         "the code of the file cell"},
        {"a missing code under a centre",
         "soil_types",
         {2, 2, 1000, 1950, 150, -9999, {1, -9999, 3, 4}},
         {1, -9999, -9999, 3, 4, 4},
         "the code of the file cell"},
        {"layer of a multilayer land use",
         "landuse2",
         alternating,
         {30, 10, 30, 10, 30, 10},
         "the code of the file cell"},
        // Values stay weighed.
        {"elevations shifted 50 m west", "[elevation_model]", alternating, {20, 20, 20, 20, 20, 20}, "bilinear"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new file name. A file read again with the same geometry is not told
        // twice, and several cases share one geometry, so with a common name the last warning
        // could belong to an earlier case.
        const std::string name = "codes" + std::to_string(++n) + ".asc";
        write(name, textGrid(c.file));
        Grid grid = nullptr;
        GridReadOptions options = GridReadOptions::newGrid();
        options.gridName = c.gridName;
        services.readGrid(name, grid, options);
        grids.push_back(grid);
        EXPECT_EQ(cells(grid), c.expected);
        const std::string warning = diag.entries(2).back();
        EXPECT_NE(warning.find(": it is resampled onto the model cells; grid " + std::string(c.gridName) +
                               ", method: " + c.method),
                  std::string::npos)
            << warning;
    }
    // netCDF records of codes alike (the georeference gives the centre of the lower-left cell).
    const std::string nc = directory.path() + "/codes.nc";
    {
        // The inner block ends the life of the file object, which closes the file and writes out
        // its data. The read further down needs that to have happened.
        netCDF::NcFile file(nc, netCDF::NcFile::replace, netCDF::NcFile::nc4);
        // A dimension added without a length is unlimited, so the record is created by the write
        // at index 0 below.
        const netCDF::NcDim t = file.addDim("t");
        const netCDF::NcDim x = file.addDim("x", 4);
        const netCDF::NcDim y = file.addDim("y", 2);
        // The y values fall, so the first row stored is the northern one. With x as the outer
        // index the eight numbers are pairs of north and south for each column; read by rows they
        // give 10 30 10 30 and 30 10 30 10, the grid of the cases above.
        const std::vector<double> ys = {2150, 2050};
        file.addVar("y", netCDF::ncDouble, y).putVar(ys.data());
        const std::vector<double> stored = {10, 30, 30, 10, 10, 30, 30, 10};  // (x, y), rows from the north
        file.addVar("v", netCDF::ncDouble, std::vector<netCDF::NcDim>{t, x, y})
            .putVar({0, 0, 0}, {1, 4, 2}, stored.data());
    }
    // The georeference takes cell centres: x 1000 is a corner at 950, and y 2050 is a corner at
    // 2000, the model's own. The model centres thus fall on the file's cell edges again, where a
    // code comes from the eastern cell and weighing gives (10 + 30) / 2 = 20.
    services.setRasterGeoreference(1000, 2050, 100, nullptr);  // the file lies 50 m west
    for (const char* gridName : {"landuse", ""}) {
        Grid grid = nullptr;
        GridReadOptions options = GridReadOptions::newGrid();
        options.gridName = gridName;
        services.readGrid("codes.nc<v>0", grid, options);
        grids.push_back(grid);
        const std::vector<double> expected =
            *gridName ? std::vector<double>{30, 10, 30, 10, 30, 10} : std::vector<double>(6, 20);
        EXPECT_EQ(cells(grid), expected) << gridName;
    }
}

// With readAll off only the rows firstRow to lastRow are allocated and read, and halo adds one row
// on each side. For own row 2 of 4 that is row 2 alone or rows 1 to 3; the pointers of the other
// rows stay null.
TEST_F(GridReaderTest, OwnRowsOfARegularBinaryGrid) {
    services.run.nrows = 4;
    services.run.yll = 1800;
    services.run.firstRow = services.run.lastRow = 2;
    GridData g{3, 4, 1000, 1800, 100, -9999, {}};
    for (int i = 1; i <= 12; ++i) g.cells.push_back(i);
    write("grid.flt", binaryFile(g, 4));
    struct Case {
        bool halo;
        int first, last;
    };
    for (const Case c : {Case{false, 2, 2}, Case{true, 1, 3}}) {
        Grid grid = nullptr;
        // Counted directly before the read, so that a descriptor left open by readGrid is the only
        // thing that can make the later count differ.
        const std::size_t openBefore = openFileCount();
        GridReadOptions options = GridReadOptions::newGrid();
        options.readAll = false;
        options.halo = c.halo;
        services.readGrid("grid.flt", grid, options);
        EXPECT_EQ(openFileCount(), openBefore) << "the file is closed again";
        for (int r = 1; r <= 4; ++r) {
            if (r < c.first || r > c.last) {
                EXPECT_EQ(grid[r], nullptr) << "row " << r;
                continue;
            }
            // The cells were numbered through from 1, so row 2 has to start with 3 * (2 - 1) + 1 =
            // 4. A reader that jumps to a wrong place in the file would show another row's
            // numbers.
            for (int col = 1; col <= 3; ++col) EXPECT_EQ(grid[r][col], 3 * (r - 1) + col) << "row " << r;
        }
        // The rows allocated differ from case to case, so the grid is freed here with its own
        // range and kept out of `grids`, whose members are freed from row 1 to nrows.
        memory.freeMatrix(grid, c.first, c.last, 1, 3);
    }
}

TEST_F(GridReaderTest, FillModeOneTakesTheFirstDataOnSquareRings) {
    squareModelWithZone(5, 1700);
    // The hole in the centre (3, 3) and the cells around it lack data but for
    // the north-eastern corner of the first ring (2, 4) and (4, 1) of the
    // second ring.
    GridData g{5, 5, 1000, 1700, 100, -9999, std::vector<double>(25, -9999)};
    // In row order with five columns, the indices 0, 4, 20 and 24 are the cells (1, 1), (1, 5),
    // (5, 1) and (5, 5).
    for (int i : {0, 4, 20, 24}) g.cells[static_cast<std::size_t>(i)] = 9;  // corners of ring 2
    g.cells[1 * 5 + 3] = 8;                                                 // (2, 4)
    g.cells[3 * 5 + 0] = 7;                                                 // (4, 1)
    write("storage.asc", textGrid(g));
    const Grid grid = read("storage.asc", 1, 0, true);
    // The search sees the grid as it was read, not the holes filled before. Cell (2, 2) comes
    // earlier and takes 9 from (1, 1); if filled cells counted, the centre would find that 9 first
    // and not the 8 of (2, 4).
    EXPECT_EQ(grid[3][3], 8);
    EXPECT_EQ(grid[3][2], 7);  // (3, 2): nothing in row 2 or (3, 1), then (4, 1)
    EXPECT_EQ(grid[4][1], 7);
    EXPECT_EQ(grid[1][1], 9);
    // Of the 25 cells six hold data: four corners, the 8 and the 7. The other 19 are replaced,
    // which is the number in the reports. Console and model log word a replacement differently,
    // down to spaces and decimals, so each text is matched literally.
    const std::string name = directory.path() + "/storage.asc";
    EXPECT_NE(diag.console().find("y: 3 x: 3in " + name + ": -9999 replaced by 8"), std::string::npos);
    EXPECT_NE(modelLog().find("y: 3 x: 3  in " + name + " -9999.000000 replaced by 8.000000!\n"), std::string::npos);
    EXPECT_NE(modelLog().find("in " + name + ": 19 nodata values replaced!\n\n"), std::string::npos);
    EXPECT_NE(diag.file().find("level=\"4\" description= \"In " + name + ": 19 nodata values replaced!"),
              std::string::npos);
}

TEST_F(GridReaderTest, HoleFillingInsideTheZoneArea) {
    // Zone grid: the eastern column lies outside the catchment.
    setZone({1, 1, -9999, 1, 1, -9999});
    struct Case {
        const char* what;
        int fillMode;
        bool reportFill;
        double fileNodata;
        std::vector<double> cells;
        std::vector<double> expected;
    };
    // Once a hole inside the catchment is found, the cells outside it become nodata as well: the 3
    // and the 6 of the eastern column vanish. Without such a hole, or with a mode that does not
    // fill, they stay as read. Cell (2, 1) takes its 1 from (1, 1), the first data on its ring in
    // row order.
    const Case cases[] = {
        {"mode 2 puts the fill value", 2, true, -9999, {1, -9999, 3, -9999, 5, 6}, {1, 0.5, -9999, 0.5, 5, -9999}},
        {"mode 1 takes the first neighbour", 1, true, -9999, {1, -9999, 3, -9999, 5, 6}, {1, 1, -9999, 1, 5, -9999}},
        {"mode 1 without reports puts the fill value",
         1,
         false,
         -9999,
         {1, -9999, 3, 4, 5, 6},
         {1, 0.5, -9999, 4, 5, -9999}},
        {"the file's own nodata marks holes", 1, true, -99999, {1, -99999, 3, 4, 5, 6}, {1, 1, -9999, 4, 5, -9999}},
        {"a greater file nodata (resampled) marks holes", 1, true, -1, {1, -1, 3, 4, 5, 6}, {1, 1, -9999, 4, 5, -9999}},
        {"no hole: the grid stays as read", 1, true, -9999, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        {"mode 0 fills nothing", 0, true, -9999, {1, -9999, 3, 4, 5, 6}, {1, -9999, 3, 4, 5, 6}},
        {"other modes fill nothing", 3, true, -9999, {1, -9999, 3, 4, 5, 6}, {1, -9999, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        GridData g = kModelGrid;
        // A file nodata of -99999 is below the model's and the file is read cell by cell; -1 is
        // above it and sends the file through resampling. Both ways must leave holes the filling
        // recognises.
        g.nodata = c.fileNodata;
        g.cells = c.cells;
        write("grid.asc", textGrid(g));
        EXPECT_EQ(cells(read("grid.asc", c.fillMode, 0.5, c.reportFill)), c.expected) << c.what;
    }
}

TEST_F(GridReaderTest, HoleTooBigForTheSearch) {
    squareModelWithZone(12, 800);
    GridData g{12, 12, 1000, 800, 100, -9999, std::vector<double>(144, -9999)};
    // Distance counts in square rings, the larger of the row and column steps. Cell (1, 11) is ten
    // away from the 3 and can still be filled, while (1, 12) is eleven away from both data cells
    // and ends the search.
    g.cells.front() = 3;  // (1, 1)
    g.cells.back() = 4;   // (12, 12)
    // The first hole in row order without data within ten rings is row 1,
    // column 12: eleven columns from (1, 1), eleven rows from (12, 12).
    write("far.asc", textGrid(g));
    const std::string name = directory.path() + "/far.asc";
    EXPECT_EQ(thrownCode([&] { read("far.asc", 1, 0, true); }), 25);
    // x/y: the column, then the row.
    EXPECT_NE(diag.console().find("In " + name + " is a too big hole at x/y = 12/1!"), std::string::npos);
    EXPECT_NE(modelLog().find("In " + name + " is a too big hole at x/y = 12/1\n!\n"), std::string::npos);
    // Without reports every hole takes the fill value.
    const Grid filled = read("far.asc", 1, 2.5, false);
    EXPECT_EQ(filled[1][12], 2.5);
    // This hole lies right beside the 3 of cell (1, 1). Getting 2.5 shows that without reports
    // mode 1 does not search at all.
    EXPECT_EQ(filled[1][2], 2.5);
    EXPECT_EQ(filled[1][1], 3);
}

// Text cells are read as "%lf" reads them, also where a field is no plain
// decimal number (a "+" sign, an exponent without digits, underflow), and a
// row that cannot be read names the row and column where reading stops.
TEST_F(GridReaderTest, TextCellsAsPercentLfReadsThem) {
    const std::string header = "ncols 3\nnrows 2\nxllcorner 1000\nyllcorner 2000\ncellsize 100\nnodata_value -9999\n";
    struct Case {
        const char* rows;
        std::vector<double> cells;  // empty: the read fails with `message`
        const char* message;
    };
    // Values are compared exactly, so each text must round to the same double as the compiler's
    // literal. Underflow is accepted, 1e-400 reading as 0, but overflow is refused. Blank lines
    // between rows are skipped, yet a row may not run on into the next line: "1 2" followed by
    // four values fails at row 1, column 3. The sign of -0 is not checked, since -0 equals 0.
    const Case cases[] = {
        {"1 2 3\n4 5 6\n", {1, 2, 3, 4, 5, 6}, ""},
        {"+1.5 -.5 5.\n\n  \t\n1E+2\t\v2e-1 3\r\n", {1.5, -0.5, 5, 100, 0.2, 3}, ""},
        {"1 2 3\n00012 -0 7", {1, 2, 3, 12, 0, 7}, ""},
        {"0.30000000000000004 -12345.678901234 1.\n999999999999999 .125 0.1234567890123456789",
         {0.30000000000000004, -12345.678901234, 1, 999999999999999, 0.125, 0.1234567890123456789},
         ""},

        {"1e-400 4.9e-324 0.1\n123456789012345678901234567890 1.7976931348623157e308 -9999\n",
         {0, 4.9e-324, 0.1, 1.2345678901234568e29, 1.7976931348623157e308, -9999},
         ""},
        {"1 2 3\n4 inf 6\n", {}, "in ASCII-Format in row 2, col 2: the value \"inf\" is no finite number"},
        {"1 2 3\n4 5 1e400\n", {}, "in ASCII-Format in row 2, col 3: the value \"1e400\" is no finite number"},
        // Every field is one number as a whole: none is read from its start.
        {"1 2,5 3\n4 5 6\n",
         {},
         "in ASCII-Format in row 1, col 2: the value \"2,5\" is no finite number (decimals with a point)"},
        {"1e 2 3\n4 5 6\n", {}, "in ASCII-Format in row 1, col 1"},
        {"1 2 3\n4 1.5e 6\n", {}, "in ASCII-Format in row 2, col 2"},
        {"1 2 3\n4 5 1.5e+\n", {}, "in ASCII-Format in row 2, col 3"},
        {"1.5.25 3\n4 5 6\n", {}, "in ASCII-Format in row 1, col 1"},
        {"1 12abc 3\n4 5 6\n", {}, "in ASCII-Format in row 1, col 2: the value \"12abc\" is no finite number"},
        {"1 2 3 4\n4 5 6\n", {}, "in ASCII-Format: row 1 holds more than 3 values"},
        {"1 2\n3 4 5 6\n", {}, "in ASCII-Format in row 1, col 3"},
    };
    for (const Case& c : cases) {
        const std::string file = write("cells.asc", header + c.rows);
        // An empty list of cells marks a case that has to fail; a successful read yields six
        // values, so the two cannot be mixed up.
        if (c.cells.empty()) {
            EXPECT_EQ(thrownCode([&] { read("cells.asc"); }), 22) << c.rows;
            EXPECT_NE(diag.console().find("error reading ascii grid " + file + " " + c.message), std::string::npos)
                << c.rows << diag.console();
            continue;
        }
        EXPECT_EQ(cells(read("cells.asc")), c.cells) << c.rows;
    }
}

// Header forms a GIS writes for the text format: a byte-order mark in
// front, no NODATA_value line (the format's default -9999 then), and "dx"
// and "dy" lines for cells that are not square, which no model grid has.
TEST_F(GridReaderTest, HeaderFormsOfGisRasters) {
    // Shared by the cases that write their header by hand. These two lines end in a plain newline
    // even where the keywords around them are in upper case.
    const std::string corner = "xllcorner 1000\nyllcorner 2000\n";
    struct Case {
        const char* what;
        std::string content;
        std::vector<double> cells;  // empty: the read fails with `message`
        std::string message;
    };
    // In the literal with the byte-order mark the escape \xBF ends because N is no hexadecimal
    // digit. A keyword starting with A to F would be swallowed by the escape and needs a literal
    // of its own. Without a NODATA_value line the sixth line already holds cells, even if it
    // starts with a minus sign or the row has a value like .5.
    const Case cases[] = {
        {"byte-order mark", "\xEF\xBB\xBF" + textGrid(kModelGrid), kCells, ""},
        {"byte-order mark, upper case and CRLF",
         "\xEF\xBB\xBFNCOLS 3\r\nNROWS 2\r\nXLLCORNER 1000\r\nYLLCORNER 2000\r\nCELLSIZE 100\r\nNODATA_VALUE -1\r\n"
         "1 2 3\r\n4 -1 6\r\n",
         {1, 2, 3, 4, -9999, 6},
         ""},
        {"no NODATA_value line",
         "ncols 3\nnrows 2\n" + corner + "cellsize 100\n1 2 3\n4 -9999 6\n",
         {1, 2, 3, 4, -9999, 6},
         ""},
        {"no NODATA_value line, a negative first cell",
         "ncols 3\nnrows 2\n" + corner + "cellsize 100\n-5 .5 3\n4 5 6\n",
         {-5, 0.5, 3, 4, 5, 6},
         ""},
        {"cells not square",
         "ncols 3\nnrows 2\n" + corner + "dx 100\ndy 50\nNODATA_value -9999\n1 2 3\n4 5 6\n",
         {},
         "error reading ascii value #5 from {F}: header lines 5 (dx 100) and 6 (dy 50): the cells of a grid must be "
         "square, of one \"cellsize\" (resample the grid to square cells)"},
        {"cells not square, upper case and no NODATA_value line",
         "NCOLS 3\nNROWS 2\n" + corner + "DX 100\nDY 50\n1 2 3\n4 5 6\n",
         {},
         "error reading ascii value #5 from {F}: header lines 5 (DX 100) and 6 (DY 50): the cells of a grid must be "
         "square"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = write("gis.asc", c.content);
        if (c.cells.empty()) {
            EXPECT_EQ(thrownCode([&] { read("gis.asc"); }), 22);
            std::string message = c.message;
            // Each failing case must contain {F}: the position is used unchecked, and replace
            // throws when the text is not found.
            message.replace(message.find("{F}"), 3, file);
            EXPECT_NE(diag.console().find(message), std::string::npos) << diag.console();
            continue;
        }
        EXPECT_EQ(cells(read("gis.asc")), c.cells) << diag.console();
        EXPECT_TRUE(gridFileComplete(file));
    }
}

TEST_F(GridReaderTest, FailuresOfGridReading) {
    const std::string doubleGrid = binaryFile(kModelGrid, 8);
    const std::string floatGrid = binaryFile(kModelGrid, 4);
    GridData fine{6, 4, 1000, 2000, 50, -9999, std::vector<double>(24, 1)};
    GridData noColumns = kModelGrid;
    noColumns.ncols = -3;
    GridData hugeGrid = kModelGrid;
    // A header of 1e9 x 1e9 promises 1e18 cells, far more than memory can hold. The read has to
    // end with the ordinary error for a short file, not with a failed allocation.
    hugeGrid.ncols = 1e9;
    hugeGrid.nrows = 1e9;
    GridData fractionColumns = kModelGrid;
    fractionColumns.ncols = 3.5;
    // Ends with "4 5 6" and a newline, and the cuts count from there. Two characters less and an
    // added x spoil row 2, column 3; four characters less leave "4 ", so column 2 is the first
    // value missing.
    std::string asc = textGrid(kModelGrid);
    struct Case {
        const char* what;
        std::string content;
        int code;
        std::string message;  // as the console shows it (no level word)
    };
    // The cut lengths choose the step that fails. Forty bytes end before the nodata of a double
    // file, so the format stays unknown; sixty lie behind it but within the 96 of the header.
    // Thirty bytes of a float file hold seven whole values, so the eighth is named. The finer file
    // is cut after 20 of its 24 cells, which fails on the resampling path.
    const Case cases[] = {
        {"unknown format", "NCols 3\nnrows 2\n", 22,
         "could not recognise file format (neither ascii, nor single, double, or GIF) for {F}"},
        {"empty file", "", 22, "could not recognise file format (neither ascii, nor single, double, or GIF) for {F}"},
        {"double cut before its nodata", doubleGrid.substr(0, 40), 22,
         "could not recognise file format (neither ascii, nor single, double, or GIF) for {F}"},
        {"double cut inside its header", doubleGrid.substr(0, 60), 22,
         "error reading double value from the header of {F}"},
        {"float cut inside its header", floatGrid.substr(0, 30), 22,
         "error reading double value #8 from the header of {F}"},
        {"text header without a value", "ncols 3\nnrows 2\nxllcorner 1000\nyllcorner\n", 22,
         "error reading ascii value #4 from {F}: the header ends before its value #4"},
        // The word of the header named with its line, not the number it starts with.
        {"text header value with letters", "ncols 60abc\nnrows 2\n", 22,
         "error reading ascii value #1 from {F}: header line 1 (ncols) holds \"60abc\" where a whole number belongs"},
        {"text header value in hexadecimal", "ncols 3\r\n\nnrows 0x10\n", 22,
         "error reading ascii value #2 from {F}: header line 3 (nrows) holds \"0x10\" where a whole number belongs"},
        // 60.5 columns read as 60 shifted every row against the one before.
        {"text ncols with a fraction", "ncols 3.5\nnrows 2\nxllcorner 1000\n", 22,
         "error reading ascii value #1 from {F}: header line 1 (ncols) holds \"3.5\" where a whole number belongs"},
        {"text nrows with an exponent", "ncols 3\nNROWS 2e0\nxllcorner 1000\n", 22,
         "error reading ascii value #2 from {F}: header line 2 (NROWS) holds \"2e0\" where a whole number belongs"},
        {"binary ncols with a fraction", binaryFile(fractionColumns, 8), 22, "its header gives no grid (ncols 3.5"},
        {"double cut in the cells", doubleGrid.substr(0, doubleGrid.size() - 3), 22, "error reading double grid {F}"},
        {"float cut in the cells", floatGrid.substr(0, floatGrid.size() - 1), 22, "error reading double grid {F}"},
        {"irregular double cut in the cells", binaryFile(fine, 8).substr(0, 96 + 8 * 20), 22,
         "error reading (irregular) float  grid {F}"},
        {"text cell not a number", asc.substr(0, asc.size() - 2) + "x\n", 22,
         "error reading ascii grid {F} in ASCII-Format in row 2, col 3: the value \"x\" is no finite number"},
        // A file much shorter than its header says is read value by value.
        {"decimal comma in a text of another geometry",
         textGrid(GridData{20, 20, 1000, 2000, 10, -9999, {}}) + "1 2,5 3\n", 22,
         "error reading ascii grid {F} in ASCII-Format in row 1, col 2: the value \"2,5\" is no finite number "
         "(decimals with a point)"},
        {"text cut in the cells", asc.substr(0, asc.size() - 4), 22,
         "error reading ascii grid {F} in ASCII-Format in row 2, col 2"},
        // A file far shorter than its header says: the message names the
        // first value really missing, not a guess from the file size.
        {"text of another geometry with three of its 400 cells",
         textGrid(GridData{20, 20, 1000, 2000, 10, -9999, {1, 2, 3}}), 22,
         "error reading ascii grid {F} in ASCII-Format in row 1, col 4"},
        {"header without columns", textGrid(noColumns), 22, "its header gives no grid (ncols -3"},
        {"header of more cells than the file holds", binaryFile(hugeGrid, 8), 22,
         "error reading (irregular) float  grid {F}"},
        {"netCDF without a variable", std::string("CDF\x01", 4) + std::string(40, '\0'), 50,
         "Give netcdf input files as filename<varname>timestep."},
        {"GIF of no pixel", "GIF89a" + std::string(40, '\0'), 22,
         "error reading GIF {F} (logical screen of 0 x 0 pixels)"},
    };
    for (const Case& c : cases) {
        const std::string file = write("bad.grd", c.content);
        EXPECT_EQ(thrownCode([&] { read("bad.grd"); }), c.code) << c.what;
        std::string message = c.message;
        // Some messages name no file, so the placeholder is replaced only where it occurs.
        if (const std::size_t at = message.find("{F}"); at != std::string::npos) message.replace(at, 3, file);
        EXPECT_NE(diag.console().find(message), std::string::npos) << c.what << ": " << message;
    }

    // A netCDF variable "file<variable>step": the file part is opened in the
    // input directory, and the netCDF reading looks into that same file.
    const std::string empty = write("rain.nc", std::string("CDF\x01", 4) + std::string(40, '\0'));
    // With a variable named, the failure moves from code 50, for a name of the wrong form, to 26,
    // for a variable that is not there.
    EXPECT_EQ(thrownCode([&] { read("rain.nc<precip>3"); }), 26);
    EXPECT_NE(diag.console().find("cannot find variable precip in file " + empty + " for reading from netCDF."),
              std::string::npos)
        << diag.console();
    // Opening the whole text "rain.nc<precip>3" as a file name would fail with this message, so
    // its absence shows that the variable part was split off first.
    EXPECT_EQ(diag.console().find("error opening"), std::string::npos);

    // No grid given and none to allocate.
    write("grid.asc", asc);
    Grid none = nullptr;
    // Default options do not ask for a new grid, so a null pointer leaves the reader nowhere to
    // put the cells and must be refused.
    EXPECT_EQ(thrownCode([&] { services.readGrid("grid.asc", none, GridReadOptions()); }), 22);
    EXPECT_NE(diag.console().find("error reading grid " + directory.path() +
                                  "/grid.asc no memory allocated (pointer given to function is NULL)"),
              std::string::npos);

    // Filling without a zone grid.
    EXPECT_EQ(thrownCode([&] { read("grid.asc", 1); }), 33);
}

// A file whose size does not fit its header: a header that counts a row too
// few would read every following cell one row off.
TEST_F(GridReaderTest, FileHoldingMoreOrLessThanItsHeaderSays) {
    // Only the cells grow to three rows; nrows stays 2 in the header. Nothing before the end of
    // the second row looks wrong, so the surplus can be noticed only by looking past the last
    // expected value.
    GridData threeRows = kModelGrid;
    threeRows.cells = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::string asc = textGrid(kModelGrid);
    const std::string doubleGrid = binaryFile(kModelGrid, 8);
    const std::string floatGrid = binaryFile(kModelGrid, 4);
    GridData fine{6, 4, 1000, 2000, 50, -9999, std::vector<double>(24, 1)};
    struct Case {
        const char* what;
        std::string content;
        std::string message;  // empty: read as kCells
    };
    // The sizes follow from twelve header values and the cells. Six cells give 18 * 8 = 144 bytes
    // as double and 18 * 4 = 72 as float, nine cells 21 * 8 = 168, and a cut of three bytes leaves
    // 141. Text has no fixed size, so there the rows are counted, and blank lines at the end do
    // not count.
    const Case cases[] = {
        {"text with blank lines after its rows", asc + "\n  \t\r\n\n", ""},
        {"text with a row more", textGrid(threeRows), "its header gives nrows 2 and ncols 3, the file holds 3 rows"},
        {"text with a value more after the rows", asc + "\n7\n", "the file holds 3 rows of values"},
        {"double with a row more", binaryFile(threeRows, 8),
         "error reading double grid {F}: its header gives ncols 3 and nrows 2 (144 bytes with the header), the file "
         "holds 168 bytes"},
        {"float with a byte more", floatGrid + "x",
         "error reading double grid {F}: its header gives ncols 3 and "
         "nrows 2 (72 bytes with the header), the file holds 73 bytes"},
        {"double cut in the cells", doubleGrid.substr(0, doubleGrid.size() - 3), "the file holds 141 bytes"},
        {"irregular double with a value more", binaryFile(fine, 8) + littleEndian(1, 8),
         "error reading (irregular) float  grid {F}: its header gives ncols 6 and nrows 4"},
    };
    for (const Case& c : cases) {
        const std::string file = write("size.grd", c.content);
        if (c.message.empty()) {
            EXPECT_EQ(cells(read("size.grd")), kCells) << c.what;
            continue;
        }
        EXPECT_EQ(thrownCode([&] { read("size.grd"); }), 22) << c.what;
        std::string message = c.message;
        if (const std::size_t at = message.find("{F}"); at != std::string::npos) message.replace(at, 3, file);
        EXPECT_NE(diag.console().find(message), std::string::npos) << c.what << ": " << message << "\n"
                                                                   << diag.console();
    }

    // Stacks alike.
    GridData stack = kModelGrid;
    // The value is the highest level, not their number: 1 means levels 0 and 1, so 3 x 2 cells
    // need 12 values. As double that is 24 * 8 = 192 bytes, and one value more makes 200; as float
    // it is 96 and 100.
    stack.levels = 1;
    stack.cells = std::vector<double>(12, 1);
    const Case stacks[] = {
        {"double stack with a value more", binaryFile(stack, 8) + littleEndian(1, 8),
         "error reading double stack {F}: its header gives 2 levels of 3 x 2 cells (192 bytes with the header), the "
         "file holds 200 bytes"},
        {"float stack with a value more", binaryFile(stack, 4) + littleEndian(1, 4), "the file holds 100 bytes"},
        {"text stack with a value more", textStack(stack) + "5\n",
         "error reading ascii stack {F}: its header gives 2 levels of 3 x 2 cells, the file holds more values "
         "(\"5\" follows the last)"},
    };
    for (const Case& c : stacks) {
        const std::string file = write("size.stk", c.content);
        Stack values = nullptr;
        EXPECT_EQ(thrownCode([&] { services.readStack("size.stk", values); }), 22) << c.what;
        std::string message = c.message;
        if (const std::size_t at = message.find("{F}"); at != std::string::npos) message.replace(at, 3, file);
        EXPECT_NE(diag.console().find(message), std::string::npos) << c.what << ": " << message;
    }
}

TEST_F(GridReaderTest, ModelLogThatCannotBeOpenedEndsTheRun) {
    setZone(std::vector<double>(6, 1));
    // A directory under the log's name makes opening it for writing fail. The grid read here has
    // no hole, so the expected code also shows that filling needs the log even when nothing is to
    // be replaced.
    std::filesystem::create_directory(directory.path() + "/modell_0.log");
    write("grid.asc", textGrid(kModelGrid));
    EXPECT_EQ(thrownCode([&] { read("grid.asc", 2); }), 5);
    EXPECT_NE(diag.console().find("error opening log file modell_0.log"), std::string::npos);
}

TEST_F(GridReaderTest, MissingFileIsTriedSixTimes) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(thrownCode([&] { read("missing.asc"); }), 21);
    // Six tries have five pauses between them, at least 5 * 200 = 1000 ms in all. Only a lower
    // bound is checked, since a busy machine may take longer.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5 * 200));
    const std::string name = directory.path() + "/missing.asc";
    for (int left = 5; left >= 1; --left)
        EXPECT_NE(diag.console().find("error opening " + name +
                                      ". Will try again in 200 ms... (retriesleft = " + std::to_string(left) + ")"),
                  std::string::npos);
    EXPECT_NE(diag.console().find("still error opening " + name + " - no retry."), std::string::npos);
}

TEST_F(GridReaderTest, RetryPauseCanBeSetToNothing) {
    // The pause is one setting for the whole process and not part of the fixture. It goes back to
    // 200 before the first check, and thrownCode catches the exit, so the tests that rely on real
    // pauses still find them.
    setGridOpenRetryPause(0);
    const auto start = std::chrono::steady_clock::now();
    const int code = thrownCode([&] { read("missing.asc"); });
    const auto took = std::chrono::steady_clock::now() - start;
    setGridOpenRetryPause(200);
    EXPECT_EQ(code, 21);
    EXPECT_LT(took, std::chrono::milliseconds(200));
    EXPECT_NE(diag.console().find("Will try again in 0 ms... (retriesleft = 1)"), std::string::npos);
    EXPECT_NE(diag.console().find("still error opening"), std::string::npos);
    // A negative pause is taken as 0, so no caller can bring a negative time into the waiting.
    setGridOpenRetryPause(-5);
    EXPECT_EQ(gridOpenRetryPause(), 0);
    setGridOpenRetryPause(200);
}

TEST_F(GridReaderTest, FileThatAppearsDuringTheRetriesIsRead) {
    const std::string name = directory.path() + "/late.asc";
    std::thread writer([&] {
        // The tries come at about 0, 200 and 400 ms. After 300 ms the first has surely failed,
        // while several are still to come.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Written under another name and then renamed within the directory, so the reader finds
        // either no file or a whole one, and not one half written.
        directory.write("late.tmp", textGrid(kModelGrid));
        std::filesystem::rename(directory.path() + "/late.tmp", name);
    });
    Grid grid = nullptr;
    const int code = thrownCode([&] { grid = read("late.asc"); });
    // Joined before the first check: a failing ASSERT leaves the function, and destroying a thread
    // that was not joined ends the whole program.
    writer.join();
    // A code of -1 stands for a read that ended without an exit. It is asserted because the grid
    // is still null after a failure and cells() would follow that pointer.
    ASSERT_EQ(code, -1);
    EXPECT_EQ(cells(grid), kCells);
    EXPECT_NE(diag.console().find("(retriesleft = 5)"), std::string::npos);
    EXPECT_EQ(diag.console().find("still error opening"), std::string::npos);
}

TEST_F(GridReaderTest, InterruptHandlerAfterReading) {
    write("grid.asc", textGrid(kModelGrid));
    // The twelfth value is left at 0, so the highest level is 0 and each cell has a single value;
    // six values make a whole stack.
    write("stack.txt", textStack(GridData{3, 2, 1000, 2000, 100, -9999, std::vector<double>(6, 1)}));
    restoreDefaultCtrlC();
    read("grid.asc");
    // The two readers end differently: after a grid the program's own handler is in place, after a
    // stack the system's default action, even though handleCtrlC was active before. Code that
    // reads a stack and then wants the handler must install it again.
    EXPECT_EQ(currentSigintAction(), &handleCtrlC);

    Stack stack = nullptr;
    services.readStack("stack.txt", stack);
    EXPECT_EQ(currentSigintAction(), SIG_DFL);
    memory.freeMatrix3d(stack, 1, 2);

    // A failed read does not leave Ctrl-C ignored.
    write("bad.asc", "x");
    // The code is of no interest here, only the signal state the failed read leaves behind.
    thrownCode([&] { read("bad.asc"); });
    EXPECT_EQ(currentSigintAction(), &handleCtrlC);
    restoreDefaultCtrlC();
    thrownCode([&] { services.readStack("bad.asc", stack); });
    EXPECT_EQ(currentSigintAction(), SIG_DFL);
}

TEST_F(GridReaderTest, StacksInEveryFormat) {
    GridData g = kModelGrid;
    // The level count is cut to a whole number for the layout, while the kept header shows the 2.5
    // as it stood in the file.
    g.levels = 2.5;  // highest level 2: three values per cell
    g.cells.clear();
    // Each value carries its place: cell 4, level 1 is 41. A mix-up of the row, column and level
    // order therefore shows in the digits.
    for (int cell = 1; cell <= 6; ++cell)
        for (int level = 0; level <= 2; ++level) g.cells.push_back(10 * cell + level);
    struct Case {
        const char* file;
        std::string content;
    };
    const Case cases[] = {
        {"stack.txt", textStack(g)},
        {"stack.dbl", binaryFile(g, 8)},
        {"stack.flt", binaryFile(g, 4)},
    };
    for (const Case& c : cases) {
        write(c.file, c.content);
        Stack stack = nullptr;
        EXPECT_EQ(services.readStack(c.file, stack), 2) << c.file;
        ASSERT_NE(stack, nullptr);
        // Cells are counted through the rows, so cell (2, 1) is 3 * 1 + 1 = 4 and its levels are
        // 40, 41 and 42.
        for (int r = 1; r <= 2; ++r)
            for (int col = 1; col <= 3; ++col)
                for (int level = 0; level <= 2; ++level)
                    EXPECT_EQ(stack[r][col][level], 10 * (3 * (r - 1) + col) + level) << c.file;
        EXPECT_EQ(services.fileHeader[11], 2.5);
        memory.freeMatrix3d(stack, 1, 2);
    }
}

TEST_F(GridReaderTest, FailuresOfStackReading) {
    GridData g = kModelGrid;
    g.levels = 1;
    g.cells = std::vector<double>(12, 1);
    GridData otherNodata = g;
    // Half a unit beside the model's nodata. A stack is not resampled like a grid: one that
    // differs in nodata or corner ends the run with code 24.
    otherNodata.nodata = -9998.5;
    GridData otherCorner = g;
    otherCorner.xll = 1100;
    GridData negativeLevels = g;
    negativeLevels.levels = -2;
    GridData manyLevels = g;
    // A highest level of 99 asks for 100 values in each of 6 cells, 600 in all. The three present
    // fill levels 0 to 2 of the first cell, so the message must name level 3.
    manyLevels.levels = 99;
    manyLevels.cells = {1, 2, 3};
    const std::string doubleStack = binaryFile(g, 8);
    const std::string textual = textStack(g);
    // Longer than the message shows: only the last 35 characters, from "/the/zone" on, are
    // expected after the line break.
    table.entry(1).fileName = "a/very/long/path/to/the/zone/grid/of/the/catchment.asc";
    struct Case {
        const char* what;
        std::string content;
        int code;
        std::string message;
    };
    // Each stack has 12 values, six to a row. Without the last three, nine are left and row 2 is
    // incomplete; with five in the float file already row 1 is. The text loses its last two
    // values, both levels of cell (2, 3), so level 0 is the first one missing.
    const Case cases[] = {
        {"unknown format", "ncols 3\n", 22,
         "could not recognise file format (ascii, single float or double float) for stack {F}"},
        {"double cut inside its header", doubleStack.substr(0, 80), 22, "error reading from {F}"},
        {"text header without a value", "stack_ncols 3\nnrows\n", 22,
         "error reading ascii value #2 from {F}: the header ends before its value #2"},
        {"text header value with letters", "stack_ncols 3\nnrows 2x\n", 22,
         "error reading ascii value #2 from {F}: header line 2 (nrows) holds \"2x\" where a whole number belongs"},
        {"other nodata", textStack(otherNodata), 24,
         "{F} has not the specified grid measures (in snow_model)\n"
         "/the/zone/grid/of/the/catchment.asc "},
        {"other corner", binaryFile(otherCorner, 4), 24, "\n1000 1100\n"},
        {"negative level count", textStack(negativeLevels), 22, "as the highest level"},
        {"double cut in the cells", doubleStack.substr(0, doubleStack.size() - 8 * 3), 22,
         "error reading double stack {F}at row 2"},
        {"float cut in the cells", binaryFile(g, 4).substr(0, 48 + 4 * 5), 22, "error reading float stack {F}at row 1"},
        {"text cut in the cells", textual.substr(0, textual.size() - 5), 22,
         "error reading ascii stack {F}at row 2, column 3, level 0"},
        {"text with three of its 600 values", textStack(manyLevels), 22,
         "error reading ascii stack {F}at row 1, column 1, level 3"},
    };
    for (const Case& c : cases) {
        const std::string file = write("bad.stk", c.content);
        Stack stack = nullptr;
        EXPECT_EQ(thrownCode([&] { services.readStack("bad.stk", stack); }), c.code) << c.what;
        // A failed read must leave the caller's pointer as it was, so that nobody goes on to use
        // or free a half-filled stack.
        EXPECT_EQ(stack, nullptr) << c.what;
        std::string message = c.message;
        if (const std::size_t at = message.find("{F}"); at != std::string::npos) message.replace(at, 3, file);
        EXPECT_NE(diag.console().find(message), std::string::npos) << c.what << ": " << message;
    }
    Stack stack = nullptr;
    EXPECT_EQ(thrownCode([&] { services.readStack("missing.stk", stack); }), 21);
    EXPECT_NE(diag.console().find("error opening " + directory.path() + "/missing.stk"), std::string::npos);
}
