#include "framework/run/last_result.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// The function runs for the first inputs and again only where an input
// differs bit for bit from the last call's: 0 and -0 count as different,
// the same NaN as equal.
TEST(LastResult, ComputesAgainOnlyForOtherInputs) {
    LastResult<2> last;
    int runs = 0;
    const auto sum = [&](double a, double b) {
        return last.get({a, b}, [&] {
            ++runs;
            return a + b;
        });
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double a, b;
        int runs;  // after the call
    };
    const Case cases[] = {{1.0, 2.0, 1},  {1.0, 2.0, 1},  {1.0, 3.0, 2}, {1.0, 3.0, 2}, {0.0, 3.0, 3},
                          {-0.0, 3.0, 4}, {-0.0, 3.0, 4}, {nan, 3.0, 5}, {nan, 3.0, 5}, {1.0, 2.0, 6}};
    for (const Case& c : cases) {
        const double result = sum(c.a, c.b);
        EXPECT_EQ(runs, c.runs) << c.a << " " << c.b;
        if (!std::isnan(c.a)) {
            EXPECT_EQ(result, c.a + c.b);
        }
    }
    last.clear();
    EXPECT_EQ(sum(1.0, 2.0), 3.0);
    EXPECT_EQ(runs, 7);
}

}  // namespace
