// Daily data stamped at the end of their day may write that instant two
// ways: hour 24 of day d, or hour 0 of day d+1 (both with min_to_int_end 0).
// A step is computed on its own day either way: its sun (so the radiation,
// the evapotranspiration and the snow melt), its day of the year and the
// last step of a day and of a month. The example catchment over the end of
// January gives the same outputs, byte for byte, with its station rows
// written either way.
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

#include "../support/korvo_process.h"
#include "../support/test_files.h"
#include "example_copy.h"
#include "framework/run/calendar.h"

namespace {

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
            d.hour = 0;
            if (++d.day > daysInMonth(d.year, d.month)) {
                d.day = 1;
                if (++d.month > 12) {
                    d.month = 1;
                    ++d.year;
                }
            }
            line = std::to_string(d.year) + " " + std::to_string(d.month) + " " + std::to_string(d.day) + " 0" + rest;
        }
        out += line + "\n";
    }
    return out;
}

// The example from 1 January to 2 February 2020.
void copyExampleOverTheMonthEnd(const korvo_test::TempDir& dir) {
    korvo_test::copyExample(dir);
    std::string control = korvo_test::readFile(dir.file("catchment.ctl"));
    korvo_test::replaceOnce(control, "31     end day\n12     end month", "2      end day\n2      end month");
    korvo_test::writeFile(dir.file("catchment.ctl"), control);
}

}  // namespace

TEST(StepStamps, HourZeroOfTheNextDayIsHour24OfTheDay) {
    korvo_test::TempDir atDayEnd;
    copyExampleOverTheMonthEnd(atDayEnd);
    korvo_test::Outcome run = korvo_test::runKorvo(atDayEnd.path(), "catchment.ctl");
    ASSERT_EQ(run.status, 0) << run.console;

    korvo_test::TempDir atZero;
    copyExampleOverTheMonthEnd(atZero);
    for (const auto& entry : std::filesystem::directory_iterator(atZero.path()))
        if (entry.path().extension() == ".txt")
            korvo_test::writeFile(entry.path().string(),
                                  stampedAtZeroHours(korvo_test::readFile(entry.path().string())));
    run = korvo_test::runKorvo(atZero.path(), "catchment.ctl");
    ASSERT_EQ(run.status, 0) << run.console;

    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(atDayEnd.file("output"))) {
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
