// The example catchment's water balance (water_balance_check.h) over a year.
// A cold-started run over 1 January to 15 February (the snow survey of 15
// February is assimilated in it) leaves its state; a second run continues
// from it through the snow melt to 30 June, a third through the glacier's
// summer, the roots' withdrawal and the reservoir's autumn rule to the end of
// the year. The balances close over each of the last two.
#include <gtest/gtest.h>
#include <string>

#include "../support/korvo_process.h"
#include "../support/test_files.h"
#include "example_copy.h"
#include "water_balance_check.h"

namespace {

using korvo_test::readFile;
using korvo_test::replaceOnce;
using korvo_test::writeFile;
using namespace korvo_test::water_balance;

}  // namespace

TEST(ExampleCatchment, WaterBalanceOfTheYearAfterTheSnowSurveyFromTheWrittenFiles) {
    // Binary double grids; the state grids at the end of each run, the
    // fluxes as sums over the run (write codes 3 and 13).
    std::string control = readFile(kExample + "/catchment.ctl");
    writeBalanceGrids(control);
    // The cold start up to the snow survey, the snow melt up to 30 June, the
    // second half of the year; each run a warm start from the one before.
    struct Period {
        const char* start;
        const char* end;
        std::size_t days;
    };
    const Period periods[] = {{"1      start day\n1      start month", "15     end day\n2      end month", 46},
                              {"16     start day\n2      start month", "30     end day\n6      end month", 136},
                              {"1      start day\n7      start month", "31     end day\n12     end month", 184}};
    korvo_test::TempDir runs[3];
    const Catchment catchment(kExample, 50, 60, 10.0);  // 100 m cells: 10 m3 per mm
    PeriodFacts facts[3];
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(periods[k].end);
        std::string text = control;
        replaceOnce(text, "1      start day\n1      start month", periods[k].start);
        replaceOnce(text, "31     end day\n12     end month", periods[k].end);
        korvo_test::copyExample(runs[k]);
        if (k > 0) {
            korvo_test::startWarm(text);
            copyWarmState(runs[k - 1], runs[k]);
        }
        writeFile(runs[k].file("catchment.ctl"), text);
        const korvo_test::Outcome run = korvo_test::runKorvo(runs[k].path(), "catchment.ctl");
        ASSERT_EQ(run.status, 0) << run.console;
        if (k > 0)
            facts[k] = checkBalances(catchment, runs[k - 1].file("output/"), runs[k].file("output/"), periods[k].days);
    }
    // The periods hold what the check is about: the snow cover of February
    // melts in the first, the glacier melts in both, snow falls again in
    // December.
    EXPECT_GT(facts[1].snowBefore, 1e4);
    EXPECT_LT(facts[1].snowAfter, 1e-3 * facts[1].snowBefore);
    EXPECT_GT(facts[2].snowAfter, 1e3);
    EXPECT_GT(facts[1].glacierMelt, 0.0);
    EXPECT_GT(facts[2].glacierMelt, 0.0);
}
