// The control-file reader's grids through a run of the toy catchment: a
// variable grid, a daily grid with its zone statistic.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "controlfile/toy_catchment.h"

using korvo_test::readFile;
using korvo_test::replaced;
using korvo_test::ToyRun;
using korvo_test::writeFile;

TEST(ControlFileReaderControlFileGrids, VariablePeriodicAndStatisticsGridsOfTheToyCatchment) {
    std::string control = ToyRun::toyControlText();
    control = replaced(control, "4      number of standard grids", "5      number of standard grids");
    control = replaced(control, "fillcode = 0\n",
                       "fillcode = 0\n"
                       "factor.asc rain_factor 0  periodicity = 1 D 1  statfile = factor.stat  statcode = 2001\n");
    control = replaced(control, "[variable_grids]\n0", "[variable_grids]\n1\nstorage.asc soil_storage 0 20\n0\n0");
    ToyRun run(control);
    const std::string header = "ncols 6\nnrows 5\nxllcorner 1000\nyllcorner 2000\ncellsize 100\nNODATA_value -9999\n";
    writeFile(run.file("input/factor.asc"),
              header + "1 1 1 1 1 1\n1 1 1 1 1 1\n1 1 1 1 1 1\n1 1 1 1 1 1\n1 1 1 1 1 1\n");
    ASSERT_EQ(run.runStages(), 0) << run.console();
    ControlFileReader& reader = *run.reader;

    // Five standard grids and the parallel-region grid stand before the
    // variable grid; the derived and vegetation parameter grids (19) follow it.
    // The count covers them all.
    EXPECT_EQ(reader.standardGridCount(), 26);
    EXPECT_EQ(reader.variableGridCount(), 1);
    EXPECT_EQ(reader.firstVariableGridIndex(), 9);
    ASSERT_NE(reader.soilStorage(), nullptr);
    EXPECT_EQ(reader.soilStorage(), run.table.entry(9).grid);
    EXPECT_EQ(reader.soilStorage()[2][1], 20.0);
    EXPECT_EQ(reader.soilStorage()[1][1], -9999.0);

    std::filesystem::create_directory(run.file("output"));
    const int lastReaderEntry = reader.standardGridCount() + 2;
    ASSERT_EQ(reader.createGridStatistics(), lastReaderEntry);
    // The grid of the first day.
    writeFile(run.file("input/factor.asc_2001010100"),
              header +
                  "-9999 11 11 12 -9999 -9999\n11 11 12 12 12 -9999\n-9999 11 12 12 12 12\n"
                  "-9999 -9999 12 12 12 -9999\n-9999 -9999 -9999 -9999 -9999 -9999\n");
    EXPECT_EQ(reader.updatePeriodicGrids(StepDate{2001, 1, 1, 0}, 60), lastReaderEntry);
    EXPECT_EQ(run.table.entry(5).grid[2][1], 11.0);
    reader.writeStandardGrids(StepDate{2001, 1, 1, 0});
    reader.writeVariableGrids(StepDate{2001, 1, 1, 0});
    EXPECT_EQ(reader.resetGridStatistics(), lastReaderEntry);
    EXPECT_EQ(reader.accumulateGridStatistics(), lastReaderEntry);
    EXPECT_EQ(reader.evaluateGridStatistics(StepDate{2001, 1, 1, 0}), lastReaderEntry);

    run.release();  // ends the statistic, which writes its row
    EXPECT_EQ(readFile(run.file("output/factor.stat")),
              "YY\tMM\tDD\tHH\t\"7\"\t\"12\"\ttot_average\n"
              "rain_factor_submodel:(default)\n"
              "--\t--\t--\t--\t0.5625000\t0.4375000\t1.0000\n"
              "2001\t 1\t 1\t 0\t12.00000\t11.28571\t11.68750\n");
}
