// A glacier subbasin with the snow and the soil model together: the water of
// its glacier cell leaves through the glacier outflow storages, that of its
// soil cells through the soil model, and both reach the subbasin's runoff
// entry, so its water balance closes over many days; with static glaciers
// and with a partly glacierized cell of a dynamic glacier.
#include <cmath>
#include <gtest/gtest.h>

#include "snow/snow_test_support.h"
#include "soil/soil_fixture.h"

using soil_test::N;
using soil_test::SoilCatchment;

namespace {

// Snow with `glacierSection` and soil over subbasin 1 ((1..2, 1..2)) and
// subbasin 2, daily steps; the glacier grids are added by the caller.
std::unique_ptr<SnowModel> startSnowAndSoil(SoilCatchment& t, const std::string& glacierSection) {
    t.add("albedo", 0.2);
    t.add("landuse1", N);
    t.add("temperature", 0.0);
    t.add("temperature_night", 0.0);
    snow_test::SnowSection snow;
    snow.stepMinutes = 1440;
    snow.set(9, "3   C0");
    const std::string sections =
        snow.text() + glacierSection + soil_test::soilSection() + soil_test::infiltrationSection();
    t.settings.internFileName = t.dir.write("run.ctl.intern", sections);
    auto model = std::make_unique<SnowModel>(t.diag.stream(), t.settings, t.tables, nullptr, 0);
    model->bindInputGrids(false);
    EXPECT_EQ(t.create(sections), 0) << t.console();
    EXPECT_EQ(t.model->grids().input, model->grids().outflow.get());
    model->setSubbasinRunoff(t.model->grids().runoff);
    model->setActive(1);
    return model;
}

// Day 1..120 from 1 April: snow, then soil. Returns the precipitation [mm].
double runDay(SoilCatchment& t, SnowModel& model, int day) {
    const int month = 4 + (day - 1) / 30, dayOfMonth = 1 + (day - 1) % 30;
    const double T = 8.0 * std::sin(0.2 * day) + 2.0;
    const double P = day % 4 == 0 ? 25.0 : (day % 3 == 0 ? 4.0 : 0.0);
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 3; ++c) {
            t.at("temperature", r, c) = T;
            t.at("temperature_night", r, c) = T - 4.0;
            t.at("precipitation", r, c) = P;
        }
    model.computeSnowStep(StepDate{2020, month, dayOfMonth, 24});
    model.finishSnowStep(StepDate{2020, month, dayOfMonth, 24});
    t.model->timeStep(StepDate{2020, month, dayOfMonth, 24});
    return P;
}

// Subbasin 1: a cell 60 % glacier at (1, 1) with glacier method `method`
// and three soil cells; subbasin 2 without glacier.
void expectDynamicGlacierBalance(int method) {
    SoilCatchment t({{1, 1, 2}, {1, 1, 2}});
    t.add("GlacierizedCells", 0.0).at(1, 1) = 0.6;
    t.add("GlacierCodes", N).at(1, 1) = 1.0;
    t.add("global_radiation", 0.2);  // the radiation of glacier melt (method 13)
    auto model = startSnowAndSoil(t, snow_test::GlacierSection().dynamic(method).text());
    ASSERT_TRUE(model);

    const double g = 0.6;
    const auto storage = [&] {
        double snow = 0.0;
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 2; ++c) {
                const double part = r == 1 && c == 1 ? g : 0.0;
                snow += (1.0 - part) * (model->state().solid[r][c] + model->state().liquid[r][c]);
            }
        const SnowState& state = model->state();
        snow += g * (state.glacier.solidOnGlacier[1][1] + state.glacier.liquidOnGlacier[1][1] +
                     state.glacier.firnStack.cell(1, 1)[0]);
        return snow + 4.0 * (g / 4.0) * snow_test::outflowStorageContent(*model, 1) + soil_test::subbasinStorage(t, 1);
    };
    const double start = storage();
    double input = 0.0, out = 0.0, iceMelt = 0.0, firnMelt = 0.0;
    for (int day = 1; day <= 120; ++day) {
        input += 4.0 * runDay(t, *model, day);
        iceMelt += g * model->grids().glaciers.meltFromIce[1][1];
        firnMelt += g * model->grids().glaciers.meltFromFirn[1][1];
        out += t.model->subbasins().weight[1] * t.model->grids().runoff[0][1];
    }
    ASSERT_GT(iceMelt + firnMelt, 1.0);
    ASSERT_GT(out, 10.0);
    EXPECT_NEAR(input + iceMelt, storage() - start + out, 1e-9 * (input + iceMelt));
    model.reset();
}

}  // namespace

TEST(SnowWithSoil, GlacierSubbasinClosesItsWaterBalance) {
    // Subbasin 1: a firn cell at (1, 1) and three soil cells; subbasin 2 without glacier.
    SoilCatchment t({{1, 1, 2}, {1, 1, 2}});
    t.add("ice_firn", N).at(1, 1) = 2.0;
    auto model = startSnowAndSoil(t, snow_test::GlacierSection().text());
    ASSERT_TRUE(model);

    const double W = 0.25;  // one glacier cell of four
    const auto storage = [&] {
        double snowCells = 0.0;
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 2; ++c) snowCells += model->state().solid[r][c] + model->state().liquid[r][c];
        return snowCells + 4.0 * W * snow_test::outflowStorageContent(*model, 1) + soil_test::subbasinStorage(t, 1);
    };
    const double start = storage();
    double input = 0.0, out = 0.0, glacierMelt = 0.0;
    for (int day = 1; day <= 120; ++day) {
        input += 4.0 * runDay(t, *model, day);
        glacierMelt += model->grids().glaciers.meltFromFirn[1][1] + model->grids().glaciers.meltFromIce[1][1];
        out += t.model->subbasins().weight[1] * t.model->grids().runoff[0][1];
    }
    ASSERT_GT(glacierMelt, 1.0);
    ASSERT_GT(out, 10.0);
    EXPECT_NEAR(input + glacierMelt, storage() - start + out, 1e-9 * (input + glacierMelt));
    model.reset();
}

TEST(SnowWithSoil, DynamicGlacierSubbasinClosesItsWaterBalance) {
    // Glacier snow by degree days (11) and by the snow method in a night and
    // a day part (13).
    for (int method : {11, 13}) {
        SCOPED_TRACE(method);
        expectDynamicGlacierBalance(method);
    }
}
