// The example catchment over its whole year with the soil model and
// infiltration: the subbasin runoff is a hydrograph (recession on dry days,
// peaks after heavy rain), no subbasin makes more water than it gets, and
// the warm-start file is written.
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "../support/korvo_process.h"
#include "../support/test_files.h"
#include "example_copy.h"

namespace {

// The catchment column ("tot_average") of a statistics table, one value per row.
std::vector<double> catchmentColumn(const std::string& table) {
    std::istringstream in(table);
    std::string line;
    for (int k = 0; k < 3; ++k) std::getline(in, line);
    std::vector<double> values;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        double value = 0.0;
        for (double v; fields >> v;) value = v;
        values.push_back(value);
    }
    return values;
}

}  // namespace

TEST(ExampleCatchment, YearOfSubbasinRunoffIsAHydrograph) {
    korvo_test::TempDir dir;
    korvo_test::copyExample(dir);
    const korvo_test::Outcome run = korvo_test::runKorvo(dir.path(), "catchment.ctl");
    ASSERT_EQ(run.status, 0) << run.console;

    const std::vector<double> runoff = catchmentColumn(korvo_test::readFile(dir.file("output/runoff_stat.txt")));
    const std::vector<double> rain = catchmentColumn(korvo_test::readFile(dir.file("output/precipitation_stat.txt")));
    ASSERT_EQ(runoff.size(), 366u);
    ASSERT_EQ(rain.size(), 366u);
    double runoffSum = 0.0, rainSum = 0.0;
    int dryDays = 0, receding = 0;
    for (std::size_t d = 0; d < runoff.size(); ++d) {
        runoffSum += runoff[d];
        rainSum += rain[d];
        EXPECT_GE(runoff[d], 0.0) << d;
        if (d > 0 && rain[d] == 0.0 && rain[d - 1] == 0.0) {
            ++dryDays;
            if (runoff[d] <= runoff[d - 1] + 1e-3) ++receding;
        }
    }
    // Evapotranspiration takes a good part of the rain back; the runoff is
    // never more than the year's rain and the soil's start storage give.
    EXPECT_GT(runoffSum, 0.3 * rainSum);
    EXPECT_LT(runoffSum, 0.8 * rainSum);
    EXPECT_LT(runoffSum, rainSum + 300.0);
    // On dry days the runoff recedes.
    EXPECT_GT(dryDays, 50);
    EXPECT_GE(receding, dryDays * 9 / 10);
    // The wettest day of the year is followed by a runoff peak: within two
    // days the runoff is well above its value before the rain (snow melt and
    // glacier outflow raise that value in spring and summer).
    std::size_t wettest = 1;
    for (std::size_t d = 1; d + 2 < rain.size(); ++d)
        if (rain[d] > rain[wettest]) wettest = d;
    const double peak = std::max({runoff[wettest], runoff[wettest + 1], runoff[wettest + 2]});
    EXPECT_GT(peak, 2.0 * runoff[wettest - 1]) << "day " << wettest + 1;

    const std::string storage = korvo_test::readFile(dir.file("output/storage.ftz"));
    // The routing starts the file, the soil model appends its section.
    EXPECT_EQ(storage.rfind("[routing_model]\n", 0), 0u) << storage.substr(0, 200);
    EXPECT_NE(storage.find("\n[soil_model]\n4 (number of subasins)\n1\t2\t3\t4\t(code)\n"), std::string::npos);
}

// The forest intercepts in two layers (canopy and understorey), the
// evapotranspiration is real, never above its potential, and the year's
// water closes within the change of the storages.
TEST(ExampleCatchment, YearOfTheVerticalWaterBalance) {
    korvo_test::TempDir dir;
    korvo_test::copyExample(dir);
    const korvo_test::Outcome run = korvo_test::runKorvo(dir.path(), "catchment.ctl");
    ASSERT_EQ(run.status, 0) << run.console;
    const auto column = [&](const char* file) { return catchmentColumn(korvo_test::readFile(dir.file(file))); };
    const std::vector<double> rain = column("output/precipitation_stat.txt");
    const std::vector<double> runoff = column("output/runoff_stat.txt");
    const std::vector<double> potential = column("output/etp_stat.txt");
    const std::vector<double> real = column("output/etr_stat.txt");
    const std::vector<double> interception = column("output/ei_stat.txt");
    ASSERT_EQ(real.size(), 366u);
    ASSERT_EQ(interception.size(), 366u);
    double rainSum = 0.0, runoffSum = 0.0, realSum = 0.0, interceptionSum = 0.0;
    for (std::size_t d = 0; d < real.size(); ++d) {
        rainSum += rain[d];
        runoffSum += runoff[d];
        realSum += real[d];
        interceptionSum += interception[d];
        EXPECT_GE(real[d], 0.0) << d;
        // The tables print 4 decimals.
        EXPECT_LE(real[d], potential[d] + 1e-3) << d;
        EXPECT_LE(interception[d], real[d] + 1e-3) << d;
    }
    EXPECT_GT(realSum, 0.3 * rainSum);
    EXPECT_GT(interceptionSum, 0.1 * rainSum);
    // The soil and the interception storages change by less than 150 mm.
    EXPECT_NEAR(rainSum, runoffSum + realSum, 150.0);
    for (const char* layerGrid : {"output/throughfall_Layer_1.asc", "output/throughfall_Layer_2.asc",
                                  "output/si_Layer_2.asc", "output/etr_Layer_2.asc"})
        EXPECT_TRUE(std::filesystem::exists(dir.file(layerGrid))) << layerGrid;
}
