// Water balance of the snow model over many steps of changing weather, to
// 1e-9 relative: for every method family on glacier-free cells, on static
// glacier cells, and for a glacier subbasin with its outflow storages.
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "snow/snow_test_support.h"

using snow_test::GlacierSection;
using snow_test::SnowRun;
using snow_test::SnowSection;

namespace {

// Weather of step i at cell c: temperature around 0 degC, showers.
double temperatureAt(int i, int c) { return 6.0 * std::sin(0.11 * i + c) + 0.5 * c - 1.0; }
double precipitationAt(int i, int c) { return (i + c) % 7 < 3 ? 0.4 * ((i * 3 + c) % 5) : 0.0; }

struct Sums {
    double input = 0.0, out = 0.0, sublimated = 0.0, glacierSnow = 0.0;
};

// Global radiation as the step's sum [Wh/m2]: x 60 / dt gives W/m2.
void setWeather(SnowRun& m, int i, int columns, int stepMinutes = 60) {
    for (int c = 1; c <= columns; ++c) {
        m.at("temperature", c) = temperatureAt(i, c);
        m.at("temperature_night", c) = temperatureAt(i, c) - 3.0;
        m.at("precipitation", c) = precipitationAt(i, c);
        m.at("AspectCorrectedGlobalRadiation", c) = (200.0 + 150.0 * std::sin(0.3 * i)) * stepMinutes / 60.0;
        m.at("global_radiation", c) = 0.5;
        m.at("air_humidity", c) = 0.5 + 0.3 * std::sin(0.2 * i + c);
    }
}

// Runs `steps` steps and checks every cell's balance at the end.
void expectCellBalances(SnowRun& m, int columns, int steps, int stepMinutes) {
    std::vector<Sums> sums(static_cast<std::size_t>(columns) + 1);
    std::vector<double> start(static_cast<std::size_t>(columns) + 1);
    for (int c = 1; c <= columns; ++c) start[c] = m.model->state().solid[1][c] + m.model->state().liquid[1][c];
    for (int i = 0; i < steps; ++i) {
        // Through the year in months of 28 days.
        const int hours = i * stepMinutes / 60;
        const int days = hours / 24;
        m.beginStep();  // as the run does: the deposition of the last step is taken back
        setWeather(m, i, columns, stepMinutes);
        m.step(stepMinutes >= 1440 ? 24 : hours % 24 + 1, 1 + days % 28, 1 + days / 28 % 12);
        for (int c = 1; c <= columns; ++c) {
            Sums& s = sums[static_cast<std::size_t>(c)];
            s.input += m.value("snow_fraction", c) + m.value("rain_fraction", c);
            s.out += m.value("snowcover_outflow", c);
            s.sublimated += m.model->sublimated()[static_cast<std::size_t>(c - 1)];
            s.glacierSnow += m.model->glacierSnowMelt()[static_cast<std::size_t>(c - 1)];
        }
    }
    for (int c = 1; c <= columns; ++c) {
        const Sums& s = sums[static_cast<std::size_t>(c)];
        const double storage = m.model->state().solid[1][c] + m.model->state().liquid[1][c];
        ASSERT_GT(s.input, 1.0);
        EXPECT_GT(s.out + s.glacierSnow, 1.0) << "method " << m.model->parameters().method() << " cell " << c;
        EXPECT_NEAR(s.input, storage - start[c] + s.out + s.sublimated + s.glacierSnow, 1e-9 * s.input)
            << "method " << m.model->parameters().method() << " cell " << c;
        EXPECT_NEAR(m.value("snow_storage_total", c), storage, 1e-12);
    }
}

}  // namespace

TEST(SnowBalance, EveryMethodFamilyOnGlacierFreeCells) {
    // Degree-day, temperature-wind, combination (with measured vapour
    // pressure), energy balance, deposition with degree-day and with energy
    // balance, and energy balance on daily steps in night and day parts.
    struct Case {
        int method, stepMinutes;
    };
    for (const Case& c : {Case{1, 60}, Case{2, 60}, Case{3, 60}, Case{4, 60}, Case{5, 60}, Case{10, 60}, Case{11, 60},
                          Case{13, 60}, Case{1, 1440}, Case{5, 1440}, Case{10, 1440}}) {
        SnowRun m;
        m.add("deposition_index", 0.3);
        SnowSection section = SnowSection().method(c.method);
        section.stepMinutes = c.stepMinutes;
        ASSERT_EQ(m.start(section.text()), 0) << m.console();
        for (int col = 1; col <= 3; ++col) m.model->state().solid[1][col] = m.model->state().total[1][col] = 20.0 * col;
        expectCellBalances(m, 3, c.stepMinutes == 60 ? 2000 : 200, c.stepMinutes);
    }
}

// The energy balance hands the snow cover's loss to the air on as
// "snow_evaporation", which the real evapotranspiration counts (the
// potential step clears it beforehand): it must be what the whole step took
// off, also when a daily step is computed in a night and a day part, or the
// water the cover lost leaves the catchment more or less than once.
TEST(SnowBalance, SnowEvaporationIsWhatTheSnowCoverLostInTheStep) {
    struct Case {
        int method, stepMinutes;
    };
    for (const Case& c : {Case{5, 60}, Case{5, 1440}, Case{11, 1440}}) {
        SCOPED_TRACE("method " + std::to_string(c.method) + ", step " + std::to_string(c.stepMinutes) + " min");
        SnowRun m;
        m.add("deposition_index", 0.3);
        m.add("snow_evaporation", 0.0);
        SnowSection section = SnowSection().method(c.method);
        section.stepMinutes = c.stepMinutes;
        ASSERT_EQ(m.start(section.text()), 0) << m.console();
        std::vector<double> start(4), input(4), out(4), evaporated(4);
        for (int col = 1; col <= 3; ++col) start[col] = m.model->state().solid[1][col] = 20.0 * col;
        double lostOrGained = 0.0;
        const int steps = c.stepMinutes == 60 ? 2000 : 200;
        for (int i = 0; i < steps; ++i) {
            const int days = i * c.stepMinutes / 60 / 24;
            m.beginStep();  // as the run does: the deposition of the last step is taken back
            setWeather(m, i, 3, c.stepMinutes);
            for (int col = 1; col <= 3; ++col) m.at("snow_evaporation", col) = 0.0;
            m.step(c.stepMinutes >= 1440 ? 24 : i % 24 + 1, 1 + days % 28, 1 + days / 28 % 12);
            for (int col = 1; col <= 3; ++col) {
                input[col] += m.value("snow_fraction", col) + m.value("rain_fraction", col);
                out[col] += m.value("snowcover_outflow", col);
                evaporated[col] += m.at("snow_evaporation", col);
                lostOrGained += std::fabs(m.at("snow_evaporation", col));
            }
        }
        ASSERT_GT(lostOrGained, 1.0);  // the weather sublimates and deposits rime
        for (int col = 1; col <= 3; ++col) {
            const double storage = m.model->state().solid[1][col] + m.model->state().liquid[1][col];
            EXPECT_NEAR(input[col], storage - start[col] + out[col] + evaporated[col], 1e-9 * input[col])
                << "cell " << col;
        }
    }
}

TEST(SnowBalance, StaticGlacierCellsKeepTheirWater) {
    for (const char* method : {"1", "2"}) {
        SnowRun m;
        m.add("ice_firn", -9999.0);
        m.at("ice_firn", 2) = 2.0;
        m.at("ice_firn", 3) = 1.0;
        ASSERT_EQ(m.start(SnowSection().text() + GlacierSection().set(1, method).text()), 0) << m.console();
        expectCellBalances(m, 3, 800, 60);
    }
}

// Per glacier subbasin (subbasin means): ice melt + firn melt + glacier snow
// melt = change of W x (storage of the three linear stores) + outflow into
// the runoff array; a store with outflow Q holds Q e / (1 - e), e = exp(-1/k).
TEST(SnowBalance, GlacierSubbasinClosesWithItsOutflowStorages) {
    SnowRun m(4);
    m.add("ice_firn", -9999.0);
    m.at("ice_firn", 3) = 2.0;
    m.at("ice_firn", 4) = 1.0;
    ASSERT_EQ(m.start(SnowSection().text() + GlacierSection().text()), 0) << m.console();
    const SnowModel& s = *m.model;
    const double W = 0.5;
    const auto stored = [&] { return W * snow_test::outflowStorageContent(s, 1); };
    const double start = stored();
    double input = 0.0, out = 0.0;
    for (int i = 0; i < 2000; ++i) {
        setWeather(m, i, 4);
        m.step(i % 24 + 1, 1 + i / 24 % 28, 6);
        for (int c = 1; c <= 4; ++c)
            input += (m.value("melt_from_ice", c) + m.value("melt_from_firn", c) +
                      s.glacierSnowMelt()[static_cast<std::size_t>(c - 1)]) /
                     4.0;
        out += m.runoff()[0][1];
    }
    ASSERT_GT(input, 10.0);
    EXPECT_NEAR(input, stored() - start + out, 1e-9 * input);
}
