// Water is conserved: per subbasin and step the input of its soil cells
// equals the change of its storages plus its outflows (direct flow,
// interflow, baseflow, delayed baseflow).
#include <cmath>
#include <gtest/gtest.h>

#include "soil_fixture.h"

using namespace soil_test;

namespace {

// The input of the soil cells of subbasin z [mm x area] before the step.
double subbasinInput(SoilCatchment& t, int z) {
    SoilModel& m = *t.model;
    double input = 0.0;
    std::size_t k = 0;
    m.cellTable().cells.forEach([&](int r, int c) {
        const std::size_t cell = k++;
        if (m.cellTable().subbasin[cell] == z && !m.cellTable().noSoil[cell])
            input += m.cellTable().weight[cell] * m.grids().input[r][c];
    });
    return input;
}

}  // namespace

TEST(SoilWaterBalance, EverySubbasinClosesItsBalanceEveryStep) {
    // Two subbasins on 3 x 4 cells with unequal cell areas, flow travel
    // times of up to three days, solid snow on one cell and a lake cell.
    SoilCatchment t({{1, 1, 2, 2}, {1, 1, 2, 2}, {1, 2, 2, N}});
    const double areas[3][4] = {{0.5, 1.0, 2.0, 1.0}, {1.5, 1.0, 0.7, 1.2}, {1.0, 0.3, 1.0, N}};
    const double hours[3][4] = {{60, 30, 10, 40}, {20, 5, 0, 24}, {0, 3, 50, N}};
    t.add("flow_times", N);
    t.add("snowstorage_solid", 0.0);
    t.add("lake_codes", N);
    t.add("ponding_storage_top", 0.0);
    t.add("max_ponding_storage", 0.0);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 4; ++c) {
            t.at("RelCellArea", r, c) = areas[r - 1][c - 1];
            t.at("flow_times", r, c) = hours[r - 1][c - 1] * 3600.0;
            t.at("available_soil_moisture", r, c) = r == 3 && c == 2 ? 0.0 : 60.0 + 20.0 * c;  // one cell without nFK
            t.at("hydraulic_conductivity", r, c) = (r + c) * 2e-7;
        }
    t.at("snowstorage_solid", 1, 2) = 50.0;
    t.at("lake_codes", 2, 4) = 3.0;
    t.at("soil_storage", 1, 1) = 0.95;
    ASSERT_EQ(t.create(soilSection({{3, "2"}}) + infiltrationSection("1", "1440", "0.3") + "[lake_model]\n1\n1\n"), 0)
        << t.console();
    ASSERT_EQ(t.model->state().zones.maxzeit(1), 3);

    for (int day = 1; day <= 60; ++day) {
        // Storms, drizzle and dry days.
        const double amount = day % 7 == 0 ? 150.0 : (day % 3 == 0 ? 12.0 : (day % 5 == 0 ? 0.0 : 2.5));
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 4; ++c)
                if (t.at("zones", r, c) > N) t.at("precipitation", r, c) = amount * (1.0 + 0.1 * c);
        double before[3], input[3];
        for (int z = 1; z <= 2; ++z) {
            before[z] = subbasinStorage(t, z);
            input[z] = subbasinInput(t, z);
        }
        t.step(day % 28 + 1);
        SoilModel& m = *t.model;
        for (int z = 1; z <= 2; ++z) {
            const std::size_t zi = static_cast<std::size_t>(z);
            const double outflow =
                m.subbasins().weight[zi] * (m.state().QD[zi] + m.state().QI[zi] + m.state().QB[zi] + m.state().QBB[zi]);
            const double change = subbasinStorage(t, z) - before[z];
            EXPECT_NEAR(input[z], change + outflow,
                        1e-9 * (std::fabs(input[z]) + std::fabs(before[z]) + std::fabs(outflow)))
                << "day " << day << ", subbasin " << z;
            EXPECT_EQ(m.grids().runoff[0][z],
                      m.state().QD[zi] + m.state().QI[zi] + m.state().QB[zi] + m.state().QBB[zi]);
            EXPECT_TRUE(std::isfinite(m.state().SDmean[zi]));
        }
    }
    // The storms filled the soil beyond its macropore threshold.
    EXPECT_GT(t.model->state().QD[1], 0.0);
    EXPECT_GT(t.model->state().QBB[2], 0.0);
}

// Permafrost thawed to 0 m at one cell and to 5 cm at its neighbour cuts
// their root zones of 0.5 m (120 mm of field capacity): the frozen one keeps
// no field capacity, the other a tenth, the water of the rest below the
// roots. Thawed to 0.5 m again, the frozen one holds the soil's field
// capacity per metre (20 vol-%: 200 mm/m), the other its own again, each
// with its water.
TEST(SoilWaterBalance, AFrozenRootZoneHoldsNoFieldCapacity) {
    SoilCatchment t({{1, 1}});
    ASSERT_EQ(t.create(soilSection({{3, "2"}}) + infiltrationSection("1", "1440", "0.3")), 0) << t.console();
    SoilModel& m = *t.model;
    const auto water = [&](int c) {
        return m.grids().soilStorage[1][c] * m.grids().nFK[1][c] +
               m.state().inactiveSoilMoisture[1][c] * m.state().inactiveFieldCapacity[1][c];
    };
    const double before[] = {0.0, water(1), water(2)};
    m.shiftRootZoneWater({{1, 1, 0.5, 0.0}, {1, 2, 0.5, 0.05}});
    EXPECT_EQ(m.grids().nFK[1][1], 0.0);
    EXPECT_NEAR(m.grids().nFK[1][2], 12.0, 1e-12);
    m.shiftRootZoneWater({{1, 1, 0.0, 0.5}, {1, 2, 0.05, 0.5}});
    EXPECT_NEAR(m.grids().nFK[1][1], 100.0, 1e-12);
    EXPECT_NEAR(m.grids().nFK[1][2], 120.0, 1e-12);
    for (int c = 1; c <= 2; ++c) {
        EXPECT_NEAR(water(c), before[c], 1e-12) << "column " << c;
        EXPECT_TRUE(std::isfinite(m.state().SSP[1][c])) << "column " << c;
    }
}
