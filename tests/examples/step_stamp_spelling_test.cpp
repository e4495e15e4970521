// Daily data stamped at the end of their day may write that instant two
// ways: hour 24 of day d, or hour 0 of day d+1 (both with min_to_int_end 0).
// So may the run's start and end in "[model_time]". A step is computed on
// its own day either way: its sun (so the radiation, the evapotranspiration
// and the snow melt), its day of the year, the first and the last step of
// the run and the last step of a day and of a month. The example catchment
// over the end of January gives the same outputs, byte for byte, whichever
// of its stamps are written as hour 0 of the next day.
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>

#include "../support/korvo_process.h"
#include "../support/test_files.h"
#include "example_copy.h"
#include "framework/run/calendar.h"

namespace {

// Hour 0 of the day after `date` (hour 24 of its day).
StepDate zeroHoursOfTheNextDay(StepDate date) {
    date.hour = 0;
    if (++date.day > daysInMonth(date.year, date.month)) {
        date.day = 1;
        if (++date.month > 12) {
            date.month = 1;
            ++date.year;
        }
    }
    return date;
}

// The station rows of `text` stamped "YYYY MM DD 24" written as hour 0 of
// the next day; the header lines stay.
std::string stampedAtZeroHours(const std::string& text) {
    std::istringstream in(text);
    std::string out, line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        StepDate d;
        std::string rest;
        if (fields >> d.year >> d.month >> d.day >> d.hour && d.hour == 24) {
            std::getline(fields, rest);
            d = zeroHoursOfTheNextDay(d);
            line = std::to_string(d.year) + " " + std::to_string(d.month) + " " + std::to_string(d.day) + " 0" + rest;
        }
        out += line + "\n";
    }
    return out;
}

// The lines of "[model_time]" for a start or an end (`which`) at `date`, in
// the control file's layout.
std::string modelTimeLines(const char* which, StepDate date) {
    auto line = [which](int value, const char* field) {
        std::string number = std::to_string(value);
        number.resize(std::max<std::size_t>(number.size() + 1, 7), ' ');
        return number + which + " " + field + "\n";
    };
    return line(date.hour, "hour") + line(date.day, "day") + line(date.month, "month") + line(date.year, "year");
}

// The run of the example from 1 January (the step of 1 January, 24 h) to
// 2 February 2020, 24 h; each instant either as written at the end of its
// day or as hour 0 of the next day.
const StepDate kStart{2020, 1, 1, 24};
const StepDate kEnd{2020, 2, 2, 24};

struct Spelling {
    const char* name;
    bool stationRowsAtZero;
    bool startAtZero;
    bool endAtZero;
};

void PrintTo(const Spelling& spelling, std::ostream* out) { *out << spelling.name; }

void copyExampleSpelledSo(const korvo_test::TempDir& dir, const Spelling& spelling) {
    korvo_test::copyExample(dir);
    std::string control = korvo_test::readFile(dir.file("catchment.ctl"));
    korvo_test::replaceOnce(control, modelTimeLines("start", kStart),
                            modelTimeLines("start", spelling.startAtZero ? zeroHoursOfTheNextDay(kStart) : kStart));
    korvo_test::replaceOnce(control, modelTimeLines("end", StepDate{2020, 12, 31, 24}),
                            modelTimeLines("end", spelling.endAtZero ? zeroHoursOfTheNextDay(kEnd) : kEnd));
    korvo_test::writeFile(dir.file("catchment.ctl"), control);
    if (!spelling.stationRowsAtZero) return;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().extension() == ".txt")
            korvo_test::writeFile(entry.path().string(),
                                  stampedAtZeroHours(korvo_test::readFile(entry.path().string())));
}

class StepStamps : public ::testing::TestWithParam<Spelling> {
protected:
    // The run with every stamp at hour 24 of its day, made once for the
    // table.
    static void SetUpTestSuite() {
        atDayEnd_ = std::make_unique<korvo_test::TempDir>();
        copyExampleSpelledSo(*atDayEnd_, {"at the end of the day", false, false, false});
        atDayEndRun_ = korvo_test::runKorvo(atDayEnd_->path(), "catchment.ctl");
    }
    static void TearDownTestSuite() { atDayEnd_.reset(); }

    static std::unique_ptr<korvo_test::TempDir> atDayEnd_;
    static korvo_test::Outcome atDayEndRun_;
};

std::unique_ptr<korvo_test::TempDir> StepStamps::atDayEnd_;
korvo_test::Outcome StepStamps::atDayEndRun_;

TEST_P(StepStamps, HourZeroOfTheNextDayIsHour24OfTheDay) {
    ASSERT_EQ(atDayEndRun_.status, 0) << atDayEndRun_.console;
    korvo_test::TempDir atZero;
    copyExampleSpelledSo(atZero, GetParam());
    const korvo_test::Outcome run = korvo_test::runKorvo(atZero.path(), "catchment.ctl");
    ASSERT_EQ(run.status, 0) << run.console;

    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(atDayEnd_->file("output"))) {
        const std::string name = entry.path().filename().string();
        ++files;
        ASSERT_TRUE(std::filesystem::exists(atZero.file("output/" + name))) << name;
        EXPECT_TRUE(korvo_test::readFile(entry.path().string()) == korvo_test::readFile(atZero.file("output/" + name)))
            << name;
    }
    EXPECT_GT(files, 10u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(atZero.file("output")),
                            std::filesystem::directory_iterator()),
              static_cast<std::ptrdiff_t>(files));
}

INSTANTIATE_TEST_SUITE_P(Spellings, StepStamps,
                         ::testing::Values(Spelling{"StationRows", true, false, false},
                                           Spelling{"RunStart", false, true, false},
                                           Spelling{"RunEnd", false, false, true},
                                           Spelling{"RunStartAndEnd", false, true, true},
                                           Spelling{"Everything", true, true, true}),
                         [](const ::testing::TestParamInfo<Spelling>& info) { return info.param.name; });

}  // namespace
