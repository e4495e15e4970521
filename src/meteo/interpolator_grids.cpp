/*
 * Binds an interpolator's input grids once at set-up, so that the cell loops can index them
 * directly. It has to run before buildRotatedCoordinateGrids, which reads the cell centres bound
 * here.
 */
#include "meteo/interpolator_grids.h"

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/grids/grid_table_entry.h"
#include "framework/run/part_services.h"

void InterpolatorGrids::lookUp(PartServices& services, const std::string& name) {
    if (services.run.gridRegistry) {
        zoneGrid = services.run.gridRegistry->entry(1).grid;
        elevationGrid = services.run.gridRegistry->entry(2).grid;
    }
    // Reset to "not registered"; a call after the rotated grids are made would lose their indices.
    rotatedXIndex = rotatedYIndex = -1;
    if (services.findGrid("RelCellArea", false) == 0) {
        failWithEntry(services.diagnostics(), exit_code::kRelCellAreaMissing,
                      "FATAL: \n-----------------------------------------------------------\nKorvo-NUB no longer "
                      "works without a RelCellArea-Grid.\nIf this message appears, then something is wrong with "
                      "the code,\nso please contact the author.\n"
                      "-----------------------------------------------------------\n\n");
    }
    // Both members share one grid until anisotropy redirects cellXGrid to the rotated one;
    // coordXGrid keeps the unrotated centres.
    coordXGrid = cellXGrid = services.run.gridRegistry->entry(services.requireGrid("CoordX")).grid;
    coordYGrid = cellYGrid = services.run.gridRegistry->entry(services.requireGrid("CoordY")).grid;
    const auto optional = [&](const std::string& gridName) {
        const int index = services.findGrid(gridName, false);
        // An index of 0 gives null, so readers test the grid first, as chooseLookupStations does
        // with mpiRegions.
        return index > 0 ? services.run.gridRegistry->entry(index).grid : nullptr;
    };
    // Without "MPIRegions" every cell belongs to this instance.
    mpiRegions = optional("MPIRegions");
    scalingGrid = optional("ScalingGrid_" + name);
}
