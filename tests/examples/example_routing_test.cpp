// The example catchment with discharge routing: over the year the outlet
// carries the water of the four subbasins and the spring, and the goodness
// of fit against the synthetic gauge is summarised; over four January days a
// run split in two (two days, then two days from the warm-start file and the
// soil's state grids as binary doubles) continues the routing and the soil
// exactly; a warm start with a changed routing description ends with 71.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "../support/korvo_process.h"
#include "../support/test_files.h"
#include "example_copy.h"

namespace {

using korvo_test::readFile;
using korvo_test::writeFile;

// The rows of a statistics table behind its three header lines, up to the
// summary: per row the values behind the date.
std::vector<std::vector<double>> tableRows(const std::string& table) {
    std::istringstream in(table);
    std::string line;
    for (int k = 0; k < 3; ++k) std::getline(in, line);
    std::vector<std::vector<double>> rows;
    while (std::getline(in, line) && line.rfind("---", 0) != 0) {
        std::istringstream fields(line);
        std::vector<double> values;
        for (double v; fields >> v;) values.push_back(v);
        values.erase(values.begin(), values.begin() + 4);
        rows.push_back(values);
    }
    return rows;
}

// The value of the outlet column (the last) on the summary line `label`.
double summaryValue(const std::string& table, const std::string& label) {
    const std::size_t at = table.find("\n" + label + "\t");
    if (at == std::string::npos) return -1e300;
    std::istringstream fields(table.substr(at + 1, table.find('\n', at + 1) - at - 1));
    std::string word;
    double value = -1e300;
    fields >> word >> word >> word;  // label (two words), lag
    for (double v; fields >> v;) value = v;
    return value;
}

void replace(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

std::string section(const std::string& file, const std::string& head, const std::string& next) {
    const std::size_t start = file.find(head);
    return start == std::string::npos ? std::string() : file.substr(start, file.find(next, start) - start);
}

}  // namespace

TEST(ExampleCatchment, YearOfRoutedDischargeAtTheOutlet) {
    korvo_test::TempDir dir;
    korvo_test::copyExample(dir);
    const korvo_test::Outcome run = korvo_test::runKorvo(dir.path(), "catchment.ctl");
    ASSERT_EQ(run.status, 0) << run.console;

    const std::string table = readFile(dir.file("output/routed_discharge.txt"));
    const std::vector<std::vector<double>> routed = tableRows(table);
    const std::vector<std::vector<double>> runoff = tableRows(readFile(dir.file("output/runoff_stat.txt")));
    ASSERT_EQ(routed.size(), 366u);
    ASSERT_EQ(runoff.size(), 366u);
    // Volume: what leaves the outlet [m3/s, daily means] is what the
    // subbasins deliver [mm/day over 12.83 km2] plus the spring (0.05 m3/s),
    // less what the channels still hold at the end (a small share).
    const double shares[] = {194, 390, 331, 368};
    double out = 0.0, in = 0.0;
    for (std::size_t d = 0; d < 366; ++d) {
        EXPECT_GT(routed[d][3], 0.05) << d;
        out += routed[d][3] * 86400.0;
        for (int z = 0; z < 4; ++z) in += runoff[d][static_cast<std::size_t>(z)] / 1000.0 * shares[z] * 1e4;
        in += 0.05 * 86400.0;
    }
    EXPECT_NEAR(out / in, 1.0, 0.01) << out << " " << in;

    // The comparison with the gauge: a good fit at lag 0, better than a
    // day's shift either way.
    const double lag0 = summaryValue(table, "LIN. R-SQUARE\t0");
    EXPECT_GT(lag0, 0.7);
    EXPECT_GT(lag0, summaryValue(table, "lin. R-square\t-1"));
    EXPECT_GT(lag0, summaryValue(table, "lin. R-square\t1"));
    EXPECT_GT(summaryValue(table, "LOG. R-SQUARE\t0"), 0.6);
    // The water-level/discharge tables of the three channels go to the
    // working directory.
    for (const char* name : {"wq_table.001", "wq_table.002", "wq_tabZL.001"})
        EXPECT_FALSE(readFile(dir.file(name)).empty()) << name;
}

TEST(ExampleCatchment, SplitRunWithRoutingAndSoilContinuesExactly) {
    // Binary double grids; the soil moisture and all six soil state grids
    // written at the end. The crop's root depth grows every day, so the
    // land-use update moves root-zone water across the split too.
    std::string control = readFile(kExample + "/catchment.ctl");
    replace(control, "WriteAsciiGrids = 1", "WriteDoubleGrids = 1");
    replace(control, "soil_storage.asc       soil_storage            1",
            "soil_storage.asc       soil_storage            1   writecode = 3   outname = soil_moisture.asc");
    for (const char* grid : {"sbia.asc      inactive soil moisture grid\n", "nfkia.asc     inactive field capacity grid\n",
                             "ssp.asc       saturated soil partition grid\n"})
        replace(control, std::string(grid) + "0", std::string(grid) + "3");
    replace(control, "31     end day\n12     end month", "4      end day\n1      end month");
    std::string first = control;
    replace(first, "4      end day", "2      end day");
    std::string second = control;
    replace(second, "1      start day", "3      start day");
    replace(second, "soil_storage.asc       soil_storage", "soil_moisture.asc      soil_storage");
    replace(second, "0      read code of the warm start: cold start", "1      read code of the warm start");
    const char* const stateFiles[] = {"sd.asc",  "suz.asc", "sif.asc",           "sbia.asc",
                                      "nfkia.asc", "ssp.asc", "soil_moisture.asc", "storage.ftz"};

    korvo_test::TempDir whole, a, b, changed;
    for (const korvo_test::TempDir* d : {&whole, &a, &b, &changed}) korvo_test::copyExample(*d);
    writeFile(whole.file("catchment.ctl"), control);
    writeFile(a.file("catchment.ctl"), first);
    writeFile(b.file("catchment.ctl"), second);
    std::string other = second;  // the upper main valley's channel twice as long
    replace(other, "I = 0.02, L = 2500,", "I = 0.02, L = 5000,");
    writeFile(changed.file("catchment.ctl"), other);

    for (const korvo_test::TempDir* d : {&whole, &a}) {
        const korvo_test::Outcome run = korvo_test::runKorvo(d->path(), "catchment.ctl");
        ASSERT_EQ(run.status, 0) << run.console;
    }
    for (const char* name : stateFiles) {
        writeFile(b.file(name), readFile(a.file(std::string("output/") + name)));
        writeFile(changed.file(name), readFile(a.file(std::string("output/") + name)));
    }
    const korvo_test::Outcome run = korvo_test::runKorvo(b.path(), "catchment.ctl");
    ASSERT_EQ(run.status, 0) << run.console;

    // The routed discharge and the subbasin runoff of the two days agree to
    // the last written digit, the routing state and the soil's storages exactly.
    const std::vector<std::vector<double>> all = tableRows(readFile(whole.file("output/routed_discharge.txt")));
    const std::vector<std::vector<double>> split = tableRows(readFile(b.file("output/routed_discharge.txt")));
    ASSERT_EQ(all.size(), 4u);
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(split[0], all[2]);
    EXPECT_EQ(split[1], all[3]);
    const std::vector<std::vector<double>> runoffAll = tableRows(readFile(whole.file("output/runoff_stat.txt")));
    const std::vector<std::vector<double>> runoffSplit = tableRows(readFile(b.file("output/runoff_stat.txt")));
    ASSERT_EQ(runoffSplit.size(), 2u);
    EXPECT_EQ(runoffSplit[1], runoffAll[3]);
    const std::string storageAll = readFile(whole.file("output/storage.ftz"));
    EXPECT_NE(section(storageAll, "[routing_model]", "[soil_model]").find("further routing state"), std::string::npos);
    EXPECT_TRUE(readFile(b.file("output/storage.ftz")) == storageAll);
    for (const char* grid : {"sd.asc", "suz.asc", "sif.asc", "sbia.asc", "nfkia.asc", "ssp.asc", "soil_moisture.asc"})
        EXPECT_TRUE(readFile(b.file(std::string("output/") + grid)) == readFile(whole.file(std::string("output/") + grid)))
            << grid;

    // A warm start whose routing description has changed is refused.
    const korvo_test::Outcome refused = korvo_test::runKorvo(changed.path(), "catchment.ctl");
    EXPECT_EQ(refused.status, 71) << refused.console;
    EXPECT_NE(refused.console.find("the routing section of ./storage.ftz does not fit the routing description of TG 4"),
              std::string::npos)
        << refused.console;
}
