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
