// Every grid an interpolator reads or writes, looked up or made once at
// set-up (never by name inside the step), with its grid-table entry where
// the interpolator registers it.
#ifndef KORVO_METEO_INTERPOLATOR_GRIDS_H
#define KORVO_METEO_INTERPOLATOR_GRIDS_H

#include <string>

#include "framework/grids/grid.h"

class PartServices;

struct InterpolatorGrids {
    // Looks up the grids of the set-up in the grid registry: zones and
    // elevation (entries 1 and 2), "RelCellArea" (missing: exit 74),
    // "CoordX" and "CoordY" (missing: FATAL entry, exit 33) and the optional
    // "MPIRegions" and "ScalingGrid_<name>". The result, rotated and
    // scenario grids are bound where they are made.
    void lookUp(PartServices& services, const std::string& name);

    // "<name>": the result [unit of the variable], own rows (method 9: all
    // rows), registered at ownIndex and written every step.
    int ownIndex = 0;
    Grid resultGrid = nullptr;
    Grid secondResultGrid = nullptr;  // method 8: resampled gradients of the second file, own rows, not registered

    Grid zoneGrid = nullptr;       // grid-table entry 1: zone codes, read
    Grid elevationGrid = nullptr;  // grid-table entry 2 [m], read
    Grid coordXGrid = nullptr;     // "CoordX", "CoordY": cell centres [m], read
    Grid coordYGrid = nullptr;
    Grid mpiRegions = nullptr;   // "MPIRegions" (instance of each cell), or none; read
    Grid scalingGrid = nullptr;  // "ScalingGrid_<name>" [-] when registered; read

    // With anisotropy "CoordXRot_<name>", "CoordYRot_<name>": the cell
    // centres in the rotated frame [m], made and registered at the indices.
    int rotatedXIndex = -1;
    int rotatedYIndex = -1;
    // The cell centres inverse distance weighting works with: "CoordX" and
    // "CoordY", or the rotated grids with anisotropy.
    Grid cellXGrid = nullptr;
    Grid cellYGrid = nullptr;

    // Scenario methods 5 and 6: "scenariogrid_<name>", the monthly change
    // read from its file, registered at scenarioGridIndex.
    Grid scenarioGrid = nullptr;
    std::string scenarioGridName;
    int scenarioGridIndex = 0;
};

#endif
