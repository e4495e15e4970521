// A step's stamp may write the instant that ends (or, with min_to_int_end
// 1440, starts) its day two ways: hour 24 of day d, or hour 0 of day d+1. So
// may the run's start and end in "[model_time]". A step is computed on its
// own day either way: its sun (so the radiation, the evapotranspiration and
// the snow melt), its day of the year, the land use's first day, the first
// and the last step of the run and the last step of a day and of a month.
// The example catchment over the end of January gives the same outputs,
// byte for byte, whichever of its stamps are written the other way; with
// its rows stamped at the end of their day (min_to_int_end 0, the example's
// own) and at their start (1440).
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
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

// Hour 24 of the day before `date` (hour 0 of its day).
StepDate hour24OfTheDayBefore(StepDate date) {
    date.hour = 24;
    if (--date.day < 1) {
        if (--date.month < 1) {
            date.month = 12;
            --date.year;
        }
        date.day = daysInMonth(date.year, date.month);
    }
    return date;
}

// The station rows of `text` stamped "YYYY MM DD 24" stamped anew by
// `restamp`; the header lines stay.
template <class Restamp>
std::string restamped(const std::string& text, Restamp restamp) {
    std::istringstream in(text);
    std::string out, line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        StepDate d;
        std::string rest;
        if (fields >> d.year >> d.month >> d.day >> d.hour && d.hour == 24) {
            std::getline(fields, rest);
            d = restamp(d);
            line = std::to_string(d.year) + " " + std::to_string(d.month) + " " + std::to_string(d.day) + " " +
                   std::to_string(d.hour) + rest;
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

// The run of the example from the step of 1 January to that of 2 February
// 2020.
struct Layout {
    const char* minToIntEnd;  // the line of [output_interval]
    StepDate start, end;
    // The same instant written the other way.
    StepDate (*otherSpelling)(StepDate);
    // A station row of the example (stamped at the end of its day) in this layout.
    StepDate (*row)(StepDate);
};
const Layout kEndOfDay{
    "0      min_to_int_end", {2020, 1, 1, 24}, {2020, 2, 2, 24}, zeroHoursOfTheNextDay, [](StepDate d) { return d; }};
const Layout kStartOfDay{
    "1440   min_to_int_end", {2020, 1, 1, 0}, {2020, 2, 2, 0}, hour24OfTheDayBefore, [](StepDate d) {
        return StepDate{d.year, d.month, d.day, 0};
    }};

struct Spelling {
    const char* name;
    const Layout* layout;
    bool stationRowsOtherWay;  // rows stamped 0 h of the next day (end-of-day layout only)
    bool startOtherWay;
    bool endOtherWay;
};

void PrintTo(const Spelling& spelling, std::ostream* out) { *out << spelling.name; }

void copyExampleSpelledSo(const korvo_test::TempDir& dir, const Spelling& spelling) {
    const Layout& layout = *spelling.layout;
    korvo_test::copyExample(dir);
    std::string control = korvo_test::readFile(dir.file("catchment.ctl"));
    korvo_test::replaceOnce(control, "0      min_to_int_end", layout.minToIntEnd);
    korvo_test::replaceOnce(
        control, modelTimeLines("start", kEndOfDay.start),
        modelTimeLines("start", spelling.startOtherWay ? layout.otherSpelling(layout.start) : layout.start));
    korvo_test::replaceOnce(
        control, modelTimeLines("end", StepDate{2020, 12, 31, 24}),
        modelTimeLines("end", spelling.endOtherWay ? layout.otherSpelling(layout.end) : layout.end));
    korvo_test::writeFile(dir.file("catchment.ctl"), control);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().extension() == ".txt")
            korvo_test::writeFile(entry.path().string(),
                                  restamped(korvo_test::readFile(entry.path().string()), [&](StepDate d) {
                                      d = layout.row(d);
                                      return spelling.stationRowsOtherWay ? layout.otherSpelling(d) : d;
                                  }));
}

class StepStamps : public ::testing::TestWithParam<Spelling> {
protected:
    // The runs with every stamp written as the layout's own, made once for
    // the table.
    static void SetUpTestSuite() {
        for (const Layout* layout : {&kEndOfDay, &kStartOfDay}) {
            Reference& reference = referenceOf(*layout);
            reference.dir = std::make_unique<korvo_test::TempDir>();
            copyExampleSpelledSo(*reference.dir, {"as the layout writes", layout, false, false, false});
            reference.run = korvo_test::runKorvo(reference.dir->path(), "catchment.ctl");
        }
    }
    static void TearDownTestSuite() {
        atDayEnd_.dir.reset();
        atDayStart_.dir.reset();
    }

    struct Reference {
        std::unique_ptr<korvo_test::TempDir> dir;
        korvo_test::Outcome run;
    };
    static Reference& referenceOf(const Layout& layout) { return &layout == &kEndOfDay ? atDayEnd_ : atDayStart_; }
    static Reference atDayEnd_, atDayStart_;
};

StepStamps::Reference StepStamps::atDayEnd_, StepStamps::atDayStart_;

TEST_P(StepStamps, HourZeroOfTheNextDayIsHour24OfTheDay) {
    const Reference& reference = referenceOf(*GetParam().layout);
    ASSERT_EQ(reference.run.status, 0) << reference.run.console;
    korvo_test::TempDir otherWay;
    copyExampleSpelledSo(otherWay, GetParam());
    const korvo_test::Outcome run = korvo_test::runKorvo(otherWay.path(), "catchment.ctl");
    ASSERT_EQ(run.status, 0) << run.console;

    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(reference.dir->file("output"))) {
        const std::string name = entry.path().filename().string();
        ++files;
        ASSERT_TRUE(std::filesystem::exists(otherWay.file("output/" + name))) << name;
        EXPECT_TRUE(korvo_test::readFile(entry.path().string()) ==
                    korvo_test::readFile(otherWay.file("output/" + name)))
            << name;
    }
    EXPECT_GT(files, 10u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(otherWay.file("output")),
                            std::filesystem::directory_iterator()),
              static_cast<std::ptrdiff_t>(files));
}

// Rows stamped at the start of their day as hour 24 of the day before are
// refused (exit 52), so the start-of-day layout spells only the run's start
// and end the other way.
INSTANTIATE_TEST_SUITE_P(Spellings, StepStamps,
                         ::testing::Values(Spelling{"StationRows", &kEndOfDay, true, false, false},
                                           Spelling{"RunStart", &kEndOfDay, false, true, false},
                                           Spelling{"RunEnd", &kEndOfDay, false, false, true},
                                           Spelling{"RunStartAndEnd", &kEndOfDay, false, true, true},
                                           Spelling{"Everything", &kEndOfDay, true, true, true},
                                           Spelling{"StartOfDayRunStart", &kStartOfDay, false, true, false},
                                           Spelling{"StartOfDayRunStartAndEnd", &kStartOfDay, false, true, true}),
                         [](const ::testing::TestParamInfo<Spelling>& info) { return info.param.name; });

}  // namespace
