// The control-file reader in its place in the run: what the time loop asks of
// the place reaches the reader, with the date and the soil model's grids.
#include "controlfile/control_file_reader_part.h"

#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/grids/grid_registry.h"
#include "framework/output/statistic_file_record.h"
#include "framework/run/application_part_factory.h"
#include "framework/run/hand_over_settings.h"
#include "framework/toy_run.h"
#include "support/test_files.h"

namespace {

// A reader that only records the step operations it is asked for.
class RecordingReader final : public ControlFileReader {
public:
    // Constructing a reader reads nothing, so "run.ctl" need not exist. The overrides below don't
    // call the base versions, so the null arguments play no part in the recorded steps.
    RecordingReader(DiagnosticsStream* diagnostics, std::vector<std::string>& calls)
        : ControlFileReader(diagnostics, "run.ctl", nullptr, 0, nullptr), calls_(calls) {}

    int updatePeriodicGrids(StepDate date, int stepMinutes) override {
        calls_.push_back("updatePeriodicGrids " + dateText(date) + " " + std::to_string(stepMinutes));
        return 0;
    }
    void updateLanduseParameters(StepDate date, int stepMinutes, bool soilModelOn) override {
        calls_.push_back("updateLanduseParameters " + dateText(date) + " " + std::to_string(stepMinutes) + " " +
                         std::to_string(soilModelOn));
    }

private:
    // Puts the hour first, although StepDate lists it last, and pads nothing: StepDate{2001, 5,
    // 31, 24} becomes "24 31.5.2001".
    static std::string dateText(StepDate date) {
        return std::to_string(date.hour) + " " + std::to_string(date.day) + "." + std::to_string(date.month) + "." +
               std::to_string(date.year);
    }
    // Refers to the test's own vector, because the reader itself is moved into the place and the
    // test keeps no pointer to it. The vector must outlive the reader.
    std::vector<std::string>& calls_;
};

}  // namespace

TEST(ControlFileReaderModelPart, TheDailyUpdateReachesTheReaderWithTheSoilSwitch) {
    korvo_test::TempDir dir;
    std::ostringstream console;
    DiagnosticsStream diag(console, dir.file("d.xml"), 4);
    std::vector<std::string> calls;
    // Declared after the diagnostics and the call list, so it is destroyed before them, and the
    // reader it holds never refers to a dead object.
    ControlFileReaderModelPart place(std::make_unique<RecordingReader>(&diag, calls));

    // Hour 24 must arrive as it is, not rolled over to hour 0 of 1 June.
    place.updatePeriodicGrids(StepDate{2001, 5, 31, 24}, 60);
    place.updateLanduseParameters(StepDate{2001, 5, 31, 24}, 60, true);
    place.updateLanduseParameters(StepDate{2001, 6, 1, 24}, 60, false);
    // Comparing the whole list also catches an extra, missing or reordered call. The soil switch
    // shows as 1 or 0, since std::to_string turns the bool into an int.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "updatePeriodicGrids 24 31.5.2001 60",
                         "updateLanduseParameters 24 31.5.2001 60 1",
                         "updateLanduseParameters 24 1.6.2001 60 0",
                     }));
}

TEST(ControlFileReaderModelPart, TheToyReaderUpdatesAtTheLastStepOfADay) {
    // The reader of a run on the toy catchment (no land use): hourly data
    // stamped at the step start, so hour 23 ends the day.
    korvo_test::TempDir dir;
    korvo_test::copyToyRunInput(dir.path());
    korvo_test::writeFile(dir.file("toy.ctl"), korvo_test::toyRunControlText());
    korvo_test::WorkingDir working(dir.path());
    std::ostringstream console;
    DiagnosticsStream diag(console, dir.file("d.xml"), 4);
    GridRegistry table;
    std::vector<StatisticFileRecord> records(kStatisticFileRecordTableSize);
    ApplicationPartFactory factory;
    // The place gets bare pointers to the records and the grid table, so both are declared earlier
    // and outlive it.
    auto place =
        factory.createControlFileReader(&diag, dir.file("toy.ctl"), records.data(), kStatisticFileRecordNumber, &table);
    // The reader reports its end through done. The updates below need the grids and tables that
    // these stages load.
    for (bool done = false; !done;) place->readNextStage(done);
    HandOverSettings settings;
    place->handOverSettings(settings);
    place->setActive(1);

    const std::string progress = "actual parameters 1.1.2001 ";
    // With steps of 60 minutes, the step stamped 22 ends at 23:00 and the one stamped 23 ends at
    // 24:00. Hour 22 is the counter-check that an update doesn't come at every step.
    for (const int hour : {22, 23}) {
        place->updatePeriodicGrids(StepDate{2001, 1, 1, hour}, 60);
        place->updateLanduseParameters(StepDate{2001, 1, 1, hour}, 60, false);
    }
    const std::string text = console.str();
    // Both steps write to the same console, so the hour in the searched text tells which of them
    // updated.
    EXPECT_EQ(text.find(progress + "22. h"), std::string::npos) << text;
    EXPECT_NE(text.find(progress + "23. h"), std::string::npos) << text;
}
