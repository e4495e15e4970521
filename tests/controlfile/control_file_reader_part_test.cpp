// The control-file reader in its place in the run: what the time loop asks of
// the place reaches the reader, with the date.
#include "controlfile/control_file_reader_part.h"

#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/diagnostics/diagnostics_stream.h"
#include "support/test_files.h"

namespace {

// A reader that only records the step operations it is asked for.
class RecordingReader final : public ControlFileReader {
public:
    RecordingReader(DiagnosticsStream* diagnostics, std::vector<std::string>& calls)
        : ControlFileReader(diagnostics, "run.ctl", nullptr, 0, nullptr), calls_(calls) {}

    int updatePeriodicGrids(StepDate date, int stepMinutes) override {
        calls_.push_back("updatePeriodicGrids " + dateText(date) + " " + std::to_string(stepMinutes));
        return 0;
    }

private:
    static std::string dateText(StepDate date) {
        return std::to_string(date.hour) + " " + std::to_string(date.day) + "." + std::to_string(date.month) + "." +
               std::to_string(date.year);
    }
    std::vector<std::string>& calls_;
};

}  // namespace

TEST(ControlFileReaderModelPart, TheDailyUpdateReachesTheReader) {
    korvo_test::TempDir dir;
    std::ostringstream console;
    DiagnosticsStream diag(console, dir.file("d.xml"), 4);
    std::vector<std::string> calls;
    ControlFileReaderModelPart place(std::make_unique<RecordingReader>(&diag, calls));

    place.updatePeriodicGrids(StepDate{2001, 5, 31, 24}, 60);
    place.updatePeriodicGrids(StepDate{2001, 6, 1, 24}, 60);
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "updatePeriodicGrids 24 31.5.2001 60",
                         "updatePeriodicGrids 24 1.6.2001 60",
                     }));
}
