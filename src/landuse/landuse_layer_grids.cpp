#include "landuse/landuse_layer_grids.h"

#include <string>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/run/derived_grid_files.h"
#include "framework/run/part_services.h"
#include "landuse/multilayer_landuse_entry.h"

namespace {

// Table position of the cell's multilayer type; the run ends when the cell
// holds none (the code check leaves whole positions in every inside cell).
int typePosition(DiagnosticsStream* diagnostics, double value, int typeCount, int row, int column) {
    const int position = static_cast<int>(value);
    if (position == value && position >= 1 && position <= typeCount) return position;
    failWithEntry(diagnostics, exit_code::kLayerLanduseCode, "FATAL: landuse grid cell (row ", row, ", column ", column,
                  ") holds ", value, ", which is no position of the multilayer-landuse table (1 to ", typeCount, ")");
}

// Calls visit(row, column, position) for every cell inside the zone grid and of
// this instance, with the table position of its multilayer type, and
// other(row, column) for every other cell that `held` holds (all cells
// without it).
template <typename Inside, typename Outside>
void forEachCell(PartServices& services, Grid landuse, int typeCount, Inside visit, Outside other,
                 Grid held = nullptr) {
    const Grid zones = services.run.gridRegistry->entry(1).grid;
    const Grid regions = services.optionalGrid("MPIRegions");
    for (int row = 1; row <= services.run.nrows; ++row) {
        const RowRange columns =
            held ? GridMemory::storedColumns(held, row, services.run.ncols) : RowRange{1, services.run.ncols};
        for (int column = columns.first; column <= columns.last; ++column) {
            const bool inside = zones && zones[row] && zones[row][column] > services.run.nodata && landuse[row];
            const bool own = !regions || !regions[row] || regions[row][column] == services.run.instances.rank;
            if (inside && own)
                visit(row, column, typePosition(services.diagnostics(), landuse[row][column], typeCount, row, column));
            else
                other(row, column);
        }
    }
}

}  // namespace

LanduseLayers setUpLanduseLayers(PartServices& services, const MultilayerLanduseEntry* multilayerTable) {
    LanduseLayers layers;
    const int landuseIndex = services.findGrid("landuse", false);
    if (landuseIndex == 0) return layers;
    const Grid landuse = services.run.gridRegistry->entry(landuseIndex).grid;
    layers.grids.push_back(landuse);
    layers.indices.push_back(landuseIndex);

    if (!multilayerTable) {
        layers.layerCount = 1;
        layers.grids.push_back(landuse);
        layers.indices.push_back(landuseIndex);
        services.run.gridRegistry->entry(landuseIndex).gridName = "landuse1";
        return layers;
    }

    layers.layerCount = multilayerTable[1].getLayerCount();
    const int typeCount = multilayerTable[0].code;
    // Every cell is checked before any grid is made, so a failure leaves the table as it was.
    forEachCell(
        services, landuse, typeCount, [](int, int, int) {}, [](int, int) {});
    for (int j = 1; j <= layers.layerCount; ++j) {
        // Each layer grid takes the next free entry, so no entry in use is overwritten.
        const int index = freeGridIndex(services, kNoFreeGridLine);
        // A layer's land use is looked up at catchment cells only.
        const Grid layer = services.catchmentMatrix();
        const std::string name = "landuse" + std::to_string(j);
        services.registerGrid(index, name, layer, nullptr, 0, name, 0, 1, services.run.nrows);
        layers.grids.push_back(layer);
        layers.indices.push_back(index);
        layers.createdIndices.push_back(index);
    }
    refillLanduseLayers(services, layers, multilayerTable);
    return layers;
}

void refillLanduseLayers(PartServices& services, const LanduseLayers& layers,
                         const MultilayerLanduseEntry* multilayerTable) {
    if (!multilayerTable || layers.layerCount < 1) return;
    const int typeCount = multilayerTable[0].code;
    for (int j = 1; j <= layers.layerCount; ++j) {
        const Grid layer = layers.grids[j];
        forEachCell(
            services, layers.grids[0], typeCount,
            [&](int row, int column, int position) { layer[row][column] = multilayerTable[position].getLayerCode(j); },
            [&](int row, int column) { layer[row][column] = services.run.nodata; }, layer);
    }
}
