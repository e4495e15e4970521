/*
 * Divides the catchment cells among the instances and registers the grids that describe the
 * division. The create method collects the river cells, groups them into links, hands whole links
 * to instances, and then lays the regions as bands of rows sized by the regular cells left to each
 * instance. The exchange lists, the optional helper and halo grids and the cell counts are all
 * derived from the finished regions grid, so they must come after it. The release method frees the
 * helper grid separately because its rows can be wider than the model grid.
 */
#include "controlfile/parallel_regions.h"

#include <algorithm>
#include <string>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/grids/catchment_cells.h"
#include "framework/grids/grid_table_entry.h"
#include "framework/run/derived_grid_files.h"
#include "framework/run/part_services.h"

namespace {

// Comparing with this limit before the cast keeps the conversion to a 32-bit int in range.
constexpr double kFirstInvalidLink = 2147483648.0;  // 2^31

// Registers gridName without a grid yet (empty file name, write code 0, rows 1..nrows).
int registerEmptyGrid(PartServices& services, const char* gridName, int& readerGridCount) {
    const int index = freeGridIndex(
        services, {"FATAL: when trying to create MPI-Regions: no free grid found in memory (at position ", ")"});
    // The entry holds a null grid until the caller stores one in it, which each caller does right
    // away.
    services.registerGrid(index, "", nullptr, nullptr, 0, gridName, 0, 1, services.run.nrows);
    ++readerGridCount;
    return index;
}

// Fills positions 0 to lastColumn of each row, position 0 included: with lastColumn 3 four values
// are set.
Grid filledGrid(PartServices& services, int lastColumn, double value) {
    Grid grid = services.memory.matrix(1, services.run.nrows, 1, lastColumn, services.run.nrows);
    for (int i = 1; i <= services.run.nrows; ++i) std::fill(grid[i], grid[i] + lastColumn + 1, value);
    return grid;
}

// Link number of a river cell (the integer part of its "river_links" value
// above 0), or -1 for a regular cell (no "river_links" grid, or a value not
// above 0 there).
int linkNumber(PartServices& services, Grid riverLinks, const std::string& fileName, int row, int column) {
    if (!riverLinks) return -1;
    const double value = riverLinks[row][column];
    // Written as a negation so that a NaN also counts as a regular cell. A value of 0.5 passes and
    // gives link 0, which is still a river cell because the callers test for numbers below 0.
    if (!(value > 0)) return -1;
    if (value < kFirstInvalidLink) return static_cast<int>(value);
    failWithEntry(services.diagnostics(), exit_code::kZoneCodeRange, "FATAL: invalid river link ", value, " in ",
                  fileName, " at row ", row, ", column ", column, " (link numbers must lie below ", kFirstInvalidLink,
                  ")");
}

// Number of runs of one row of "MPIRegions" after its leading nodata cells,
// and the number of those cells.
int countRuns(const PartServices& services, const double* row, int& leading) {
    // Columns count from 1. With six columns holding nodata, nodata, 1, 1, 0, 0 the result is 2
    // leading cells and 2 runs; a row of nodata alone gives 0 runs.
    leading = 0;
    while (leading < services.run.ncols && row[leading + 1] == services.run.nodata) ++leading;
    int runs = 0;
    // The first cell after the leading ones opens a run by itself. Nodata cells further along the
    // row form runs like any other value.
    for (int j = leading + 1; j <= services.run.ncols; ++j)
        if (j == leading + 1 || row[j] != row[j - 1]) ++runs;
    return runs;
}

}  // namespace

void refuseParallelRegionGridName(DiagnosticsStream* diagnostics, const std::string& where,
                                  const std::string& identifier) {
    // The comparison is exact, so a name that differs in case is accepted.
    for (const char* own : {"MPIRegions", "MPIHelper", "MPIHalo"})
        if (identifier == own)
            failWithEntry(diagnostics, exit_code::kControlFileError, "FATAL: ", where, ": the identifier \"",
                          identifier,
                          "\" names a grid that the run makes itself (the cells of each parallel instance); "
                          "accepted: any name but \"MPIRegions\", \"MPIHelper\" and \"MPIHalo\"");
}

void ParallelRegions::create(PartServices& services, const std::string& controlFileName, int& readerGridCount) {
    DiagnosticsStream* diag = services.diagnostics();
    // At least 1, because the cell total is divided by it and the last instance is found by
    // subtracting 1.
    const int instances = std::max(services.run.instances.count, 1);
    const int me = services.run.instances.rank;
    const int nrows = services.run.nrows;
    const int ncols = services.run.ncols;
    const double nodata = services.run.nodata;
    services.run.firstRow = 1;
    services.run.lastRow = nrows;

    regionsIndex = registerEmptyGrid(services, "MPIRegions", readerGridCount);
    // The member and the table entry share one grid. Only cells inside the zone grid are
    // overwritten later, so the rest stays nodata.
    regions = services.run.gridRegistry->entry(regionsIndex).grid = filledGrid(services, ncols, nodata);

    // River cells, grouped into links.
    int riverIndex = 0;
    Grid riverLinks = findDerivedGrid(services, "river_links", &riverIndex);
    const std::string riverFile =
        riverIndex > 0 ? services.run.gridRegistry->entry(riverIndex).fileName : std::string();
    // Entry 2 is the elevation model; without its grid all river cells carry nodata as their
    // elevation.
    Grid elevation = services.run.gridRegistry->entry(2).grid;
    std::vector<RiverLinkCell> riverCells;
    long long regularCount = 0;
    for (int i = 1; i <= nrows; ++i) {
        for (int j = 1; j <= ncols; ++j) {
            if (!insideZoneGrid(services.run, i, j)) continue;
            const int link = linkNumber(services, riverLinks, riverFile, i, j);
            if (link < 0)
                ++regularCount;
            else
                riverCells.emplace_back(i, j, elevation ? elevation[i][j] : nodata, link);
        }
    }
    // The grouping below opens a new link whenever the number differs from that of the cell
    // before, so the cells of a link must stand side by side.
    std::stable_sort(riverCells.begin(), riverCells.end(), RiverLinkCell::isBefore);
    links.clear();
    for (const RiverLinkCell& cell : riverCells) {
        if (links.empty() || links.back().linkNumber != cell.link) links.emplace_back(cell.link, cell.ownerInstance);
        links.back().appendCell(cell);
    }
    // Links of equal size keep their order, so each instance that runs this code on the same grids
    // arrives at the same assignment.
    std::stable_sort(links.begin(), links.end(),
                     [](const RiverLink& a, const RiverLink& b) { return a.cellCount > b.cellCount; });
    const long long riverCount = static_cast<long long>(riverCells.size());
    writeEntry(diag, "MPI regular cells: ", regularCount, "\nMPI river cells: ", riverCount);

    // Cells to compute per instance: the instances before the last an even
    // share, the last the rest; each takes whole links, the largest first,
    // and its remaining target is the number of its regular cells.
    std::vector<long long> target(static_cast<std::size_t>(instances), 0);
    const long long total = regularCount + riverCount;
    long long given = 0;
    std::size_t nextLink = 0;
    for (int i = 0; i < instances; ++i) {
        long long& cells = target[static_cast<std::size_t>(i)];
        // Ten cells for three instances give 3, 3 and 4: the last one takes what the integer
        // division leaves over.
        cells = i < instances - 1 ? total / instances : total - given;
        given += cells;
        const std::size_t firstLink = nextLink;
        long long linkCells = 0;
        // A link is taken only if at least one regular cell remains in the target. With 10 cells
        // and links of 6, 3 and 1 the first two are taken, leaving 1, and the third waits for the
        // next instance. A link that does not fit ends the search, even if smaller ones follow.
        while (nextLink < links.size() && cells - links[nextLink].cellCount >= 1) {
            RiverLink& link = links[nextLink++];
            cells -= link.cellCount;
            linkCells += link.cellCount;
            link.ownerInstance = i;
            for (RiverLinkCell& cell : link.getCells()) cell.ownerInstance = i;
        }
        // Without a diagnostics stream only the entries are skipped; the assignment above is
        // already done.
        if (!diag) continue;
        writeEntry(diag, "MPI num cells: ", cells, " for instance: ", i);
        for (std::size_t k = firstLink; k < nextLink; ++k)
            writeEntry(diag, " + link cells: ", links[k].cellCount, " for river link ", links[k].linkNumber);
        if (nextLink > firstLink) writeEntry(diag, "        total: ", cells + linkCells, " for instance ", i);
    }

    // Regions: bands of rows from the north, the last instance first; river
    // cells go with the band they lie in without counting.
    int current = instances - 1;
    for (int i = 1; i <= nrows; ++i) {
        for (int j = 1; j <= ncols; ++j) {
            if (!insideZoneGrid(services.run, i, j)) continue;
            // Set before the river test, so river cells also get the instance of their band.
            regions[i][j] = current;
            if (linkNumber(services, riverLinks, riverFile, i, j) >= 0) continue;
            // The band changes after the cell that uses up the target. With targets 3 for instance
            // 0 and 4 for instance 1, the first four regular cells go to 1 and the following ones
            // to 0. Instance 0 has no successor and keeps all that remain.
            if (--target[static_cast<std::size_t>(current)] == 0 && current > 0) --current;
        }
    }

    // Both lists are indexed by the partner instance and start empty.
    sendCells.assign(static_cast<std::size_t>(instances), CellList{});
    receiveCells.assign(static_cast<std::size_t>(instances), CellList{});
    for (RiverLink& link : links) {
        std::vector<RiverLinkCell>& cells = link.getCells();
        for (std::size_t k = 0; k < cells.size(); ++k) {
            RiverLinkCell& cell = cells[k];
            // Region and position must be set before the cell is put into a list, since the entry
            // there is made from it at that moment.
            cell.regionInstance = static_cast<int>(regions[cell.row][cell.column]);
            cell.position = static_cast<int>(k);
            if (cell.regionInstance == me)
                sendCells[static_cast<std::size_t>(link.ownerInstance)].cells.push_back(cell);
            // Not an alternative to the test above: a cell whose region and link both belong to
            // this instance goes into both lists.
            if (cell.ownerInstance == me)
                receiveCells[static_cast<std::size_t>(cell.regionInstance)].cells.push_back(cell);
        }
    }

    // The run-length code and the halo: no part of a run reads them, so each
    // (a grid of the whole rectangle) is made only when the control file
    // names it, for the point output or a write code.
    if (controlFileNames(controlFileName, "MPIHelper")) createHelper(services, readerGridCount);
    if (controlFileNames(controlFileName, "MPIHalo")) createHalo(services, readerGridCount);

    cellsPerInstance.assign(static_cast<std::size_t>(instances) + 1, 0);
    // Counts river and regular cells alike, by the region they lie in and not by the instance that
    // computes their link.
    for (int i = 1; i <= nrows; ++i)
        for (int j = 1; j <= ncols; ++j)
            if (insideZoneGrid(services.run, i, j) && regions[i][j] > nodata && regions[i][j] <= instances)
                ++cellsPerInstance[static_cast<std::size_t>(regions[i][j])];
    cellListA = std::make_unique<CellList>();
    cellListB = std::make_unique<CellList>();
}

// Needs the finished regions grid and passes over it twice: first to find the longest code, then
// to write the codes.
void ParallelRegions::createHelper(PartServices& services, int& readerGridCount) {
    const int nrows = services.run.nrows;
    const int ncols = services.run.ncols;
    helperIndex = registerEmptyGrid(services, "MPIHelper", readerGridCount);
    // Each row as long as its code needs: 2 x runs + 1 positions, at least
    // those of the model grid.
    helperWidth = ncols;
    // With 4 columns and 4 different values in a row the code needs positions 0 to 8, so the width
    // becomes 8.
    for (int i = 1; i <= nrows; ++i) {
        int leading = 0;
        helperWidth = std::max(helperWidth, 2 * countRuns(services, regions[i], leading));
    }
    // The run lengths are counted up in place, which relies on the new matrix starting at 0.
    helper = services.run.gridRegistry->entry(helperIndex).grid =
        services.memory.matrix(1, nrows, 1, helperWidth, nrows);
    for (int i = 1; i <= nrows; ++i) {
        int leading = 0;
        countRuns(services, regions[i], leading);
        helper[i][0] = leading;
        int run = 0;
        // A row of nodata, 1, 1, 0 becomes 1 at position 0, then the pairs 1, 2 and 0, 1.
        for (int j = leading + 1; j <= ncols; ++j) {
            if (j == leading + 1 || regions[i][j] != regions[i][j - 1]) {
                ++run;
                helper[i][2 * run - 1] = regions[i][j];
            }
            helper[i][2 * run] += 1.0;
        }
    }
}

// Marks foreign cells from the view of this instance's cells, so it also needs the finished
// regions grid. In a run of one instance there are no foreign cells and the grid stays nodata.
void ParallelRegions::createHalo(PartServices& services, int& readerGridCount) {
    const int nrows = services.run.nrows;
    const int ncols = services.run.ncols;
    const double nodata = services.run.nodata;
    const int me = services.run.instances.rank;
    haloIndex = registerEmptyGrid(services, "MPIHalo", readerGridCount);
    halo = services.run.gridRegistry->entry(haloIndex).grid = filledGrid(services, ncols, nodata);
    // Cells of other instances next to one of this instance (8-neighbourhood).
    for (int i = services.run.firstRow; i <= services.run.lastRow; ++i)
        for (int j = 1; j <= ncols; ++j) {
            if (regions[i][j] != me) continue;
            // The neighbourhood is cut at the grid edges, so a corner cell looks at 4 cells,
            // itself included.
            for (int k = std::max(1, i - 1); k <= std::min(nrows, i + 1); ++k)
                for (int l = std::max(1, j - 1); l <= std::min(ncols, j + 1); ++l)
                    if (regions[k][l] != me && regions[k][l] > nodata) halo[k][l] = regions[k][l];
        }
}

void ParallelRegions::release(PartServices& services) {
    // The helper is null if it was never made or has already been released.
    if (!helper) return;
    // The bounds must match those of the allocation, hence helperWidth and not the number of
    // columns.
    services.memory.freeMatrix(helper, 1, services.run.nrows, 1, helperWidth);
    // The entry is cleared only if it still points to this grid, so another grid stored there
    // meanwhile is left alone.
    if (services.run.gridRegistry && helperIndex > 0 && services.run.gridRegistry->entry(helperIndex).grid == helper)
        services.run.gridRegistry->entry(helperIndex).grid = nullptr;
    helper = nullptr;
}
