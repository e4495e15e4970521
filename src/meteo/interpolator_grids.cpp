#include "meteo/interpolator_grids.h"

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/grids/grid_table_entry.h"
#include "framework/run/model_object.h"

void InterpolatorGrids::lookUp(ModelObject& part, const std::string& name) {
    if (part.gridRegistry) {
        zoneGrid = part.gridRegistry->entry(1).grid;
        elevationGrid = part.gridRegistry->entry(2).grid;
    }
    rotatedXIndex = rotatedYIndex = -1;
    if (part.findGrid("RelCellArea", false) == 0) {
        failWithEntry(part.diagnostics, exit_code::kRelCellAreaMissing,
                      "FATAL: \n-----------------------------------------------------------\nKorvo-NUB no longer "
                      "works without a RelCellArea-Grid.\nIf this message appears, then something is wrong with "
                      "the code,\nso please contact the author.\n"
                      "-----------------------------------------------------------\n\n");
    }
    coordXGrid = cellXGrid = part.gridRegistry->entry(part.requireGrid("CoordX")).grid;
    coordYGrid = cellYGrid = part.gridRegistry->entry(part.requireGrid("CoordY")).grid;
    const auto optional = [&](const std::string& gridName) {
        const int index = part.findGrid(gridName, false);
        return index > 0 ? part.gridRegistry->entry(index).grid : nullptr;
    };
    // Without "MPIRegions" every cell belongs to this instance.
    mpiRegions = optional("MPIRegions");
    scalingGrid = optional("ScalingGrid_" + name);
}
