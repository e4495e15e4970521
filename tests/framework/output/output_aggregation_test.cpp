/*
 * Checks which files a grid or stack gets from its write code, under which names and with which
 * cell values, for sums, means, extremes and plain copies of the current state. A test typically
 * sets up an OutputPart over a grid of two rows and four columns, registers grids in its table,
 * sets the date and cell values for a step, runs the step and then compares files and diagnostics.
 * The period and the date have to be set before a step runs, because they decide whether a day,
 * month, year or the run ends with it. A vegetation-period request likewise comes before the step
 * it applies to. Expected values are text with a bar between the two rows and -9999 for nodata.
 */
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "framework/grid_output_fixture.h"
#include "support/test_files.h"

namespace {

// One time step of a case: its data stamp, the cell values the grid holds then, and the
// vegetation-period requests made just before it is accumulated.
struct Step {
    int year, month, day, hour;
    std::vector<double> values;  // 8 values, row by row
    // The step that carries this flag is still part of what is written: in the case of code 1000,
    // cell (1,1) gives 1 + 3 = 4, with the 3 coming from the flagged step.
    bool writeVegetationPeriod = false;
    // The step with this flag is accumulated first and then cleared together with the earlier
    // ones, so the next sum starts at the following step.
    bool resetVegetationPeriod = false;
};

// Two steps with gaps: (1,3) has no data in the second step, (2,3) none in
// the first, (1,4) none at all; (1,2) is a zone hole and (2,1) lies left of
// its row's catchment columns.
const std::vector<double> kFirst = {1, 7, 2, N, N, 3, N, 8};
// The 7 at (1,2) and the 9 at (2,1) lie outside the accumulation cells. They appear in files that
// copy the current grid, but sums, means and extremes have -9999 there.
const std::vector<double> kSecond = {3, 7, N, N, 9, 5, 4, 2};
// A step of another period, placed before or after the steps under test. If it leaked into their
// sum, every accumulation cell would be off by 10, such as 14 instead of 4 at (1,1).
const std::vector<double> kThird = {10, 10, 10, 10, 10, 10, 10, 10};
// Four steps with data at every accumulation cell at first: the third step
// lacks (2,2), after cells of the same step were added; the fourth lacks (1,3).
const std::vector<double> kFullFirst = {1, N, 2, 4, N, 3, 6, 8};
// Together with kFullFirst the sums are 4, 6 and 6 in row 1 and 8, 12 and 10 in row 2, so the
// January means of the code 70 case are 2, 3, 3 and 4, 6, 5.
const std::vector<double> kFullSecond = {3, N, 4, 2, N, 5, 6, 2};
// Only (2,2) is newly missing. In the February of the code 70 case its mean is (5 + 3) / 2 = 4,
// while (1,1) with three values gives (3 + 5 + 1) / 3 = 3.
const std::vector<double> kLacking22 = {5, N, 6, 6, N, N, 3, 5};
// (2,2) has data again while (1,3) loses it, so the number of steps with data has to be kept for
// each cell and not once for the grid.
const std::vector<double> kLacking13 = {7, N, N, 8, N, 1, 5, 1};
// What the aggregation of kFirst and kSecond writes.
const char kSum[] = "4 -9999 2 -9999|-9999 8 4 10";
// Each sum divided by that cell's own number of steps with data: (1,1) is 4 / 2 = 2, (1,3) is 2 /
// 1 = 2 and (2,4) is 10 / 2 = 5.
const char kMean[] = "2 -9999 2 -9999|-9999 4 4 5";

// One run of the WriteCodes test. An empty files map means that the run must write nothing at all,
// not that the files go unchecked.
struct Case {
    const char* what;
    int writeCode;
    // With 24 a step stamped 0 h ends its day, with 1 the step stamped 23 h does, and with 0 the
    // one stamped 24 h. The end of a period depends on this shifted time, not on the bare stamp.
    double hourShift;  // [h] from the data stamp to the end of the step
    // Compared with the data stamp of a step: with a shift of 24 the step stamped 2 January 0 h is
    // the last for an end of {1984, 1, 2, 0}. Cases that must not reach the end of the run use
    // 2030.
    int end[4];        // year, month, day, hour
    std::vector<Step> steps;
    std::map<std::string, std::string> files;  // name -> values
};

// The current date of a part whose steps are days stamped at their start.
void startDailySteps(PartServices& services, const int end[4], int year, int month, int day) {
    // One step covers a whole day, so the end of each step is also the end of a day.
    services.period.hourShift = 24;
    services.period.end = StepDate{end[0], end[1], end[2], end[3]};
    services.currentDate.year = year;
    services.currentDate.month = month;
    services.currentDate.day = day;
    services.currentDate.hour = 0;
}

// The digits of a write code act independently. The units choose when the current grid is written,
// the tens choose the sum (1 run, 2 year, 3 month, 4 day) or the mean over the same periods (5 to
// 8), and the hundreds choose minimum (1), maximum (2) or both (3). Thus 58 gives filled grids
// plus a run mean, and 310 a run sum plus both extremes. Codes 1000 and 2000 are the
// vegetation-period sum and mean.
std::vector<Case> aggregationCases() {
    // Over these four steps (2,2) has 3, 5 and 1, so its sum is 9, its mean 9 / 3 = 3 and its
    // extremes 1 and 5. Cell (1,3) has 2, 4 and 6, giving 12 and 4. The cells without gaps are
    // divided by 4.
    const std::vector<Step> losingData = {{1984, 1, 1, 0, kFullFirst},
                                          {1984, 1, 2, 0, kFullSecond},
                                          {1984, 1, 3, 0, kLacking22},
                                          {1984, 1, 4, 0, kLacking13}};
    // Dated copies carry the data stamp, as in temp_19840101.024 for 24 h of 1 January, and a
    // repeated stamp gets _001, _002 and so on. Period files carry the period instead: _8400.sum
    // for a year, _202002.sum for a month, _8401.01s or .01m for a day. A period left unfinished
    // at the last step has no file in the expected list.
    return {
        {"0: nothing", 0, 24, {1984, 1, 2, 0}, {{1984, 1, 1, 0, kFirst}, {1984, 1, 2, 0, kSecond}}, {}},
        {"1: every step under the output name",
         1,
         24,
         {1984, 1, 2, 0},
         {{1984, 1, 1, 0, kFirst}, {1984, 1, 2, 0, kSecond}},
         {{"temp.grd", "3 7 -9999 -9999|9 5 4 2"}}},
        {"2: dated names every step, the output name at the end",
         2,
         24,
         {1984, 1, 2, 0},
         {{1984, 1, 1, 0, kFirst}, {1984, 1, 2, 0, kSecond}},
         {{"temp_19840101.000", "1 7 2 -9999|-9999 3 -9999 8"},
          {"temp_19840102.000", "3 7 -9999 -9999|9 5 4 2"},
          {"temp.grd", "3 7 -9999 -9999|9 5 4 2"}}},
        {"2: the same date and hour three times",
         2,
         1,
         {2030, 1, 1, 0},
         {{2020, 1, 15, 12, kFirst}, {2020, 1, 15, 12, kSecond}, {2020, 1, 15, 12, kThird}, {2020, 1, 15, 13, kFirst}},
         {{"temp_20200115.012", "1 7 2 -9999|-9999 3 -9999 8"},
          {"temp_20200115.012_001", "3 7 -9999 -9999|9 5 4 2"},
          {"temp_20200115.012_002", "10 10 10 10|10 10 10 10"},
          {"temp_20200115.013", "1 7 2 -9999|-9999 3 -9999 8"}}},
        {"3: at the end of the run",
         3,
         24,
         {1984, 1, 2, 0},
         {{1984, 1, 1, 0, kFirst}, {1984, 1, 2, 0, kSecond}},
         {{"temp.grd", "3 7 -9999 -9999|9 5 4 2"}}},
        {"4: hourly steps stamped at their start, the last step of the day",
         4,
         1,
         {2030, 1, 1, 0},
         {{1984, 1, 1, 22, kFirst}, {1984, 1, 1, 23, kSecond}, {1984, 1, 2, 0, kThird}},
         {{"temp.grd", "3 7 -9999 -9999|9 5 4 2"}}},
        {"5: daily steps stamped at their end",
         5,
         0,
         {1984, 1, 2, 24},
         {{1984, 1, 1, 24, kFirst}, {1984, 1, 2, 24, kSecond}},
         {{"temp_19840101.024", "1 7 2 -9999|-9999 3 -9999 8"},
          {"temp_19840102.024", "3 7 -9999 -9999|9 5 4 2"},
          {"temp.grd", "3 7 -9999 -9999|9 5 4 2"}}},
        {"5: hourly steps stamped at their end",
         5,
         0,
         {2030, 1, 1, 0},
         {{1984, 1, 1, 23, kFirst}, {1984, 1, 1, 24, kSecond}},
         {{"temp_19840101.024", "3 7 -9999 -9999|9 5 4 2"}}},
        {"6: the last day of a leap February",
         6,
         24,
         {2030, 1, 1, 0},
         {{2020, 2, 28, 0, kFirst}, {2020, 2, 29, 0, kSecond}, {2020, 3, 1, 0, kThird}},
         {{"temp_20200229.000", "3 7 -9999 -9999|9 5 4 2"}}},
        {"6: the last day of February in other years",
         6,
         24,
         {2030, 1, 1, 0},
         {{2021, 2, 27, 0, kFirst}, {2021, 2, 28, 0, kSecond}, {2021, 3, 1, 0, kThird}},
         {{"temp_20210228.000", "3 7 -9999 -9999|9 5 4 2"}}},
        {"7: 31 December",
         7,
         24,
         {2030, 1, 1, 0},
         {{1984, 12, 30, 0, kFirst}, {1984, 12, 31, 0, kSecond}, {1985, 1, 1, 0, kThird}},
         {{"temp_19841231.000", "3 7 -9999 -9999|9 5 4 2"}}},
        {"8: filled grids every step and at registration, the output name at the end",
         8,
         24,
         {1984, 1, 2, 0},
         {{1984, 1, 1, 0, kFirst}, {1984, 1, 2, 0, kSecond}},
         {{"temp.grd.filled", "3 7 -9999 -9999|9 5 4 2"}, {"temp.grd", "3 7 -9999 -9999|9 5 4 2"}}},
        // The registration writes the filled grid (all 0) but is no step.
        {"58: filled grids and the mean over the run of the steps alone",
         58,
         24,
         {1984, 1, 2, 0},
         {{1984, 1, 1, 0, kFirst}, {1984, 1, 2, 0, kSecond}},
         {{"temp.grd.filled", "3 7 -9999 -9999|9 5 4 2"},
          {"temp.grd", "3 7 -9999 -9999|9 5 4 2"},
          {"temp.mit", kMean}}},
        {"38: filled grids and monthly sums, no period ends at the registration",
         38,
         24,
         {2030, 1, 1, 0},
         {{2020, 2, 28, 0, kFirst}, {2020, 2, 29, 0, kSecond}},
         {{"temp.grd.filled", "3 7 -9999 -9999|9 5 4 2"}, {"temp_202002.sum", kSum}}},
        {"10: sum over the run",
         10,
         24,
         {1984, 1, 2, 0},
         {{1984, 1, 1, 0, kFirst}, {1984, 1, 2, 0, kSecond}},
         {{"temp.sum", kSum}}},
        {"50: mean over the run, per cell over its steps with data",
         50,
         24,
         {1984, 1, 2, 0},
         {{1984, 1, 1, 0, kFirst}, {1984, 1, 2, 0, kSecond}},
         {{"temp.mit", kMean}}},
        {"20: yearly sum, a new sum afterwards",
         20,
         24,
         {1985, 1, 1, 0},
         {{1984, 12, 30, 0, kFirst}, {1984, 12, 31, 0, kSecond}, {1985, 1, 1, 0, kThird}},
         {{"temp_8400.sum", kSum}}},
        {"60: yearly mean, steps stamped at their end",
         60,
         0,
         {2030, 1, 1, 0},
         {{1984, 12, 31, 24, kThird}, {1985, 12, 31, 23, kFirst}, {1985, 12, 31, 24, kSecond}},
         {{"temp_8400.mit", "10 -9999 10 10|-9999 10 10 10"}, {"temp_8500.mit", kMean}}},
        {"30: monthly sum of a leap February",
         30,
         24,
         {2030, 1, 1, 0},
         {{2020, 2, 28, 0, kFirst}, {2020, 2, 29, 0, kSecond}, {2020, 3, 1, 0, kThird}},
         {{"temp_202002.sum", kSum}}},
        {"70: monthly mean of February in other years",
         70,
         24,
         {2030, 1, 1, 0},
         {{2021, 1, 31, 0, kThird}, {2021, 2, 27, 0, kFirst}, {2021, 2, 28, 0, kSecond}},
         {{"temp_202101.mit", "10 -9999 10 10|-9999 10 10 10"}, {"temp_202102.mit", kMean}}},
        {"40: daily sum, hourly steps stamped at their start",
         40,
         1,
         {1984, 1, 2, 0},
         {{1984, 1, 1, 22, kFirst}, {1984, 1, 1, 23, kSecond}, {1984, 1, 2, 0, kThird}},
         {{"temp_8401.01s", kSum}}},
        {"80: daily mean, hourly steps stamped at their end",
         80,
         0,
         {2030, 1, 1, 0},
         {{1984, 1, 1, 23, kFirst}, {1984, 1, 1, 24, kSecond}},
         {{"temp_8401.01m", kMean}}},
        {"40: daily sums, daily steps stamped at their start",
         40,
         24,
         {1984, 1, 2, 0},
         {{1984, 1, 1, 0, kFirst}, {1984, 1, 2, 0, kSecond}},
         {{"temp_8401.01s", "1 -9999 2 -9999|-9999 3 -9999 8"}, {"temp_8401.02s", "3 -9999 -9999 -9999|-9999 5 4 2"}}},
        {"40: daily sums, daily steps stamped at their end",
         40,
         0,
         {1984, 1, 2, 24},
         {{1984, 1, 1, 24, kFirst}, {1984, 1, 2, 24, kSecond}},
         {{"temp_8401.01s", "1 -9999 2 -9999|-9999 3 -9999 8"}, {"temp_8401.02s", "3 -9999 -9999 -9999|-9999 5 4 2"}}},
        {"90: accumulated, never written",
         90,
         24,
         {1984, 1, 2, 0},
         {{1984, 1, 1, 0, kFirst}, {1984, 1, 2, 0, kSecond}},
         {}},
        {"100: minimum at the end of the run",
         100,
         24,
         {1984, 1, 3, 0},
         {{1984, 1, 1, 0, kFirst}, {1984, 1, 2, 0, kSecond}, {1984, 1, 3, 0, kThird}},
         {{"temp.min", "1 -9999 2 10|-9999 3 4 2"}}},
        {"200: maximum at the end of the run",
         200,
         24,
         {1984, 1, 2, 0},
         {{1984, 1, 1, 0, kFirst}, {1984, 1, 2, 0, kSecond}},
         {{"temp.max", "3 -9999 2 -9999|-9999 5 4 8"}}},
        {"300: both extremes, nothing before the end",
         300,
         24,
         {1984, 1, 2, 0},
         {{1984, 1, 1, 0, kFirst}, {1984, 1, 2, 0, kSecond}},
         {{"temp.min", "1 -9999 2 -9999|-9999 3 4 2"}, {"temp.max", "3 -9999 2 -9999|-9999 5 4 8"}}},
        // Cells that had data at every step lose it in the middle of a period.
        {"310: sum and extremes of the run, cells losing data after steps with data everywhere",
         310,
         24,
         {1984, 1, 4, 0},
         losingData,
         {{"temp.sum", "16 -9999 12 20|-9999 9 20 16"},
          {"temp.min", "1 -9999 2 2|-9999 1 3 1"},
          {"temp.max", "7 -9999 6 8|-9999 5 6 8"}}},
        {"50: mean of the run, cells losing data after steps with data everywhere",
         50,
         24,
         {1984, 1, 4, 0},
         losingData,
         {{"temp.mit", "4 -9999 4 5|-9999 3 5 4"}}},
        {"80: daily means, days with and without gaps in turn",
         80,
         24,
         {1984, 1, 3, 0},
         {{1984, 1, 1, 0, kLacking22}, {1984, 1, 2, 0, kFullFirst}, {1984, 1, 3, 0, kLacking13}},
         {{"temp_8401.01m", "5 -9999 6 6|-9999 -9999 3 5"},
          {"temp_8401.02m", "1 -9999 2 4|-9999 3 6 8"},
          {"temp_8401.03m", "7 -9999 -9999 8|-9999 1 5 1"}}},
        {"70: monthly mean, a gap in the second month after a month with data everywhere",
         70,
         24,
         {2030, 1, 1, 0},
         {{1984, 1, 30, 0, kFullFirst},
          {1984, 1, 31, 0, kFullSecond},
          {1984, 2, 1, 0, kFullSecond},
          {1984, 2, 2, 0, kLacking22},
          {1984, 2, 29, 0, kFullFirst}},
         {{"temp_198401.mit", "2 -9999 3 3|-9999 4 6 5"}, {"temp_198402.mit", "3 -9999 4 4|-9999 4 5 5"}}},
        // The vegetation period holds at every cell but (2,4), which has data
        // and sums 0; it lasts two days. (1,4) never has data: nodata.
        {"1000: vegetation-period sum",
         1000,
         24,
         {2030, 1, 1, 0},
         {{1984, 5, 1, 0, kFirst}, {1984, 5, 2, 0, kSecond, true}},
         {{"temp_0084_vegper.sum", "4 -9999 2 -9999|-9999 8 4 0"}}},
        {"2000: vegetation-period mean per day",
         2000,
         24,
         {2030, 1, 1, 0},
         {{1984, 5, 1, 0, kFirst}, {1984, 5, 2, 0, kSecond, true}},
         {{"temp_0084_vegper.mit", "2 -9999 1 -9999|-9999 4 2 0"}}},
        {"1000: a restart clears the sum after the step",
         1000,
         24,
         {2030, 1, 1, 0},
         {{1984, 5, 1, 0, kThird}, {1984, 5, 2, 0, kSecond, false, true}, {1985, 5, 3, 0, kFirst, true}},
         {{"temp_0085_vegper.sum", "1 -9999 2 -9999|-9999 3 -9999 0"}}},
    };
}

}  // namespace

// Runs each case in a fresh OutputPart, so neither files nor accumulators carry over from one
// write code to the next.
TEST(OutputAggregation, WriteCodes) {
    for (const Case& c : aggregationCases()) {
        SCOPED_TRACE(std::string(c.what) + " (write code " + std::to_string(c.writeCode) + ")");
        // Declared before the part because the part writes to its stream; locals are destroyed in
        // reverse order, so the stream outlives the part.
        CapturedDiagnostics diag;
        OutputPart part(diag.stream());
        part.period.hourShift = c.hourShift;
        part.period.end = StepDate{c.end[0], c.end[1], c.end[2], c.end[3]};
        // The three layer 1 grids that codes 1000 and 2000 need: started at every cell, stopped at
        // (2,4) only, and lasting two days. With them the mean at (1,1) is 4 / 2 = 2, and (2,4)
        // stays at 0 in spite of its data.
        part.registerGrid(2, "", part.newGrid(std::vector<double>(8, 1)), nullptr, 0, "VegetationStart1", 0, 1, 2);
        part.registerGrid(3, "", part.newGrid({0, 0, 0, 0, 0, 0, 0, 1}), nullptr, 0, "VegetationStop1", 0, 1, 2);
        part.registerGrid(4, "", part.newGrid(std::vector<double>(8, 2)), nullptr, 0, "VegetationDuration1", 0, 1, 2);
        // The grid starts with zeros and is refilled in place before each step. A registration
        // counted as a step would therefore pull the means and minima towards 0.
        Grid grid = part.newGrid(std::vector<double>(8, 0));
        part.registerGrid(5, "temp.grd", grid, nullptr, 0, "temp", c.writeCode, 1, 2);
        GridTableEntry& entry = part.table.entry(5);
        for (const Step& step : c.steps) {
            // Has to be set before the accumulation, which takes from it both the end of a period
            // and the date in the file name.
            part.currentDate = StepDate{step.year, step.month, step.day, step.hour};
            OutputPart::setValues(grid, step.values);
            if (step.writeVegetationPeriod) entry.accumulation.requestVegetationPeriodWrite();
            if (step.resetVegetationPeriod) entry.accumulation.requestVegetationPeriodRestart();
            part.accumulateOutputGrids(5, 1, false);
        }
        std::vector<std::string> expectedNames;
        for (const auto& file : c.files) expectedNames.push_back(file.first);
        // The map yields its names in sorted order, and the whole list is compared, so an extra
        // file fails the case just as a missing one does.
        EXPECT_EQ(part.writtenFiles(), expectedNames);
        for (const auto& [name, values] : c.files) EXPECT_EQ(textGridValues(part.path(name)), values) << name;
        if (c.writeCode == 0) {
            EXPECT_EQ(entry.accumulation.stepsSummed(), 0);  // not even counted
        }
        // One accumulator value per accumulation cell (six of the eight),
        // none for a sum that nothing writes (aggregation 9).
        const std::size_t cells = 6;
        EXPECT_EQ(entry.accumulation.sums().size(), entry.aggregation >= 1 && entry.aggregation <= 8 ? cells : 0u);
        // Memory for an extreme exists only where the code asks for it: minima for 100, maxima for
        // 200, both for 300 and 310.
        EXPECT_EQ(entry.accumulation.minima().size(), entry.writeMinimum == 1 ? cells : 0u);
        EXPECT_EQ(entry.accumulation.maxima().size(), entry.writeMaximum == 1 ? cells : 0u);
        EXPECT_EQ(diag.console().find("FATAL"), std::string::npos);
    }
}

// A step at the end of the run can be told to leave out the end outputs. Its values must still
// count, and the accumulators must survive until a later call writes them.
TEST(OutputAggregation, SkippedEndOutputsAreStillAccumulated) {
    CapturedDiagnostics diag;
    OutputPart part(diag.stream());
    part.period.hourShift = 24;
    part.period.end = StepDate{1984, 1, 2, 0};
    Grid grid = part.newGrid(kFirst);
    // Code 350 combines the run mean (5 in the tens) with both extremes (3 in the hundreds), so
    // one end of the run has three files to write.
    part.registerGrid(5, "temp.grd", grid, nullptr, 0, "temp", 350, 1, 2);
    part.currentDate.year = 1984;
    part.currentDate.month = part.currentDate.day = 1;
    part.accumulateOutputGrids(5, 1, false);
    part.currentDate.day = 2;
    OutputPart::setValues(grid, kSecond);
    // The date is already the end of the run, but the last argument holds back the end outputs.
    part.accumulateOutputGrids(5, 1, true);
    EXPECT_TRUE(part.writtenFiles().empty());
    // Both steps are counted and the count is not reset, since nothing has been written yet.
    EXPECT_EQ(part.table.entry(5).accumulation.stepsSummed(), 2);
    // The mean at (2,2) becomes (3 + 5 + 1) / 3 = 3 and its minimum 1. Cell (2,3) had no data in
    // the first step, so its mean is (4 + 4) / 2 = 4.
    OutputPart::setValues(grid, {2, 0, 2, N, 0, 1, 4, 5});
    part.accumulateOutputGrids(5, 1, false);  // the end once more, now with its outputs
    EXPECT_EQ(part.writtenFiles(), (std::vector<std::string>{"temp.max", "temp.min", "temp.mit"}));
    EXPECT_EQ(textGridValues(part.path("temp.mit")), "2 -9999 2 -9999|-9999 3 4 5");
    EXPECT_EQ(textGridValues(part.path("temp.min")), "1 -9999 2 -9999|-9999 1 4 2");
}

// A stack is aggregated through one of its levels, and the second argument of the accumulation
// decides whether cells of other instances take part.
TEST(OutputAggregation, StackLevelOneAndOwnInstance) {
    CapturedDiagnostics diag;
    OutputPart part(diag.stream());
    // The first step is also the last of the run, so one call is enough to write the sum.
    const int end[4] = {1984, 1, 1, 0};
    startDailySteps(part, end, 1984, 1, 1);
    // Cell (2,3) belongs to another instance.
    part.registerGrid(2, "", part.newGrid({0, 0, 0, 0, 0, 0, 1, 0}), nullptr, 0, "MPIRegions", 0, 1, 2);
    // Each value encodes its place as level, row and column: 111 is level 1 at (1,1). A wrong
    // level would show as 11 or 211.
    Stack stack = part.matrix3d(1, 2, 1, 4, 2, 2);
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 4; ++c)
            for (int k = 0; k <= 2; ++k) stack[r][c][k] = k * 100 + r * 10 + c;
    Grid grid = part.newGrid(std::vector<double>(8, 0));
    part.registerGrid(5, "snow.stk", grid, stack, 2, "snow", 10, 1, 2);
    part.accumulateOutputGrids(5, 1, false);
    // With 1 as the second argument, (2,3) is nodata because its MPIRegions value is not 0. The
    // other gaps are the zone hole and the cell left of the catchment columns.
    EXPECT_EQ(textGridValues(part.path("snow.sum")), "111 -9999 113 114|-9999 122 -9999 124");
    EXPECT_EQ(grid[1][2], 0);  // cells outside keep their value

    // The same grid and stack under a second entry, so that its sum starts empty and the two
    // results differ only by the instance filter.
    part.registerGrid(6, "snow2.stk", grid, stack, 2, "snow2", 10, 1, 2);
    part.accumulateOutputGrids(6, 0, false);  // every instance
    EXPECT_EQ(textGridValues(part.path("snow2.sum")), "111 -9999 113 114|-9999 122 123 124");
    part.freeMatrix3d(stack, 1, 2);
}

// The cell values of a binary double grid (after its header of twelve values).
std::vector<double> binaryGridValues(const std::string& file) {
    // Read as raw bytes; the values are put together below without relying on the byte order of
    // the machine that runs the test.
    const std::string bytes = korvo_test::readFile(file);
    std::vector<double> values;
    // Starts at byte 96, after the twelve header values of 8 bytes each. An incomplete value at
    // the end is ignored, and a file no longer than the header gives an empty vector.
    for (std::size_t at = 12 * 8; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t bits = 0;
        // The file holds the lowest byte first, so the loop goes from byte 7 down and shifts the
        // earlier ones up. The cast to unsigned char keeps a byte above 127 from being
        // sign-extended and overwriting the higher bits.
        for (int b = 7; b >= 0; --b)
            bits = bits << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(b)]);
        double value = 0.0;
        // Copying the bits turns them into a double without breaking the aliasing rules, as a
        // pointer cast would.
        std::memcpy(&value, &bits, sizeof value);
        values.push_back(value);
    }
    return values;
}

// A row without accumulation cells (here: every cell of another instance)
// gets no memory in the written grid and is written as nodata, in text and
// in binary, whatever the grid holds there; the rows after it stay in place.
TEST(OutputAggregation, RowWithoutAccumulationCellsIsWrittenAsNodata) {
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        CapturedDiagnostics diag;
        OutputPart part(diag.stream());
        // Exactly one of the two formats is on in each pass, so the same file name is read back
        // with the matching reader.
        part.run.output.WriteAsciiGrids = !binary;
        part.run.output.WriteDoubleGrids = binary;
        const int end[4] = {1984, 1, 1, 0};
        startDailySteps(part, end, 1984, 1, 1);
        // All of row 1 belongs to another instance, although kFirst has the values 1, 7 and 2
        // there. Row 2 stays with this one.
        part.registerGrid(2, "", part.newGrid({1, 1, 1, 1, 0, 0, 0, 0}), nullptr, 0, "MPIRegions", 0, 1, 2);
        Grid grid = part.newGrid(kFirst);
        part.registerGrid(5, "temp.grd", grid, nullptr, 0, "temp", 310, 1, 2);
        part.accumulateOutputGrids(5, 1, false);
        // After a single step the sum and the minimum are equal, so one list serves both files. In
        // row 2 only (2,2) and (2,4) have data in accumulation cells, and they must not slip into
        // the place of the empty row.
        const std::vector<double> sums = {N, N, N, N, N, 3, N, 8};
        for (const char* name : {"temp.sum", "temp.min"}) {
            if (binary)
                EXPECT_EQ(binaryGridValues(part.path(name)), sums) << name;
            else
                EXPECT_EQ(textGridValues(part.path(name)), "-9999 -9999 -9999 -9999|-9999 3 -9999 8") << name;
        }
    }
}

// The modes of a stack follow the units digit of a grid's write code: which steps write it, and
// whether under its own name, a dated name or both. The stack is written as it stands, without
// aggregation.
TEST(OutputAggregation, CurrentStackOutput) {
    struct Case {
        int mode;
        std::vector<std::string> files;
    };
    // The run has two daily steps, 1 and 2 January, the second being its end. Mode 5 therefore
    // writes a dated file for each day and the plain name at the end, as mode 2 does, while mode 6
    // writes nothing because neither day ends a month.
    const Case cases[] = {
        {0, {}},
        {1, {"firnstack.stk"}},
        {2,
         {"firnlayer.stk", "firnlayer_19840101.000", "firnlayer_19840102.000", "firnstack.stk",
          "firnstack_19840101.000", "firnstack_19840102.000"}},
        {3, {"firnstack.stk"}},
        {4, {"firnstack.stk"}},
        {5,
         {"firnlayer.stk", "firnlayer_19840101.000", "firnlayer_19840102.000", "firnstack.stk",
          "firnstack_19840101.000", "firnstack_19840102.000"}},
        {6, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        CapturedDiagnostics diag;
        OutputPart part(diag.stream());
        part.period.hourShift = 24;
        part.period.end = StepDate{1984, 1, 2, 0};
        Stack stack = part.matrix3d(1, 2, 1, 4, 1, 2);
        // The grid argument is null here: writing the current stack needs only the stack itself.
        part.registerGrid(5, "firnstack.stk", nullptr, stack, 1, "firn", c.mode, 1, 2);
        // A second stack whose name shares its first four letters (dated modes only).
        part.registerGrid(6, "firnlayer.stk", nullptr, stack, 1, "firn2", c.mode == 2 || c.mode == 5 ? c.mode : 0, 1,
                          2);
        part.currentDate.year = 1984;
        part.currentDate.month = 1;
        for (int day : {1, 2}) {
            part.currentDate.day = day;
            // Changes the first cell before each write, so that the content of a dated file tells
            // which step it came from.
            stack[1][1][0] = day;
            part.writeCurrentStack(5);
            part.writeCurrentStack(6);
        }
        EXPECT_EQ(part.writtenFiles(), c.files);
        if (c.mode == 2) {
            for (const char* day : {"1", "2"}) {
                const std::string name = std::string("firnstack_1984010") + day + ".000";
                const std::string text = korvo_test::readFile(part.path(name));
                // The first value after the numlevels line of the header must be the day: 1 in the
                // file of 1 January and 2 in that of 2 January. This shows that the later step did
                // not overwrite the earlier file.
                EXPECT_NE(text.find(std::string("numlevels\t1.000000\n") + day + "\n0\n"), std::string::npos);
            }
        }
        part.freeMatrix3d(stack, 1, 2);
    }
}

namespace {

// Daily steps from 1 May 1984 and the start, stop and duration of the
// vegetation period of layer 2 in entries 2 to 4.
void startWithLayerTwoVegetationGrids(OutputPart& part) {
    // The end lies far ahead, so whatever the tests write comes from a vegetation-period request
    // and not from the end of the run.
    const int end[4] = {2030, 1, 1, 0};
    startDailySteps(part, end, 1984, 5, 1);
    part.registerGrid(2, "", part.newGrid(std::vector<double>(8, 1)), nullptr, 0, "VegetationStart2", 0, 1, 2);
    // The period has stopped at (1,3), which has data there: its sum must be 0, not nodata.
    part.registerGrid(3, "", part.newGrid({0, 0, 1, 0, 0, 0, 0, 0}), nullptr, 0, "VegetationStop2", 0, 1, 2);
    // The duration is 0 at (1,4) only. The sum there is still written, but a mean per day would
    // divide by 0 and is nodata instead.
    part.registerGrid(4, "", part.newGrid({1, 1, 1, 0, 1, 1, 1, 1}), nullptr, 0, "VegetationDuration2", 0, 1, 2);
}

}  // namespace

// The vegetation-period grids of a layer grid follow the layer in its name;
// without them the run ends.
TEST(OutputAggregation, VegetationPeriodGridsOfALayer) {
    CapturedDiagnostics diag;
    OutputPart part(diag.stream());
    startWithLayerTwoVegetationGrids(part);
    Grid grid = part.newGrid({1, 2, 3, 4, 5, 6, 7, 8});
    // The layer number comes from the output name with its _Layer_2, not from the grid name
    // transp, which has no number.
    part.registerGrid(5, "out/transp_Layer_2.grd", grid, nullptr, 0, "transp", 1000, 1, 2);
    std::filesystem::create_directory(part.path("out"));
    part.table.entry(5).accumulation.requestVegetationPeriodWrite();
    part.accumulateOutputGrids(5, 1, false);
    // The values are those of the one step, except for 0 at (1,3), where the period has stopped.
    // Path and layer stay in the file name, followed by the year and the vegper suffix.
    EXPECT_EQ(textGridValues(part.path("out/transp_Layer_2_0084_vegper.sum")), "1 -9999 0 4|-9999 6 7 8");
    // Means per day: a cell without a duration has none.
    part.registerGrid(7, "evap_Layer_2.grd", grid, nullptr, 0, "evap", 2000, 1, 2);
    part.table.entry(7).accumulation.requestVegetationPeriodWrite();
    part.accumulateOutputGrids(7, 1, false);
    EXPECT_EQ(textGridValues(part.path("evap_Layer_2_0084_vegper.mit")), "1 -9999 0 -9999|-9999 6 7 8");

    // Layer 1 by default: its grids are missing.
    part.registerGrid(6, "temp.grd", grid, nullptr, 0, "temp", 2000, 1, 2);
    // No write was requested for this entry, so the missing grids already end the run when the
    // step is accumulated.
    EXPECT_EQ(thrownCode([&] { part.accumulateOutputGrids(6, 1, false); }), 33);
    EXPECT_NE(diag.console().find("VegetationStart1"), std::string::npos);
}

// Bound in the connect stage, the vegetation-period grids are searched no
// more at the steps; a layer whose grids the table lacks (in part or in
// whole) ends the run at the first step, as without the connect stage.
TEST(OutputAggregation, VegetationPeriodGridsBoundInTheConnectStage) {
    struct Case {
        const char* what;
        const char* outName;
        int code;             // thrown at the first step, 0: none
        const char* missing;  // named by the FATAL entry
    };
    const Case cases[] = {
        {"the layer's three grids", "transp_Layer_2.grd", 0, ""},
        {"no grid of layer 1", "transp.grd", 33, "VegetationStart1"},
        {"no duration of layer 3", "transp_Layer_3.grd", 33, "VegetationDuration3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CapturedDiagnostics diag;
        OutputPart part(diag.stream());
        startWithLayerTwoVegetationGrids(part);
        // Layer 3 gets a start and a stop but no duration. Code 1000 writes only a sum, yet the
        // run must still end, because a layer needs all three grids.
        part.registerGrid(6, "", part.newGrid(std::vector<double>(8, 1)), nullptr, 0, "VegetationStart3", 0, 1, 2);
        part.registerGrid(7, "", part.newGrid(std::vector<double>(8, 0)), nullptr, 0, "VegetationStop3", 0, 1, 2);
        Grid grid = part.newGrid({1, 2, 3, 4, 5, 6, 7, 8});
        part.registerGrid(5, c.outName, grid, nullptr, 0, "transp", 1000, 1, 2);
        GridTableEntry& entry = part.table.entry(5);
        part.connectOutputGrids();
        // Binding must come after the registrations, since it looks the grids up in the table. It
        // must not throw for an incomplete layer: the error is expected only at the step below.
        entry.accumulation.connectVegetationGrids(*part.run.gridRegistry, entry);
        // From here on each search by name is counted, so it has to stand after the connect calls
        // and before the step.
        part.table.countNameSearchesFromNowOn();
        entry.accumulation.requestVegetationPeriodWrite();
        if (c.code != 0) {
            EXPECT_EQ(thrownCode([&] { part.accumulateOutputGrids(5, 1, false); }), c.code);
            EXPECT_NE(diag.console().find(c.missing), std::string::npos);
            // A run that has ended writes no sum, so the checks below apply only to the layer with
            // all its grids.
            continue;
        }
        part.accumulateOutputGrids(5, 1, false);
        EXPECT_EQ(part.table.nameSearchesAfterConnect(), 0);
        EXPECT_EQ(textGridValues(part.path("transp_Layer_2_0084_vegper.sum")), "1 -9999 0 4|-9999 6 7 8");
    }
}

// Copies one grid of the table into a target wherever a mask grid has data, going by the columns
// of the catchment and not by the accumulation cells.
TEST(OutputAggregation, CopyCellsWhereData) {
    CapturedDiagnostics diag;
    OutputPart part(diag.stream());
    part.registerGrid(2, "", part.newGrid({1, 2, 3, 4, 5, 6, 7, 8}), nullptr, 0, "source", 0, 1, 2);
    part.registerGrid(3, "", part.newGrid({0, 0, N, 0, 0, 0, 0, N}), nullptr, 0, "mask", 0, 1, 2);
    // The value -1 occurs in neither the source nor the mask, so a cell that still holds it was
    // not copied.
    Grid target = part.newGrid(std::vector<double>(8, -1));
    part.copyCellsWhereData(2, 3, target);
    // (1,3) and (2,4) have no data in the mask, (2,1) lies left of its row's
    // catchment columns; the zone hole (1,2) lies within the row's columns.
    std::vector<double> cells;
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 4; ++c) cells.push_back(target[r][c]);
    // Unlike in the sums, the zone hole (1,2) is copied and gives 2. The three cells left at -1
    // are (1,3) and (2,4) from the mask and (2,1) outside the columns.
    EXPECT_EQ(cells, (std::vector<double>{1, 2, -1, 4, -1, 6, 7, -1}));

    struct Case {
        int source, mask, code;
    };
    // The indexes 0 and 1001 end with code 12, while 7, at which nothing is registered, ends with
    // 33 both as source and as mask.
    for (const Case c : {Case{0, 3, 12}, Case{2, 1001, 12}, Case{2, 7, 33}, Case{7, 3, 33}})
        EXPECT_EQ(thrownCode([&] { part.copyCellsWhereData(c.source, c.mask, target); }), c.code)
            << c.source << " " << c.mask;
}

// A sum of a month is written at the month's last step. A run that ends
// inside a month writes no file for that part of it and names the grid in a
// WARNING; an end date spelled as 0 h of the next day is the end of the day
// before.
TEST(OutputAggregation, MonthlySumOfARunThatEndsInsideTheMonth) {
    struct Case {
        const char* what;
        StepDate end;
        std::vector<StepDate> steps;
        std::vector<std::string> files;
        bool warned;
    };
    const Case cases[] = {
        {"the run ends on 2 January", {1984, 1, 2, 24}, {{1984, 1, 1, 24}, {1984, 1, 2, 24}}, {}, true},
        {"the run ends with January",
         {1984, 1, 31, 24},
         {{1984, 1, 30, 24}, {1984, 1, 31, 24}},
         {"temp_198401.sum"},
         false},
        {"the end written as 0 h of 1 February",
         {1984, 2, 1, 0},
         {{1984, 1, 30, 24}, {1984, 1, 31, 24}},
         {"temp_198401.sum"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CapturedDiagnostics diag;
        OutputPart part(diag.stream());
        // The steps are stamped at their end, so 24 h of 31 January is the last step of the month
        // without any shift.
        part.period.hourShift = 0;
        part.period.end = c.end;
        Grid grid = part.newGrid(kFirst);
        // Code 30 is the monthly sum alone, so the only file a run may leave is temp_198401.sum.
        part.registerGrid(5, "temp.grd", grid, nullptr, 0, "temp", 30, 1, 2);
        for (const StepDate& date : c.steps) {
            part.currentDate = date;
            part.accumulateOutputGrids(5, 1, false);
        }
        EXPECT_EQ(part.writtenFiles(), c.files);
        // The message names the grid, the file that is left out and the number of steps lost with
        // it, here the two steps of the case.
        const std::string warning =
            "the run ends before the end of its month: the sum of the month of the grid temp "
            "(temp_198401.sum) is not written, 2 steps of it were summed";
        // Checked in both directions: a run that ends with the month must not warn, also when its
        // end is written as 0 h of 1 February.
        EXPECT_EQ(diag.console().find(warning) != std::string::npos, c.warned) << diag.console();
    }
}
