// The staged reader on the toy catchment: the intern file, the stages, the grid
// table it fills, the hand-over and the release of the grids.
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>

#include "controlfile/soil_entry.h"
#include "controlfile/toy_catchment.h"
#include "framework/run/hand_over_settings.h"
#include "landuse/landuse_entry.h"
#include "support/held_cells.h"

using korvo_test::readFile;
using korvo_test::toyDirectory;
using korvo_test::ToyRun;

namespace {

constexpr double kNodata = -9999.0;

// Zone codes of the toy zone grid, row by row from the north (0: nodata).
const int kToyZones[5][6] = {
    {0, 12, 12, 12, 0, 0}, {12, 12, 12, 7, 7, 0}, {0, 12, 7, 7, 7, 7}, {0, 0, 7, 7, 7, 0}, {0, 0, 0, 0, 0, 0},
};

}  // namespace

TEST(ControlFileReaderStages, ToyCatchmentRunsThroughEveryStage) {
    ToyRun run;
    ControlFileReader& reader = *run.reader;
    bool done = false;
    int calls = 0;
    while (!done && calls < 100) {
        EXPECT_EQ(run.readStage(done), 0);
        ++calls;
    }
    EXPECT_EQ(calls, ControlFileReader::kLastStage + 1);  // stages 0 to 22 and the closing call
    EXPECT_EQ(reader.services.getLogInterval(), 1);
    EXPECT_FALSE(reader.cursor.stream.is_open());

    EXPECT_EQ(readFile(run.controlFile() + ".intern"), readFile(toyDirectory() + "/toy.ctl.intern.expected"));
    EXPECT_EQ(reader.controlFileName, run.controlFile() + ".intern");
    EXPECT_DOUBLE_EQ(reader.services.period.minToIntEnd, 60.0);
    EXPECT_DOUBLE_EQ(reader.services.period.hourShift, 1.0);
    EXPECT_EQ(reader.services.period.end, (StepDate{2001, 12, 31, 23}));
    EXPECT_NE(run.console().find("ranking zones from zones.asc for defaults\n"), std::string::npos);
    // The progress entries of the stages, in the order of the stages; each
    // "...ok" closes the stage before it.
    const char* progress[] = {"before reading variable grids0\n",
                              "generateMultiLayerParameterGrids...\n",
                              "...ok\n",
                              "check_SOIL_Codes...\n",
                              "...ok\n",
                              "make_nFK_kWert_and_Na...\n",
                              "...ok\n",
                              "make_Slope_and_Aspect...\ncalculating the lokal topography",
                              "...ok\n",
                              "check_ice_firn_grid...\nice-grid not found in memory",
                              "...ok\n",
                              "MakeRegionWeightGrids...\nranking regions from ",
                              "...ok\n",
                              "GetCouplingParameters...\n...ok\n"};
    std::size_t at = 0;
    for (const char* entry : progress) {
        at = run.console().find(entry, at);
        ASSERT_NE(at, std::string::npos) << entry << " in\n" << run.console();
        ++at;
    }
    EXPECT_FALSE(reader.isCouplingOn());  // "[ExternalCoupling]" with mode 0

    // The derived grids are written once, next to their source grids in the
    // input directory, as text grids (WriteAsciiGrids = 1).
    const struct {
        const char* file;
        int row, column;
        double value;
    } derived[] = {
        {"zones.intern.csx", 3, 2, 100.0},
        {"zones.intern.csy", 3, 2, 100.0},
        {"zones.intern.rca", 3, 2, 1.0},
        {"zones.intern.cx", 3, 2, 1150.0},  // cell centre [m]
        {"zones.intern.cy", 3, 2, 2250.0},
        {"zones.intern.r1", 3, 2, 1.0},
        {"soil.intern.k", 1, 4, 2e-5},
        {"soil.intern.na", 1, 4, 0.38},
        // The plane falls 10 m per cell to the east and 50 m to the south.
        {"elevation.intern.sl", 3, 2, std::atan(std::sqrt(0.01 + 0.25)) * 57.29577951307855},
        {"elevation.intern.ex", 3, 2, 180.0 - std::atan(0.5 / -0.1) * 57.29577951307855 - 90.0},
        {"zones.intern.intern.w1", 3, 2, 1.0},
    };
    for (const auto& d : derived) {
        std::istringstream grid(readFile(run.file("input/" + std::string(d.file))));
        std::string line;
        for (int i = 0; i < 6 + d.row && std::getline(grid, line);) ++i;
        std::istringstream cells(line);
        double value = 0.0;
        for (int j = 0; j < d.column; ++j) cells >> value;
        EXPECT_NEAR(value, d.value, 1e-4) << d.file;  // text grids keep six digits
    }
    EXPECT_TRUE(
        std::filesystem::exists(run.file("input/soil.intern.fk")));  // plant-available water from the root depths
}

TEST(ControlFileReaderStages, HandOverGivesTheSettingsOfTheToyCatchment) {
    ToyRun run;
    ASSERT_EQ(run.runStages(), 0);
    HandOverSettings s;
    EXPECT_EQ(run.reader->handOverSettings(s), 0);

    EXPECT_EQ(s.internFileName, run.controlFile() + ".intern");
    EXPECT_EQ(run.reader->internFileName(), "");  // released by the hand-over
    EXPECT_EQ(s.outputControl, 24);
    EXPECT_EQ(s.warningSwitch, 0);
    EXPECT_EQ(s.outputValue3, 1);
    EXPECT_DOUBLE_EQ(s.intervalMinutes, 60.0);
    EXPECT_EQ(s.meteoCount, 2);
    EXPECT_DOUBLE_EQ(s.latitude, 47.5);
    EXPECT_DOUBLE_EQ(s.longitude, 8.7);
    EXPECT_DOUBLE_EQ(s.referenceMeridian, 15.0);
    EXPECT_DOUBLE_EQ(s.timeShift, 0.0);
    EXPECT_EQ(s.meteoNames, (std::vector<std::string>{"", "temperature", "precipitation"}));
    ASSERT_EQ(s.outputListCount, 2);
    EXPECT_EQ(s.outputList[0], 2);
    EXPECT_EQ(s.outputList[1], 7);
    EXPECT_EQ(s.outputList[2], 12);
    // The four standard grids, then the parallel-region grid, the derived
    // grids and the vegetation parameter grids that the reader created
    // (entries 7 to 26).
    EXPECT_EQ(s.standardGridCount, 24);

    EXPECT_EQ(s.ncols, 6);
    EXPECT_EQ(s.nrows, 5);
    EXPECT_EQ(s.firstRow, 1);
    EXPECT_EQ(s.lastRow, 5);
    EXPECT_DOUBLE_EQ(s.xll, 1000.0);
    EXPECT_DOUBLE_EQ(s.yll, 2000.0);
    EXPECT_DOUBLE_EQ(s.cellsize, 100.0);
    EXPECT_DOUBLE_EQ(s.nodata, kNodata);
    EXPECT_EQ((std::vector<int>{s.start.hour, s.start.day, s.start.month, s.start.year}),
              (std::vector<int>{0, 1, 1, 2001}));
    EXPECT_EQ((std::vector<int>{s.end.hour, s.end.day, s.end.month, s.end.year}), (std::vector<int>{23, 31, 12, 2001}));

    // Zones in ascending order of codes; areas are cell counts.
    ASSERT_EQ(s.zoneTables.zoneCount, 2);
    EXPECT_EQ(s.zoneTables.maxZoneCode, 12);
    for (int code = 0; code <= 12; ++code)
        EXPECT_EQ(s.zoneTables.codeToZone[code], code == 7 ? 1 : code == 12 ? 2 : 0) << code;
    EXPECT_DOUBLE_EQ(s.zoneTables.zoneTable[1].code, 7);
    EXPECT_DOUBLE_EQ(s.zoneTables.zoneTable[1].cellCount, 9);
    EXPECT_DOUBLE_EQ(s.zoneTables.zoneTable[1].area, 9);
    EXPECT_DOUBLE_EQ(s.zoneTables.zoneTable[1].zoneArea, 9);
    EXPECT_DOUBLE_EQ(s.zoneTables.zoneTable[1].areaFraction, 9.0 / 16.0);
    EXPECT_DOUBLE_EQ(s.zoneTables.zoneTable[2].code, 12);
    EXPECT_DOUBLE_EQ(s.zoneTables.zoneTable[2].cellCount, 7);
    EXPECT_DOUBLE_EQ(s.zoneTables.zoneTable[2].areaFraction, 7.0 / 16.0);
    EXPECT_DOUBLE_EQ(s.zoneTables.zoneTable[0].areaFraction, 0.16);  // 16 cells of 100 m x 100 m [km2]
    EXPECT_DOUBLE_EQ(s.zoneTables.zoneTable[0].area, 0.0);
    const int first[6] = {0, 2, 1, 2, 3, 0};
    const int last[6] = {0, 4, 5, 6, 5, -1};
    for (int r = 1; r <= 5; ++r) {
        EXPECT_EQ(s.zoneTables.rowRange[r].first, first[r]) << r;
        EXPECT_EQ(s.zoneTables.rowRange[r].last, last[r]) << r;
    }

    EXPECT_TRUE(s.WriteAsciiGrids);
    EXPECT_FALSE(s.WriteDoubleGrids);
    EXPECT_FALSE(s.WriteNetcdfGrids);
    EXPECT_EQ(s.InitialStateDirectory, "input/");
    EXPECT_EQ(s.DefaultOutputDirectory, "output/");
    // The parameter tables stay with the reader, which hands them to the
    // parts that read them. The land-use table with its count in entry 0;
    // "landuse1" (the land-use grid itself) holds table positions: codes 10,
    // 20, 30, 40 are 1 to 4.
    const ParameterTables& tables = run.reader->parameterTables();
    ASSERT_NE(tables.landuse, nullptr);
    EXPECT_EQ(tables.landuse[0].code, 4);
    EXPECT_STREQ(tables.landuse[4].getName(), "water");
    EXPECT_EQ(run.landuse->layerCount(), 1);
    // The soil table with its count in entry 0; "soil_types" now holds table
    // positions: codes 1 and 2 are positions 1 and 2.
    ASSERT_NE(tables.soil, nullptr);
    EXPECT_EQ(tables.soil[0].getCode(), 2);
    EXPECT_EQ(tables.soil[2].getName(), "loam");
    EXPECT_EQ(tables.irrigation, nullptr);
    EXPECT_EQ(tables.multilayerLanduse, nullptr);
    EXPECT_EQ(s.zoneTables.regionCount, 1);  // without a region grid the catchment is one region

    // A part constructed with the hand-over sees the same tables.
    ModelObject part(nullptr, s.internFileName, s);
    s.gridRegistry = &run.table;
    part.services.takeHandOver(s);
    EXPECT_EQ(part.services.run.zoneTables.zoneTable, run.reader->services.run.zoneTables.zoneTable);
    EXPECT_EQ(part.services.getLogInterval(), 24);
}

TEST(ControlFileReaderStages, GridTableHoldsZonesElevationAndStandardGrids) {
    ToyRun run;
    ASSERT_EQ(run.runStages(), 0);
    GridRegistry& table = run.table;

    EXPECT_EQ(table.entry(1).gridName, "[zone_grid]");
    EXPECT_EQ(table.entry(1).fileName, "zones.asc");
    EXPECT_EQ(table.entry(2).gridName, "[elevation_model]");
    EXPECT_EQ(table.entry(2).fileName, "elevation.asc");
    EXPECT_EQ(table.entry(3).gridName, "soil_types");
    EXPECT_EQ(table.entry(3).fileName, "soil.asc");  // the symbol's value
    EXPECT_EQ(table.entry(4).gridName, "infiltration_factor");
    EXPECT_EQ(table.entry(4).fileName, "infiltration_factor");  // created, not read
    // The land-use grid is the only vegetation layer: it keeps its file name.
    EXPECT_EQ(table.entry(5).gridName, "landuse1");
    EXPECT_EQ(table.entry(5).fileName, "landuse.asc");
    EXPECT_EQ(table.entry(6).gridName, "albedo");
    const char* created[] = {"MPIRegions",
                             "CellSizeX",
                             "CellSizeY",
                             "RelCellArea",
                             "CoordX",
                             "CoordY",
                             "SurfaceEvaporationResistance",
                             "root_depth1",
                             "vegetation_coverage_degree1",
                             "leaf_area_index1",
                             "SurfaceCanopyResistance1",
                             "SurfaceIntercepResistance1",
                             "RoughnessLength1",
                             "available_soil_moisture",
                             "hydraulic_conductivity",
                             "fillable_porosity",
                             "slope_angle",
                             "slope_aspect",
                             "regression_regions",
                             "regression_weights1"};
    const int createdCount = static_cast<int>(std::size(created));
    for (int i = 0; i < createdCount; ++i) EXPECT_EQ(table.entry(7 + i).gridName, created[i]);
    EXPECT_EQ(table.entry(7 + createdCount).gridName, "");
    // The cell sizes served the relative areas and the cell centres only:
    // their entries stay, without a grid; the areas and centres stay.
    for (const char* name : {"CellSizeX", "CellSizeY"}) {
        EXPECT_EQ(run.reader->services.findGrid(name, false), 0) << name;
        EXPECT_GT(run.reader->services.findGrid(name, true), 0) << name;
    }
    for (const char* name : {"RelCellArea", "CoordX", "CoordY"})
        EXPECT_GT(run.reader->services.findGrid(name, false), 0) << name;
    EXPECT_EQ(run.reader->zoneGrid(), table.entry(1).grid);
    EXPECT_EQ(run.reader->elevationModel(), table.entry(2).grid);

    for (int r = 1; r <= 5; ++r) {
        for (int c = 1; c <= 6; ++c) {
            const int zone = kToyZones[r - 1][c - 1];
            ASSERT_NE(table.entry(1).grid, nullptr);
            EXPECT_DOUBLE_EQ(table.entry(1).grid[r][c], zone ? zone : kNodata);
            EXPECT_DOUBLE_EQ(table.entry(2).grid[r][c], 750.0 - 50.0 * r - 10.0 * c);
            EXPECT_DOUBLE_EQ(korvo_test::heldCell(table.entry(4).grid, r, c, 6, kNodata), zone ? 1.5 : kNodata);
        }
    }
    EXPECT_DOUBLE_EQ(table.entry(3).grid[1][4], 2.0);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(table.entry(i).firstRow, 1) << i;
        EXPECT_EQ(table.entry(i).lastRow, 5) << i;
    }
}

TEST(ControlFileReaderStages, DeletingTheReaderFreesItsEntries) {
    ToyRun run;
    ASSERT_EQ(run.runStages(), 0);
    run.release();
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(run.table.entry(i).gridName, "") << i;
        EXPECT_EQ(run.table.entry(i).grid, nullptr) << i;
        EXPECT_EQ(run.table.entry(i).outName, "") << i;
    }
}

TEST(ControlFileReaderStages, ReaderStoppedHalfWayReleasesWhatItHas) {
    for (int calls = 0; calls <= ControlFileReader::kLastStage; calls += 3) {
        ToyRun run;
        EXPECT_EQ(run.runStages(calls), 0) << calls;
        run.release();
        EXPECT_EQ(run.table.entry(1).gridName, "") << calls;
        EXPECT_EQ(run.table.entry(3).gridName, "") << calls;
    }
}

TEST(ControlFileReaderStages, ConstructorReadsNothing) {
    ToyRun run;
    EXPECT_EQ(run.reader->moduleName, "defaults");
    EXPECT_EQ(run.reader->nextStage(), 0);
    EXPECT_EQ(run.reader->settings().substepCount, 1);
    EXPECT_EQ(run.reader->getCouplingWaitInterval(), 100);
    EXPECT_EQ(run.reader->getExternalGridMode(), 'I');
    EXPECT_EQ(run.reader->services.run.gridRegistry, &run.table);
    EXPECT_NE(run.console().find("file defltuzr, compiled at "), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(run.controlFile() + ".intern"));
}

TEST(ControlFileReaderStages, RiverLinksAreReadWithTheModelGrid) {
    ToyRun run(korvo_test::replaced(ToyRun::toyControlText(), "$soilgrid   soil_types", "$soilgrid   river_links"));
    ASSERT_EQ(run.runStages(7), 0);  // up to stage 6
    EXPECT_EQ(run.table.entry(3).gridName, "river_links");
    ASSERT_NE(run.table.entry(3).grid, nullptr);
    EXPECT_DOUBLE_EQ(run.table.entry(3).grid[2][3], 2.0);
    const Grid riverLinks = run.table.entry(3).grid;
    ASSERT_EQ(run.runStages(), 0);
    EXPECT_EQ(run.table.entry(3).grid, riverLinks);  // not read a second time
}

TEST(ControlFileReaderStages, GridThatDoesNotPersistKeepsItsOriginal) {
    ToyRun run(korvo_test::replaced(ToyRun::toyControlText(), "fillcode = 0",
                                    "fillcode = 0   periodicity = 1 D 0   persistent = 0 3"));
    ASSERT_EQ(run.runStages(), 0);
    const GridTableEntry& entry = run.table.entry(4);
    EXPECT_FALSE(entry.periodic.persistent);
    EXPECT_EQ(entry.periodic.persistenceSteps, 3);
    ASSERT_NE(entry.periodic.originalGrid, nullptr);
    EXPECT_NE(entry.periodic.originalGrid, entry.grid);
    for (int r = 1; r <= 5; ++r)
        for (int c = 1; c <= 6; ++c)
            EXPECT_DOUBLE_EQ(korvo_test::heldCell(entry.periodic.originalGrid, r, c, 6, kNodata),
                             korvo_test::heldCell(entry.grid, r, c, 6, kNodata));
    EXPECT_EQ(run.table.entry(3).periodic.originalGrid, nullptr);
}

// The slope aspect serves the exposure correction and the fillable porosity
// the soil model while they are built: once every part is, the grids the
// reader made go, unless the control file names them; the slope angle, read
// every step, stays.
TEST(ControlFileReaderStages, StartUpGridsGoOnceEveryPartIsBuilt) {
    for (const char* name : {"slope_aspect", "fillable_porosity"}) {
        for (const bool named : {false, true}) {
            SCOPED_TRACE(std::string(name) + (named ? " named in the control file" : " not named"));
            const std::string naming = "[point_output_grids]\n" + std::string(name) + "\n";
            ToyRun run(ToyRun::toyControlText() + (named ? naming : ""));
            ASSERT_EQ(run.runStages(), 0) << run.console();
            const int index = run.reader->services.findGrid(name, false);
            ASSERT_GT(index, 0);
            run.reader->releaseStartUpGrids();
            EXPECT_EQ(run.table.entry(index).grid != nullptr, named);
            EXPECT_EQ(run.table.entry(index).gridName, name);
            EXPECT_GT(run.reader->services.findGrid("slope_angle", false), 0);
            run.reader->releaseStartUpGrids();  // a second call frees nothing
            run.release();
            EXPECT_EQ(run.table.entry(index).gridName, "");
        }
    }
}

TEST(ControlFileReaderStages, BrokenUpCatchmentIsReleasedWithItsRegions) {
    // Rows that break into more runs than they have columns ("7, nodata, 7"):
    // the regions keep the hole, and the reader releases its entry.
    const std::string header = "ncols 3\nnrows 5\nxllcorner 0\nyllcorner 0\ncellsize 100\nNODATA_value -9999\n";
    std::string text = korvo_test::replaced(ToyRun::toyControlText(), "zones.asc   subbasins", "narrow.asc");
    text = korvo_test::replaced(text, "elevation.asc   [m]", "narrow_dem.asc");
    text = korvo_test::replaced(text, "$set $soilgrid = soil.asc", "$set $soilgrid = narrow_soil.asc");
    text = korvo_test::replaced(text, "2      number of subbasins in the output list\n7\n12\n", "0\n");
    text = korvo_test::replaced(text, "landuse.asc   landuse", "narrow_landuse.asc   landuse");
    ToyRun run(text);
    korvo_test::writeFile(run.file("input/narrow.asc"), header + "7 -9999 7\n7 7 7\n7 -9999 7\n7 7 7\n7 -9999 7\n");
    korvo_test::writeFile(run.file("input/narrow_dem.asc"),
                          header + "505 504 503\n506 505 504\n507 506 505\n508 507 506\n509 508 507\n");
    korvo_test::writeFile(run.file("input/narrow_soil.asc"), header + "1 1 1\n1 1 1\n1 1 1\n1 1 1\n1 1 1\n");
    korvo_test::writeFile(run.file("input/narrow_landuse.asc"),
                          header + "10 10 10\n10 10 10\n10 10 10\n10 10 10\n10 10 10\n");
    ASSERT_EQ(run.runStages(), 0) << run.console();
    const int regions = run.reader->services.findGrid("MPIRegions", true);
    ASSERT_GT(regions, 0);
    const Grid rows = run.table.entry(regions).grid;
    EXPECT_EQ((std::vector<double>(rows[1] + 1, rows[1] + 4)), (std::vector<double>{0, kNodata, 0}));
    run.release();
    EXPECT_EQ(run.table.entry(regions).grid, nullptr);
    EXPECT_EQ(run.table.entry(regions).gridName, "");
}
