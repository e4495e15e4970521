#include "framework/grids/in_place_adjustments.h"

#include <gtest/gtest.h>
#include <stdexcept>

#include "framework/grids/grid_memory.h"
#include "framework/grids/grid_registry.h"
#include "framework/run/part_services.h"
#include "framework/test_grid.h"

namespace {

using Adjuster = InPlaceAdjustments::Adjuster;

// Two model cells of one row (the zone grid's nodata cell is none) and a
// grid of 2 at each: an adjuster doubles it, another adds 1.
class InPlaceAdjustmentsTest : public ::testing::Test {
protected:
    InPlaceAdjustmentsTest() : zone({{1, 1, -9999}}), values({{2, 2, 7}}) {
        services.run.nrows = 1;
        services.run.ncols = 3;
        services.run.nodata = -9999;
        table.entry(1).grid = zone.grid();
        services.run.gridRegistry = &table;
        cells.build(services.run, nullptr);
    }
    void scale(double factor) {
        for (int c = 1; c <= 2; ++c) values.grid()[1][c] *= factor;
    }
    TestGrid zone, values;
    GridRegistry table;
    GridMemory memory;
    PartServices services{memory};
    ModelCells cells;
    InPlaceAdjustments adjustments;
};

}  // namespace

// Each step starts from the writer's values and adjusts them once; a second
// adjuster of the grid adjusts what the first left (it is not switched off),
// and the restore puts back the values before both. The cell outside the
// model cells is never touched.
TEST_F(InPlaceAdjustmentsTest, EveryAdjusterAdjustsOncePerStepFromTheWritersValues) {
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        adjustments.restore();
        EXPECT_EQ(values.grid()[1][1], 2.0);
        EXPECT_FALSE(adjustments.adjusted(values.grid()));
        adjustments.keep(values.grid(), cells, Adjuster::precipitationCorrection);
        scale(1.5);
        adjustments.keep(values.grid(), cells, Adjuster::snowDeposition);
        scale(2.0);
        EXPECT_TRUE(adjustments.adjusted(values.grid()));
        EXPECT_EQ(values.grid()[1][2], 6.0);
        EXPECT_EQ(values.grid()[1][3], 7.0);
    }
    adjustments.restore();
    EXPECT_EQ(values.grid()[1][1], 2.0);
    EXPECT_EQ(values.grid()[1][2], 2.0);
    adjustments.keep(nullptr, cells, Adjuster::snowDeposition);  // no grid: nothing kept, no fault
}

// A step that the run did not start with the restore, or adjusters out of
// the step's order, fail loudly instead of compounding or skipping.
TEST_F(InPlaceAdjustmentsTest, AMissingRestoreOrAnAdjusterOutOfOrderThrows) {
    const struct {
        const char* what;
        Adjuster first, second;
        const char* message;
    } cases[] = {
        {"missing restore", Adjuster::dailyTemperatureCycle, Adjuster::dailyTemperatureCycle,
         "the daily temperature cycle adjusts a grid a second time before the run put it back"},
        {"out of order", Adjuster::snowDeposition, Adjuster::precipitationCorrection,
         "the precipitation correction adjusts a grid after the snow deposition"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        adjustments.restore();
        adjustments.keep(values.grid(), cells, c.first);
        try {
            adjustments.keep(values.grid(), cells, c.second);
            ADD_FAILURE() << "no throw";
        } catch (const std::logic_error& fault) {
            EXPECT_NE(std::string(fault.what()).find(c.message), std::string::npos) << fault.what();
        }
    }
    // Another grid of the same adjuster is no fault.
    adjustments.restore();
    TestGrid night({{1, 1, 1}});
    adjustments.keep(values.grid(), cells, Adjuster::dailyTemperatureCycle);
    adjustments.keep(night.grid(), cells, Adjuster::dailyTemperatureCycle);
}
