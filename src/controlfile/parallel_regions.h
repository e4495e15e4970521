// Division of the model grid among parallel instances, and the river links
// that must not be divided. A run is one instance (instance 0 of 1), so every
// catchment cell belongs to instance 0; the grid is built all the same,
// because every part that loops over cells looks it up:
//   "MPIRegions"  instance of each catchment cell, nodata outside
// No part reads a run-length code of the regions or a halo of the cells of
// other instances, so neither is built: each would be a full grid.
// A river link is a chain of cells of the grid "river_links" with the same
// link number (values above 0), ordered downstream by elevation.
#ifndef KORVO_CONTROLFILE_PARALLEL_REGIONS_H
#define KORVO_CONTROLFILE_PARALLEL_REGIONS_H

#include <memory>
#include <vector>

#include "controlfile/cell_list.h"
#include "controlfile/river_link.h"
#include "framework/grid.h"

class ModelObject;

class ParallelRegions {
public:
    ParallelRegions() = default;
    ParallelRegions(const ParallelRegions&) = delete;
    ParallelRegions& operator=(const ParallelRegions&) = delete;

    // Builds the set-up for reader.rank of reader.instanceCount instances
    // from the zone grid (entry 1), the elevation model (entry 2) and the
    // optional grid "river_links": registers "MPIRegions" (empty file name,
    // write code 0, rows 1..nrows) at the first free entry and counts it in
    // readerGridCount; sets the reader's own rows to 1..nrows and its
    // cellsPerInstance, cellListA and cellListB to the arrays and (empty)
    // lists held here. Writes "MPI regular cells: ..." and the assignment
    // entries.
    // Failures: no free entry below 1000: FATAL, exit 12; a "river_links"
    // value above 0 that is no link number (not below 2^31): FATAL, exit 3.
    void create(ModelObject& reader, int& readerGridCount);

    int regionsIndex = 0;  // grid-table entry of "MPIRegions"
    Grid regions = nullptr;
    // Every river link, the largest first.
    std::vector<RiverLink> links;
    // Per instance: cells of this instance's region on links that instance
    // computes (send side), and cells of this instance's links in that
    // instance's region (receive side).
    std::vector<CellList> sendCells;
    std::vector<CellList> receiveCells;
    // Hand-over: catchment cells per instance (instances + 1 counts) and the
    // two cell lists, empty.
    std::vector<int> cellsPerInstance;
    std::unique_ptr<CellList> cellListA;
    std::unique_ptr<CellList> cellListB;
};

#endif
