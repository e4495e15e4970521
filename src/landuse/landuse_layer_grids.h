// The vegetation layers of the cells: one grid per layer, "landuse1" for the
// first layer and so on, holding for every cell the land-use table position of
// that layer (nodata where the cell has no land use in the layer or lies
// outside the catchment). The vegetation parameter grids, evapotranspiration,
// interception and snow work layer by layer on these grids.
#ifndef KORVO_CONTROLFILE_LANDUSE_LAYER_GRIDS_H
#define KORVO_CONTROLFILE_LANDUSE_LAYER_GRIDS_H

#include <vector>

#include "framework/grids/grid.h"

class MultilayerLanduseEntry;
class PartServices;

struct LanduseLayers {
    int layerCount = 0;               // 0: no "landuse" grid, so no layers
    std::vector<Grid> grids;          // 0: the "landuse" grid, 1..layerCount: the layer grids
    std::vector<int> indices;         // grid-table index of each element of grids
    std::vector<int> createdIndices;  // entries registered here: the reader owns, frees and unregisters them
};

// Sets up the layers once the land-use codes have been replaced by table
// positions (the "landuse" grid holds multilayer positions with a multilayer
// table, land-use positions without one):
// - no grid "landuse": no layers;
// - no multilayer table: "landuse" itself is the only layer and is renamed
//   "landuse1" in the grid table (it keeps its file name);
// - with a multilayer table: creates and registers "landuse1".."landuseK"
//   (K = layer count of type 1; write code 0, rows 1..nrows) in the first free
//   grid-table entries. A cell inside the zone grid and of this instance
//   ("MPIRegions", when registered) gets the layer's land-use position of its
//   multilayer type, every other cell nodata.
// Fatal errors: 12 no free grid-table entry, 311 an inside cell of "landuse"
// holding no position of the multilayer table.
LanduseLayers setUpLanduseLayers(PartServices& services, const MultilayerLanduseEntry* multilayerTable);

// Writes the layer grids of a multilayer table again from the "landuse" grid,
// once a new "landuse" grid has its codes replaced by multilayer positions:
// every cell as in setUpLanduseLayers. Without a multilayer table the
// "landuse" grid is its own layer and nothing is done. Fatal: 311 as above.
void refillLanduseLayers(PartServices& services, const LanduseLayers& layers,
                         const MultilayerLanduseEntry* multilayerTable);

#endif
