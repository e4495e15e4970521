// Division of the model grid among parallel instances, and the river links
// that must not be divided. A run is one instance (instance 0 of 1), so every
// catchment cell belongs to instance 0; the grid is built all the same,
// because every part that loops over cells looks it up:
//   "MPIRegions"  instance of each catchment cell, nodata outside
// No part reads the two others, grids of the whole rectangle each; they are
// made only when the control file names them (point output, write codes):
//   "MPIHelper"   per row the run-length code of the row's "MPIRegions":
//                 position 0 the number of leading nodata cells, then pairs
//                 (value of run k at 2k - 1, its length at 2k), the rest 0
//   "MPIHalo"     for a cell of another instance next to one of this
//                 instance (8-neighbourhood) that instance; nodata elsewhere
// A river link is a chain of cells of the grid "river_links" with the same
// link number (values above 0), ordered downstream by elevation.
#ifndef KORVO_CONTROLFILE_PARALLEL_REGIONS_H
#define KORVO_CONTROLFILE_PARALLEL_REGIONS_H

#include <memory>
#include <string>
#include <vector>

#include "controlfile/cell_list.h"
#include "controlfile/river_link.h"
#include "framework/grids/grid.h"

class DiagnosticsStream;
class PartServices;

// A grid of the control file named "MPIRegions", "MPIHelper" or "MPIHalo"
// would stand before the reader's own in the grid table and decide, with
// values nobody checks, which cells every part computes: such an identifier
// is refused with a FATAL entry naming `where` (section and line) and the
// name, exit 17.
void refuseParallelRegionGridName(DiagnosticsStream* diagnostics, const std::string& where,
                                  const std::string& identifier);

class ParallelRegions {
public:
    ParallelRegions() = default;
    ParallelRegions(const ParallelRegions&) = delete;
    ParallelRegions& operator=(const ParallelRegions&) = delete;

    // Builds the set-up for instances.rank of instances.count instances
    // from the zone grid (entry 1), the elevation model (entry 2) and the
    // optional grid "river_links": registers "MPIRegions" (empty file name,
    // write code 0, rows 1..nrows) at the first free entry, and "MPIHelper"
    // and "MPIHalo" at the next ones when the control file (controlFileName)
    // names them, and
    // counts them in readerGridCount; sets the reader's own rows to 1..nrows,
    // counts cellsPerInstance and makes the two (empty) cell lists. Writes
    // "MPI regular cells: ..." and the assignment entries.
    // Failures: no free entry below 1000: FATAL, exit 12; a "river_links"
    // value above 0 that is no link number (not below 2^31): FATAL, exit 3.
    void create(PartServices& services, const std::string& controlFileName, int& readerGridCount);

    // Frees "MPIHelper", whose rows are as long as their run-length codes
    // need (2 x runs + 1 positions, at least ncols + 1), and clears the grid
    // of its entry, so that the reader's release of its grids skips it. The
    // control-file reader calls it first in its destructor, before it
    // releases its grids. Safe to call twice.
    void release(PartServices& services);

    int regionsIndex = 0;  // grid-table entries of "MPIRegions", "MPIHelper", "MPIHalo" (0: not made)
    int helperIndex = 0;
    int haloIndex = 0;
    Grid regions = nullptr;
    Grid helper = nullptr;
    Grid halo = nullptr;
    int helperWidth = 0;  // last position of a "MPIHelper" row
    // Every river link, the largest first.
    std::vector<RiverLink> links;
    // Per instance: cells of this instance's region on links that instance
    // computes (send side), and cells of this instance's links in that
    // instance's region (receive side).
    std::vector<CellList> sendCells;
    std::vector<CellList> receiveCells;
    // Catchment cells per instance (instances + 1 counts) and the two cell
    // lists of the exchange between instances, empty in a run of one.
    std::vector<int> cellsPerInstance;
    std::unique_ptr<CellList> cellListA;
    std::unique_ptr<CellList> cellListB;

private:
    void createHelper(PartServices& services, int& readerGridCount);
    void createHalo(PartServices& services, int& readerGridCount);
};

#endif
