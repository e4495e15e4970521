/*
 * Makes the cell widths, heights and relative areas consistent, then derives the coordinates of
 * the cell centres from them. Each grid is either given or created, and its created flag decides
 * whether it is checked or computed, and whether it is written to a file. checkCellSizes has to
 * run before makeCoordinateGrids, which looks up the size grids by name and sums them. The size
 * grids must therefore stay in memory until the coordinates are done.
 */
#include "controlfile/cell_geometry_grids.h"

#include <cmath>
#include <string>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/grids/catchment_cells.h"
#include "framework/grids/grid_table_entry.h"
#include "framework/run/derived_grid_files.h"
#include "framework/run/part_services.h"

namespace {

// A grid derived from the zone grid: the control file's or created here.
DerivedGrid findOrCreate(PartServices& services, const char* gridName, const char* suffix, int& readerGridCount) {
    return findOrCreateDerivedGrid(services, gridName, services.run.gridRegistry->entry(1).fileName, suffix,
                                   kNoFreeGrid, readerGridCount);
}

const std::string& fileOf(const PartServices& services, const DerivedGrid& size) {
    return services.run.gridRegistry->entry(size.index).fileName;
}

// A given cell size (direction "x" or "y") must be above 0.
void requirePositiveSize(PartServices& services, const DerivedGrid& size, const char* direction, int row, int column) {
    const double value = size.grid[row][column];
    // Written as "above 0" rather than "not below or equal", so that a NaN also ends the run.
    if (value > 0) return;
    // The diagnostics stream may be null; the exit code is thrown either way.
    if (services.diagnostics()) {
        DiagnosticsStream& diag = *services.diagnostics();
        diag << "FATAL: cell size in " << direction << " direction is ";
        if (value == 0)
            diag << "zero";
        else
            diag << "not above zero (" << value << ")";
        writeEntry(&diag, " at row ", row, ", column ", column, ",\nread from file ", fileOf(services, size),
                   (direction[0] == 'x' ? "\n" : ""));
    }
    throw exit_code::kCellSize;
}

// The same test for the relative area, which goes into a square root or a product when a size is
// derived from it.
void requirePositiveArea(PartServices& services, const DerivedGrid& area, int row, int column) {
    const double value = area.grid[row][column];
    if (value > 0) return;
    failWithEntry(services.diagnostics(), exit_code::kCellSize, "FATAL: relative cell area is not above zero (", value,
                  ") at row ", row, ", column ", column, ",\nread from file ", fileOf(services, area));
}

}  // namespace

// Works cell by cell: check the given values, derive the missing sizes, then compare or compute
// the area. The checks come first because a given size is used as a divisor. Grids are written
// only after the whole loop, so a failed check leaves no newly written file from this call.
std::vector<int> checkCellSizes(PartServices& services, int& readerGridCount) {
    const DerivedGrid x = findOrCreate(services, "CellSizeX", ".intern.csx", readerGridCount);
    const DerivedGrid y = findOrCreate(services, "CellSizeY", ".intern.csy", readerGridCount);
    const DerivedGrid a = findOrCreate(services, "RelCellArea", ".intern.rca", readerGridCount);
    // Cell sizes the control file gives are checked, the others computed.
    const bool xGiven = !x.created, yGiven = !y.created, aGiven = !a.created;
    writeEntry(services.diagnostics(), "Checking cell sizes for variable Cells...");

    const double c = services.run.cellsize;
    // The area of a nominal cell, the unit of the relative area: with c = 100, a cell of 50 by 50
    // has 2500 / 10000 = 0.25.
    const double c2 = c * c;
    for (int i = 1; i <= services.run.nrows; ++i) {
        // A grid the control file gives may hold only the catchment's columns.
        const RowRange held[3] = {GridMemory::storedColumns(x.grid, i, services.run.ncols),
                                  GridMemory::storedColumns(y.grid, i, services.run.ncols),
                                  GridMemory::storedColumns(a.grid, i, services.run.ncols)};
        for (int j = 1; j <= services.run.ncols; ++j) {
            if (!insideZoneGrid(services.run, i, j)) {
                int k = 0;
                for (Grid grid : {x.grid, y.grid, a.grid}) {
                    // Columns outside the held range have no storage in this row, so nodata is
                    // written only where the grid has a cell.
                    if (j >= held[k].first && j <= held[k].last) grid[i][j] = services.run.nodata;
                    ++k;
                }
                continue;
            }
            // Bound only for catchment cells. In a created grid these values mean nothing until
            // they are assigned below.
            double& X = x.grid[i][j];
            double& Y = y.grid[i][j];
            double& A = a.grid[i][j];
            if (xGiven) requirePositiveSize(services, x, "x", i, j);
            if (yGiven) requirePositiveSize(services, y, "y", i, j);
            // With both sizes given, nothing is computed from the area; it is only compared with
            // them further down.
            if (aGiven && !(xGiven && yGiven)) requirePositiveArea(services, a, i, j);

            if (!xGiven && !yGiven) {
                // The square root on the next line reads A, so a created area needs its value
                // first.
                if (!aGiven) A = 1.0;
                // With c = 100 and A = 0.25 both sizes become sqrt(2500) = 50.
                X = Y = std::sqrt(c2 * A);
            } else if (!yGiven) {
                // With c = 100, X = 50 and A = 0.25 the height is 2500 / 50 = 50. Without an area
                // it is 100, and A becomes 0.5 below.
                Y = aGiven ? c2 * A / X : c;
            } else if (!xGiven) {
                X = aGiven ? c2 * A / Y : c;
            }
            // A given area with a missing size needs no comparison, because that size was just
            // derived from it.
            if (aGiven && xGiven && yGiven) {
                const double product = X * Y / c2;
                // The tolerance is absolute, in units of the relative area. For c = 100 and X = Y
                // = 50 the product is 0.25, so A = 0.250005 passes and A = 0.2502 ends the run.
                if (A - product > 1e-5 || product - A > 1e-5) {
                    failWithEntry(services.diagnostics(), exit_code::kCellSize, "FATAL: Cell size Y (", Y, ", from ",
                                  fileOf(services, y), ") times\ncell size X (", X, ", from ", fileOf(services, x),
                                  ") \ndivided by the mean cell area is ", product,
                                  " and differs from \nthe relative grid cell size ", A, " (from ", fileOf(services, a),
                                  ") by more than 0.001%\n");
                }
            } else if (!aGiven) {
                A = X * Y / c2;
            }
        }
    }
    // Only created grids are written; files the control file names stay untouched.
    for (const DerivedGrid* size : {&a, &x, &y})
        if (size->created) writeDerivedGrid(services, size->index);
    // Set for a given area as well as a created one.
    services.run.zoneTables.relCellArea = a.grid;
    std::vector<int> created;
    // The area is not in the returned list, because the zone tables go on pointing to its grid.
    for (const DerivedGrid* size : {&x, &y})
        if (size->created) created.push_back(size->index);
    return created;
}

// Sums cell sizes along each row from the west and along each column from the south. A created
// coordinate grid is filled in every cell, with nodata outside the catchment; a given one is
// neither changed nor written.
void makeCoordinateGrids(PartServices& services, int& readerGridCount) {
    const DerivedGrid x = findOrCreate(services, "CoordX", ".intern.cx", readerGridCount);
    const DerivedGrid y = findOrCreate(services, "CoordY", ".intern.cy", readerGridCount);
    const Grid coordX = x.grid;
    const Grid coordY = y.grid;

    // Cell sizes in units of the nominal cell size: sums of whole cells stay
    // exact on a regular grid, so its centres are exactly xll + (j - 0.5) c.
    const double c = services.run.cellsize;
    Grid sizeX = findDerivedGrid(services, "CellSizeX");
    Grid sizeY = findDerivedGrid(services, "CellSizeY");
    // A cell a size grid does not hold (beside the catchment's columns) has the nominal size.
    auto relative = [&](double size) { return size > services.run.nodata ? size / c : 1.0; };

    if (x.created) {
        for (int i = 1; i <= services.run.nrows; ++i) {
            // Gives nodata for columns the size grid does not hold, which relative() turns into a
            // width of 1.
            const HeldRow sizes(sizeX, i, services.run.ncols, services.run.nodata);
            double west = 0.0;  // width of the cells west of column j [cells]
            for (int j = 1; j <= services.run.ncols; ++j) {
                const double width = relative(sizes[j]);
                // With xll = 0, c = 100 and widths of 50 and 100, the first centre is 100 * 0.25 =
                // 25 and the second 100 * (0.5 + 0.5) = 100.
                coordX[i][j] = insideZoneGrid(services.run, i, j) ? services.run.xll + c * (west + 0.5 * width)
                                                                  : services.run.nodata;
                // Cells outside the catchment advance the sum too; otherwise the cells east of a
                // gap would shift west.
                west += width;
            }
        }
    }
    if (y.created) {
        for (int j = 1; j <= services.run.ncols; ++j) {
            double south = 0.0;  // height of the cells south of row i [cells]
            // Row nrows is the southernmost, so the sum from yll runs through the rows backwards.
            for (int i = services.run.nrows; i >= 1; --i) {
                // The loop runs along a column, so each step needs the held range of another row.
                const double height = relative(HeldRow(sizeY, i, services.run.ncols, services.run.nodata)[j]);
                coordY[i][j] = insideZoneGrid(services.run, i, j) ? services.run.yll + c * (south + 0.5 * height)
                                                                  : services.run.nodata;
                south += height;
            }
        }
    }
    if (x.created) writeDerivedGrid(services, x.index);
    if (y.created) writeDerivedGrid(services, y.index);
}
