// The example catchment over its whole year with snow (degree-day, daily
// steps in a night and a day part) and the small static glacier on the
// eastern ridge: snow lies in winter and is gone in summer, more of it in the
// high eastern tributary (subbasin 2) than in the lower main valley
// (subbasin 4), only subbasin 2 gets glacier outflow, and the warm-start
// file holds the snow section behind the soil section.
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "../support/korvo_process.h"
#include "../support/test_files.h"
#include "example_copy.h"

namespace {

// Rows of a statistics table: month, then the values of subbasins 1 to 4.
std::vector<std::vector<double>> tableRows(const std::string& table) {
    std::istringstream in(table);
    std::string line;
    for (int k = 0; k < 3; ++k) std::getline(in, line);
    std::vector<std::vector<double>> rows;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<double> row;
        for (double v; fields >> v;) row.push_back(v);
        rows.push_back({row.at(1), row.at(4), row.at(5), row.at(6), row.at(7)});
    }
    return rows;
}

}  // namespace

TEST(ExampleCatchment, SnowInWinterAndGlacierOutflowOfTheEasternTributary) {
    korvo_test::TempDir dir;
    korvo_test::copyExample(dir);
    const korvo_test::Outcome run = korvo_test::runKorvo(dir.path(), "catchment.ctl");
    ASSERT_EQ(run.status, 0) << run.console;

    const auto storage = tableRows(korvo_test::readFile(dir.file("output/snow_storage_stat.txt")));
    const auto glacier = tableRows(korvo_test::readFile(dir.file("output/qglac_stat.txt")));
    ASSERT_EQ(storage.size(), 366u);
    ASSERT_EQ(glacier.size(), 366u);
    double winter2 = 0.0, winter4 = 0.0, glacierSummer = 0.0;
    for (std::size_t d = 0; d < storage.size(); ++d) {
        const int month = static_cast<int>(storage[d][0]);
        if (month <= 3) {
            winter2 += storage[d][2];
            winter4 += storage[d][4];
        }
        if (month == 7 || month == 8) {
            for (int z = 1; z <= 4; ++z) EXPECT_EQ(storage[d][static_cast<std::size_t>(z)], 0.0) << d;
            glacierSummer += glacier[d][2];
        }
        for (int z : {1, 3, 4}) EXPECT_EQ(glacier[d][static_cast<std::size_t>(z)], 0.0) << d;
        EXPECT_GE(glacier[d][2], 0.0);
    }
    EXPECT_GT(winter4, 0.0);
    EXPECT_GT(winter2, 1.5 * winter4);
    EXPECT_GT(glacierSummer, 10.0);

    const std::string file = korvo_test::readFile(dir.file("output/storage.ftz"));
    const std::size_t soil = file.find("[soil_model]\n");
    const std::size_t snow = file.find("\n[snow_model]\n4 (number of subasins)\n1\t");
    ASSERT_NE(snow, std::string::npos) << file;
    EXPECT_LT(soil, snow);
}

// Refused snow and glacier sections end the process; a code above 255 ends
// it with status 255, and the diagnostics name the full code.
TEST(ExampleCatchment, RefusedSnowSectionsEndTheProcess) {
    struct Case {
        std::string from, to;
        int status;
        std::string entry;
    };
    const Case cases[] = {
        {"1      method: degree-day", "15     method", 255, "snow method 15 in [snow_model]"},
        // Dynamic glaciers need the grid of glacierized fractions.
        {"1      Glacier-Method: degree-day factors", "12     Glacier-Method", 33,
         "GlacierizedCells not found in memory,"},
        {"[ice_firn]", "[no_ice_firn]", 17, "error in control file, [ice_firn]; (EOF)not found!"},
    };
    for (const Case& c : cases) {
        korvo_test::TempDir dir;
        korvo_test::copyExampleForThreeDays(dir);
        std::string control = korvo_test::readFile(dir.file("catchment.ctl"));
        ASSERT_NE(control.find(c.from), std::string::npos) << c.from;
        control.replace(control.find(c.from), c.from.size(), c.to);
        korvo_test::writeFile(dir.file("catchment.ctl"), control);
        const korvo_test::Outcome run = korvo_test::runKorvo(dir.path(), "catchment.ctl");
        EXPECT_EQ(run.status, c.status) << run.console;
        EXPECT_NE(run.console.find(c.entry), std::string::npos) << run.console;
        if (c.status == 255) {
            EXPECT_NE(run.console.find("Program aborted with exit code 409"), std::string::npos) << run.console;
        }
    }
}
