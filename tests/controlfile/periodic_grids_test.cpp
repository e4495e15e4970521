/*
 * Checks when periodic grids are read again from dated files, what they hold between reads, and
 * how a missing file ends the run. A PeriodicGrid sets up entry 3 of the grid table, writes files
 * whose cells hold the number of their read, and advances the update one date at a time. A cell
 * then tells which file was read last, and the reader's list gridsRead tells how many reads there
 * were. makePeriodic has to come before step, and a file has to exist before the step that reads
 * it.
 */
#include <ctime>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "controlfile/control_file_grids.h"
#include "controlfile/control_file_grids_fixture.h"
#include "framework/framework_test_support.h"

using korvo_test::ControlFileGridsFixture;

namespace {

constexpr double kNodata = ControlFileGridsFixture::kNodata;
constexpr int kIndex = 3;

struct Date {
    int year, month, day, hour;
};

// An hour past 23 is legal here: timegm carries it into day, month and year, so 2020-01-31 23h
// plus 1 becomes 2020-02-01 00h. Both calls work in UTC, so no daylight-saving change shifts a
// step. tm counts years from 1900 and months from 0, hence the offsets.
Date addHours(const Date& date, int hours) {
    std::tm t{};
    t.tm_year = date.year - 1900;
    t.tm_mon = date.month - 1;
    t.tm_mday = date.day;
    t.tm_hour = date.hour + hours;
    const std::time_t seconds = timegm(&t);
    std::tm out{};
    gmtime_r(&seconds, &out);
    return {out.tm_year + 1900, out.tm_mon + 1, out.tm_mday, out.tm_hour};
}

std::string stamp(const Date& d) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d", d.year, d.month, d.day, d.hour);
    return text;
}

// Entry 3 "rain_factor" from "factor.asc": 0 inside the catchment, made
// periodic as the reader sets it up from "periodicity" and "persistent".
struct PeriodicGrid {
    void makePeriodic(const std::string& unit, int length, int phase, bool persistent = true,
                      int persistenceSteps = 0) {
        grid = f.addGrid(kIndex, "rain_factor", "factor.asc", {{0, 0, 0}, {0, kNodata, 0}});
        GridTableEntry& entry = f.table.entry(kIndex);
        entry.periodic.length = length;
        entry.periodic.unit = unit;
        entry.periodic.phase = phase;
        entry.periodic.restart();
        entry.periodic.persistent = persistent;
        entry.periodic.persistenceSteps = persistenceSteps;
        // Kept to show later that a read fills the existing rows and does not put new ones in
        // their place.
        firstRow = grid[1];
    }
    // The file of the k-th read holds k in every cell.
    void writeFiles(const std::vector<std::string>& stamps) {
        for (std::size_t k = 0; k < stamps.size(); ++k) {
            const double v = static_cast<double>(k + 1);
            f.writeGridFile("factor.asc_" + stamps[k], {{v, v, v}, {v, v, v}});
        }
    }
    // thrownCode gives -1 when nothing is thrown. A failing update is reported with the console
    // text, and step then returns 0.
    int step(const Date& d) {
        int result = 0;
        const int code = thrownCode([&] {
            result = f.grids.updatePeriodicGrids(standardGridCount, StepDate{d.year, d.month, d.day, d.hour});
        });
        EXPECT_EQ(code, -1) << f.console.str();
        return result;
    }

    ControlFileGridsFixture f;
    int standardGridCount = 1;
    Grid grid = nullptr;
    double* firstRow = nullptr;
};

class PeriodicGridsTest : public ::testing::Test, protected PeriodicGrid {};

}  // namespace

TEST(PeriodicGrids, GridsAreReReadByTheirUnitAndPhase) {
    struct Case {
        const char* name;
        const char* unit;
        int length, phase;
        Date start;
        int stepHours, steps;
        std::vector<std::string> reads;
    };
    // The phase picks the step of the read: with hourly steps, phase 3 of a two-day grid reads at
    // 02h of days 2 and 4, and phase 1 of a six-hourly grid at 05h and 11h. The daily, monthly and
    // yearly grids with phase 1 also read at the first step, then when the day, month or year
    // changes.
    const Case cases[] = {
        {"daily grid, hourly steps", "D", 1, 1, {2020, 1, 31, 22}, 1, 28, {"2020013122", "2020020100", "2020020200"}},
        {"daily grid, daily steps",
         "D",
         1,
         1,
         {2020, 2, 27, 0},
         24,
         4,
         {"2020022700", "2020022800", "2020022900", "2020030100"}},
        {"every second day at its third step", "D", 2, 3, {2020, 3, 1, 0}, 1, 96, {"2020030202", "2020030402"}},
        {"six-hourly grid, hourly steps", "H", 6, 1, {2020, 3, 1, 0}, 1, 13, {"2020030105", "2020030111"}},
        {"monthly grid, daily steps", "M", 1, 1, {2020, 1, 30, 0}, 24, 4, {"2020013000", "2020020100"}},
        {"yearly grid, daily steps", "Y", 1, 1, {2019, 12, 30, 0}, 24, 4, {"2019123000", "2020010100"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeriodicGrid test;
        test.makePeriodic(c.unit, c.length, c.phase);
        test.writeFiles(c.reads);
        Date date = c.start;
        for (int s = 0; s < c.steps; ++s, date = addHours(date, c.stepHours)) {
            SCOPED_TRACE(stamp(date));
            EXPECT_EQ(test.step(date), 3);
            // The grid holds the file read last, in the rows every part holds.
            const double expected = static_cast<double>(test.f.reader.gridsRead.size());
            EXPECT_EQ(test.grid[1][1], expected);
            // Before the first read the count is 0 and so is this cell; (2,2) would not do, as it
            // starts as nodata.
            EXPECT_EQ(test.grid[2][3], expected);
        }
        std::vector<std::string> expected;
        for (const std::string& s : c.reads) expected.push_back("factor.asc_" + s);
        EXPECT_EQ(test.f.reader.gridsRead, expected);
        EXPECT_EQ(test.f.table.entry(kIndex).grid, test.grid);
        EXPECT_EQ(test.grid[1], test.firstRow);
        EXPECT_EQ(test.f.table.entry(kIndex).periodic.fileName, expected.back());
    }
}

TEST_F(PeriodicGridsTest, GridThatDoesNotPersistReturnsToItsFirstContents) {
    makePeriodic("D", 1, 1, false, 3);
    writeFiles({"2020010120", "2020010200"});
    std::vector<int> changedAt;
    // gridsRead already counts the new file when the callback runs, so a read and the return after
    // it record the same number.
    f.grids.periodicGridChanged = [&](int index) {
        EXPECT_EQ(index, kIndex);
        changedAt.push_back(static_cast<int>(f.reader.gridsRead.size()));
    };
    // The 3 persistence steps include the step of the read: the file of 20h holds for 20h, 21h and
    // 22h, and at 23h the first contents are back. The midnight file holds until 02h.
    const double timeline[] = {1, 1, 1, 0, 2, 2, 2, 0, 0};
    Date date{2020, 1, 1, 20};
    for (double expected : timeline) {
        SCOPED_TRACE(stamp(date));
        step(date);
        EXPECT_EQ(grid[1][1], expected);
        // Outside the catchment too: the first contents come back whole.
        EXPECT_EQ(grid[2][2], expected == 0 ? kNodata : expected);
        date = addHours(date, 1);
    }
    EXPECT_EQ(changedAt, (std::vector<int>{1, 1, 2, 2}));  // read, returned, read, returned
    EXPECT_FALSE(f.table.entry(kIndex).periodic.temporaryGridActive());
}

TEST_F(PeriodicGridsTest, MissingPeriodicFileEndsTheRun) {
    makePeriodic("D", 1, 1);
    // No file is written beforehand, so the read of the first step fails and the grid keeps its 0.
    const int code = thrownCode([&] { f.grids.updatePeriodicGrids(standardGridCount, StepDate{2020, 1, 1, 0}); });
    EXPECT_EQ(code, 21);
    EXPECT_TRUE(f.consoleHas("still error opening " + f.dir.file("factor.asc_2020010100") + " - no retry."))
        << f.console.str();
    EXPECT_EQ(grid[1][1], 0.0);
}

TEST(PeriodicGridFileName, DateAsYearMonthDayHour) {
    EXPECT_EQ(periodicGridFileName("input/lai.asc", StepDate{2020, 3, 7, 6}), "input/lai.asc_2020030706");
    EXPECT_EQ(periodicGridFileName("lai", StepDate{995, 12, 31, 23}), "lai_0995123123");
}
