// Dynamic glaciers over several years of hourly steps in a small glacier
// subbasin (three 1 km cells: all glacier, half glacier, free): the water
// balance closes every year (precipitation + ice melt = outflow + change of
// snow, firn and outflow storages + firn turned into ice + sublimation), and
// the glacier area follows the mass balance at each yearly evaluation; a
// run split in two continues the whole run exactly from the written state;
// the glacier state read from files.
#include <cmath>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

#include "snow/snow_test_support.h"

using snow_test::GlacierSection;
using snow_test::SnowRun;
using snow_test::SnowSection;

namespace {

int daysIn(int month, int year) {
    static const int days[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && year % 4 == 0 ? 29 : days[month];
}

class DynamicGlacierRun {
public:
    // The glacier method with the snow method (its melt of the snow on the
    // glacier for glacier method 13); `adjust` changes the sections and the
    // settings before the start.
    explicit DynamicGlacierRun(int method, int snowMethod = 1,
                               const std::function<void(SnowRun&, SnowSection&, GlacierSection&)>& adjust = nullptr) {
        m.settings.cellsize = 1000.0;
        const double fraction[3] = {1.0, 0.5, 0.0};
        const double codes[3] = {1.0, 1.0, 0.0};  // 0: no glacier
        const double elevation[3] = {2600.0, 2500.0, 2400.0};
        m.add("GlacierizedCells", 0.0);
        m.add("GlacierCodes", 0.0);
        for (int c = 1; c <= 3; ++c) {
            m.at("GlacierizedCells", c) = fraction[c - 1];
            m.at("GlacierCodes", c) = codes[c - 1];
            m.at("elevation", c) = elevation[c - 1];
        }
        SnowSection snow;
        snow.method(snowMethod);
        GlacierSection glacier;
        glacier.dynamic(method);
        glacier.set(27, "28.5 1.36 2 1     VA-scaling");
        // Deep snow becomes glacier above 800 mm.
        glacier.set(53, "800 0.25");
        if (adjust) adjust(m, snow, glacier);
        started = m.start(snow.text() + glacier.text()) == 0;
    }

    // Water of the subbasin [mm x km2]: snow of both parts, firn and the
    // outflow storages.
    double storedWater() {
        SnowModel& s = *m.model;
        double water = 0.0;
        for (int c = 1; c <= 3; ++c) {
            const double g = std::clamp(m.at("GlacierizedCells", c), 0.0, 1.0);
            const double firn = m.value("firn_WE_stack", c) > -9999.0 ? m.value("firn_WE_stack", c) : 0.0;
            water += (1.0 - g) * (s.state().solid[1][c] + s.state().liquid[1][c]) +
                     g * (m.value("SolidSnowStorage_onGlacier", c) + m.value("LiquidSnowStorage_onGlacier", c) + firn);
        }
        const double W = s.state().glacierArea[1] / (s.state().glacierArea[1] + s.state().glacierFreeArea[1]);
        return water + 3.0 * W * snow_test::outflowStorageContent(s, 1);
    }

    // Weather of an hour: a cold season and a warm one, with showers.
    void setWeather(int year, int dayOfYear, int hour) {
        const double season = std::sin(2.0 * M_PI * (dayOfYear - 110) / 365.0);
        for (int c = 1; c <= 3; ++c) {
            m.at("temperature", c) = -3.0 + 9.0 * season + 3.0 * std::sin(2.0 * M_PI * (hour - 9) / 24.0) - 0.5 * c;
            m.at("precipitation", c) = hour % 3 == 0 ? (year == 2021 ? 0.3 : 1.1) + 0.1 * c : 0.0;
            m.at("global_radiation", c) = 0.2;
            m.at("AspectCorrectedGlobalRadiation", c) =
                std::max(0.0, 300.0 + 500.0 * season) * std::max(0.0, std::sin(2.0 * M_PI * (hour - 6) / 24.0));
        }
    }

    // The hourly steps from day.month.year (hour 1) to the end of
    // lastDay.lastMonth.lastYear (hour 24); `each` sees every step.
    void run(int year, int month, int day, int lastYear, int lastMonth, int lastDay,
             const std::function<void()>& each = nullptr) {
        for (int y = year; y <= lastYear; ++y)
            for (int mo = y == year ? month : 1; mo <= (y == lastYear ? lastMonth : 12); ++mo)
                for (int d = y == year && mo == month ? day : 1;
                     d <= (y == lastYear && mo == lastMonth ? lastDay : daysIn(mo, y)); ++d) {
                    int dayOfYear = d;
                    for (int k = 1; k < mo; ++k) dayOfYear += daysIn(k, y);
                    for (int hour = 1; hour <= 24; ++hour) {
                        setWeather(y, dayOfYear, hour);
                        m.model->computeSnowStep(StepDate{y, mo, d, hour});
                        m.model->finishSnowStep(StepDate{y, mo, d, hour});
                        if (each) each();
                    }
                }
    }

    SnowRun m{3};
    bool started = false;
};

}  // namespace

TEST(DynamicGlacierRun, WaterBalanceClosesEveryYearAndTheAreaFollowsTheMassBalance) {
    // Glacier methods with the snow method (the melt of snow on the glacier
    // for glacier method 13; 5 is the energy balance, with sublimation).
    for (auto [method, snowMethod] : {std::pair{11, 1}, std::pair{12, 1}, std::pair{13, 1}, std::pair{13, 5}}) {
        SCOPED_TRACE(std::to_string(method) + " with snow method " + std::to_string(snowMethod));
        DynamicGlacierRun run(method, snowMethod, [](SnowRun&, SnowSection& snow, GlacierSection&) {
            snow.set(65, "2.0    EnBalScaling");  // energy enough to bare the ice in summer
        });
        ASSERT_TRUE(run.started) << run.m.console();
        SnowRun& m = run.m;
        SnowModel& s = *m.model;
        ASSERT_NE(s.state().glacier.geometry, nullptr);
        ASSERT_EQ(s.state().glacier.geometry->glaciers().size(), 1u);
        double stored = run.storedWater();
        double rain = 0.0, out = 0.0, iceMelt = 0.0, sublimation = 0.0, allSublimation = 0.0;
        double firnToIce = s.state().glacier.firnToIce[1];
        double area = s.state().glacier.geometry->glaciers()[0].oldArea;
        int evaluations = 0, gains = 0, losses = 0;
        double allIceMelt = 0.0;
        for (int year = 2020; year <= 2023; ++year) {
            int dayOfYear = 0;
            for (int month = 1; month <= 12; ++month)
                for (int day = 1; day <= daysIn(month, year); ++day) {
                    ++dayOfYear;
                    for (int hour = 1; hour <= 24; ++hour) {
                        run.setWeather(year, dayOfYear, hour);
                        // Glacier mass balance since the last evaluation [mm x
                        // km2], with the snow above 800 mm that goes onto the
                        // glacier part at the evaluation; deep snow on a free
                        // cell makes a new glacier cell, which adds its area.
                        double balance = 0.0;
                        bool newCell = false;
                        std::vector<double> g(4);
                        for (int c = 1; c <= 3; ++c) {
                            g[c] = std::clamp(m.at("GlacierizedCells", c), 0.0, 1.0);
                            balance += (m.value("GlacierMassBalance", c) - m.value("OldGlacierMassBalance", c)) * g[c];
                            const double snow = s.state().solid[1][c] + s.state().liquid[1][c];
                            if (g[c] < 1.0) balance += (1.0 - g[c]) * std::max(0.0, snow - 800.0);
                            newCell = newCell || (g[c] == 0.0 && snow > 800.0);
                            rain += m.at("precipitation", c);
                        }
                        s.computeSnowStep(StepDate{year, month, day, hour});
                        s.finishSnowStep(StepDate{year, month, day, hour});
                        for (int c = 1; c <= 3; ++c) {
                            out += m.value("snowcover_outflow", c);
                            iceMelt += g[c] * m.value("melt_from_ice", c);
                            sublimation += s.sublimated()[static_cast<std::size_t>(c - 1)];
                        }
                        out += 3.0 * m.runoff()[0][1];
                        if (day == 30 && month == 9 && hour == 24) {
                            ++evaluations;
                            const double now = s.state().glacier.geometry->glaciers()[0].oldArea;
                            if (newCell || balance > 0.0) {
                                EXPECT_GT(now, area) << method << " " << year;
                                ++gains;
                            } else {
                                EXPECT_LT(now, area) << method << " " << year;
                                ++losses;
                            }
                            area = now;
                        }
                    }
                }
            const double storedNow = run.storedWater();
            const double toIce = s.state().glacier.firnToIce[1] - firnToIce;
            EXPECT_NEAR(rain + iceMelt, out + storedNow - stored + toIce + sublimation, 1e-9 * rain)
                << method << " " << year;
            stored = storedNow;
            firnToIce = s.state().glacier.firnToIce[1];
            allIceMelt += iceMelt;
            allSublimation += sublimation;
            rain = out = iceMelt = sublimation = 0.0;
        }
        EXPECT_EQ(evaluations, 4);
        // Firn turned into ice, ice melted, and deep snow on the free cell
        // became glacier that joined its neighbour.
        EXPECT_GT(s.state().glacier.firnToIce[1], 0.0);
        EXPECT_GT(allIceMelt, 0.0);
        EXPECT_EQ(m.at("GlacierCodes", 3), 1.0);
        EXPECT_GT(m.at("GlacierizedCells", 3), 0.0);
        EXPECT_GT(gains, 0) << method;
        EXPECT_GT(losses, 0) << method;
        // The energy balance lets snow sublimate (and rime settle).
        if (snowMethod == 5) {
            EXPECT_NE(allSublimation, 0.0);
        }
    }
}

// The snow a forest canopy unloads ("Snow_canopy_unload_solid") is a depth
// over the canopy's part of the cell, the glacier-free part: on a partly
// glacierised cell it falls on the free part's snow cover alone, so that the
// cell receives (1 - g) times it, whatever the glacier method. Per cell over
// half a year (no evaluation): precipitation + (1 - g) x unloaded snow =
// outflow of the free part + the glacier part's snow and firn melt (as
// depths over the cell) + sublimation + change of the snow of both parts and
// of the firn (the ice melt comes from the unbounded ice and leaves again).
TEST(DynamicGlacierRun, SnowUnloadedFromTheCanopyFallsOnTheFreePartOnly) {
    for (auto [method, snowMethod] : {std::pair{11, 1}, std::pair{12, 1}, std::pair{13, 1}, std::pair{13, 5}}) {
        SCOPED_TRACE(std::to_string(method) + " with snow method " + std::to_string(snowMethod));
        DynamicGlacierRun run(method, snowMethod, [](SnowRun& m, SnowSection&, GlacierSection&) {
            m.add("Snow_canopy_unload_solid", 0.0);
            m.at("GlacierizedCells", 2) = 0.6;
        });
        ASSERT_TRUE(run.started) << run.m.console();
        SnowRun& m = run.m;
        SnowModel& s = *m.model;
        const auto water = [&](int c) {
            const double g = std::clamp(m.at("GlacierizedCells", c), 0.0, 1.0);
            const double firn = m.value("firn_WE_stack", c) > -9999.0 ? m.value("firn_WE_stack", c) : 0.0;
            return (1.0 - g) * (s.state().solid[1][c] + s.state().liquid[1][c]) +
                   g * (m.value("SolidSnowStorage_onGlacier", c) + m.value("LiquidSnowStorage_onGlacier", c) + firn);
        };
        double start[4], input[4] = {}, out[4] = {}, unloaded[4] = {};
        for (int c = 1; c <= 3; ++c) start[c] = water(c);
        int dayOfYear = 0;
        for (int month = 1; month <= 6; ++month)
            for (int day = 1; day <= daysIn(month, 2020); ++day) {
                ++dayOfYear;
                for (int hour = 1; hour <= 24; ++hour) {
                    run.setWeather(2020, dayOfYear, hour);
                    for (int c = 1; c <= 3; ++c) {
                        m.at("Snow_canopy_unload_solid", c) = hour % 4 == 1 ? 0.3 * c : 0.0;
                        const double g = std::clamp(m.at("GlacierizedCells", c), 0.0, 1.0);
                        input[c] += m.at("precipitation", c) + (1.0 - g) * m.at("Snow_canopy_unload_solid", c);
                        unloaded[c] += (1.0 - g) * m.at("Snow_canopy_unload_solid", c);
                    }
                    s.computeSnowStep(StepDate{2020, month, day, hour});
                    s.finishSnowStep(StepDate{2020, month, day, hour});
                    for (int c = 1; c <= 3; ++c) {
                        const std::size_t k = static_cast<std::size_t>(c - 1);
                        const double g = std::clamp(m.at("GlacierizedCells", c), 0.0, 1.0);
                        out[c] += m.value("snowcover_outflow", c) + s.sublimated()[k] +
                                  g * (s.glacierSnowMelt()[k] + m.value("melt_from_firn", c));
                    }
                }
            }
        EXPECT_EQ(m.at("GlacierizedCells", 2), 0.6);
        for (int c = 1; c <= 3; ++c) {
            SCOPED_TRACE("cell " + std::to_string(c));
            EXPECT_GT(out[c], 10.0);
            EXPECT_NEAR(input[c], out[c] + water(c) - start[c], 1e-9 * input[c])
                << "(1 - g) x unloaded snow " << unloaded[c];
        }
    }
}

// The yearly evaluation changes the glacierised fraction g of cells; the
// interception's stores of the free part (the storage of the cell, its
// shares in two layers, and the canopy's snow load), as the interception
// hands them over in the connect stage whatever their names, are depths
// over that part and are rescaled with it, so that the water
// (1 - g) x store of every cell stays: also on the free cell whose deep
// snow (900 mm, above the 800 mm of the fixture) makes a new glacier part
// at the evaluation.
TEST(DynamicGlacierRun, TheEvaluationKeepsTheWaterOfTheInterceptionStores) {
    const char* stores[] = {"held_on_the_cell", "held_in_layer1", "held_in_layer2", "canopy_snow"};
    struct Case {
        int method;
        bool newGlacier;
    };
    for (const Case& test : {Case{11, false}, Case{13, false}, Case{11, true}, Case{13, true}}) {
        const int method = test.method;
        SCOPED_TRACE(std::to_string(method) + (test.newGlacier ? ", a new glacier on the free cell" : ""));
        DynamicGlacierRun run(method, 1, [&](SnowRun& m, SnowSection&, GlacierSection&) {
            m.connections.interceptionStores = {{m.add(stores[0], 0.0), m.add(stores[3], 0.0)},
                                                {m.add(stores[1], 0.0), m.add(stores[2], 0.0)}};
        });
        ASSERT_TRUE(run.started) << run.m.console();
        SnowRun& m = run.m;
        double before[4][4];
        double g0[4];
        for (int c = 1; c <= 3; ++c) {
            m.at(stores[1], c) = 0.5 * c;
            m.at(stores[2], c) = 0.25 * c;
            m.at(stores[0], c) = 0.75 * c;
            m.at(stores[3], c) = 4.0 + c;
        }
        // Up to the evaluation on 30 September, which changes the glacier.
        run.run(2020, 1, 1, 2020, 9, 29);
        if (test.newGlacier) {
            m.value("snowstorage_solid", 3) = 900.0;
            m.value("snowstorage_liquid", 3) = 0.0;
        }
        for (int c = 1; c <= 3; ++c) {
            g0[c] = std::clamp(m.at("GlacierizedCells", c), 0.0, 1.0);
            for (int i = 0; i < 4; ++i) before[c][i] = (1.0 - g0[c]) * m.at(stores[i], c);
        }
        run.run(2020, 9, 30, 2020, 9, 30);
        int changed = 0;
        for (int c = 1; c <= 3; ++c) {
            SCOPED_TRACE("cell " + std::to_string(c));
            const double g1 = std::clamp(m.at("GlacierizedCells", c), 0.0, 1.0);
            changed += g1 != g0[c];
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR((1.0 - g1) * m.at(stores[i], c), before[c][i], 1e-12 * (1.0 + before[c][i])) << stores[i];
        }
        EXPECT_GE(changed, 1);
        if (test.newGlacier) {
            EXPECT_EQ(g0[3], 0.0);
            EXPECT_GT(m.at("GlacierizedCells", 3), 0.0);
        }
    }
}

TEST(DynamicGlacierRun, WritesTheStatisticsOfFirnAndMassBalance) {
    SnowRun m(3);
    m.add("GlacierizedCells", 0.0);
    m.add("GlacierCodes", -9999.0);
    m.at("GlacierizedCells", 1) = 1.0;
    m.at("GlacierCodes", 1) = 1.0;
    GlacierSection glacier;
    glacier.dynamic(11);
    glacier.set(30, "firnstat.txt 2001").set(35, "gmb1.txt 2001").set(36, "gmb2.txt 2001");
    glacier.set(38, "snowwithout.txt 2001");
    ASSERT_EQ(m.start(SnowSection().text() + glacier.text()), 0) << m.console();
    for (int c = 1; c <= 3; ++c) m.at("precipitation", c) = 2.0;
    for (int hour = 1; hour <= 3; ++hour) m.step(hour, 1, 1);
    m.model->flushStatistics();
    for (const char* file : {"firnstat.txt", "gmb1.txt", "gmb2.txt", "snowwithout.txt"})
        EXPECT_TRUE(std::ifstream(m.directory.path() + "/" + file).good()) << file;
    // 2 mm of snow a step on the glacier third of the subbasin.
    const std::string gmb = korvo_test::readFile(m.directory.path() + "/gmb1.txt");
    EXPECT_NE(gmb.find("glacier_mass_balance_[mm_per_subbasin]"), std::string::npos) << gmb;
    EXPECT_NE(gmb.find("2.00000"), std::string::npos) << gmb;
}

TEST(DynamicGlacierRun, TheMassBalanceIsEvaluatedOnceForEveryStampingOfTheSteps) {
    struct Case {
        const char* stamping;
        int stepMinutes;
        double shiftMinutes;  // from the stamp to the end of the step
        int firstHour;        // stamps firstHour, firstHour + step, ... within a day
        int day, step;        // the evaluation step: its day and its index in the day
    };
    // The evaluation day is 30 September; the stamp of 1 October 0 h ends it
    // when the stamp marks the end of the step.
    const Case cases[] = {
        {"daily at hour 0, start of the day", 1440, 1440.0, 0, 30, 0},
        {"daily at hour 24", 1440, 0.0, 24, 30, 0},
        {"daily at hour 0, end of the day", 1440, 0.0, 0, 1, 0},
        {"hourly 0..23, start of the hour", 60, 60.0, 0, 30, 23},
        {"hourly 1..24", 60, 0.0, 1, 30, 23},
        {"hourly 0..23, end of the hour", 60, 0.0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SnowRun m(3);
        m.settings.intervalMinutes = c.shiftMinutes;
        m.add("GlacierizedCells", 0.0);
        m.add("GlacierCodes", -9999.0);
        m.at("GlacierizedCells", 1) = 1.0;
        m.at("GlacierCodes", 1) = 1.0;
        SnowSection snow;
        snow.stepMinutes = c.stepMinutes;
        ASSERT_EQ(m.start(snow.text() + GlacierSection().dynamic(11).text()), 0) << c.stamping << m.console();
        for (int col = 1; col <= 3; ++col) {
            m.at("precipitation", col) = 1.0;
            m.at("temperature", col) = -5.0;
            m.at("temperature_night", col) = -5.0;
        }
        int evaluations = 0;
        const int stepsPerDay = 1440 / c.stepMinutes;
        for (auto [day, month] : {std::pair{29, 9}, std::pair{30, 9}, std::pair{1, 10}})
            for (int i = 0; i < stepsPerDay; ++i) {
                const double before = m.value("OldGlacierMassBalance", 1);
                m.step(c.firstHour + i * c.stepMinutes / 60, day, month);
                if (m.value("OldGlacierMassBalance", 1) != before) {
                    ++evaluations;
                    EXPECT_EQ(day, c.day) << c.stamping;
                    EXPECT_EQ(i, c.step) << c.stamping;
                }
            }
        EXPECT_EQ(evaluations, 1) << c.stamping;
        EXPECT_EQ(korvo_test::countOf(m.console(), "Glacierbalance"), 1) << c.stamping;
    }
}

TEST(DynamicGlacierRun, ARunSplitInTwoContinuesTheWholeRunExactly) {
    // Two years with an evaluation in each; the first part ends with 2020
    // and writes the state grids of snow and glaciers (binary doubles, at
    // the end of the run) and the warm-start file, from which the second
    // part starts (readgrid 1, glacier read code 1). The glacier grids
    // "GlacierizedCells" and "GlacierCodes" are inputs of a run: the second
    // part gets those the first part ended with.
    // Snow: days, age, solid, liquid, total, the temperatures of the energy
    // balance; glacier: firn, mass balances, snow on the glacier and its
    // temperatures.
    const int stateLines[][2] = {{24, 0}, {27, 0}, {37, 0}, {39, 0}, {42, 0}, {45, 0}, {48, 0}, {29, 1},
                                 {32, 1}, {34, 1}, {40, 1}, {42, 1}, {44, 1}, {48, 1}, {50, 1}};
    const std::vector<std::string> stateFiles = {"days.asc",      "age.asc",        "solid.asc",    "liquid.asc",
                                                 "total.asc",     "firnstack.asc",  "gmb.asc",      "gmbold.asc",
                                                 "solidglac.asc", "liquidglac.asc", "totalglac.asc"};
    const std::vector<std::string> energyFiles = {"snowtemp.asc", "surftemp.asc", "surftempglac.asc",
                                                  "snowtempglac.asc"};
    for (auto [method, snowMethod] : {std::pair{11, 1}, std::pair{12, 1}, std::pair{13, 1}, std::pair{13, 5}}) {
        SCOPED_TRACE(std::to_string(method) + " with snow method " + std::to_string(snowMethod));
        const auto part = [&](int firstYear, int lastYear, bool fromFiles) {
            return [=](SnowRun& m, SnowSection& snow, GlacierSection& glacier) {
                for (const auto& line : stateLines) {
                    if (line[1])
                        glacier.set(line[0], "3");
                    else
                        snow.set(line[0], "3");
                }
                snow.set(43, fromFiles ? "1      readgrid" : "0      readgrid");
                glacier.set(24, fromFiles ? "1     read grid parameter" : "0     read grid parameter");
                m.settings.WriteDoubleGrids = true;
                m.settings.start.year = firstYear;
                m.settings.end.year = lastYear;
                m.settings.end.month = 12;
                m.settings.end.day = 31;
                m.settings.end.hour = 24;
            };
        };
        DynamicGlacierRun whole(method, snowMethod, part(2020, 2021, false));
        DynamicGlacierRun first(method, snowMethod, part(2020, 2020, false));
        ASSERT_TRUE(whole.started) << whole.m.console();
        ASSERT_TRUE(first.started) << first.m.console();
        bool started = false;
        for (DynamicGlacierRun* run : {&whole, &first}) run->m.model->readStorageSection("storage.ftz", 0);
        std::vector<double> wholeSteps, splitSteps;
        const auto record = [](DynamicGlacierRun& run, std::vector<double>& steps) {
            return [&run, &steps] {
                for (int c = 1; c <= 3; ++c) steps.push_back(run.m.value("snowcover_outflow", c));
                steps.push_back(run.m.runoff()[0][1]);
            };
        };
        whole.run(2020, 1, 1, 2020, 12, 31);
        whole.run(2021, 1, 1, 2021, 12, 31, record(whole, wholeSteps));
        first.run(2020, 1, 1, 2020, 12, 31);
        first.m.model->finishRun(started);
        // Both evaluations change the glacier.
        EXPECT_NE(first.m.at("GlacierizedCells", 2), 0.5);

        DynamicGlacierRun second(method, snowMethod, [&](SnowRun& m, SnowSection& snow, GlacierSection& glacier) {
            part(2021, 2021, true)(m, snow, glacier);
            m.settings.InitialStateDirectory = first.m.directory.path() + "/";
            for (const char* grid : {"GlacierizedCells", "GlacierCodes"})
                for (int c = 1; c <= 3; ++c) m.at(grid, c) = first.m.at(grid, c);
        });
        ASSERT_TRUE(second.started) << second.m.console();
        second.m.model->readStorageSection("storage.ftz", 1);
        second.run(2021, 1, 1, 2021, 12, 31, record(second, splitSteps));
        started = false;
        whole.m.model->finishRun(started);
        started = false;
        second.m.model->finishRun(started);

        EXPECT_TRUE(splitSteps == wholeSteps);
        for (const char* grid : {"GlacierizedCells", "GlacierCodes"})
            for (int c = 1; c <= 3; ++c) EXPECT_EQ(second.m.at(grid, c), whole.m.at(grid, c)) << grid << c;
        EXPECT_NE(whole.m.at("GlacierizedCells", 2), first.m.at("GlacierizedCells", 2));
        std::vector<std::string> files = stateFiles;
        if (snowMethod == 5) files.insert(files.end(), energyFiles.begin(), energyFiles.end());
        for (const std::string& file : files) {
            const std::string all = korvo_test::readFile(whole.m.directory.file(file));
            EXPECT_FALSE(all.empty()) << file;
            EXPECT_TRUE(korvo_test::readFile(second.m.directory.file(file)) == all) << file;
        }
        EXPECT_EQ(korvo_test::readFile(second.m.directory.file("storage.ftz")),
                  korvo_test::readFile(whole.m.directory.file("storage.ftz")));
    }
}

TEST(DynamicGlacierRun, ReadCodeOneReadsTheGlacierStateAndReconcilesTheMassBalances) {
    // Four cells: 1 and 2 in the catchment, 3 and 4 outside it. The files
    // are written by a first model in its directory.
    const double nd = -9999.0;
    const auto catchment = [&](SnowRun& m) {
        m.add("GlacierizedCells", 0.0);
        m.add("GlacierCodes", nd);
        m.at("GlacierizedCells", 1) = 1.0;
        m.at("GlacierizedCells", 2) = 0.5;
        m.at("GlacierCodes", 1) = m.at("GlacierCodes", 2) = 1.0;
        for (int c = 3; c <= 4; ++c) m.at("zones", c) = m.at("zonegrid_soilmodel", c) = nd;
    };
    SnowRun files(4);
    catchment(files);
    ASSERT_EQ(files.start(SnowSection().text() + GlacierSection().dynamic(11).text()), 0) << files.console();
    SnowModel& w = *files.model;
    const auto write = [&](const char* name, std::vector<double> values) {
        Grid grid = w.matrix(1, 1, 1, 4, 1);
        for (int c = 1; c <= 4; ++c) grid[1][c] = values[static_cast<std::size_t>(c - 1)];
        w.services.writeGrid(name, grid, GridWriteFormat::text());
        w.freeMatrix(grid, 1, 1, 1, 4);
    };
    // Mass balances: cell 3 has only the old one, cell 4 neither.
    write("gmb.asc", {5.0, 7.0, nd, nd});
    write("gmbold.asc", {4.0, 6.0, 12.0, nd});
    // Snow on the glacier with a hole in the catchment (cell 2).
    write("solidglac.asc", {30.0, nd, nd, nd});
    write("liquidglac.asc", {3.0, 2.0, nd, nd});
    write("totalglac.asc", {33.0, 2.0, nd, nd});
    // Two firn layers (the section says three); cell 2's second layer is
    // missing: no firn on that glacier cell. Outside the catchment a layer
    // keeps what the file holds, nodata too (cell 4).
    FirnStack firn;
    firn.allocate(1, 4, 2);
    const double layers[4][3] = {{300.0, 100.0, 200.0}, {50.0, 50.0, nd}, {nd, 0.0, 0.0}, {nd, nd, nd}};
    for (int c = 1; c <= 4; ++c) std::copy_n(layers[c - 1], 3, firn.cell(1, c));
    w.services.writeStack("firnstack.asc", firn.stack(), 2, GridWriteFormat::text());

    SnowRun m(4);
    catchment(m);
    m.settings.InitialStateDirectory = files.directory.path() + "/";
    m.settings.WriteAsciiGrids = true;
    GlacierSection section;
    section.dynamic(11).set(24, "1   read grid parameter").set(29, "1");  // the firn stack written every step
    ASSERT_EQ(m.start(SnowSection().text() + section.text()), 0) << m.console();
    SnowModel& s = *m.model;
    EXPECT_EQ(s.parameters().glacier.firnLevels, 2);
    ASSERT_EQ(s.state().glacier.firnStack.levels(), 2);
    for (int c = 1; c <= 4; ++c) {
        const double* read = s.state().glacier.firnStack.cell(1, c);
        EXPECT_EQ(read[0], layers[c - 1][0]) << c;
        EXPECT_EQ(m.value("firn_WE_stack", c), layers[c - 1][0]) << c;
        for (int i = 1; i <= 2; ++i)
            EXPECT_EQ(read[i], layers[c - 1][i] == nd && c <= 2 ? 0.0 : layers[c - 1][i]) << c << i;
    }
    const std::vector<std::pair<const char*, std::vector<double>>> expected = {
        {"GlacierMassBalance", {5.0, 7.0, 12.0, nd}},         {"OldGlacierMassBalance", {4.0, 6.0, 12.0, nd}},
        {"SolidSnowStorage_onGlacier", {30.0, 30.0, nd, nd}},  // the hole filled from its neighbour
        {"LiquidSnowStorage_onGlacier", {3.0, 2.0, nd, nd}},  {"TotalSnowStorage_onGlacier", {33.0, 2.0, nd, nd}},
    };
    for (const auto& [grid, values] : expected)
        for (int c = 1; c <= 4; ++c) EXPECT_EQ(m.value(grid, c), values[static_cast<std::size_t>(c - 1)]) << grid << c;
    // The firn written at the end of a step is the whole stack: twelve
    // header lines, then levels 0 to 2 of each cell.
    m.step(1, 1, 1);
    std::istringstream stack(korvo_test::readFile(m.directory.file("firnstack.asc")));
    std::vector<std::string> lines;
    for (std::string line; std::getline(stack, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 12u + 4u * 3u);
    EXPECT_EQ(lines[11].rfind("numlevels\t2", 0), 0u) << lines[11];
    EXPECT_EQ(lines[12], "300");
    EXPECT_EQ(lines[14], "200");
}

// The firn stack holds nodata in every layer where no glacier is: on a
// glacier-free cell of the catchment and outside the catchment, in the
// stack the run starts with and in the file it writes.
TEST(DynamicGlacierRun, FirnLayersHoldNodataWhereNoGlacierIs) {
    const double nd = -9999.0;
    SnowRun m(4);
    m.add("GlacierizedCells", 0.0);
    m.add("GlacierCodes", nd);
    m.at("GlacierizedCells", 1) = 1.0;
    m.at("GlacierizedCells", 2) = 0.5;
    m.at("GlacierCodes", 1) = m.at("GlacierCodes", 2) = 1.0;
    m.at("zones", 4) = m.at("zonegrid_soilmodel", 4) = nd;
    for (int c = 1; c <= 4; ++c) m.at("elevation", c) = 2600.0;  // 300 mm of firn per layer
    m.settings.WriteAsciiGrids = true;
    GlacierSection glacier;
    glacier.dynamic(11).set(29, "1");  // the firn stack written every step
    ASSERT_EQ(m.start(SnowSection().text() + glacier.text()), 0) << m.console();
    SnowModel& s = *m.model;
    ASSERT_EQ(s.state().glacier.firnStack.levels(), 3);
    const double expected[4][4] = {{900, 300, 300, 300}, {900, 300, 300, 300}, {nd, nd, nd, nd}, {nd, nd, nd, nd}};
    for (int c = 1; c <= 4; ++c)
        for (int i = 0; i <= 3; ++i)
            EXPECT_EQ(s.state().glacier.firnStack.cell(1, c)[i], expected[c - 1][i]) << c << " " << i;
    m.step(1, 1, 1);
    std::istringstream stack(korvo_test::readFile(m.directory.file("firnstack.asc")));
    std::vector<std::string> lines;
    for (std::string line; std::getline(stack, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 12u + 4u * 4u);
    for (int c = 3; c <= 4; ++c)
        for (int i = 0; i <= 3; ++i)
            EXPECT_EQ(lines[static_cast<std::size_t>(12 + (c - 1) * 4 + i)], "-9999") << c << " " << i;
}
