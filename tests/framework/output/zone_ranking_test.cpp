/*
 * Checks how a grid of zone codes is turned into a table of zones in ascending order of code, with
 * cell counts, areas and a lookup from code to zone number. Two styles are compared: one takes the
 * integer part of a cell, the other rounds it and has a lower limit on the number of zones. Each
 * run also yields the range of used columns per row. Unusable grids end in a thrown code together
 * with a fatal entry in the log, and the tests look at both.
 */
#include "framework/output/zone_ranking.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

#include "framework/framework_test_support.h"
#include "framework/test_grid.h"

namespace {

constexpr double N = -9999.0;

// Codes 7, 3, 5 first seen in that order, an empty row and a cell of 2.7.
TestGrid tinyZoneGrid() { return TestGrid{{7, 3, N}, {N, N, N}, {5, 2.7, 3}}; }
// Relative cell areas; the nodata at (3, 3) counts 1.
TestGrid tinyRelativeAreas() { return TestGrid{{0.5, 1.0, N}, {N, N, N}, {2.0, 0.25, N}}; }

// The source only points to the grids, so both have to outlive it. A null area grid makes each
// cell count 1, and the column range is left at its default unless a test sets it.
ZoneGridSource sourceOf(TestGrid& zones, Grid relativeAreas) {
    ZoneGridSource source;
    source.cells = zones.grid();
    source.nrows = zones.nrows();
    source.ncols = zones.ncols();
    source.nodata = N;
    source.relativeCellArea = relativeAreas;
    source.cellSize = 100.0;
    source.fileName = "zones.asc";
    source.moduleName = "soil_model";
    return source;
}

// The console shows the entry without its level word; the file keeps level 0.
bool hasFatalEntry(CapturedDiagnostics& diag, const std::string& text) {
    const std::string fatal = "FATAL: ";
    if (text.compare(0, fatal.size(), fatal) != 0) return false;
    // The first console line names z.asc, so a test that uses this helper has to set that file
    // name in its source.
    return diag.console() == "ranking zones from z.asc for soil_model\n" + text.substr(fatal.size()) + "\n" &&
           diag.file().find("<line level=\"0\"") != std::string::npos;
}

}  // namespace

TEST(ZoneRanking, TinyGrid) {
    struct Case {
        const char* what;
        ZoneRankingStyle style;
        bool relativeAreas;
        std::vector<double> codes;  // zones 1..n
        std::vector<double> cells;
        std::vector<double> areas;
        // Indexed by code from 0 to the largest one; 0 marks a code that no cell has, as zone
        // numbers start at 1.
        std::vector<int> codeToZone;
        double recordZeroCode;
    };
    // The cell of 2.7 decides the difference: cut to 2 it forms a zone of its own with area 0.25,
    // rounded to 3 it joins the two cells of code 3, whose area becomes 1 + 0.25 + 1 = 2.25. The
    // total is 4.75 in both styles.
    const Case cases[] = {
        {"zone grid: integer part, 2.7 is code 2",
         ZoneRankingStyle::ZoneGrid,
         false,
         {2, 3, 5, 7},
         {1, 2, 1, 1},
         {1, 2, 1, 1},
         {0, 0, 1, 2, 0, 3, 0, 4},
         0},
        {"zone grid with relative areas",
         ZoneRankingStyle::ZoneGrid,
         true,
         {2, 3, 5, 7},
         {1, 2, 1, 1},
         {0.25, 2.0, 2.0, 0.5},
         {0, 0, 1, 2, 0, 3, 0, 4},
         0},
        {"submodel: rounded, 2.7 created and counted as code 3",
         ZoneRankingStyle::SubmodelZones,
         false,
         {3, 5, 7},
         {3, 1, 1},
         {3, 1, 1},
         {0, 0, 0, 1, 0, 2, 0, 3},
         1},
        {"submodel with relative areas",
         ZoneRankingStyle::SubmodelZones,
         true,
         {3, 5, 7},
         {3, 1, 1},
         {2.25, 2.0, 0.5},
         {0, 0, 0, 1, 0, 2, 0, 3},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestGrid zones = tinyZoneGrid();
        TestGrid areas = tinyRelativeAreas();
        CapturedDiagnostics diag;
        const ZoneRanking r =
            rankZoneGrid(diag.stream(), sourceOf(zones, c.relativeAreas ? areas.grid() : nullptr), c.style);
        EXPECT_EQ(diag.console(), "ranking zones from zones.asc for soil_model\n");

        const int n = static_cast<int>(c.codes.size());
        ASSERT_EQ(r.zoneCount, n);
        ASSERT_EQ(r.zones.size(), c.codes.size() + 1);
        EXPECT_EQ(r.maxZoneCode, 7);
        EXPECT_EQ(r.codeToZone, c.codeToZone);
        // The fractions refer to the area of the zoned cells, not to the whole grid, which is why
        // they add up to 1.
        double total = 0.0, fractions = 0.0;
        for (double a : c.areas) total += a;
        for (int k = 1; k <= n; ++k) {
            const ZoneRecord& z = r.zones[static_cast<std::size_t>(k)];
            const std::size_t i = static_cast<std::size_t>(k - 1);
            EXPECT_EQ(z.code, c.codes[i]) << "zone " << k;
            EXPECT_EQ(z.cellCount, c.cells[i]) << "zone " << k;
            EXPECT_DOUBLE_EQ(z.area, c.areas[i]) << "zone " << k;
            EXPECT_DOUBLE_EQ(z.zoneArea, c.areas[i]) << "zone " << k;
            EXPECT_DOUBLE_EQ(z.areaFraction, c.areas[i] / total) << "zone " << k;
            fractions += z.areaFraction;
        }
        EXPECT_NEAR(fractions, 1.0, 1e-12);
        // Record 0 stands for the whole catchment and uses its fields differently: the fraction
        // holds the area in km2, for example 100 * 100 * 4.75 / 1e6 = 0.0475, and the sums stay 0.
        const ZoneRecord& catchment = r.zones[0];
        EXPECT_EQ(catchment.area, 0.0);
        EXPECT_EQ(catchment.cellCount, 0.0);
        EXPECT_EQ(catchment.code, c.recordZeroCode);
        EXPECT_DOUBLE_EQ(catchment.areaFraction, 100.0 * 100.0 * total / 1e6);  // [km2]
        EXPECT_EQ(catchment.zoneArea, 0.0);

        // Rows and columns count from 1, so three rows give four elements.
        ASSERT_EQ(r.rowRange.size(), 4u);
        EXPECT_EQ(r.rowRange[1].first, 1);
        EXPECT_EQ(r.rowRange[1].last, 2);
        // The range 0 to -1 marks a row without zones; a loop from first to last then does not run
        // at all.
        EXPECT_EQ(r.rowRange[2].first, 0);
        EXPECT_EQ(r.rowRange[2].last, -1);
        EXPECT_EQ(r.rowRange[3].first, 1);
        EXPECT_EQ(r.rowRange[3].last, 3);
    }
}

TEST(ZoneRanking, ColumnRangeLimitsTheScan) {
    TestGrid zones = tinyZoneGrid();
    // Row 1 from column 2 only; row 3 reaches past the grid and is clamped.
    const std::vector<RowRange> columns = {{0, -1}, {2, 2}, {0, -1}, {1, 9}};
    ZoneGridSource source = sourceOf(zones, nullptr);
    source.columnRange = columns.data();
    // A null stream is accepted and simply leaves out the messages. Row 3 adds 2.7, rounded to 3,
    // and 3 to the cell of row 1, hence three cells of code 3.
    const ZoneRanking r = rankZoneGrid(nullptr, source, ZoneRankingStyle::SubmodelZones);
    ASSERT_EQ(r.zoneCount, 2);  // code 7 at (1, 1) lies outside
    EXPECT_EQ(r.zones[1].code, 3);
    EXPECT_EQ(r.zones[1].cellCount, 3);
    EXPECT_EQ(r.zones[2].code, 5);
    EXPECT_EQ(r.maxZoneCode, 5);
    EXPECT_EQ(r.rowRange[1].first, 2);
    EXPECT_EQ(r.rowRange[3].last, 3);
}

TEST(ZoneRanking, CodeLimits) {
    // Converting a NaN or 1e300 to int is undefined in C++, so the limits have to be tested on the
    // double before any conversion. A NaN also fails each ordinary comparison, so a test of the
    // form "too small or too large" would let it pass.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        ZoneRankingStyle style;
        double value;
        int thrown;  // -1: accepted, the largest code is `entry`
        const char* entry;
    };
    // The limits apply after the conversion of each style: -0.7 becomes 0 by cutting and is
    // accepted, but -1 by rounding and is refused. In the same way 32767.4 still fits while
    // 32767.5 does not.
    const Case cases[] = {
        {"32767 accepted", ZoneRankingStyle::ZoneGrid, 32767, -1, "32767"},
        {"32767.4 rounds to 32767", ZoneRankingStyle::SubmodelZones, 32767.4, -1, "32767"},
        {"-0.7 has integer part 0", ZoneRankingStyle::ZoneGrid, -0.7, -1, "0"},
        {"32768", ZoneRankingStyle::ZoneGrid, 32768, 3,
         "FATAL: invalid zone code in z.asc!\n (codes has to be between 0 and 32767)!"},
        {"-1", ZoneRankingStyle::ZoneGrid, -1, 3,
         "FATAL: invalid zone code in z.asc!\n (codes has to be between 0 and 32767)!"},
        {"not a number", ZoneRankingStyle::ZoneGrid, nan, 3,
         "FATAL: invalid zone code in z.asc!\n (codes has to be between 0 and 32767)!"},
        {"huge", ZoneRankingStyle::SubmodelZones, 1e300, 3,
         "FATAL: wrong zone index in z.asc!\n Zones have to range from 0 to 32767!"},
        {"32767.5 rounds to 32768", ZoneRankingStyle::SubmodelZones, 32767.5, 3,
         "FATAL: wrong zone index in z.asc!\n Zones have to range from 0 to 32767!"},
        {"-0.7 rounds to -1", ZoneRankingStyle::SubmodelZones, -0.7, 3,
         "FATAL: wrong zone index in z.asc!\n Zones have to range from 0 to 32767!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestGrid zones{{0, c.value}};
        ZoneGridSource source = sourceOf(zones, nullptr);
        source.fileName = "z.asc";
        CapturedDiagnostics diag;
        ZoneRanking r;
        EXPECT_EQ(thrownCode([&] { r = rankZoneGrid(diag.stream(), source, c.style); }), c.thrown);
        if (c.thrown < 0) {
            const int largest = std::stoi(c.entry);
            // The first cell has code 0, which is a valid code and becomes zone 1. If the second
            // cell gives 0 as well, both share that zone.
            EXPECT_EQ(r.zoneCount, largest > 0 ? 2 : 1);
            EXPECT_EQ(r.zones[1].code, 0);
            EXPECT_EQ(r.zones[static_cast<std::size_t>(r.zoneCount)].code, largest);
            EXPECT_EQ(r.maxZoneCode, largest);
            EXPECT_EQ(static_cast<int>(r.codeToZone.size()), largest + 1);
        } else {
            EXPECT_TRUE(hasFatalEntry(diag, c.entry)) << diag.file();
        }
    }
}

TEST(ZoneRanking, NoAreaAndTooManyZones) {
    struct Case {
        const char* what;
        ZoneRankingStyle style;
        int zones;       // distinct codes 0..zones-1 in one row; 0: a row of nodata
        bool zeroAreas;  // relative areas all 0
        int thrown;
        const char* entry;
    };
    // The general limit of 16000 zones is reported before the limit of 10000 subbasins, so 16001
    // zones give the general message in either style. The two texts differ in their last
    // characters, so they are kept apart here. Zones without any area throw the same code 7 and
    // the same text as a grid of nodata.
    const Case cases[] = {
        {"all nodata", ZoneRankingStyle::ZoneGrid, 0, false, 7, "FATAL: all cells in the zone grid z.asc are NODATA!"},
        {"all nodata (submodel)", ZoneRankingStyle::SubmodelZones, 0, false, 7,
         "FATAL: all cells in z.asc are NODATA!"},
        {"all areas 0", ZoneRankingStyle::ZoneGrid, 3, true, 7, "FATAL: all cells in the zone grid z.asc are NODATA!"},
        {"16000 zones", ZoneRankingStyle::ZoneGrid, 16000, false, -1, ""},
        {"16001 zones", ZoneRankingStyle::ZoneGrid, 16001, false, 4, "FATAL: too much zones in z.asc, (max. 16000)!"},
        {"16001 zones (submodel)", ZoneRankingStyle::SubmodelZones, 16001, false, 4,
         "FATAL: too much zones in z.asc, (max. 16000!)"},
        {"10001 subbasins", ZoneRankingStyle::SubmodelZones, 10001, false, 4,
         "FATAL: too much subbasins (10001) in soil_model (max. 10000). Ende!"},
        {"10000 subbasins", ZoneRankingStyle::SubmodelZones, 10000, false, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without zones the row still needs some cells, all nodata.
        const int ncols = c.zones > 0 ? c.zones : 4;
        std::vector<double> row(static_cast<std::size_t>(ncols), N);
        // Codes arrive from largest to smallest, so the checks below also show that zones are
        // sorted by code and not by first appearance.
        for (int i = 0; i < c.zones; ++i) row[static_cast<std::size_t>(i)] = c.zones - 1 - i;  // descending codes
        TestGrid zones{row};
        TestGrid areas{std::vector<double>(static_cast<std::size_t>(ncols), 0.0)};
        ZoneGridSource source = sourceOf(zones, c.zeroAreas ? areas.grid() : nullptr);
        source.fileName = "z.asc";
        CapturedDiagnostics diag;
        ZoneRanking r;
        EXPECT_EQ(thrownCode([&] { r = rankZoneGrid(diag.stream(), source, c.style); }), c.thrown);
        if (c.thrown < 0) {
            ASSERT_EQ(r.zoneCount, c.zones);
            EXPECT_EQ(r.zones[1].code, 0);
            EXPECT_EQ(r.zones[static_cast<std::size_t>(c.zones)].code, c.zones - 1);
            EXPECT_EQ(r.codeToZone[static_cast<std::size_t>(c.zones - 1)], c.zones);
        } else {
            EXPECT_TRUE(hasFatalEntry(diag, c.entry)) << c.entry;
        }
    }
}
