#include "framework/grids/periodic_grid_reading.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using Action = PeriodicGridReading::Action;

}  // namespace

// The schedule of reads and returns for a sequence of unit keys (a new key:
// a new unit begins with that step).
TEST(PeriodicGridReading, ReadsAndReturnsByUnitPhaseAndPersistence) {
    constexpr Action K = Action::Keep, R = Action::Read, B = Action::Restore;
    struct Case {
        const char* what;
        int length, phase;
        bool persistent;
        int persistenceSteps;
        std::vector<int> keys;
        std::vector<Action> actions;
    };
    const Case cases[] = {
        {"every unit at its first step", 1, 1, true, 0, {1, 1, 2, 2, 3}, {R, K, R, K, R}},
        {"every second unit at its second step", 2, 2, true, 0, {1, 1, 2, 2, 3, 3, 4, 4}, {K, K, K, R, K, K, K, R}},
        {"a phase the unit never reaches", 1, 3, true, 0, {1, 1, 2, 2}, {K, K, K, K}},
        {"returns 3 steps after the read", 1, 1, false, 3, {1, 1, 1, 1, 1, 2}, {R, K, K, B, K, R}},
        // A read before the grid returned counts the steps anew.
        {"read again before it returned", 1, 1, false, 3, {1, 1, 2, 2, 2, 2}, {R, K, R, K, K, B}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PeriodicGridReading reading;
        reading.length = c.length;
        reading.phase = c.phase;
        reading.persistent = c.persistent;
        reading.persistenceSteps = c.persistenceSteps;
        reading.restart();
        ASSERT_TRUE(reading.isPeriodic());
        std::vector<Action> actions;
        for (int key : c.keys) actions.push_back(reading.advance(key));
        EXPECT_EQ(actions, c.actions);
        // A grid that does not persist holds a read until it returned.
        EXPECT_EQ(reading.temporaryGridActive(), !c.persistent && c.actions.back() != B);
    }
}
