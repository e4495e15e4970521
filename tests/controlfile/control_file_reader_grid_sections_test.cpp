// The grid sections of the control file, the geometry from the zone grid's
// header and the zone ranking.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <sstream>

#include "controlfile/toy_catchment.h"

using korvo_test::writeFile;

namespace {

// Reads the grid sections of a control file with these standard grid lines.
struct Reader : korvo_test::ReaderOnFile {
    // The count and the lines are passed separately, so a test can announce more or fewer grids
    // than it lists. The result is the code that the read ended with, 0 when it went through.
    int readGridSections(int count, const std::string& lines) {
        // The section after the grid lines gives the list a definite end. Lines left over by a low
        // count must be told apart from this head, which LinesBeyondTheCountAreNamed checks.
        open("[zone_grid]\nzones.asc  zone grid\n[elevation_model]\ndem.asc\n[standard_grids]\n" +
             std::to_string(count) + "  grids\n" + lines + "\n[radiation_correction]\n0\n");
        return thrown([&] { reader.readGridSections(); });
    }
};

// Builds the first numbers of a binary grid as raw bytes in the machine's own byte order, 8 bytes
// each as double or 4 as float. A smaller count of values cuts the header short: 7 doubles give 56
// bytes instead of 96. Since nodata is the sixth number, a header cut after 7 or 8 values still
// holds it. The count must not exceed 12, the length of the array.
std::string binaryHeader(bool asDouble, double nodata, std::size_t values = 12, double ncols = 6) {
    const double header[12] = {ncols, 5, 1000, 2000, 100, nodata, 0, 0, 0, 0, 0, 0};
    std::string bytes;
    for (std::size_t i = 0; i < values; ++i) {
        char buffer[8];
        if (asDouble) {
            std::memcpy(buffer, &header[i], 8);
            bytes.append(buffer, 8);
        } else {
            // The number is converted to float before its bytes are copied; the first four bytes
            // of the double would be a different number. The header values used here, such as
            // -9999 and 1000, are exact in both types.
            const float value = static_cast<float>(header[i]);
            std::memcpy(buffer, &value, 4);
            bytes.append(buffer, 4);
        }
    }
    return bytes;
}

}  // namespace

// Entries 1 and 2 of the table belong to the zone grid and the elevation model, so standard grids
// start at entry 3, which stays blank with a count of 0. The words after a file name are a label
// and not part of it, and the section head, brackets included, serves as the grid name.
TEST(ControlFileReaderGridSections, ZoneGridAndElevationModelEntries) {
    Reader r;
    ASSERT_EQ(r.readGridSections(0, ""), 0);
    EXPECT_EQ(r.table.entry(1).fileName, "zones.asc");
    EXPECT_EQ(r.table.entry(1).gridName, "[zone_grid]");
    EXPECT_EQ(r.table.entry(2).fileName, "dem.asc");
    EXPECT_EQ(r.table.entry(2).gridName, "[elevation_model]");
    EXPECT_EQ(r.reader.standardGridCount(), 0);
    EXPECT_EQ(r.table.entry(3).gridName, "");
}

// Each line is read as the only standard grid and compared field by field. A key that is absent
// must leave its default: read code 1, write code 0, the file name as output name, no statistic
// and no period.
TEST(ControlFileReaderGridSections, StandardGridLinesInOldAndKeyForm) {
    struct Case {
        const char* line;
        int fill, read;
        double defaultValue;
        int writeCode;
        const char* outName;
        const char* statFile;
        int statCode, periodLength;
        const char* periodUnit;
        // Length and phase are -1 and the unit is empty when the line has no periodicity; "1 D 8"
        // gives length 1, unit D and phase 8.
        int periodPhase;
        // The switch and the step count come from one key: "persistent = 0 24" gives false and 24.
        // Without a periodicity in the line the key has no effect, so "a.asc a 0 persistent = 0 5"
        // stays at true and 0.
        bool persistent;
        int persistenceSteps;
    };
    // In the old form the bare number after the name is the fill code, but a fillcode key in the
    // same line wins: "old 1 readcode = 0 fillcode = 2" gives 2. Blanks around the equals sign are
    // optional, a semicolon separates keys like a blank does, and a carriage return at the end is
    // dropped. A key name inside a value is no key: "outname=my_readcode=0.asc" leaves the read
    // code at 1.
    const Case cases[] = {
        {"soil.asc soil_types 1", 1, 1, 0, 0, "soil.asc", "", 0, -1, "", -1, true, 0},
        {"  lai.asc  lai  readcode=0 defaultValue = 5 fillcode=2 writecode=1015 outname=lai_out statfile=lai.stat "
         "statcode=2024",
         2, 0, 5, 1015, "lai_out", "lai.stat", 2024, -1, "", -1, true, 0},
        {"p.asc p fillcode = 0 periodicity = 1 D 8 persistent = 0 24", 0, 1, 0, 0, "p.asc", "", 0, 1, "D", 8, false,
         24},
        {"p.asc p periodicity = 6 H 0 fillcode = 1", 1, 1, 0, 0, "p.asc", "", 0, 6, "H", 0, true, 0},
        {"old.asc old 1 readcode = 0 fillcode = 2", 2, 0, 0, 0, "old.asc", "", 0, -1, "", -1, true, 0},
        {"a.asc a 0 persistent = 0 5", 0, 1, 0, 0, "a.asc", "", 0, -1, "", -1, true, 0},
        {"a.asc a fillcode=0 outname=my_readcode=0.asc", 0, 1, 0, 0, "my_readcode=0.asc", "", 0, -1, "", -1, true, 0},
        {"a.asc a fillcode=1;writecode=1\r", 1, 1, 0, 1, "a.asc", "", 0, -1, "", -1, true, 0},
        // Whole numbers in the floating form of an exact integral value.
        {"e.asc e fillcode = 2e0 readcode = 0.0 writecode = 1.015e3 statfile=e.stat statcode = 2.024e3", 2, 0, 0, 1015,
         "e.asc", "e.stat", 2024, -1, "", -1, true, 0},
    };
    for (const Case& c : cases) {
        Reader r;
        ASSERT_EQ(r.readGridSections(1, c.line), 0) << c.line;
        // With the zone grid and the elevation model in entries 1 and 2, the first standard grid
        // is entry 3.
        const GridTableEntry& e = r.table.entry(3);
        EXPECT_EQ(e.fillCode, c.fill) << c.line;
        EXPECT_EQ(e.readCode, c.read) << c.line;
        EXPECT_DOUBLE_EQ(e.defaultValue, c.defaultValue) << c.line;
        EXPECT_EQ(e.outputMode, c.writeCode) << c.line;
        EXPECT_EQ(e.outName, c.outName) << c.line;
        EXPECT_EQ(e.zoneStatistic.file, c.statFile) << c.line;
        EXPECT_EQ(e.zoneStatistic.code, c.statCode) << c.line;
        EXPECT_EQ(e.periodic.length, c.periodLength) << c.line;
        EXPECT_EQ(e.periodic.unit, c.periodUnit) << c.line;
        EXPECT_EQ(e.periodic.phase, c.periodPhase) << c.line;
        EXPECT_EQ(e.periodic.persistent, c.persistent) << c.line;
        EXPECT_EQ(e.periodic.persistenceSteps, c.persistenceSteps) << c.line;
        // Reading a line only describes the period. Its running state must still be at the
        // starting values afterwards, also for the lines that do give a periodicity.
        EXPECT_FALSE(e.periodic.temporaryGridActive());
        EXPECT_EQ(e.periodic.periodCounter(), 0);
        EXPECT_EQ(e.periodic.phaseCounter(), 0);
        EXPECT_EQ(e.periodic.lastUnitValue(), 9999);
    }
}

// Empty lines and lines of blanks are passed over and do not use up the count: 3 grids are found
// in 5 lines.
TEST(ControlFileReaderGridSections, StandardGridLinesAreReadLineByLine) {
    Reader r;
    ASSERT_EQ(r.readGridSections(3, "a.asc a 1\n\n   \nb.asc b fillcode=2\nc.asc c 0"), 0);
    EXPECT_EQ(r.table.entry(3).gridName, "a");
    EXPECT_EQ(r.table.entry(4).gridName, "b");
    EXPECT_EQ(r.table.entry(5).gridName, "c");

    // A fill code on the next line belongs to no grid.
    Reader split;
    // The lone "1" must not be joined to the line before it, so grid 1 has no fill code and the
    // read ends with 17. Grids are numbered from 1 in the message, and the blank after the number
    // in the expected text keeps it from matching 10 or 11.
    EXPECT_EQ(split.readGridSections(2, "a.asc a\n1\nb.asc b 1"), 17);
    EXPECT_NE(split.console.str().find("error reading the fillcode for standard grid 1 "), std::string::npos);
}

// The grids of the parallel regions are the run's own: a grid of the control
// file by one of their names would stand before them in the table and decide
// unchecked which cells every part computes.
TEST(ControlFileReaderGridSections, TheRunsOwnGridNamesAreRefused) {
    // The refused name stands in the second line, so the message must also give the right grid
    // number.
    for (const char* name : {"MPIRegions", "MPIHelper", "MPIHalo"}) {
        SCOPED_TRACE(name);
        Reader r;
        EXPECT_EQ(r.readGridSections(2, std::string("a.asc a 1\nregions.asc ") + name + " 1"), 17);
        EXPECT_NE(r.console.str().find(std::string("[standard_grids] grid 2: the identifier \"") + name +
                                       "\" names a grid that the run makes itself (the cells of each parallel "
                                       "instance); accepted: any name but \"MPIRegions\", \"MPIHelper\" and "
                                       "\"MPIHalo\""),
                  std::string::npos)
            << r.console.str();
    }
    Reader similar;
    // Only the whole name is refused; a longer name that begins with one of them is accepted.
    EXPECT_EQ(similar.readGridSections(1, "regions.asc MPIRegions2 1"), 0);
}

// A misspelt key leaves its value at the default: the line is read as
// before, with a WARNING that names the grid, the word and the nearest key.
TEST(ControlFileReaderGridSections, UnknownKeysAreSkippedWithAWarning) {
    struct Case {
        const char* line;
        int writeCode;
        const char* warning;  // "": none
    };
    // The warning quotes the line from behind the grid name on, hence the two blanks before
    // fillcode. Keys are case-sensitive, so Outname is unknown, yet the writecode after it is
    // still read as 3. A key name within an output name must raise no warning.
    const Case cases[] = {
        {"a.asc a fillcode = 0 writcode = 73", 0,
         "[standard_grids] grid 1 (a): the key writcode is unknown and skipped with its value (the nearest "
         "key is writecode) in the line:  fillcode = 0 writcode = 73"},
        {"a.asc a 1 readcdoe = 0", 0,
         "the key readcdoe is unknown and skipped with its value (the nearest key is "
         "readcode)"},
        {"a.asc a fillcode=0;Outname=b.asc;writecode=3", 3,
         "the key Outname is unknown and skipped with its value (the nearest key is outname)"},
        {"a.asc a fillcode = 0 writecode = 73 outname=my_readcode=0.asc", 73, ""},
        {"a.asc a 1", 0, ""},
    };
    for (const Case& c : cases) {
        Reader r;
        ASSERT_EQ(r.readGridSections(1, c.line), 0) << c.line;
        EXPECT_EQ(r.table.entry(3).outputMode, c.writeCode) << c.line;
        const std::string console = r.console.str();
        if (*c.warning) {
            EXPECT_NE(console.find(c.warning), std::string::npos) << c.line << "\n" << console;
        } else {
            EXPECT_EQ(console.find("is unknown"), std::string::npos) << c.line << "\n" << console;
        }
    }
}

// A count too low leaves the lines after it unread: each is named.
TEST(ControlFileReaderGridSections, LinesBeyondTheCountAreNamed) {
    // The lines left over are separated by an empty line and one has blanks around it; the message
    // quotes it without them.
    Reader r;
    ASSERT_EQ(r.readGridSections(1, "a.asc a 1\n\n  b.asc b 1  \nc.asc c fillcode = 0"), 0);
    EXPECT_EQ(r.table.entry(3).gridName, "a");
    // An unread line must leave no trace in the table: entry 4, where a second grid would go,
    // stays blank.
    EXPECT_EQ(r.table.entry(4).gridName, "");
    const std::string console = r.console.str();
    for (const char* line : {"b.asc b 1", "c.asc c fillcode = 0"})
        EXPECT_NE(console.find(std::string("[standard_grids]: the line \"") + line +
                               "\" is not read: the count gives 1 grids; raise the count to read it\n"),
                  std::string::npos)
            << line << "\n"
            << console;
    // The section that follows is not taken for such a line.
    EXPECT_EQ(console.find("radiation_correction"), std::string::npos) << console;

    // Empty lines after the last counted grid are not reported as unread.
    Reader exact;
    ASSERT_EQ(exact.readGridSections(2, "a.asc a 1\nb.asc b 1\n\n"), 0);
    EXPECT_EQ(exact.console.str().find("is not read"), std::string::npos) << exact.console.str();
}

// The two grids are recognised by their grid names, in either order. The index noted is that of
// the table, the position printed is that within the section, so they differ by 2: longitude is
// position 2 and entry 4.
TEST(ControlFileReaderGridSections, CoordinateGridsAreNoted) {
    Reader r;
    ASSERT_EQ(r.readGridSections(3, "s.asc soil 1\nlon.asc longitude 0\nlat.asc latitude 0"), 0);
    EXPECT_TRUE(r.table.coordinateGrids.latitudeGridFound);
    EXPECT_EQ(r.table.coordinateGrids.latitudeGridIndex, 5);
    EXPECT_TRUE(r.table.coordinateGrids.longitudeGridFound);
    EXPECT_EQ(r.table.coordinateGrids.longitudeGridIndex, 4);
    EXPECT_NE(r.console.str().find("found longitude grid on position: 2\n"), std::string::npos);
    EXPECT_NE(r.console.str().find("found latitude grid on position: 3\n"), std::string::npos);
}

// The same geometry has to come out of each accepted form of the header: text, double or float. A
// file that cannot be opened ends with 21, a header that cannot be used with 22.
TEST(ControlFileReaderGridSections, GeometryFromTheZoneGridHeader) {
    const std::string text = "ncols 6\nnrows 5\nxllcorner 1000\nyllcorner 2000\ncellsize 100\nNODATA_value -9999\n";
    const std::string crlf =
        "NCOLS 6\r\nNROWS 5\r\nXLLCORNER 1000\r\nYLLCORNER 2000\r\nCELLSIZE 100\r\nNODATA_VALUE -9999\r\n";
    // A centre lies half a cell inside the corner, so 1050 - 100 / 2 gives the corner 1000 and
    // 2050 gives 2000.
    const std::string centres = "ncols 6\nnrows 5\nxllcenter 1050\nyllcenter 2050\ncellsize 100\nNODATA_value -9999\n";
    struct Case {
        const char* what;
        std::string content;  // empty: no file
        int code;
        // {DIR} stands for the temporary directory, whose path is known only at run time; it is
        // filled in before the comparison.
        const char* entryStart;  // of the FATAL entry
    };
    // Text keywords are accepted in all lower or all upper case, not mixed. A binary file is
    // recognised by its nodata of -9999, so another nodata fails as an unknown format, while a
    // header cut after the nodata is recognised first and then fails on the missing value.
    const Case cases[] = {
        {"text", text + "1 2 3\n", 0, ""},
        {"text, upper case and CRLF", crlf, 0, ""},
        {"binary double", binaryHeader(true, -9999), 0, ""},
        {"binary float", binaryHeader(false, -9999), 0, ""},
        {"no file", "", 21, "error opening {DIR}/zone.grid (the grid of [zone_grid]): No such file or directory"},
        {"keyword of mixed case", "NCols 6\n", 22, "could not recognise file format (ascii, float or double) for "},
        {"binary nodata other than -9999", binaryHeader(true, -1), 22, "could not recognise file format"},
        {"binary double header cut short", binaryHeader(true, -9999, 7), 22,
         "error reading double value from the header of "},
        {"binary float header cut short", binaryHeader(false, -9999, 8), 22, "error reading double value #9 from"},
        {"text header without a line end after nodata", text.substr(0, text.size() - 1), 0, ""},
        {"nodata not a number", "ncols 6\nnrows 5\nxll 0\nyll 0\ncellsize 10\nnodata nan\n", 22, "error reading "},
        {"zero cell size", "ncols 6\nnrows 5\nxll 0\nyll 0\ncellsize 0\nnodata -9999\n", 22, "the header of "},
        // The centre of the lower-left cell, half a cell from the corner.
        {"text with cell centres", centres + "1 2 3\n", 0, ""},
        // 6.7 columns were read as 6.
        {"text ncols with a fraction", "ncols 6.7\nnrows 5\nxll 0\nyll 0\ncellsize 10\nnodata -9999\n", 22,
         "error reading {DIR}/zone.grid: header line 1 (ncols) holds \"6.7\" where a whole number belongs"},
        {"text nrows with letters", "ncols 6\nnrows 5x\nxll 0\nyll 0\ncellsize 10\nnodata -9999\n", 22,
         "header line 2 (nrows) holds \"5x\" where a whole number belongs"},
        {"binary ncols with a fraction", binaryHeader(true, -9999, 12, 6.5), 22,
         "gives no usable grid geometry (ncols 6.5"},
    };
    for (const Case& c : cases) {
        Reader r;
        // Relative names are read from the input directory, like every grid.
        r.reader.services.run.output.InitialStateDirectory = r.dir.path() + "/";
        // The geometry is read from the file named in entry 1, so the name is set directly and no
        // control file is needed.
        r.table.entry(1).fileName = "zone.grid";
        if (!c.content.empty()) writeFile(r.dir.file("zone.grid"), c.content);
        int columns = 0, rows = 0;
        double x = 0, y = 0, size = 0, nodata = 0;
        // The six values are handed back through the arguments. They start at 0, so a value left
        // unset would show in the comparisons below.
        EXPECT_EQ(r.thrown([&] { r.reader.readGridGeometry(columns, rows, x, y, size, nodata); }), c.code) << c.what;
        if (c.code != 0) {
            std::string entryStart = c.entryStart;
            const std::size_t dir = entryStart.find("{DIR}");
            if (dir != std::string::npos) entryStart.replace(dir, 5, r.dir.path());
            EXPECT_NE(r.console.str().find(entryStart), std::string::npos) << c.what << ": " << r.console.str();
            // After a failed read only the code and the message count; the geometry is not looked
            // at.
            continue;
        }
        EXPECT_EQ(columns, 6) << c.what;
        EXPECT_EQ(rows, 5) << c.what;
        EXPECT_DOUBLE_EQ(x, 1000) << c.what;
        EXPECT_DOUBLE_EQ(y, 2000) << c.what;
        EXPECT_DOUBLE_EQ(size, 100) << c.what;
        EXPECT_DOUBLE_EQ(nodata, -9999) << c.what;
    }
}

// Zones are numbered from 1 in ascending order of their codes, whatever order the cells come in.
// Codes run from 0 to 32767; one outside or a NaN ends with 3, a grid of nodata alone with 7.
TEST(ControlFileReaderGridSections, ZoneRanking) {
    const double N = -9999;
    struct Case {
        const char* what;
        std::vector<double> cells;  // 3 rows of 4
        bool weighted;              // relative cell areas 0.5 in column 1, else 1
        int code;
        std::vector<int> codes;        // of zones 1..n
        std::vector<double> counts;    // cells per zone
        std::vector<double> areas;     // per zone
        // First and last column with a zone in each row. A row of nodata has 0 and -1, so a loop
        // from first to last does not run.
        std::vector<int> first, last;  // row ranges
    };
    // In the first case 7.9 counts as code 7, so that zone has 3 cells. In the weighted case each
    // zone has one cell of 0.5 and one of 1: the area is 1.5 while the cell count stays 2.
    const Case cases[] = {
        {"codes in order of ranking",
         {7, 3, N, 5, N, N, N, N, 3, 7.9, 7, N},
         false,
         0,
         {3, 5, 7},
         {2, 1, 3},
         {2, 1, 3},
         {1, 0, 1},
         {4, -1, 3}},
        {"highest code",
         {0, 32767, 32767, N, N, N, N, N, N, N, N, N},
         false,
         0,
         {0, 32767},
         {1, 2},
         {1, 2},
         {1, 0, 0},
         {3, -1, -1}},
        {"relative cell areas",
         {1, 1, N, N, 2, 2, N, N, N, N, N, N},
         true,
         0,
         {1, 2},
         {2, 2},
         {1.5, 1.5},
         {1, 1, 0},
         {2, 2, -1}},
        {"code 32768", {1, 32768, N, N, N, N, N, N, N, N, N, N}, false, 3, {}, {}, {}, {}, {}},
        {"code -1", {1, -1, N, N, N, N, N, N, N, N, N, N}, false, 3, {}, {}, {}, {}, {}},
        {"not a number", {1, std::nan(""), N, N, N, N, N, N, N, N, N, N}, false, 3, {}, {}, {}, {}, {}},
        {"only nodata", std::vector<double>(12, N), false, 7, {}, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        Reader r;
        // Cells of 1000 m cover 1 km2, so without weights the area of a zone equals its number of
        // cells.
        r.reader.services.run.cellsize = 1000;
        Grid zones = r.reader.matrix(1, 3, 1, 4, 3);
        Grid weights = r.reader.matrix(1, 3, 1, 4, 3);
        for (int row = 1; row <= 3; ++row) {
            for (int col = 1; col <= 4; ++col) {
                // The matrices are indexed from 1, the list from 0: row 3, column 2 is element 2 *
                // 4 + 1 = 9.
                zones[row][col] = c.cells[static_cast<std::size_t>((row - 1) * 4 + col - 1)];
                weights[row][col] = col == 1 ? 0.5 : 1.0;
            }
        }
        r.table.entry(1).grid = zones;
        r.table.entry(1).fileName = "zones.asc";
        // Without weights a null grid is passed, and every cell counts with its full area.
        const int code = r.thrown([&] { r.reader.rankZones(&r.table, c.weighted ? weights : nullptr, 4, 3, N); });
        // The matrix belongs to this test and is freed below, so the table must not keep pointing
        // to it.
        r.table.entry(1).grid = nullptr;
        EXPECT_EQ(code, c.code) << c.what;
        if (code == 0) {
            const ControlFileReader& d = r.reader;
            ASSERT_EQ(d.services.run.zoneTables.zoneCount, static_cast<int>(c.codes.size())) << c.what;
            // The expected codes are listed in ascending order, so the last one is the highest.
            EXPECT_EQ(d.services.run.zoneTables.maxZoneCode, c.codes.back()) << c.what;
            double total = 0;
            for (double area : c.areas) total += area;
            for (int k = 1; k <= d.services.run.zoneTables.zoneCount; ++k) {
                const ZoneRecord& z = d.services.run.zoneTables.zoneTable[k];
                const std::size_t i = static_cast<std::size_t>(k - 1);
                EXPECT_DOUBLE_EQ(z.code, c.codes[i]) << c.what << " zone " << k;
                EXPECT_DOUBLE_EQ(z.cellCount, c.counts[i]) << c.what << " zone " << k;
                EXPECT_DOUBLE_EQ(z.area, c.areas[i]) << c.what << " zone " << k;
                EXPECT_DOUBLE_EQ(z.zoneArea, c.areas[i]) << c.what << " zone " << k;
                // The fraction is the share of all zone cells, not of the whole grid: 2 of 6 for
                // code 3 in the first case.
                EXPECT_DOUBLE_EQ(z.areaFraction, c.areas[i] / total) << c.what << " zone " << k;
                // The reverse lookup from code to zone number; in the first case code 5 leads to
                // zone 2.
                EXPECT_EQ(d.services.run.zoneTables.codeToZone[c.codes[i]], k) << c.what;
            }
            // Record 0 is no zone: its areaFraction holds the total area instead of a share.
            EXPECT_DOUBLE_EQ(d.services.run.zoneTables.zoneTable[0].areaFraction, total) << c.what;  // cells of 1 km2
            for (int code = 0; code <= d.services.run.zoneTables.maxZoneCode; ++code) {
                const bool occurs = std::find(c.codes.begin(), c.codes.end(), code) != c.codes.end();
                if (!occurs) {
                    // Codes without a cell lead to 0, which is no zone number. The check stops at
                    // the first wrong one, as up to 32767 codes are gone through.
                    ASSERT_EQ(d.services.run.zoneTables.codeToZone[code], 0) << c.what << " code " << code;
                }
            }
            for (int row = 1; row <= 3; ++row) {
                EXPECT_EQ(d.services.run.zoneTables.rowRange[row].first, c.first[static_cast<std::size_t>(row - 1)])
                    << c.what << row;
                EXPECT_EQ(d.services.run.zoneTables.rowRange[row].last, c.last[static_cast<std::size_t>(row - 1)])
                    << c.what << row;
            }
        }
        // The bounds must be the ones the matrices were made with.
        r.reader.freeMatrix(zones, 1, 3, 1, 4);
        r.reader.freeMatrix(weights, 1, 3, 1, 4);
    }
}
