// The land use in its place in the run, on the toy catchment: set up by the
// application between the reader's stages, stepped after the control-file
// grids, with the day's end and the soil model's switch reaching it.
#include "landuse/landuse_part.h"

#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "controlfile/control_file_reader_part.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/framework_test_support.h"
#include "framework/grids/grid_memory.h"
#include "framework/grids/grid_registry.h"
#include "framework/output/statistic_file_record.h"
#include "framework/run/application_part_factory.h"
#include "framework/run/hand_over_settings.h"
#include "framework/stand_in_parts.h"
#include "framework/toy_run.h"
#include "support/test_files.h"

namespace {

// The reader and the land use of a run on the toy catchment, read and set
// up as the application does it.
struct ToyLanduse {
    korvo_test::TempDir dir;
    std::ostringstream console;
    DiagnosticsStream diag{console, dir.file("d.xml"), 4};
    GridRegistry table;
    std::vector<StatisticFileRecord> records = std::vector<StatisticFileRecord>(kStatisticFileRecordTableSize);
    ApplicationPartFactory factory;
    std::unique_ptr<ControlFileReaderPart> reader;
    std::unique_ptr<LandusePart> landuse;

    ToyLanduse() {
        korvo_test::copyToyRunInput(dir.path());
        korvo_test::writeFile(dir.file("toy.ctl"), korvo_test::toyRunControlText());
        korvo_test::WorkingDir working(dir.path());
        reader = factory.createControlFileReader(&diag, dir.file("toy.ctl"), records.data(), kStatisticFileRecordNumber,
                                                 &table);
        for (bool done = false; !done;) {
            if (reader->landuseSetUpNext()) {
                landuse = factory.createLanduse(*reader);
                int gridsMade = 0;
                landuse->setUp(gridsMade);
                reader->adoptGrids(gridsMade);
            }
            reader->readNextStage(done);
        }
        HandOverSettings settings;
        reader->handOverSettings(settings);
        reader->setActive(1);
        landuse->setActive(1);
    }
    void step(StepDate date, bool soilModelOn) {
        reader->updatePeriodicGrids(date, 60);
        landuse->timeStep(date, 60, soilModelOn);
    }
    // The values of a grid in the cells of the catchment, row by row.
    std::vector<double> values(const std::string& grid) {
        const GridTableEntry& entry = table.entry(table.find(grid, false));
        std::vector<double> cells;
        forEachHeldCell(entry.grid, entry.firstRow, entry.lastRow, 6,
                        [&](int r, int c) { cells.push_back(entry.grid[r][c]); });
        return cells;
    }
    // The first cell of the catchment whose layer 1 holds the land-use position.
    double valueAtFirstCellOf(const std::string& grid, int position) {
        const GridTableEntry& layer = table.entry(table.find("landuse1", false));
        const GridTableEntry& values = table.entry(table.find(grid, false));
        for (int r = values.firstRow; r <= values.lastRow; ++r)
            for (int c = 1; c <= 6; ++c)
                if (layer.grid[r] && values.grid[r] && layer.grid[r][c] == position) return values.grid[r][c];
        ADD_FAILURE() << "no cell of land-use position " << position;
        return 0.0;
    }
};

}  // namespace

TEST(LanduseModelPart, TheToyLanduseUpdatesAtTheLastStepOfADay) {
    // Hourly data stamped at the step start, so hour 23 ends the day.
    ToyLanduse run;
    const std::string progress = "actual parameters 1.1.2001 ";
    for (const int hour : {22, 23}) run.step(StepDate{2001, 1, 1, hour}, false);
    const std::string text = run.console.str();
    EXPECT_EQ(text.find(progress + "22. h"), std::string::npos) << text;
    EXPECT_NE(text.find(progress + "23. h"), std::string::npos) << text;
}

TEST(LanduseModelPart, TheSoilSwitchDecidesWhetherTheParametersFollowTheDay) {
    // The grassland's leaf area index of 1 January (0.5) grows towards
    // summer; without the soil model the parameters keep their values.
    for (const bool soilModelOn : {false, true}) {
        ToyLanduse run;
        const double start = run.valueAtFirstCellOf("leaf_area_index1", 2);
        EXPECT_DOUBLE_EQ(start, 0.5);
        run.step(StepDate{2001, 6, 15, 23}, soilModelOn);
        EXPECT_EQ(run.valueAtFirstCellOf("leaf_area_index1", 2) != start, soilModelOn) << soilModelOn;
    }
}

TEST(LanduseModelPart, AReaderWithoutServicesForTheLandUseGetsNone) {
    // The land use works on the reader's services; a reader of another kind
    // offers none, and its place stays empty.
    korvo_test::StandInScript script;
    korvo_test::StandInReader reader(script);
    EXPECT_EQ(reader.landuseServices().services, nullptr);
    ApplicationPartFactory factory;
    EXPECT_EQ(factory.createLanduse(reader), nullptr);
}

namespace {

// The grids that the land-use section of the warm-start file carries.
const char* const kCarriedGrids[] = {"vegetation_coverage_degree1",
                                     "leaf_area_index1",
                                     "SurfaceCanopyResistance1",
                                     "SurfaceIntercepResistance1",
                                     "RoughnessLength1",
                                     "SurfaceEvaporationResistance",
                                     "albedo"};

// The warm-start file of a toy land use that has run hourly up to the end
// of 15 June with the soil model on (its parameters those of 15 June).
std::string juneWarmStartFile() {
    ToyLanduse first;
    first.landuse->readStorageSection(first.dir.file("storage.ftz"), 0);  // keeps the name, reads nothing
    for (const int hour : {22, 23}) first.step(StepDate{2001, 6, 15, hour}, true);
    bool started = false;
    first.landuse->finishRun(started);
    EXPECT_TRUE(started);
    return korvo_test::readFile(first.dir.file("storage.ftz"));
}

}  // namespace

TEST(LanduseModelPart, AWarmStartBetweenTwoDaysEndsGoesOnWithTheVegetationOfTheLastDaysEnd) {
    // Hourly steps before the day's end take the parameters the day before
    // set: a run continued at 16 June 0 h takes those of 15 June, not those
    // of its start date, as the continuous run does.
    ToyLanduse first;
    first.landuse->readStorageSection(first.dir.file("storage.ftz"), 0);
    for (const int hour : {22, 23}) first.step(StepDate{2001, 6, 15, hour}, true);
    bool started = false;
    first.landuse->finishRun(started);
    ASSERT_TRUE(started);
    const std::string file = korvo_test::readFile(first.dir.file("storage.ftz"));
    EXPECT_EQ(file.rfind("[landuse_table]\n", 0), 0u) << file;

    ToyLanduse second;  // starts on 1 January
    ASSERT_NE(second.values("leaf_area_index1"), first.values("leaf_area_index1"));
    second.dir.write("storage.ftz", "[soil_model]\n4\n\n[evapotranspiration]\n\n" + file);
    second.landuse->readStorageSection(second.dir.file("storage.ftz"), 1);
    for (const char* grid : kCarriedGrids) EXPECT_EQ(second.values(grid), first.values(grid)) << grid;
    // The next day's end sets them from the curves again.
    second.step(StepDate{2001, 6, 16, 23}, true);
    first.step(StepDate{2001, 6, 16, 23}, true);
    EXPECT_EQ(second.values("leaf_area_index1"), first.values("leaf_area_index1"));
}

TEST(LanduseModelPart, WhatTheLandUseSectionReads) {
    const std::string section = juneWarmStartFile();
    const std::size_t lai = section.find("(cell values of leaf_area_index1)");
    ASSERT_NE(lai, std::string::npos) << section;
    const std::size_t laiValues = section.find('\n', lai) + 1;  // the first value of the list
    const std::size_t cover = section.find("(cell values of vegetation_coverage_degree1)");
    const std::size_t coverValues = section.find('\n', cover) + 1;
    const auto replaced = [&](std::size_t at, std::size_t length, const std::string& text) {
        return std::string(section).replace(at, length, text);
    };
    const std::size_t firstLai = section.find('\t', laiValues) - laiValues;
    const std::size_t firstCover = section.find('\t', coverValues) - coverValues;
    const std::size_t countAt = section.rfind('\n', lai - 2) + 1;  // the count of the leaf area index
    struct Case {
        const char* what;
        std::string file;
        int readCode;
        bool carried;  // the June values were read
        int code;      // thrown (-1: none)
    };
    const Case cases[] = {
        {"read codes 1 and 3 read it", section, 3, true, -1},
        {"read codes 2 and 4 read only the soil section", section, 4, false, -1},
        {"a file without the section (a daily run, an older file)", "[soil_model]\n1 (number of subasins)\n\n", 1,
         false, -1},
        {"another count of layers", replaced(section.find("1 (land-use layers)"), 1, "2"), 1, false, 71},
        {"a number put in front of the layers' line", replaced(section.find("1 (land-use layers)"), 0, "3 "), 1, false,
         71},
        {"another count of cells", replaced(countAt, section.find('\t', countAt) - countAt, "2"), 1, false, 71},
        {"a count with letters", replaced(section.find('\t', countAt), 0, "x"), 1, false, 71},
        {"a value too few", replaced(laiValues, firstLai + 1, ""), 1, false, 71},
        {"a leaf area index that is no number", replaced(laiValues, firstLai, "nan"), 1, false, 71},
        {"a leaf area index with letters behind it", replaced(laiValues + firstLai, 0, "abc"), 1, false, 71},
        {"a leaf area index below 0", replaced(laiValues, firstLai, "-0.5"), 1, false, 71},
        {"a cover degree above 1", replaced(coverValues, firstCover, "1.5"), 1, false, 71},
        {"the grids out of their order",
         replaced(section.find("vegetation_coverage_degree1)"), std::string("vegetation_coverage_degree1").size(),
                  "leaf_area_index1"),
         1, false, 71},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToyLanduse run;
        const std::vector<double> start = run.values("leaf_area_index1");
        run.dir.write("storage.ftz", c.file);
        EXPECT_EQ(thrownCode([&] { run.landuse->readStorageSection(run.dir.file("storage.ftz"), c.readCode); }), c.code)
            << run.console.str();
        if (c.code == -1) {
            EXPECT_EQ(run.values("leaf_area_index1") != start, c.carried);
        }
    }

    // Daily steps set the parameters at every step before anything reads
    // them: no section is written.
    ToyLanduse daily;
    daily.landuse->readStorageSection(daily.dir.file("storage.ftz"), 0);
    daily.reader->updatePeriodicGrids(StepDate{2001, 1, 1, 23}, 1440);
    daily.landuse->timeStep(StepDate{2001, 1, 1, 23}, 1440, true);
    bool started = false;
    daily.landuse->finishRun(started);
    EXPECT_FALSE(started);
}
