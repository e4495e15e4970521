// Lakes in the routing: the precipitation on lake cells each step, and the
// warm-up that lake grids read from files leave out.
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "output/reservoir_lake_target.h"
#include "routing_fixture.h"

using korvo_test::channelValues;
using korvo_test::countOf;
using korvo_test::RoutingFixture;
using korvo_test::RoutingHead;

TEST(RoutingLakes, PrecipitationOnLakesAndTheWarmUp) {
    for (int readGrids : {0, 1}) {
        RoutingFixture f({1, 2, 3});
        std::vector<std::vector<double>> lakes = {{0, 0, 0, 0}, {0, -9999, 5, -9999}};
        std::vector<std::vector<double>> rain = {{0, 0, 0, 0}, {0, 1.5, 2.5, 3.5}};
        std::vector<double*> lakeRows = {lakes[0].data(), lakes[1].data()};
        std::vector<double*> rainRows = {rain[0].data(), rain[1].data()};
        const char* names[] = {"lake_codes", "ponding_storage", "real_transpiration0", "precipitation"};
        for (int k = 0; k < 4; ++k) {
            f.table.entry(10 + k).grid = k == 3 ? rainRows.data() : lakeRows.data();
            f.table.entry(10 + k).gridName = names[k];
        }
        const std::string lake = "[lake_model]\n1 switch\n1 method\n0.1\n0.001\n" + std::to_string(readGrids) + "\n";
        ASSERT_EQ(f.start(RoutingHead().text() + "TG 3 (AE = 1, AT = 1)\n\n" + lake), -1) << f.console();
        EXPECT_EQ(countOf(f.console(), "routing the initialization discharges"), readGrids ? 0 : 1) << f.console();
        f.routing->timeStep(StepDate{2020, 1, 1, 0});
        const int index = f.routing->services.findGrid("PrecOnLakes", true);
        ASSERT_GT(index, 0);
        Grid onLakes = f.table.entry(index).grid;
        EXPECT_EQ(onLakes[1][1], 0.0);
        EXPECT_EQ(onLakes[1][2], 2.5);
        EXPECT_EQ(onLakes[1][3], 0.0);
        f.routing.reset();
        EXPECT_EQ(f.table.entry(index).gridName, "");
    }
}

// Without a lake grid the warm-up runs whatever the soil model's read code.
TEST(RoutingLakes, WithoutLakeGridTheWarmUpRuns) {
    RoutingFixture f({1, 2, 3});
    ASSERT_EQ(f.start(RoutingHead().text() + "TG 3 (AE = 1, AT = 1)\n\n"), -1) << f.console();
    EXPECT_EQ(countOf(f.console(), "no LAKE-grid was found in routing_model"), 1);
    EXPECT_EQ(countOf(f.console(), "routing the initialization discharges (1 times)"), 1) << f.console();
}

namespace {

// Subbasin 1 of two cells of 1 km2 at 500 and 501 m, both lake 1 whose
// surface can reach 503 m; subbasin 2 one dry cell.
struct LakeFixture {
    RoutingFixture f{{1, 1, 2}};
    std::vector<std::vector<double>> codes{{0, 0, 0, 0}, {0, 1, 1, -9999}};
    std::vector<std::vector<double>> ponding{{0, 0, 0, 0}, {0, 0, 0, 0}};
    std::vector<std::vector<double>> maxPonding{{0, 0, 0, 0}, {0, 3000, 2000, 0}};
    std::vector<std::vector<double>> elevation{{0, 0, 0, 0}, {0, 500, 501, 600}};
    std::vector<std::vector<double>> evaporation{{0, 0, 0, 0}, {0, 1, 1, 1}};
    std::vector<std::vector<double>> rain{{0, 0, 0, 0}, {0, 2, 2, 2}};
    std::vector<std::vector<double>> qDown{{0, 0, 0, 0}, {0, 1e-9, 1e-9, 0}};
    std::vector<std::vector<double>> baseflow{{0, 0, 0, 0}, {0, 0, 0, 0}};
    std::vector<std::vector<double*>> rows;

    void bind() {
        std::vector<std::vector<double>>* grids[] = {&codes,       &ponding, &maxPonding, &elevation,
                                                     &evaporation, &rain,    &qDown,      &baseflow};
        const char* names[] = {"lake_codes",          "ponding_storage", "max_ponding_storage", "[elevation_model]",
                               "real_transpiration0", "precipitation",   "q_downext",           "baseflow"};
        rows.clear();
        for (auto* g : grids) rows.push_back({(*g)[0].data(), (*g)[1].data()});
        for (int k = 0; k < 8; ++k) {
            f.table.entry(10 + k).grid = rows[static_cast<std::size_t>(k)].data();
            f.table.entry(10 + k).gridName = names[k];
        }
    }
    std::string text(const std::string& v0) const {
        return RoutingHead().text() + "TG 1 (AE = 2, AT = 1)\nSP 1 (file = lake1.txt V0 = " + v0 +
               " C0 = 0 0 0 0 0 0 0 0 0)\n\n[lake_model]\n1 switch\n1 method\n0.1\n0.001\n0\n"
               "[abstraction_rule_reservoir_1]\n2\n0 1\n1e9 1\n\n";
    }
};

}  // namespace

// One step of a lake with every term: 2 mm of rain on both cells (4000 m3),
// 1 mm evaporation from both flooded cells (2000 m3), 1e-9 m/s from the
// ground per cell (7.2 m3 in the hour), a release of 1 m3/s (3600 m3), no
// inflow. The level follows from the table, the ponding from the level.
TEST(RoutingLakes, OneBalanceStepOfALake) {
    LakeFixture l;
    l.bind();
    ASSERT_EQ(l.f.start(l.text("2e6")), -1) << l.f.console();
    Reservoir& lake = l.f.routing->section(1).reservoir(1);
    ASSERT_TRUE(lake.isLake());
    // 2e6 m3: 1.5 m over the lower cell, 0.5 m over the upper one.
    EXPECT_NEAR(lake.level(), 501.5, 1e-9);
    EXPECT_NEAR(l.ponding[1][1], 1500.0, 1e-6);
    EXPECT_EQ(lake.levelVolumeTable().size(), 301);
    EXPECT_EQ(korvo_test::readFile("W_V_Table_01.dat").rfind("waterlevel-volume-table lake 1\n", 0), 0u);
    const double before = lake.volume();
    l.f.routing->timeStep(StepDate{2020, 1, 6, 10});
    const double expected = before + 4000.0 + 7.2 - 2000.0 - 3600.0;
    EXPECT_NEAR(lake.volume(), expected, 1e-6);
    EXPECT_NEAR(lake.releaseVolume(), 3600.0, 1e-9);
    EXPECT_NEAR(lake.balanceError(), 0.0, 1e-6);
    EXPECT_NEAR(lake.area(), 2e6, 1e-9);
    // The ponding holds the new volume as a flat surface.
    EXPECT_NEAR((l.ponding[1][1] + l.ponding[1][2]) / 1000.0 * 1e6, expected, 1e-3);
    EXPECT_NEAR(lake.level(), 501.0 + (expected - 1e6) / 2e6, 1e-9);
}

// The lake pays the evaporation of all its cells, flooded or dry (a dry
// lake cell's soil is full again at the next step, so nothing else pays),
// but not what the interception and the snow cover evaporated from their
// own storages. 0.5e6 m3 flood the lower cell by 0.5 m; the upper one is
// dry. Of 1 mm evaporation, the interception gave 0.4 mm on the lower
// cell, interception and snow 0.3 and 0.2 mm on the upper: the lake pays
// 0.6 + 0.5 mm on 1 km2 each (1100 m3); rain 4000 m3, 3.6 m3 from the
// ground under the flooded cell, a release of 3600 m3.
TEST(RoutingLakes, EvaporationOfDryCellsButNotOfTheOtherStorages) {
    // A snow evaporation of nodata (a cell without snow computation) took
    // nothing from the snow: the same balance as with 0.
    for (const double noSnow : {0.0, -9999.0}) {
        LakeFixture l;
        l.bind();
        std::vector<std::vector<double>> interception{{0, 0, 0, 0}, {0, 0.4, 0.3, 0}};
        std::vector<std::vector<double>> snow{{0, 0, 0, 0}, {0, noSnow, 0.2, 0}};
        std::vector<double*> interceptionRows{interception[0].data(), interception[1].data()};
        std::vector<double*> snowRows{snow[0].data(), snow[1].data()};
        l.f.table.entry(18).grid = interceptionRows.data();
        l.f.table.entry(18).gridName = "interception_evaporation0";
        l.f.table.entry(19).grid = snowRows.data();
        l.f.table.entry(19).gridName = "snow_evaporation";
        ASSERT_EQ(l.f.start(l.text("0.5e6")), -1) << l.f.console();
        Reservoir& lake = l.f.routing->section(1).reservoir(1);
        ASSERT_NEAR(lake.level(), 500.5, 1e-9);
        const double before = lake.volume();
        l.f.routing->timeStep(StepDate{2020, 1, 6, 10});
        EXPECT_NEAR(lake.volume(), before + 4000.0 + 3.6 - 1100.0 - 3600.0, 1e-6) << noSnow;
        EXPECT_NEAR(lake.balanceError(), 0.0, 1e-6) << noSnow;
        EXPECT_NEAR(lake.area(), 1e6, 1e-9);
    }
}

// Lakes that cannot be modelled end the start naming the lake.
TEST(RoutingLakes, UnusableLakes) {
    struct Case {
        const char* what;
        std::function<void(LakeFixture&)> change;
        int code;
        std::string entry;
    } cases[] = {
        {"no cell", [](LakeFixture& l) { l.codes[1][1] = l.codes[1][2] = 7; }, 231,
         "lake 1: no cell of lake_codes holds its number"},
        {"flat",
         [](LakeFixture& l) {
             l.maxPonding[1][1] = 0;
             l.maxPonding[1][2] = 0;
             l.elevation[1][2] = 500;
         },
         230, "lake 1: its cells hold no water"},
        {"uneven", [](LakeFixture& l) { l.maxPonding[1][2] = 1000; }, 213,
         "Error in initialization for lake 1.All Cells for a lake must have the same Altitude value"},
        {"outside its subbasin",
         [](LakeFixture& l) {
             l.codes[1][3] = 1;
             l.maxPonding[1][3] = -97000;
         },
         224, " Lake 1 must be located completely within subbasin 1."},
    };
    for (const Case& c : cases) {
        LakeFixture l;
        c.change(l);
        l.bind();
        EXPECT_EQ(l.f.start(l.text("100")), c.code) << c.what << "\n" << l.f.console();
        EXPECT_EQ(countOf(l.f.console(), c.entry), 1) << c.what << "\n" << l.f.console();
    }
}

// The data assimilation sets a lake through its level: the volume from the
// level-volume table, the ponding as a flat surface at that level.
TEST(RoutingLakes, AssimilatedLevelSetsVolumeAndPonding) {
    LakeFixture l;
    l.bind();
    ASSERT_EQ(l.f.start(l.text("2e6")), -1) << l.f.console();
    ReservoirLakeTarget target(l.f.routing->section(1).reservoir(1));
    ASSERT_TRUE(target.hasLevelVolumeTable());
    const double volume = target.levelToVolume(502.0);
    EXPECT_NEAR(volume, 2e6 + 1e6, 1e-6);
    target.setLevelAndVolume(502.0, volume);
    EXPECT_NEAR(l.f.routing->section(1).reservoir(1).volume(), 3e6, 1e-6);
    EXPECT_NEAR(l.ponding[1][1], 2000.0, 1e-6);
    EXPECT_NEAR(l.ponding[1][2], 1000.0, 1e-6);
}

namespace {

// The last row of a lake table, by column name.
std::map<std::string, double> lastTableRow(const std::string& path) {
    const std::vector<std::string> lines = korvo_test::splitLines(korvo_test::readFile(path));
    std::map<std::string, double> row;
    if (lines.size() < 4) return row;
    std::istringstream names(lines[0]), values(lines.back());
    std::string name, value;
    while (std::getline(names, name, '\t') && std::getline(values, value, '\t')) row[name] = std::stod(value);
    return row;
}

}  // namespace

// The table books a step on the area flooded at its start, the area the
// balance takes: a lake of 1500 m3 on the lower cell (1.5 mm deep, 1e6 m2)
// takes 3.6 m3 from the ground and would evaporate 2000 m3 from its two
// cells; it evaporates all it holds (1503.6 m3) and runs dry, yet its mm
// columns show what left it over the 1e6 m2 it covered.
TEST(RoutingLakes, TableOfAStepThatRunsDryShowsTheAreaOfItsStart) {
    LakeFixture l;
    l.rain = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    l.bind();
    ASSERT_EQ(l.f.start(l.text("1500")), -1) << l.f.console();
    Reservoir& lake = l.f.routing->section(1).reservoir(1);
    ASSERT_NEAR(lake.area(), 1e6, 1e-9);
    l.f.routing->timeStep(StepDate{2020, 1, 6, 10});
    ASSERT_EQ(lake.volume(), 0.0);
    EXPECT_EQ(lake.area(), 0.0);
    lake.flushBuffer();
    std::map<std::string, double> row = lastTableRow(l.f.dir.file("lake1.txt"));
    EXPECT_NEAR(row["A[m2]"], 1e6, 1e-9);
    EXPECT_NEAR(row["ETR[m3]"], 1503.6, 1e-6);
    EXPECT_NEAR(row["ETR[mm]"], 1.5036, 1e-9);
    EXPECT_NEAR(row["QGW[mm]"], 0.0036, 1e-9);
    EXPECT_NEAR(row["dV[mm]"], -1.5, 1e-9);
    EXPECT_EQ(row["Qout[mm]"], 0.0);
}

// A gauged level sets the lake's volume at the start of a step: the table
// of that step books the change in its Assim columns and in dV, so that the
// volume of the row before + dV + Err is the row's volume. 2e6 m3 set to
// the level 502 m (3e6 m3): Assim 1e6 m3, 500 mm over the 2e6 m2 flooded;
// the step after books no change by a level.
TEST(RoutingLakes, TableBooksTheVolumeSetByAGaugedLevel) {
    LakeFixture l;
    l.bind();
    ASSERT_EQ(l.f.start(l.text("2e6")), -1) << l.f.console();
    Reservoir& lake = l.f.routing->section(1).reservoir(1);
    ReservoirLakeTarget target(lake);
    l.f.routing->timeStep(StepDate{2020, 1, 6, 10});
    const double before = lake.volume();
    target.setLevelAndVolume(502.0, target.levelToVolume(502.0));
    const double set = lake.volume() - before;
    ASSERT_NEAR(set, 3e6 - before, 1e-6);
    l.f.routing->timeStep(StepDate{2020, 1, 6, 11});
    EXPECT_NEAR(lake.assimilatedVolume(), set, 1e-9);
    lake.flushBuffer();
    std::map<std::string, double> row = lastTableRow(l.f.dir.file("lake1.txt"));
    EXPECT_NEAR(row["Assim[m3]"], set, 1e-6);
    EXPECT_NEAR(row["Assim[mm]"], set / 2e6 * 1000.0, 1e-9);
    EXPECT_NEAR(row["Assim[m3s]"], set / 3600.0, 1e-9);
    EXPECT_NEAR(row["Err[m3]"], 0.0, 1e-6);
    EXPECT_NEAR(before + row["dV[m3]"] + row["Err[m3]"], row["V[m3]"], 1e-6);
    EXPECT_NEAR(row["dV[m3]"] - row["Assim[m3]"],
                row["Qin[m3]"] - row["Qout[m3]"] + row["QGW[m3]"] - row["ETR[m3]"] + row["PREC[m3]"], 1e-6);
    l.f.routing->timeStep(StepDate{2020, 1, 6, 12});
    EXPECT_EQ(lake.assimilatedVolume(), 0.0);
    lake.flushBuffer();
    EXPECT_EQ(lastTableRow(l.f.dir.file("lake1.txt"))["Assim[m3]"], 0.0);
}

// Over a long run the water that entered (subbasin runoff, rain on the lake,
// water from the ground) equals what left the outlet, evaporated from the
// lake, or stays in the lake [mm over the 3 km2 catchment].
TEST(RoutingLakes, WaterOfALongRunWithALake) {
    LakeFixture l;
    l.bind();
    ASSERT_EQ(l.f.start(l.text("1.5e6")), -1) << l.f.console();
    RoutingModel& r = *l.f.routing;
    const Reservoir& lake = r.section(1).reservoir(1);
    const double before = r.storedVolume();
    double in = 0.0, out = 0.0, evaporated = 0.0;
    for (int s = 0; s < 3000; ++s) {
        l.f.runoffOf(1) = 2.0 * (1.0 + std::sin(s * 0.03)) * (s % 300 < 100 ? 2 : 0.1);
        l.f.runoffOf(2) = 0.0;
        l.rain[1][1] = l.rain[1][2] = s % 50 < 10 ? 3.0 : 0.0;
        l.evaporation[1][1] = l.evaporation[1][2] = 0.2;
        l.qDown[1][1] = s % 7 == 0 ? -2e-8 : 1e-9;
        in += l.f.runoffOf(1) * 2.0 / 3.0;
        r.timeStep(StepDate{2020, 1 + (s / 672) % 12, 1 + (s / 24) % 28, s % 24});
        in += (lake.precipitationVolume() + lake.groundwaterVolume()) / 3000.0;
        evaporated += lake.evaporationVolume() / 3000.0;
        out += r.flows().I(0, 1) * 2.0 / 3.0;
        ASSERT_NEAR(lake.balanceError(), 0.0, 1e-6) << s;
    }
    const double after = r.storedVolume();
    EXPECT_NEAR((after + out + evaporated) / (before + in), 1.0, 1e-9)
        << before << " " << after << " " << in << " " << out << " " << evaporated;
    EXPECT_GT(evaporated, 0.0);
    EXPECT_GT(out, 0.1 * in);
}

namespace {

// Lake 1 (two cells at 500 and 501 m) drains through a channel of 10 m
// width, bottom 500.5 m, 1000 m length and kst 30 towards lake 2 (one cell
// at 495 m) of the next section, starting from the given volumes [m3] and
// without rain or evaporation; the channel of subbasin 1 is the connection.
void startConnectedLakes(LakeFixture& l, const std::string& upperVolume, const std::string& lowerVolume) {
    l.codes[1][3] = 2;
    l.elevation[1][3] = 495.0;
    l.maxPonding[1][3] = 8000.0;
    l.rain = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    l.evaporation = l.rain;
    l.qDown = l.rain;
    l.bind();
    const std::string ch = channelValues(5, 5, 5, 5, 10, 30, 30, 0.01, 10000, 2);
    ASSERT_EQ(l.f.start(RoutingHead().text() + "TG 1 (AE = 2, AT = 1)\nSP 1 (file = lake1.txt V0 = " + upperVolume +
                        " C0 = 0 0 0 0 0 0 0 0 0)\nTG 2 (AE = 3, AT = 1)\nOL 1 " + ch +
                        "\nSP 2 (file = lake2.txt V0 = " + lowerVolume + " C0 = 0 0 0 0 0 0 0 0 0)\n\n" +
                        "[lake_model]\n1 switch\n1 method\n0.1\n0.001\n0\n"
                        "[abstraction_rule_reservoir_1]\n0\nHydraulicConnection {\nTargetReservoir = 2; "
                        "ChannelWidth = 10; ChannelBottom = 500.5;\nChannelLength = 1000; RoughnessCoeff = 30;\n}\n"
                        "[abstraction_rule_reservoir_2]\n0\n\n"),
              -1)
        << l.f.console();
    ASSERT_TRUE(l.f.routing->section(1).reservoir(1).hasConnection());
}

}  // namespace

// Lake 1 at 501.5 m (2e6 m3) into the empty lake 2: at the start
// 8.40105 m3/s, falling with the level; lake 2 receives the release at once.
TEST(RoutingLakes, HydraulicConnectionBetweenTwoLakes) {
    LakeFixture l;
    ASSERT_NO_FATAL_FAILURE(startConnectedLakes(l, "2e6", "0"));
    Reservoir& upper = l.f.routing->section(1).reservoir(1);
    Reservoir& lower = l.f.routing->section(2).reservoir(1);
    EXPECT_NEAR(lower.level(), 495.0, 1e-9);
    l.f.routing->timeStep(StepDate{2020, 1, 6, 10});
    EXPECT_LT(upper.release(), 8.40105);
    EXPECT_GT(upper.release(), 8.2);
    EXPECT_NEAR(upper.balanceError(), 0.0, 1e-6);
    EXPECT_NEAR(lower.inflowVolume(), upper.releaseVolume(), 1e-6 * upper.releaseVolume());
    EXPECT_EQ(lower.releaseVolume(), 0.0);
}

// Lake 2 (7.5e6 m3, 502.5 m) standing above lake 1 (1e6 m3, 501 m): the
// level difference drives no water back through the channel. Lake 1
// releases nothing and gains nothing, lake 2 loses nothing: a flow from the
// target would add water to lake 1 that lake 2 never gave.
TEST(RoutingLakes, HydraulicConnectionTakesNoWaterBackFromItsTarget) {
    LakeFixture l;
    ASSERT_NO_FATAL_FAILURE(startConnectedLakes(l, "1e6", "7.5e6"));
    Reservoir& upper = l.f.routing->section(1).reservoir(1);
    Reservoir& lower = l.f.routing->section(2).reservoir(1);
    ASSERT_GT(upper.level(), 500.5);
    ASSERT_GT(lower.level(), upper.level() + 0.5);
    const double before = upper.volume();
    l.f.routing->timeStep(StepDate{2020, 1, 6, 10});
    EXPECT_EQ(upper.release(), 0.0);
    EXPECT_EQ(upper.releaseVolume(), 0.0);
    EXPECT_NEAR(upper.volume(), before, 1e-9 * before);
    EXPECT_EQ(lower.releaseVolume(), 0.0);
    EXPECT_EQ(lower.inflowVolume(), 0.0);
}

// A lake restored from the warm-start file spreads its restored volume over
// its cells.
TEST(RoutingLakes, RestoredVolumeSetsThePonding) {
    LakeFixture l;
    l.bind();
    ASSERT_EQ(l.f.start(l.text("2e6")), -1) << l.f.console();
    Reservoir& lake = l.f.routing->section(1).reservoir(1);
    lake.restoreState({3e6}, {});
    EXPECT_NEAR(lake.level(), 502.0, 1e-9);
    EXPECT_NEAR(l.ponding[1][2], 1000.0, 1e-6);
}
