// Regression regions of the region-dependent interpolation: the region grid
// "regression_regions" (one region everywhere when the control file gives
// none), its region tables, and per catchment cell the weights with which the
// regressions of the cell's own region and of up to two neighbouring regions
// are blended near region borders:
//   "regression_weights1"                         weight of the own region
//   "regression_regions2", "regression_weights2"  nearest other region, its weight
//   "regression_regions3", "regression_weights3"  a third region, its weight
// The blending reaches the transition distance T [m] of
// "[region_transition_distance]" into each region.
#ifndef KORVO_CONTROLFILE_REGION_GRIDS_H
#define KORVO_CONTROLFILE_REGION_GRIDS_H

#include <vector>

#include "framework/grids/grid.h"
#include "framework/output/zone_tables.h"

class ControlFileCursor;
class PartServices;

constexpr int kMaxRegionCode = 32767;
constexpr int kMaxRegions = 30;

// The region tables, owned by the control-file reader for the whole run; the
// reader's regionTable and regionCodeMap point into them.
struct RegionTables {
    std::vector<RegionRecord> regions;  // records 0..regionCount; k: the k-th smallest code
    std::vector<int> codeMap;           // codes 0..maxRegionCode: region index, 0 for absent codes
};

// The grids of one weight computation; a grid that is none is not filled.
struct RegionWeightGrids {
    Grid regions1 = nullptr;  // the region grid
    Grid weights1 = nullptr;
    Grid regions2 = nullptr;  // with 2 or more regions
    Grid weights2 = nullptr;
    Grid regions3 = nullptr;  // with 3 or more regions
    Grid weights3 = nullptr;
};

// Builds everything: the region grid (created from the zone grid when
// missing: 1 in every catchment cell), the transition distance (returned),
// the region tables, and the weight and further region grids. Grids the
// control file provides are used as they are; created ones are written once
// ("<zone grid>.intern.r1", "<region grid>.intern.w1", ".r2", ".w2", ".r3",
// ".w3") and counted in the reader's grid count; when the switch of the
// section "[RegionalSuperposition]" is 0 they are freed after that
// (releaseStartUpGrid).
// Failures: 28 the intern file cannot be opened, 11 not closed, 17 no
// "[region_transition_distance]" or no value; those of rankRegions.
double makeRegionWeightGrids(PartServices& services, ControlFileCursor& cursor, RegionTables& tables,
                             int& readerGridCount);

// Ranks the region grid at `regionGridIndex` into `tables` and sets the
// reader's regionTable, regionCodeMap, regionCount and maxRegionCode. The
// code of a catchment cell is the integer part of its value.
// Failures: 3 a catchment cell without a code in 1..32767 (also nodata);
// 4 more than 30 regions.
void rankRegions(PartServices& services, int regionGridIndex, RegionTables& tables);

// Fills the weight grids of the catchment cells from the ranked region grid
// (services.run.zoneTables.regionCount regions) and sets nodata outside the catchment in every
// grid given. With D = T / cellsize (T not above 0 counts as 0.01 m), a cell
// looks for other regions within D cells:
//   1 region:  W1 = 1;
//   2 regions: W1 = d / 2D + 0.5 within [0.5, 1], d the truncated distance to
//              the nearest cell of region 2; W2 = 1 - W1;
//   3 or more: as for 2 while no third region is near; otherwise the inverse
//              distances to the three regions, damped towards the centre of
//              the transition zone, give W1, W2, W3 (summing to 1).
void generateRegionWeights(PartServices& services, double transitionDistance, const RegionWeightGrids& grids);

#endif
