// The example catchment with discharge routing: over the year the outlet
// carries the water of the four subbasins and the spring, less what the
// irrigation abstracts and the lake and the reservoir evaporate or keep (the
// reservoir feeds a pipe on working days), and the goodness of fit against
// the synthetic gauge is summarised; over eight days of
// January and of July a run split in two (five days, then three days from the
// warm-start file and the state grids of soil, snow and interception as
// binary doubles) continues every submodel exactly; a warm start with a
// changed routing description ends with 71.
#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "../support/korvo_process.h"
#include "../support/test_files.h"
#include "example_copy.h"

namespace {

using korvo_test::readFile;
using korvo_test::replaceOnce;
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

// One column of a table behind its three header lines, found by its name
// in the first header line.
std::vector<double> tableColumn(const std::string& table, const std::string& name) {
    std::istringstream head(table.substr(0, table.find('\n')));
    std::size_t index = 0;
    for (std::string word; std::getline(head, word, '\t') && word != name;) ++index;
    std::vector<double> values;
    for (const std::vector<double>& row : tableRows(table)) {
        EXPECT_GE(index, 4u) << name;
        if (index < 4 || index - 4 >= row.size()) return {};
        values.push_back(row[index - 4]);
    }
    return values;
}

double sum(const std::vector<double>& values) {
    double total = 0.0;
    for (double v : values) total += v;
    return total;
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

std::string section(const std::string& file, const std::string& head, const std::string& next) {
    const std::size_t start = file.find(head);
    return start == std::string::npos ? std::string() : file.substr(start, file.find(next, start) - start);
}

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
    // The lake (1) and the reservoir (2) [m3 per day], the abstraction
    // [m3/s, daily means].
    const std::string lake = readFile(dir.file("output/lake.txt"));
    const std::string reservoir = readFile(dir.file("output/reservoir.txt"));
    const std::vector<double> abstraction = tableColumn(readFile(dir.file("output/abstraction.txt")), "m^3/s");
    ASSERT_EQ(abstraction.size(), 366u);
    double lakesIn = 0.0, lakesOut = 0.0;
    for (const std::string* table : {&lake, &reservoir}) {
        ASSERT_EQ(tableRows(*table).size(), 366u);
        for (double error : tableColumn(*table, "Err[m3]")) {
            ASSERT_NEAR(error, 0.0, 1e-6);
        }
        lakesIn += sum(tableColumn(*table, "PREC[m3]"));
        lakesOut += sum(tableColumn(*table, "ETR[m3]")) + sum(tableColumn(*table, "dV[m3]"));
        EXPECT_GT(sum(tableColumn(*table, "ETR[m3]")), 0.0);
    }
    // Volume: what leaves the outlet [m3/s, daily means] is what the
    // subbasins deliver [mm/day over 12.83 km2] plus the spring (0.05 m3/s)
    // and the rain on the lakes, less what was abstracted, what the lakes
    // evaporated or gained, and what the channels still hold at the end (a
    // small share).
    const double shares[] = {194, 390, 331, 368};
    double out = 0.0, in = lakesIn, abstracted = 0.0;
    for (std::size_t d = 0; d < 366; ++d) {
        EXPECT_GT(routed[d][3], 0.05) << d;
        out += routed[d][3] * 86400.0;
        abstracted += abstraction[d] * 86400.0;
        for (int z = 0; z < 4; ++z) in += runoff[d][static_cast<std::size_t>(z)] / 1000.0 * shares[z] * 1e4;
        in += 0.05 * 86400.0;
    }
    EXPECT_NEAR((out + abstracted + lakesOut) / in, 1.0, 0.001)
        << out << " " << abstracted << " " << lakesOut << " " << in;

    // The irrigation takes at most 0.05 m3/s, and nothing on days below
    // 0.2 m3/s. The pipe takes water from the reservoir on working days only
    // (1 January 2020 was a Wednesday), at most 0.05 m3/s.
    EXPECT_GT(sum(abstraction), 0.0);
    const std::vector<double> pipe = tableColumn(reservoir, "Abstr[m3s]");
    ASSERT_EQ(pipe.size(), 366u);
    int workingDays = 0;
    for (std::size_t d = 0; d < 366; ++d) {
        EXPECT_LE(abstraction[d], 0.05 + 1e-9) << d;
        const bool weekend = (d + 2) % 7 >= 5;
        if (weekend) {
            EXPECT_EQ(pipe[d], 0.0) << d;
        }
        EXPECT_LE(pipe[d], 0.05 + 1e-9) << d;
        workingDays += !weekend && pipe[d] > 0.0;
    }
    EXPECT_EQ(workingDays, 262);
    // The lake does not drain below its sill at 1.5 m (636.7 m) but by
    // evaporation; the reservoir's level stays between its bottom and the
    // full level of 626.9 m.
    for (double level : tableColumn(lake, "W[m]")) EXPECT_GT(level, 636.6);
    for (double level : tableColumn(reservoir, "W[m]")) {
        EXPECT_GT(level, 604.6);
        EXPECT_LT(level, 626.9);
    }
    // The reservoir's autumn rule lets more water go than its winter rule:
    // the reservoir is lower at the end of October than at the end of April.
    const std::vector<double> stored = tableColumn(reservoir, "V[m3]");
    EXPECT_LT(stored[304], stored[120]);
    // The level-volume tables of both lakes go to the working directory, one
    // entry per centimetre: 3 m of the lake, 22.3 m of the reservoir in
    // three bands.
    const std::string lakeTable = readFile(dir.file("W_V_Table_01.dat"));
    EXPECT_EQ(lakeTable.rfind("waterlevel-volume-table lake 1\n", 0), 0u);
    EXPECT_EQ(std::count(lakeTable.begin(), lakeTable.end(), '\n'), 2 + 301);
    EXPECT_EQ(readFile(dir.file("W_V_Table_02.dat")).rfind("waterlevel-volume-table lake 2\n", 0), 0u);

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

// A date line of "[model_time]": the value padded to the comment's column.
std::string dateLine(int value, const char* what) {
    std::string text = std::to_string(value);
    text.resize(7, ' ');
    return text + what;
}

// A window of the year run whole and split in two: the first part ends on
// splitDay, the second starts the day after from what the first wrote.
struct SplitWindow {
    const char* name;
    int month, firstDay, splitDay, lastDay;
};

// The last rows of a statistics table, as many as `tail` has.
std::vector<std::vector<double>> lastRows(const std::vector<std::vector<double>>& rows, std::size_t count) {
    return count > rows.size() ? rows
                               : std::vector<std::vector<double>>(rows.end() - static_cast<long>(count), rows.end());
}

}  // namespace

TEST(ExampleCatchment, SplitRunWithRoutingAndSoilContinuesExactly) {
    // Binary double grids; the soil moisture, all six soil state grids, the
    // snow cover's state grids (solid and liquid storage, total, snow days,
    // snow age) and the interception storages of both layers written at the
    // end, and read by the second part (soil read code 1, readgrid 1). The
    // crop's root depth grows every day, so the land-use update moves
    // root-zone water across the split too. In January the split falls on
    // snow and wet leaves; in July on a glacier whose outflow storages are
    // full (the snow section of the warm-start file). The lake and the
    // reservoir go on from the routing section of the warm-start file.
    const SplitWindow windows[] = {{"january", 1, 1, 5, 8}, {"july", 7, 1, 5, 8}};
    const std::vector<std::string>& stateFiles = korvo_test::stateGridFiles();
    const char* const tables[] = {"routed_discharge.txt",  "runoff_stat.txt", "etr_stat.txt",   "ei_stat.txt",
                                  "snow_storage_stat.txt", "si_stat.txt",     "qglac_stat.txt", "sb_stat.txt",
                                  "snow_outflow_stat.txt", "lake.txt",        "reservoir.txt"};
    std::string control = readFile(kExample + "/catchment.ctl");
    korvo_test::writeDoubleStateGrids(control);

    korvo_test::TempDir changed;
    korvo_test::copyExample(changed);
    for (const SplitWindow& window : windows) {
        SCOPED_TRACE(window.name);
        std::string whole = control;
        replaceOnce(whole, dateLine(1, "start day\n") + dateLine(1, "start month"),
                    dateLine(window.firstDay, "start day\n") + dateLine(window.month, "start month"));
        std::string first = whole;
        replaceOnce(whole, "31     end day\n12     end month",
                    dateLine(window.lastDay, "end day\n") + dateLine(window.month, "end month"));
        replaceOnce(first, "31     end day\n12     end month",
                    dateLine(window.splitDay, "end day\n") + dateLine(window.month, "end month"));
        std::string second = whole;
        replaceOnce(second, dateLine(window.firstDay, "start day"), dateLine(window.splitDay + 1, "start day"));
        korvo_test::startWarm(second);

        korvo_test::TempDir all, a, b;
        for (const korvo_test::TempDir* d : {&all, &a, &b}) korvo_test::copyExample(*d);
        writeFile(all.file("catchment.ctl"), whole);
        writeFile(a.file("catchment.ctl"), first);
        writeFile(b.file("catchment.ctl"), second);
        for (const korvo_test::TempDir* d : {&all, &a}) {
            const korvo_test::Outcome run = korvo_test::runKorvo(d->path(), "catchment.ctl");
            ASSERT_EQ(run.status, 0) << run.console;
        }
        for (const std::string& name : stateFiles)
            writeFile(b.file(name), readFile(a.file(std::string("output/") + name)));
        writeFile(b.file("storage.ftz"), readFile(a.file("output/storage.ftz")));
        const korvo_test::Outcome run = korvo_test::runKorvo(b.path(), "catchment.ctl");
        ASSERT_EQ(run.status, 0) << run.console;

        // The split falls on state worth carrying.
        const std::string carried = readFile(a.file("output/storage.ftz"));
        if (window.month == 1) {
            EXPECT_GT(tableRows(readFile(a.file("output/snow_storage_stat.txt"))).back().back(), 1.0);
            EXPECT_GT(tableRows(readFile(a.file("output/si_stat.txt"))).back().back(), 0.05);
        } else {
            EXPECT_EQ(section(carried, "[snow_model]", "\n\n").find("2\t0(TG code and Qice"), std::string::npos);
        }

        // Every day of the second part agrees with the whole run to the last
        // written digit; the warm-start file and the state grids bit for bit.
        const std::size_t days = static_cast<std::size_t>(window.lastDay - window.splitDay);
        for (const char* table : tables) {
            const std::vector<std::vector<double>> rowsAll =
                tableRows(readFile(all.file(std::string("output/") + table)));
            const std::vector<std::vector<double>> rowsSplit =
                tableRows(readFile(b.file(std::string("output/") + table)));
            ASSERT_EQ(rowsAll.size(), static_cast<std::size_t>(window.lastDay - window.firstDay + 1)) << table;
            ASSERT_EQ(rowsSplit.size(), days) << table;
            EXPECT_EQ(rowsSplit, lastRows(rowsAll, days)) << table;
        }
        const std::string storageAll = readFile(all.file("output/storage.ftz"));
        EXPECT_NE(section(storageAll, "[routing_model]", "[soil_model]").find("further routing state"),
                  std::string::npos);
        EXPECT_TRUE(readFile(b.file("output/storage.ftz")) == storageAll);
        for (const std::string& grid : stateFiles)
            EXPECT_TRUE(readFile(b.file(std::string("output/") + grid)) ==
                        readFile(all.file(std::string("output/") + grid)))
                << grid;

        if (window.month == 1) {
            // The same warm start with the upper main valley's channel twice
            // as long.
            std::string other = second;
            replaceOnce(other, "I = 0.02, L = 2500,", "I = 0.02, L = 5000,");
            writeFile(changed.file("catchment.ctl"), other);
            for (const std::string& name : stateFiles)
                writeFile(changed.file(name), readFile(a.file(std::string("output/") + name)));
            writeFile(changed.file("storage.ftz"), carried);
        }
    }

    // A warm start whose routing description has changed is refused.
    const korvo_test::Outcome refused = korvo_test::runKorvo(changed.path(), "catchment.ctl");
    EXPECT_EQ(refused.status, 71) << refused.console;
    EXPECT_NE(refused.console.find("(routing section TG 4: has the channel table, the number of sub-intervals or of "
                                   "buffer values changed?)"),
              std::string::npos)
        << refused.console;
}
