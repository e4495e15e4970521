// One cell step through each branch of the vertical balance, the shift of
// the root zone, the infiltration excess and the slope-stability index,
// against values worked out by hand.
#include "soil/soil_cell.h"

#include <cmath>
#include <gtest/gtest.h>

#include "soil/infiltration_cell.h"

namespace {

SoilSubbasin subbasin() {
    SoilSubbasin p;
    p.SDmean = 100.0;
    p.m = 20.0;
    p.Kkorr = 1.0;
    p.SHmax = 10.0;
    p.kQI = 0.5;
    p.alpha = 0.2;
    p.Pgrenz = 5.0;
    p.Rrueck = 0.0;  // no reinfiltration unless a case sets it
    p.QDsnow = 0.25;
    p.delayedBaseflow = true;
    return p;
}

// Cell storage of soil_cell.h [mm]; SD counts as saturated-zone water.
double storage(const SoilCell& c, double nFK) { return c.SB * nFK + c.SUZ + c.SIF - c.SD - (1.0 - c.ISM) * c.IFC; }

}  // namespace

TEST(SoilCell, Branches) {
    struct Case {
        const char* what;
        SoilCell cell;
        double nFK, TIscaled, Ks, G, input;
        bool onSnow;
        double Rrueck;
        SoilCell expected;
        double direct, interflow, drainage;
    };
    const double e5 = std::exp(-5.0);  // SD 100 over m 20
    const Case cases[] = {
        // Input below Pgrenz fills the soil: SB 0.5 + 4/100; G 0 <= SD: s = 1, IFC stays 0.
        {"soil fills",
         {0.5, 0, 0, 0, 1, 0, 0, 0.5},
         100,
         0,
         2,
         0,
         4,
         false,
         0,
         {0.54, 0, 0, 100, 1, 0, 1, 0.54},
         0,
         0,
         0},
        // Above Pgrenz the rest enters the macropores: SUZ 7, drainage Ks x e^-5.
        {"macropores",
         {0.5, 0, 0, 0, 1, 0, 0, 0.5},
         100,
         0,
         2,
         0,
         12,
         false,
         0,
         {0.55, 7 - 2 * e5, 0, 100, 1, 0, 1, 0.55},
         0,
         0,
         2 * e5},
        // SD 5 below SHmax 10: SUZ 15 goes to SIF, 5 above SHmax runs off, half the rest is interflow.
        {"saturation excess",
         {0.95, 0, 0, 0, 1, 0, 0, 0.95},
         100,
         95,
         0,
         0,
         20,
         false,
         0,
         {1.0, 0, 5, 5, 1, 0, 1, 1.0},
         5,
         5,
         0},
        // Drainage Ks 1000 x e^-5 = 6.7 is more than SUZ 3 holds: capped by SUZ.
        {"drainage capped by SUZ",
         {0.5, 3, 0, 0, 1, 0, 0, 0.5},
         100,
         0,
         1000,
         0,
         0,
         false,
         0,
         {0.5, 0, 0, 100, 1, 0, 1, 0.5},
         0,
         0,
         3},
        // SD 0.05 within reach: the soil is refilled to SB 1 from the saturated zone, SSP 1.
        {"capillary rise",
         {0.3, 0, 0, 0, 1, 0, 0, 0.3},
         100,
         99.95,
         0,
         200,
         0,
         false,
         0,
         {1.0, 0, 0, 70.05, 1, 0, 1, 1.0},
         0,
         0,
         0},
        // Snow takes a quarter of the input as direct runoff.
        {"snow share",
         {0.5, 0, 0, 0, 1, 0, 0, 0.5},
         100,
         0,
         0,
         0,
         4,
         true,
         0,
         {0.53, 0, 0, 100, 1, 0, 1, 0.53},
         1,
         0,
         0},
        // Reinfiltration: SIF 4 <= D 50: 4 x 4/10 x 0.5 = 0.8 back into the soil; G = 0 here.
        {"reinfiltration",
         {0.5, 0, 4, 0, 1, 0, 0, 0.5},
         100,
         0,
         0,
         0,
         0,
         false,
         0.5,
         {0.508, 0, 1.6, 100, 1, 0, 1, 0.508},
         0,
         1.6,
         0},
        // Out of capillary reach (G 50, s = -1) the overflow e = 3 mm fills the
        // inactive capacity IFC 20 at ISM 0.95: ISM 1.1, so 0.1 x 20 = 2 mm go on to SUZ.
        {"inactive overflow",
         {0.98, 0, 0, 0, 0.95, 20, 1, 0.98},
         100,
         0,
         0,
         50,
         12,
         false,
         0,
         {1.0, 7 + 2, 0, 100, 1, 0, -1, 1.0},
         0,
         0,
         0},
    };
    for (const Case& c : cases) {
        SoilSubbasin p = subbasin();
        p.Rrueck = c.Rrueck;
        SoilCell cell = c.cell;
        cell.SD = p.SDmean - c.TIscaled;
        double input = c.input;
        const double before = storage(cell, c.nFK);
        const double inputBefore = input;
        const SoilCellFlows f = stepSoilCell(cell, p, c.nFK, c.TIscaled, c.Ks, c.G, input, c.onSnow, 0.0);
        EXPECT_NEAR(cell.SB, c.expected.SB, 1e-12) << c.what;
        EXPECT_NEAR(cell.SUZ, c.expected.SUZ, 1e-12) << c.what;
        EXPECT_NEAR(cell.SIF, c.expected.SIF, 1e-12) << c.what;
        EXPECT_NEAR(cell.SD, c.expected.SD, 1e-12) << c.what;
        EXPECT_NEAR(cell.ISM, c.expected.ISM, 1e-12) << c.what;
        EXPECT_NEAR(cell.IFC, c.expected.IFC, 1e-12) << c.what;
        EXPECT_NEAR(cell.SSP, c.expected.SSP, 1e-12) << c.what;
        EXPECT_NEAR(cell.SBold, c.expected.SBold, 1e-12) << c.what;
        EXPECT_NEAR(f.direct, c.direct, 1e-12) << c.what;
        EXPECT_NEAR(f.interflow, c.interflow, 1e-12) << c.what;
        EXPECT_NEAR(f.drainage, c.drainage, 1e-12) << c.what;
        EXPECT_NEAR(f.recharge, 0.2 * (cell.SD < 0 ? 1.0 : std::exp(-cell.SD / 20.0)), 1e-15) << c.what;
        // The capillary exchange with the saturated zone counts in SD.
        EXPECT_NEAR(inputBefore, storage(cell, c.nFK) - before + f.direct + f.interflow + f.drainage, 1e-12) << c.what;
    }
}

TEST(SoilCell, ZeroCapillaryReachNeverMakesTheInactiveCapacityNegative) {
    SoilSubbasin p = subbasin();
    SoilCell cell{0.5, 0, 0, 0, 0.5, 10, 0.2, 0.5};
    double input = 0.0;
    stepSoilCell(cell, p, 100.0, 0.0, 0.0, 0.0, input, false, 0.0);
    EXPECT_EQ(cell.IFC, 0.0);
    // Its empty half joined the deficit: SD 100 + 5.
    EXPECT_EQ(cell.SD, 105.0);
}

TEST(SoilCell, CellWithoutFieldCapacityPassesItsInputOn) {
    SoilSubbasin p = subbasin();
    SoilCell cell{0.5, 0, 0, 0, 1, 0, 0, 0.5};
    double input = 4.0;
    const SoilCellFlows f = stepSoilCell(cell, p, 0.0, 0.0, 0.0, 300.0, input, false, 0.0);
    EXPECT_EQ(cell.SB, 0.5);
    EXPECT_EQ(cell.SUZ, 4.0);
    EXPECT_TRUE(std::isfinite(cell.SD));
    EXPECT_EQ(f.direct, 0.0);
}

TEST(SoilCell, NegativeDeficitDrainsAndRechargesWithoutTheDepthFactor) {
    SoilSubbasin p = subbasin();
    SoilCell cell{1.0, 10, 0, 0, 1, 0, 0, 1.0};
    double input = 0.0;
    const SoilCellFlows f = stepSoilCell(cell, p, 100.0, 150.0, 2.0, 0.0, input, false, 0.0);
    EXPECT_EQ(cell.SD, -50.0);
    EXPECT_EQ(f.recharge, 0.2);
    // A saturated cell passes its SUZ on to the interflow storage: nothing left to drain.
    EXPECT_EQ(f.drainage, 0.0);
    EXPECT_EQ(f.interflow, 5.0);
}

// Roots 0.01 m deeper in three cells, 0.01 m shallower in one, each with
// SB 0.5, ISM 0.8 and SSP 0.5.
TEST(RootZoneShift, WaterFollowsTheRootDepth) {
    struct Case {
        const char* what;
        double nFK, IFC, before, after;
        RootZoneCell expected;
        double gainedFromSaturation;  // [mm]
    };
    const Case cases[] = {
        {"the deeper roots take 1 mm at 0.8 from the 10 mm below them",
         30,
         10,
         0.30,
         0.31,
         {15.8 / 31, 31, 9, 0.8, 1 - 0.5 * 30 / 31, 15.8 / 31},
         0.0},
        {"only 0.5 mm below: the missing 0.5 mm counts as saturated",
         30,
         0.5,
         0.30,
         0.31,
         {15.9 / 31, 31, 0, 1, 1 - 0.5 * 30 / 31, 15.9 / 31},
         0.5},
        {"1 mm at 0.5 goes below the withdrawing roots",
         110,
         10,
         1.10,
         1.09,
         {0.5, 109, 11, 8.5 / 11, 1 - 0.5 * 110 / 109, 0.5},
         0.0},
        {"no field capacity, no water to move", 0, 10, 0.30, 0.31, {0.5, 0, 10, 0.8, 0.5, 0}, 0.0},
        {"an unchanged root zone moves nothing", 30, 10, 0.30, 0.30, {0.5, 30, 10, 0.8, 0.5, 0}, 0.0},
        {"a depth without data moves nothing", 30, 10, -9999.0, 0.31, {0.5, 30, 10, 0.8, 0.5, 0}, 0.0},
        // Frozen to the surface: all 30 mm of capacity, 15 mm at 0.5, go
        // below the roots; from no depth the capacity comes back by the
        // soil's 100 mm per metre, filled from below.
        {"cut to no depth", 30, 10, 0.30, 0.0, {0.5, 0, 40, 23.0 / 40, 1, 0.5}, 0.0},
        {"from no depth", 0, 40, 0.0, 0.31, {0.8, 31, 9, 0.8, 1, 0.8}, 0.0},
        {"from no depth, more than the soil below holds", 0, 10, 0.0, 0.31, {29.0 / 31, 31, 0, 1, 1, 29.0 / 31}, 21.0},
    };
    for (const Case& c : cases) {
        RootZoneCell cell{0.5, c.nFK, c.IFC, 0.8, 0.5, 0.0};
        const double water = cell.SB * cell.nFK + cell.ISM * cell.IFC;
        const bool moved = shiftRootZone(cell, c.before, c.after, 100.0, -9999.0);
        EXPECT_EQ(moved, c.expected.nFK != c.nFK) << c.what;
        const char* const names[] = {"SB", "nFK", "IFC", "ISM", "SSP", "SBold"};
        const double actual[] = {cell.SB, cell.nFK, cell.IFC, cell.ISM, cell.SSP, cell.SBold};
        const RootZoneCell& e = c.expected;
        const double expected[] = {e.SB, e.nFK, e.IFC, e.ISM, e.SSP, e.SBold};
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-12) << c.what << ": " << names[i];
        EXPECT_NEAR(cell.SB * cell.nFK + cell.ISM * cell.IFC, water + c.gainedFromSaturation, 1e-12) << c.what;
    }
}

// Permafrost cuts the root zone to the thaw depth in the day's steps and the
// day's land use deepens it again: with the water moved both ways, a week of
// such days leaves the field capacity where it was (not grown by the ratio
// of the depths each day) and the water where it was.
TEST(RootZoneShift, ARootZoneCutToTheThawDepthAndDeepenedAgainKeepsItsFieldCapacity) {
    RootZoneCell cell{0.5, 50, 100, 0.8, 0.5, 0.0};
    const double water = cell.SB * cell.nFK + cell.ISM * cell.IFC;
    for (int day = 1; day <= 7; ++day) {
        const double thawDepth = 0.001 * day;  // [m]
        EXPECT_TRUE(shiftRootZone(cell, 0.5, thawDepth, 100.0, -9999.0)) << day;
        EXPECT_NEAR(cell.nFK, 50 * thawDepth / 0.5, 1e-9) << day;
        EXPECT_TRUE(shiftRootZone(cell, thawDepth, 0.5, 100.0, -9999.0)) << day;
        EXPECT_NEAR(cell.nFK, 50, 1e-9) << day;
        EXPECT_NEAR(cell.IFC, 100, 1e-9) << day;
        EXPECT_NEAR(cell.SB * cell.nFK + cell.ISM * cell.IFC, water, 1e-9) << day;
    }
}

// The roots of a cell of 250 mm field capacity (SB 0.6) withdraw to a
// twentieth (the permafrost's thaw depth cutting 1.0 m to 0.05 m): 237.5 mm
// of capacity holding 142.5 mm of water go below them. The step's capillary
// rule then finds that store within reach of the saturated zone, or out of
// it, or the reach 0; in each branch the cell's water, counted as deficits
// below saturation (the empty root zone, the empty inactive store, the
// deficit; the field capacity below the roots full), closes its balance
// over the cut, the step and the roots' return, and the water of the store
// either stays in it or joins the saturated zone.
TEST(RootZoneShift, WaterTheRootsLeaveBelowThemClosesTheBalanceInEveryCapillaryBranch) {
    struct Case {
        const char* what;
        double SDmean, G;  // [mm]
        double IFCafterStep;
    };
    const Case cases[] = {
        {"deep saturated zone: the store stays out of reach", 500, 5, 237.5},
        {"the rule for G <= SD cuts the store to t = nFK (SD/G - 1)", 30, 5, 12.5 * (30.0 / 5.0 - 1.0)},
        {"within reach (G > SD): the store joins the saturated zone", 30, 40, 0},
        {"no reach: the store joins the saturated zone", 30, 0, 0},
    };
    for (const Case& c : cases) {
        SoilSubbasin p = subbasin();
        p.SDmean = c.SDmean;
        RootZoneCell roots{0.6, 250, 0, 1, 1, 0.6};
        // Deficits below saturation [mm] of the root zone and the store, and the deficit SD.
        const auto deficits = [](const RootZoneCell& r, const SoilCell& s) {
            return -(1.0 - r.SB) * r.nFK - (1.0 - r.ISM) * r.IFC + s.SUZ + s.SIF - s.SD;
        };
        SoilCell cell{roots.SB, 0, 0, c.SDmean, roots.ISM, roots.IFC, roots.SSP, roots.SBold};
        const double before = deficits(roots, cell);
        ASSERT_TRUE(shiftRootZone(roots, 1.0, 0.05, 250.0, -9999.0)) << c.what;
        EXPECT_NEAR(roots.IFC, 237.5, 1e-9) << c.what;
        EXPECT_NEAR(roots.ISM * roots.IFC, 142.5, 1e-9) << c.what;
        cell = SoilCell{roots.SB, 0, 0, c.SDmean, roots.ISM, roots.IFC, roots.SSP, roots.SBold};
        EXPECT_NEAR(deficits(roots, cell), before, 1e-9) << c.what;
        double input = 0.0;
        const SoilCellFlows f = stepSoilCell(cell, p, roots.nFK, 0.0, 0.0, c.G, input, false, 0.0);
        EXPECT_NEAR(cell.IFC, c.IFCafterStep, 1e-9) << c.what;
        roots = RootZoneCell{cell.SB, roots.nFK, cell.IFC, cell.ISM, cell.SSP, cell.SBold};
        const double outflows = f.direct + f.interflow + f.drainage;
        EXPECT_NEAR(deficits(roots, cell) + outflows, before, 1e-9) << c.what;
        ASSERT_TRUE(shiftRootZone(roots, 0.05, 1.0, 250.0, -9999.0)) << c.what;
        EXPECT_NEAR(roots.nFK, 250, 1e-9) << c.what;
        EXPECT_NEAR(deficits(roots, cell) + outflows, before, 1e-9) << c.what;
    }
}

TEST(RootZoneShift, AStorageWithoutDataStaysAsItIs) {
    for (int storage = 0; storage < 4; ++storage) {
        RootZoneCell cell{0.5, 30, 10, 0.8, 0.5, 0.0};
        double* const values[] = {&cell.SB, &cell.IFC, &cell.ISM, &cell.SSP};
        *values[storage] = -9999.0;
        const RootZoneCell before = cell;
        EXPECT_FALSE(shiftRootZone(cell, 0.30, 0.31, 100.0, -9999.0)) << storage;
        EXPECT_EQ(cell.nFK, before.nFK) << storage;
        EXPECT_EQ(cell.SB, before.SB) << storage;
    }
}

TEST(InfiltrationCell, GreenAmptExample) {
    // Input 10 mm, Ks 5 mm, B = f x psi = 0.01 x 200 = 2 mm, marker 0:
    // C = 2 / 10 / (2 - 1) = 0.2, D = 4, F = sqrt(32) + 2, P = 0.3.
    double v = 10.0, marker = 0.0;
    const double excess = infiltrateCell(v, 5.0, 0.01, 200.0, 0.3, marker);
    const double F = std::sqrt(32.0) + 2.0;
    EXPECT_NEAR(excess, (10.0 - F) * 0.7, 1e-12);
    EXPECT_NEAR(excess, 1.640, 5e-4);
    EXPECT_NEAR(v, 8.360, 5e-4);
    EXPECT_NEAR(v + excess, 10.0, 1e-12);
    EXPECT_EQ(marker, 1.0);
    // The next step ponds at once (C = 0): D = 5, F = sqrt(6.25 + 20) + 2.5.
    v = 10.0;
    const double next = infiltrateCell(v, 5.0, 0.01, 200.0, 0.3, marker);
    EXPECT_NEAR(next, (10.0 - (std::sqrt(26.25) + 2.5)) * 0.7, 1e-12);
}

TEST(InfiltrationCell, NoExcess) {
    struct Case {
        const char* what;
        double v, Ks, f, P, marker;
        double excess, v_after, marker_after;
    };
    const Case cases[] = {
        {"input equal to Ks resets the marker", 5, 5, 0.01, 0.3, 1, 0, 5, 0},
        {"no conductivity", 5, 0, 0.01, 0.3, 1, 0, 5, 0},
        {"no fillable porosity", 10, 5, 0, 0.3, 0, 0, 10, 0},
        {"ponding later than the step", 6, 5, 0.1, 0.3, 0, 0, 6, 0},  // C = 20 / 6 / 0.2 > 1
        {"P = 1 returns the whole excess", 10, 5, 0.01, 1.0, 0, 0, 10, 1},
    };
    for (const Case& c : cases) {
        double v = c.v, marker = c.marker;
        EXPECT_NEAR(infiltrateCell(v, c.Ks, c.f, 200.0, c.P, marker), c.excess, 1e-12) << c.what;
        EXPECT_NEAR(v, c.v_after, 1e-12) << c.what;
        EXPECT_EQ(marker, c.marker_after) << c.what;
    }
}

TEST(SlopeStability, IndexOfOneCell) {
    // 30 degrees, 1 m soil, 1800 kg/m3, friction 0.5 rad, cohesion 2000 + 1000 Pa,
    // n_f 0.1, SD 50 mm: water 0.5 m above the base.
    const double beta = 30.0 * 3.14159265359 / 180.0;
    const double expected =
        (std::cos(beta) * (1.0 - 0.5 * 999.7 / 1800.0) * std::tan(0.5) + 3000.0 / (1.0 * 9.81 * 1800.0)) /
        std::sin(beta);
    EXPECT_NEAR(slopeStabilityIndex(30, 1, 1800, 0.5, 2000, 1000, 0.1, 50), expected, 1e-12);
    EXPECT_NEAR(expected, 1.0233, 1e-4);
    // Saturated (SD < 0) counts no water height.
    EXPECT_NEAR(slopeStabilityIndex(30, 1, 1800, 0.5, 2000, 1000, 0.1, -5),
                (std::cos(beta) * std::tan(0.5) + 3000.0 / (9.81 * 1800.0)) / std::sin(beta), 1e-12);
    for (double slope : {0.0, 90.0, 120.0}) EXPECT_EQ(slopeStabilityIndex(slope, 1, 1800, 0.5, 0, 0, 0.1, 50), -1.0);
    EXPECT_EQ(slopeStabilityIndex(30, 0, 1800, 0.5, 0, 0, 0.1, 50), -1.0);
}
