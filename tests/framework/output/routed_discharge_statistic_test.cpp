/*
 * Exercises the discharge statistic of subbasins in three stages: the goodness of fit computed
 * from six sums, the table of steps, and the summary over time shifts. The tests add discharges
 * straight into the zone records that they share with the statistic, between a reset and the end
 * of each step, so that order has to be kept. A statistic can also announce its latest values in
 * records owned by the caller; these point into the statistic and are released when it is
 * destroyed.
 */
#include "framework/output/routed_discharge_statistic.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "framework/framework_test_support.h"
#include "support/test_files.h"

namespace {

// Three subbasins with codes 3, 5, 7.
std::vector<ZoneRecord> subbasins() {
    // Zones count from 1, so three subbasins need four records; record 0 keeps its default
    // content.
    std::vector<ZoneRecord> zones(4);
    for (int k = 1; k <= 3; ++k) zones[static_cast<std::size_t>(k)].code = 2 * k + 1;
    return zones;
}

// Sums of three pairs: observed 1, 2, 3 and simulated 2, 2.5, 3.5, so errors
// 1, 0.5, 0.5. Nash-Sutcliffe: 1 - 1.5 / 2 = 0.25; about the mean error:
// 1 - (1.5 - 2 * 2 / 3) / 2 = 0.916667.
const double kThreePairs[6] = {3, 2, 1.5, 3, 6, 14};

}  // namespace

TEST(RoutedDischargeStatistic, GoodnessOfFit) {
    struct Case {
        const char* what;
        // The order is: number of pairs, sum of errors, sum of squared errors, number of
        // observations, their sum and the sum of their squares. The variance term follows as 14 -
        // 6 * 6 / 3 = 2.
        std::vector<double> sums;
        double rSquare, biasCorrected;
    };
    const double undefined = RoutedDischargeStatistic::kUndefined;
    // A value is defined only from three pairs and three observations on, and only if the
    // observations vary: 12 - 6 * 6 / 3 = 0 would be the divisor in the last case. With a constant
    // error of 1 the plain value is 1 - 3 / 2 = -0.5, but taking off 3 * 3 / 3 leaves no squared
    // error, hence 1.
    const Case cases[] = {
        {"three pairs", {3, 2, 1.5, 3, 6, 14}, 0.25, 1 - (1.5 - 4.0 / 3) / 2},
        {"no error", {3, 0, 0, 3, 6, 14}, 1, 1},
        {"constant error: only the bias-corrected value is perfect", {3, 3, 3, 3, 6, 14}, 1 - 1.5, 1},
        {"no pairs", {0, 0, 0, 0, 0, 0}, undefined, undefined},
        {"two pairs", {2, 1, 1, 2, 3, 5}, undefined, undefined},
        {"two observations", {3, 2, 1.5, 2, 3, 5}, undefined, undefined},
        {"observations without variance", {3, 2, 1.5, 3, 6, 12}, undefined, undefined},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(RoutedDischargeStatistic::goodnessOfFit(c.sums.data(), false), c.rSquare);
        EXPECT_DOUBLE_EQ(RoutedDischargeStatistic::goodnessOfFit(c.sums.data(), true), c.biasCorrected);
    }
}

TEST(RoutedDischargeStatistic, HeaderRowsAndRecords) {
    struct Case {
        const char* what;
        int statcode;
        int records;      // number handed over
        bool firstTaken;  // record 0 already taken
        // The index returned is that of the last record taken, here the observed one if there was
        // room for both. It is -1 if no record was free but 0 if the statistic is off, so 0 alone
        // does not prove a registration.
        int expectedIndex;
        int ownIndex;       // -1: none
        int observedIndex;  // -1: none
    };
    const Case cases[] = {
        {"statistic and observed discharge", 2001, 3, false, 1, 0, 1},
        {"after a taken record", 2001, 3, true, 2, 1, 2},
        {"no record left for the observed discharge", 2001, 1, false, 0, 0, -1},
        {"no record free", 2001, 1, true, -1, -1, -1},
        {"off", 1000, 3, false, 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        korvo_test::TempDir dir;
        std::vector<ZoneRecord> zones = subbasins();
        ZoneRecord* table = zones.data();
        // Element 0 is the total of the three subbasins; the third header line shows elements 1 to
        // 3 only.
        const double areas[4] = {70, 40, 20, 10};
        std::vector<StatisticFileRecord> records(4);
        const double taken = 0.0;
        // A record counts as taken as soon as its value pointer is set, so the address of any
        // double will do.
        if (c.firstTaken) records[0].latestValues = &taken;
        std::string name = "Q.txt";
        auto statistic = std::make_unique<RoutedDischargeStatistic>(nullptr, table, areas, 3, c.statcode, name,
                                                                    dir.path() + "/", 0, nullptr);
        EXPECT_EQ(
            statistic->writeHeader("routed discharge [ m3 per sec ] ", "routing_model", records.data(), c.records),
            c.expectedIndex);
        const double simulated[4] = {0, 1.5, 2.25, 0};
        for (int t = 1; t <= 2; ++t) {
            // Without this reset the second step would still hold the sums of the first.
            statistic->resetStep();
            for (int i = 1; i <= 3; ++i) {
                zones[static_cast<std::size_t>(i)].area += 1;
                zones[static_cast<std::size_t>(i)].zoneArea += 1;
                // With a weight of 1 the sum equals the discharge itself, so step 2 yields 2.25 *
                // 2 = 4.5 for subbasin 5.
                zones[static_cast<std::size_t>(i)].cellCount += simulated[i] * t;
            }
            statistic->endStepWithoutTotal(StepDate{2020, 5, 10, t});
        }
        if (c.ownIndex >= 0) {
            const StatisticFileRecord& own = records[static_cast<std::size_t>(c.ownIndex)];
            EXPECT_EQ(own.columnCount, 3);
            EXPECT_EQ(own.date.hour, 2);
            EXPECT_EQ(own.latestValues[1], 4.5);
        }
        if (c.observedIndex >= 0) {
            // The second record has the date of the same step, but its values point to the array
            // of observed discharges.
            const StatisticFileRecord& observed = records[static_cast<std::size_t>(c.observedIndex)];
            EXPECT_EQ(*observed.title, "observed Runoff");
            EXPECT_EQ(observed.latestValues, statistic->observedValues().data());
            EXPECT_EQ(observed.date.hour, 2);
            EXPECT_EQ(observed.date.day, 10);
        }
        statistic.reset();
        // A record taken beforehand belongs to the test and has to stay taken, so the check starts
        // behind it.
        for (int i = c.firstTaken ? 1 : 0; i < 4; ++i) EXPECT_TRUE(records[static_cast<std::size_t>(i)].isFree());
        if (c.statcode <= 1000) {
            EXPECT_FALSE(std::filesystem::exists(dir.file("Q.txt")));
            continue;
        }
        EXPECT_EQ(korvo_test::readFile(dir.file("Q.txt")),
                  "YY\tMM\tDD\tHH\t\"3\"\t\"5\"\t\"7\"\n"
                  "routed discharge [ m3 per sec ] _submodel:routing_model\n"
                  "--\t--\t--\t--\t40.0000000\t20.0000000\t10.0000000\n"
                  "2020\t 5\t10\t 1\t1.50000\t2.25000\t0.00000\n"
                  "2020\t 5\t10\t 2\t3.00000\t4.50000\t0.00000\n");
    }
}

TEST(RoutedDischargeStatistic, Summary) {
    korvo_test::TempDir dir;
    std::vector<ZoneRecord> zones = subbasins();
    ZoneRecord* table = zones.data();
    const double areas[4] = {70, 40, 20, 10};
    std::string name = dir.file("Q.txt");
    const int listed[] = {2, 3, 7};  // element 0: the count
    // Code 5001 selects the listed subbasins, here codes 3 and 7, with one row per step; subbasin
    // 5 gets no column.
    RoutedDischargeStatistic statistic(nullptr, table, areas, 3, 5001, name, "", 2, listed);
    statistic.writeHeader("Q", "routing_model", nullptr, 0);
    statistic.resetStep();
    statistic.endStepWithoutTotal(StepDate{2020, 5, 10, 1});

    // Per shift 6 sums for zone indices 0..3; subbasin 3 (index 1) has three
    // pairs at shift 0 (linear) and +3 (logarithmic), subbasin 7 never any.
    std::vector<std::vector<double>> linear(21, std::vector<double>(24, 0.0));
    // Copied while all sums are still 0, so that the two sets can be filled at different shifts
    // below.
    std::vector<std::vector<double>> logarithmic = linear;
    // Element s belongs to shift s - 10, so 10 is shift 0 and 13 is shift +3. The offset of 6
    // skips the sums of zone index 0.
    std::copy(kThreePairs, kThreePairs + 6, linear[10].begin() + 6);
    std::copy(kThreePairs, kThreePairs + 6, logarithmic[13].begin() + 6);
    std::vector<const double*> linearSets, logarithmicSets;
    for (int s = 0; s < 21; ++s) {
        linearSets.push_back(linear[static_cast<std::size_t>(s)].data());
        logarithmicSets.push_back(logarithmic[static_cast<std::size_t>(s)].data());
    }
    statistic.writeSummary(linearSets.data(), logarithmicSets.data());

    const auto lines = korvo_test::splitLines(korvo_test::readFile(name));
    // Three header lines and one row come first, then four blocks of a dashed line and 21 shifts
    // each, and a closing dashed line: 4 + 88 + 1 = 93.
    ASSERT_EQ(lines.size(), 4u + 4 * 22 + 1);
    // The pending row before the summary: a step without any cell is missing.
    EXPECT_EQ(lines[3], "2020\t 5\t10\t 1\t-9999.00000\t-9999.00000");
    const std::string dashes = "----------------------";
    const std::string undefined = "\t-9999.0000\t-9999.0000";
    struct Line {
        std::size_t index;
        std::string text;
    };
    const Line expected[] = {
        {4, dashes},
        {5, "lin. R-square\t-10" + undefined},
        {15, "LIN. R-SQUARE\t0\t0.2500\t-9999.0000"},
        {25, "lin. R-square\t10" + undefined},
        {26, dashes},
        {37, "LOG. R-SQUARE\t0" + undefined},
        {40, "log. R-square\t3\t0.2500\t-9999.0000"},
        {48, dashes},
        {59, "COEFF.VAR.LIN\t0\t0.9167\t-9999.0000"},
        {70, dashes},
        {84, "coeff.var.log\t3\t0.9167\t-9999.0000"},
        {92, dashes},
    };
    for (const Line& line : expected) EXPECT_EQ(lines[line.index], line.text) << "line " << line.index;
    // The bias-corrected linear value of shift 0 goes into the listed subbasins' records.
    EXPECT_EQ(zones[1].area, 1.0);
    EXPECT_DOUBLE_EQ(zones[1].cellCount, 1 - (1.5 - 4.0 / 3) / 2);
    EXPECT_EQ(zones[3].area, 1.0);
    EXPECT_EQ(zones[3].cellCount, -9999.0);
}
