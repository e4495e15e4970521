// A glacier subbasin with the snow and the soil model together: the water of
// its glacier cell leaves through the glacier outflow storages, that of its
// soil cells through the soil model, and both reach the subbasin's runoff
// entry, so its water balance closes over many days.
#include <gtest/gtest.h>

#include <cmath>

#include "snow/snow_test_support.h"
#include "soil/soil_fixture.h"

using soil_test::N;
using soil_test::SoilCatchment;

TEST(SnowWithSoil, GlacierSubbasinClosesItsWaterBalance) {
    // Subbasin 1: a firn cell at (1, 1) and three soil cells; subbasin 2 without glacier.
    SoilCatchment t({{1, 1, 2}, {1, 1, 2}});
    t.add("ice_firn", N).at(1, 1) = 2.0;
    t.add("albedo", 0.2);
    t.add("landuse1", N);
    t.add("temperature", 0.0);
    t.add("temperature_night", 0.0);
    snow_test::SnowSection snow;
    snow.stepMinutes = 1440;
    snow.set(9, "3   C0");
    const std::string sections = snow.text() + snow_test::GlacierSection().text() + soil_test::soilSection() +
                                 soil_test::infiltrationSection();
    t.settings.internFileName = t.dir.write("run.ctl.intern", sections);
    int error = -1;
    auto model = std::make_unique<schneemodellklasse>(error, t.diag.stream(), t.settings, nullptr, 0);
    ASSERT_EQ(error, 0) << t.console();
    model->bindInputGrids(false);
    ASSERT_EQ(t.create(sections), 0) << t.console();
    ASSERT_EQ(t.model->inputGrid, model->outflow.get());
    model->setSubbasinRunoff(t.model->runoff);
    model->setActive(1);

    const double W = 0.25;  // one glacier cell of four
    const auto storage = [&] {
        double snowCells = 0.0;
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 2; ++c) snowCells += model->solid[r][c] + model->liquid[r][c];
        double glacier = 0.0;
        for (auto [Q, k] : {std::pair{model->Qice[1], model->kice_els}, std::pair{model->Qfirn[1], model->kfirn_els},
                            std::pair{model->Qsnow[1], model->ksnow_els}}) {
            const double e = std::exp(-1.0 / k);
            glacier += Q * e / (1.0 - e);
        }
        return snowCells + 4.0 * W * glacier + soil_test::subbasinStorage(t, 1);
    };
    const double start = storage();
    double input = 0.0, out = 0.0, glacierMelt = 0.0;
    for (int day = 1; day <= 120; ++day) {
        const int month = 4 + (day - 1) / 30, dayOfMonth = 1 + (day - 1) % 30;
        const double T = 8.0 * std::sin(0.2 * day) + 2.0;
        const double P = day % 4 == 0 ? 25.0 : (day % 3 == 0 ? 4.0 : 0.0);
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 3; ++c) {
                t.at("temperature", r, c) = T;
                t.at("temperature_night", r, c) = T - 4.0;
                t.at("precipitation", r, c) = P;
            }
        model->computeSnowStep(24, dayOfMonth, month, 2020);
        model->finishSnowStep(24, dayOfMonth, month, 2020);
        t.model->timeStep(24, dayOfMonth, month, 2020);
        input += 4.0 * P;
        glacierMelt += model->meltFromFirn[1][1] + model->meltFromIce[1][1];
        out += t.model->subbasinWeight[1] * t.model->runoff[0][1];
    }
    ASSERT_GT(glacierMelt, 1.0);
    ASSERT_GT(out, 10.0);
    EXPECT_NEAR(input + glacierMelt, storage() - start + out, 1e-9 * (input + glacierMelt));
    model.reset();
}

TEST(SnowWithSoil, DynamicGlacierSubbasinClosesItsWaterBalance) {
    // Subbasin 1: a cell 60 % glacier at (1, 1) and three soil cells; subbasin 2 without glacier.
    SoilCatchment t({{1, 1, 2}, {1, 1, 2}});
    t.add("GlacierizedCells", 0.0).at(1, 1) = 0.6;
    t.add("GlacierCodes", N).at(1, 1) = 1.0;
    t.add("albedo", 0.2);
    t.add("landuse1", N);
    t.add("temperature", 0.0);
    t.add("temperature_night", 0.0);
    snow_test::SnowSection snow;
    snow.stepMinutes = 1440;
    snow.set(9, "3   C0");
    const std::string sections = snow.text() + snow_test::GlacierSection().dynamic(11).text() +
                                 soil_test::soilSection() + soil_test::infiltrationSection();
    t.settings.internFileName = t.dir.write("run.ctl.intern", sections);
    int error = -1;
    auto model = std::make_unique<schneemodellklasse>(error, t.diag.stream(), t.settings, nullptr, 0);
    ASSERT_EQ(error, 0) << t.console();
    model->bindInputGrids(false);
    ASSERT_EQ(t.create(sections), 0) << t.console();
    model->setSubbasinRunoff(t.model->runoff);
    model->setActive(1);

    const double g = 0.6;
    const auto storage = [&] {
        double snow = 0.0;
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 2; ++c) {
                const double part = r == 1 && c == 1 ? g : 0.0;
                snow += (1.0 - part) * (model->solid[r][c] + model->liquid[r][c]);
            }
        snow += g * (model->solidOnGlacier[1][1] + model->liquidOnGlacier[1][1] + model->firnStack.cell(1, 1)[0]);
        double glacier = 0.0;
        for (auto [Q, k] : {std::pair{model->Qice[1], model->kice_els}, std::pair{model->Qfirn[1], model->kfirn_els},
                            std::pair{model->Qsnow[1], model->ksnow_els}}) {
            const double e = std::exp(-1.0 / k);
            glacier += Q * e / (1.0 - e);
        }
        return snow + 4.0 * (g / 4.0) * glacier + soil_test::subbasinStorage(t, 1);
    };
    const double start = storage();
    double input = 0.0, out = 0.0, iceMelt = 0.0;
    for (int day = 1; day <= 120; ++day) {
        const int month = 4 + (day - 1) / 30, dayOfMonth = 1 + (day - 1) % 30;
        const double T = 8.0 * std::sin(0.2 * day) + 2.0;
        const double P = day % 4 == 0 ? 25.0 : (day % 3 == 0 ? 4.0 : 0.0);
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 3; ++c) {
                t.at("temperature", r, c) = T;
                t.at("temperature_night", r, c) = T - 4.0;
                t.at("precipitation", r, c) = P;
            }
        model->computeSnowStep(24, dayOfMonth, month, 2020);
        model->finishSnowStep(24, dayOfMonth, month, 2020);
        t.model->timeStep(24, dayOfMonth, month, 2020);
        input += 4.0 * P;
        iceMelt += g * model->meltFromIce[1][1];
        out += t.model->subbasinWeight[1] * t.model->runoff[0][1];
    }
    ASSERT_GT(iceMelt + model->meltFromFirn[1][1], 0.0);
    ASSERT_GT(out, 10.0);
    EXPECT_NEAR(input + iceMelt, storage() - start + out, 1e-9 * (input + iceMelt));
    model.reset();
}
