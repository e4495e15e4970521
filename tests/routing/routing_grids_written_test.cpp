// The routing's grids header (routing_model_grids.h) says which grids the
// routing writes or rewrites; every other grid it only reads. Set-up and one
// step of a lake on a row of three cells with every grid the routing can
// read registered: the grids that changed are exactly those the header
// names for the case.
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "routing_fixture.h"

using korvo_test::RoutingFixture;
using korvo_test::RoutingHead;

namespace {

// Subbasin 1 of two cells of 1 km2 at 500 and 501 m, both lake 1 whose
// surface can reach 503 m; subbasin 2 one dry cell. Every grid of another
// part that the routing may read, each with values of its own.
struct LakeRow {
    RoutingFixture f{{1, 1, 2}};
    std::map<std::string, std::vector<double>> values = {
        {"lake_codes", {0, 1, 1, -9999}},
        {"ponding_storage", {0, 0, 0, 0}},
        {"max_ponding_storage", {0, 3000, 2000, 0}},
        {"[elevation_model]", {0, 500, 501, 600}},
        {"real_transpiration0", {0, 1, 1, 1}},
        {"interception_evaporation0", {0, 0.4, 0.3, 0}},
        {"snow_evaporation", {0, 0, 0.2, 0}},
        {"precipitation", {0, 2, 2, 2}},
        {"q_downext", {0, 1e-9, 1e-9, 0}},
        {"baseflow", {0, 0, 0, 0}},
    };
    std::vector<double> unused = std::vector<double>(4, 0.0);
    std::vector<std::vector<double*>> rows;

    // Registers the grids from entry 10 on.
    void bind() {
        rows.clear();
        rows.reserve(values.size());
        int index = 10;
        for (auto& [name, cells] : values) {
            rows.push_back({unused.data(), cells.data()});
            f.table.entry(index).grid = rows.back().data();
            f.table.entry(index).gridName = name;
            ++index;
        }
    }
    // "[routing_model]" with lake 1 as the reservoir of subbasin 1 (or no
    // reservoir), and "[lake_model]" switched on.
    std::string text(bool reservoir) const {
        const std::string lake = reservoir ? "SP 1 (file = lake1.txt V0 = 2e6 C0 = 0 0 0 0 0 0 0 0 0)\n" : "";
        const std::string rule = reservoir ? "[abstraction_rule_reservoir_1]\n2\n0 1\n1e9 1\n\n" : "";
        return RoutingHead().text() + "TG 1 (AE = 2, AT = 1)\n" + lake +
               "\n[lake_model]\n1 switch\n1 method\n0.1\n0.001\n0\n" + rule;
    }
};

using Snapshot = std::map<std::string, std::vector<double>>;

// The three cells of every registered grid, by name.
Snapshot take(GridRegistry& table) {
    Snapshot s;
    for (int i = 1; i <= kLastSearchedGridIndex; ++i)
        if (table.entry(i).grid && !table.entry(i).gridName.empty())
            s[table.entry(i).gridName] = {table.entry(i).grid[1][1], table.entry(i).grid[1][2],
                                          table.entry(i).grid[1][3]};
    return s;
}

std::set<std::string> changed(const Snapshot& before, const Snapshot& after) {
    std::set<std::string> names;
    for (const auto& [name, cells] : after) {
        const auto found = before.find(name);
        if (found == before.end() || found->second != cells) names.insert(name);
    }
    return names;
}

}  // namespace

TEST(RoutingGridsWritten, RoutingChangesOnlyWhatItsHeaderSays) {
    struct Case {
        const char* what;
        bool reservoir;         // lake 1 is a reservoir of the routing
        bool ownPrecipitation;  // "PrecOnLakes" is registered by the routing
        std::set<std::string> atSetUp, inStep;
    };
    const Case cases[] = {
        // The lake's water stands on its cells as ponding from the set-up on;
        // the rain on the lake cells is copied into the routing's own grid.
        {"lake", true, true, {"PrecOnLakes", "ponding_storage"}, {"PrecOnLakes", "ponding_storage"}},
        // Without a reservoir no lake level sets the ponding.
        {"lake grids without a reservoir", false, true, {"PrecOnLakes"}, {"PrecOnLakes"}},
        // A "PrecOnLakes" of another part is only read.
        {"lake input of another part", true, false, {"ponding_storage"}, {"ponding_storage"}},
    };
    for (const Case& c : cases) {
        LakeRow l;
        if (!c.ownPrecipitation) l.values["PrecOnLakes"] = {0, 3, 3, 3};
        l.bind();
        const Snapshot before = take(l.f.table);
        ASSERT_EQ(l.f.start(l.text(c.reservoir)), -1) << c.what << l.f.console();
        const Snapshot afterSetUp = take(l.f.table);
        EXPECT_EQ(changed(before, afterSetUp), c.atSetUp) << c.what;
        l.f.runoffOf(1) = 1.0;
        l.f.routing->timeStep(StepDate{2020, 1, 6, 10});
        EXPECT_EQ(changed(afterSetUp, take(l.f.table)), c.inStep) << c.what;
    }
}
