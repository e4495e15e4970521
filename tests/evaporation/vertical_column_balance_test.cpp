// The whole vertical column of a cell conserves water: over two months of
// daily steps the precipitation on every subbasin equals the evaporation
// (interception, canopy snow, transpiration, soil) plus the soil model's
// runoff plus the change of every storage (interception, canopy snow load,
// soil and groundwater), for interception after and before the snow model
// and with the snow canopy. The parts are stepped in the order of a run:
// potential evapotranspiration (with the daily temperature cycle on every
// step, put back before the next as a run does), snow evaporation,
// interception, soil, real evapotranspiration.
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "evaporation/evaporation_test_support.h"
#include "evaporation/evapotranspiration.h"
#include "evaporation/interception.h"
#include "evaporation/interception_test_support.h"
#include "landuse/landuse_entry.h"
#include "soil/soil_fixture.h"

using namespace soil_test;

namespace {

struct Column {
    SoilCatchment t{{{1, 1, 2}, {1, 2, 2}}};
    std::vector<LanduseEntry> landuse = std::vector<LanduseEntry>(2);
    std::unique_ptr<Evapotranspiration> evaporation;
    std::unique_ptr<Interception> interception;

    explicit Column(int method) {
        landuse[0].code = 1;
        landuse[1].code = 10;
        const struct {
            const char* name;
            double value;
        } grids[] = {{"landuse1", 1.0},
                     {"leaf_area_index1", 5.0},
                     {"vegetation_coverage_degree1", 0.8},
                     {"SurfaceCanopyResistance1", 60.0},
                     {"SurfaceIntercepResistance1", 10.0},
                     {"RoughnessLength1", 1.0},
                     {"SurfaceEvaporationResistance", 100.0},
                     {"albedo", 0.2},
                     {"temperature", 5.0},
                     {"temperature_night", 5.0},
                     {"global_radiation", 3000.0},
                     {"wind_speed", 2.0},
                     {"vapor_pressure", 6.0},
                     {"air_pressure", 950.0},
                     {"air_humidity", 0.7}};
        for (const auto& g : grids) t.add(g.name, g.value);
        for (int r = 1; r <= t.rows; ++r)
            for (int c = 1; c <= t.columns; ++c) {
                t.at("available_soil_moisture", r, c) = 40.0 + 30.0 * c;
                t.at("RelCellArea", r, c) = 0.5 + 0.25 * (r + c);
                t.at("leaf_area_index1", r, c) = 1.0 + r + c;
            }
        t.at("available_soil_moisture", 2, 1) = 0.0;  // a cell without plant-available water
        t.tables.landuse = landuse.data();
        t.settings.latitude = 47.0;
        t.settings.longitude = 9.5;
        t.settings.referenceMeridian = 15.0;

        const std::string sections = evaporation_test::Section().text(1, 1440) +
                                     interception_test::InterceptionSection(method).text() + soilSection() +
                                     infiltrationSection();
        t.settings.internFileName = t.dir.write("run.ctl.intern", sections);
        evaporation = std::make_unique<Evapotranspiration>(t.diag.stream(), t.settings, t.tables, nullptr, 0);
        interception = std::make_unique<Interception>(t.diag.stream(), t.settings, t.tables, nullptr, 0);
        interception->setSnowThresholds(0.0, 1.0);
        evaporation->connectInterception();
        EXPECT_EQ(t.create(sections), 0) << t.console();
        evaporation->connectSoilStorage();
    }
    ~Column() {
        t.model.reset();
        interception.reset();
        evaporation.reset();
    }

    // f(row, column, subbasin, weight) for every soil cell.
    template <class F>
    void forCells(F&& f) {
        SoilModel& m = *t.model;
        std::size_t k = 0;
        m.cellTable().cells.forEach([&](int r, int c) {
            const std::size_t cell = k++;
            if (!m.cellTable().noSoil[cell]) f(r, c, m.cellTable().subbasin[cell], m.cellTable().weight[cell]);
        });
    }
    double grid(const char* name, int r, int c) {
        const int index = t.settings.gridRegistry->find(name, false);
        return index > 0 ? t.settings.gridRegistry->entry(index).grid[r][c] : 0.0;
    }
    // Interception storage and canopy snow of subbasin z [mm x area].
    double canopyStorage(int z) {
        double s = 0.0;
        forCells([&](int r, int c, int cz, double w) {
            if (cz == z) s += w * (grid("interception_storage0", r, c) + grid("Snow_canopy_load", r, c));
        });
        return s;
    }
    double sumOf(int z, std::initializer_list<const char*> names) {
        double s = 0.0;
        forCells([&](int r, int c, int cz, double w) {
            if (cz != z) return;
            for (const char* name : names) s += w * grid(name, r, c);
        });
        return s;
    }
};

}  // namespace

TEST(VerticalColumn, WaterIsConservedForEveryInterceptionOrder) {
    for (const int method : {1, 11, 21}) {
        Column col(method);
        ASSERT_TRUE(col.t.model) << method;
        double largest[4] = {};    // of interception, transpiration, soil evaporation, runoff
        double largestLoad = 0.0;  // of the canopy snow
        for (int step = 0; step < 60; ++step) {
            const int day = step % 28 + 1;
            const double amount = step % 9 == 0 ? 60.0 : (step % 4 == 0 ? 0.0 : 1.5 + step % 3);
            const double temperature = -6.0 + (step % 13) * 1.5;
            // As the run does before each step: the daily temperature cycle
            // of the last step is taken back, and this step's runs afresh.
            col.t.settings.gridRegistry->inPlaceAdjustments.restore();
            for (int r = 1; r <= col.t.rows; ++r)
                for (int c = 1; c <= col.t.columns; ++c) {
                    col.t.at("precipitation", r, c) = amount * (1.0 + 0.2 * c);
                    col.t.at("temperature", r, c) = col.t.at("temperature_night", r, c) = temperature;
                }
            double before[3], input[3];
            for (int z = 1; z <= 2; ++z) {
                before[z] = subbasinStorage(col.t, z) + col.canopyStorage(z);
                input[z] = col.sumOf(z, {"precipitation"});
            }
            col.evaporation->computePotentialEvapotranspiration(StepDate{2020, 6, day, 24});
            // The daily cycle ran: the day warmer, the night cooler.
            for (int r = 1; r <= col.t.rows; ++r)
                for (int c = 1; c <= col.t.columns; ++c) {
                    EXPECT_GT(col.t.at("temperature", r, c), temperature) << "step " << step;
                    EXPECT_LT(col.t.at("temperature_night", r, c), temperature) << "step " << step;
                }
            col.evaporation->computeSnowEvaporation(StepDate{2020, 6, day, 24});
            col.interception->timeStep(StepDate{2020, 6, day, 24});
            col.t.model->timeStep(StepDate{2020, 6, day, 24});
            col.evaporation->computeRealEvapotranspiration(StepDate{2020, 6, day, 24});

            SoilModel& m = *col.t.model;
            for (int z = 1; z <= 2; ++z) {
                const std::size_t zi = static_cast<std::size_t>(z);
                const double runoff = m.subbasins().weight[zi] *
                                      (m.state().QD[zi] + m.state().QI[zi] + m.state().QB[zi] + m.state().QBB[zi]);
                const double evaporated = col.sumOf(
                    z, {"interception_evaporation0", "Snow_canopy_sublim", "real_transpiration1", "real_evaporation"});
                const double change = subbasinStorage(col.t, z) + col.canopyStorage(z) - before[z];
                EXPECT_NEAR(input[z], evaporated + runoff + change,
                            1e-9 * (std::fabs(input[z]) + std::fabs(before[z]) + runoff + evaporated))
                    << "method " << method << ", step " << step << ", subbasin " << z;
                // The total of the cell's evapotranspiration holds the parts.
                EXPECT_NEAR(col.sumOf(z, {"real_transpiration0"}),
                            col.sumOf(z, {"interception_evaporation0", "real_transpiration1", "real_evaporation",
                                          "snow_evaporation"}),
                            1e-9);
                largest[0] = std::max(largest[0], col.sumOf(z, {"interception_evaporation0"}));
                largest[1] = std::max(largest[1], col.sumOf(z, {"real_transpiration1"}));
                largest[2] = std::max(largest[2], col.sumOf(z, {"real_evaporation"}));
                largest[3] = std::max(largest[3], runoff);
                largestLoad = std::max(largestLoad, col.sumOf(z, {"Snow_canopy_load"}));
            }
        }
        // Every path carried water.
        for (double value : largest) EXPECT_GT(value, 0.0) << method;
        EXPECT_EQ(largestLoad > 0.0, method == 21) << method;
    }
}
