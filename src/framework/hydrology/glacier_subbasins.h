// Which cells and subbasins are glacier ones: one test for the soil and the
// snow model, so that every cell's water leaves through exactly one of them:
// the snow model puts the outflow of the glacier storages into the runoff
// entry of a glacier subbasin, and the soil model adds the runoff of the
// subbasin's soil cells to it (every other entry is the soil model's alone).
#ifndef KORVO_FRAMEWORK_GLACIER_SUBBASINS_H
#define KORVO_FRAMEWORK_GLACIER_SUBBASINS_H

#include <vector>

#include "framework/grids/grid.h"

// A cell whose glacierized fraction reaches this has no free part left:
// the interception holds no water on it, and where the yearly evaluation
// makes a cell so, what the free part's stores held joins the glacier.
constexpr double kFullyGlacierised = 0.99999;

// A glacier cell holds data in the grid "ice_firn" (a value above nodata).
inline bool isGlacierCell(Grid iceFirn, int row, int column, double nodata) {
    return iceFirn && iceFirn[row][column] > nodata;
}

// Per subbasin index 0..subbasinCount: 1 when one of its cells is a glacier
// cell, else 0. subbasinOf(row, column) gives a cell's subbasin index, 0 for
// none; cells visits the cells (a ModelCells).
template <class Cells, class SubbasinOf>
std::vector<int> findGlacierSubbasins(const Cells& cells, SubbasinOf subbasinOf, int subbasinCount, Grid iceFirn,
                                      double nodata) {
    std::vector<int> glacier(static_cast<std::size_t>(subbasinCount) + 1, 0);
    if (!iceFirn) return glacier;
    cells.forEach([&](int r, int c) {
        const int z = subbasinOf(r, c);
        if (z > 0 && z <= subbasinCount && isGlacierCell(iceFirn, r, c, nodata))
            glacier[static_cast<std::size_t>(z)] = 1;
    });
    return glacier;
}

#endif
