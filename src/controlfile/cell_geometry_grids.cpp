#include "controlfile/cell_geometry_grids.h"

#include <cmath>
#include <string>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/grids/catchment_cells.h"
#include "framework/grids/grid_table_entry.h"
#include "framework/run/derived_grid_files.h"
#include "framework/run/model_object.h"

namespace {

// A grid derived from the zone grid: the control file's or created here.
DerivedGrid findOrCreate(ModelObject& reader, const char* gridName, const char* suffix, int& readerGridCount) {
    return findOrCreateDerivedGrid(reader.services, gridName, reader.gridRegistry->entry(1).fileName, suffix,
                                   kNoFreeGrid, readerGridCount);
}

const std::string& fileOf(const ModelObject& reader, const DerivedGrid& size) {
    return reader.gridRegistry->entry(size.index).fileName;
}

// A given cell size (direction "x" or "y") must be above 0.
void requirePositiveSize(ModelObject& reader, const DerivedGrid& size, const char* direction, int row, int column) {
    const double value = size.grid[row][column];
    if (value > 0) return;
    if (reader.diagnostics) {
        DiagnosticsStream& diag = *reader.diagnostics;
        diag << "FATAL: cell size in " << direction << " direction is ";
        if (value == 0)
            diag << "zero";
        else
            diag << "not above zero (" << value << ")";
        writeEntry(&diag, " at row ", row, ", column ", column, ",\nread from file ", fileOf(reader, size),
                   (direction[0] == 'x' ? "\n" : ""));
    }
    throw exit_code::kCellSize;
}

void requirePositiveArea(ModelObject& reader, const DerivedGrid& area, int row, int column) {
    const double value = area.grid[row][column];
    if (value > 0) return;
    failWithEntry(reader.diagnostics, exit_code::kCellSize, "FATAL: relative cell area is not above zero (", value,
                  ") at row ", row, ", column ", column, ",\nread from file ", fileOf(reader, area));
}

}  // namespace

std::vector<int> checkCellSizes(ModelObject& reader, int& readerGridCount) {
    const DerivedGrid x = findOrCreate(reader, "CellSizeX", ".intern.csx", readerGridCount);
    const DerivedGrid y = findOrCreate(reader, "CellSizeY", ".intern.csy", readerGridCount);
    const DerivedGrid a = findOrCreate(reader, "RelCellArea", ".intern.rca", readerGridCount);
    // Cell sizes the control file gives are checked, the others computed.
    const bool xGiven = !x.created, yGiven = !y.created, aGiven = !a.created;
    writeEntry(reader.diagnostics, "Checking cell sizes for variable Cells...");

    const double c = reader.cellsize;
    const double c2 = c * c;
    for (int i = 1; i <= reader.nrows; ++i) {
        // A grid the control file gives may hold only the catchment's columns.
        const RowRange held[3] = {GridMemory::storedColumns(x.grid, i, reader.ncols),
                                  GridMemory::storedColumns(y.grid, i, reader.ncols),
                                  GridMemory::storedColumns(a.grid, i, reader.ncols)};
        for (int j = 1; j <= reader.ncols; ++j) {
            if (!insideZoneGrid(reader, i, j)) {
                int k = 0;
                for (Grid grid : {x.grid, y.grid, a.grid}) {
                    if (j >= held[k].first && j <= held[k].last) grid[i][j] = reader.nodata;
                    ++k;
                }
                continue;
            }
            double& X = x.grid[i][j];
            double& Y = y.grid[i][j];
            double& A = a.grid[i][j];
            if (xGiven) requirePositiveSize(reader, x, "x", i, j);
            if (yGiven) requirePositiveSize(reader, y, "y", i, j);
            if (aGiven && !(xGiven && yGiven)) requirePositiveArea(reader, a, i, j);

            if (!xGiven && !yGiven) {
                if (!aGiven) A = 1.0;
                X = Y = std::sqrt(c2 * A);
            } else if (!yGiven) {
                Y = aGiven ? c2 * A / X : c;
            } else if (!xGiven) {
                X = aGiven ? c2 * A / Y : c;
            }
            if (aGiven && xGiven && yGiven) {
                const double product = X * Y / c2;
                if (A - product > 1e-5 || product - A > 1e-5) {
                    failWithEntry(reader.diagnostics, exit_code::kCellSize, "FATAL: Cell size Y (", Y, ", from ",
                                  fileOf(reader, y), ") times\ncell size X (", X, ", from ", fileOf(reader, x),
                                  ") \ndivided by the mean cell area is ", product,
                                  " and differs from \nthe relative grid cell size ", A, " (from ", fileOf(reader, a),
                                  ") by more than 0.001%\n");
                }
            } else if (!aGiven) {
                A = X * Y / c2;
            }
        }
    }
    for (const DerivedGrid* size : {&a, &x, &y})
        if (size->created) writeDerivedGrid(reader.services, size->index);
    reader.zoneTables.relCellArea = a.grid;
    std::vector<int> created;
    for (const DerivedGrid* size : {&x, &y})
        if (size->created) created.push_back(size->index);
    return created;
}

void makeCoordinateGrids(ModelObject& reader, int& readerGridCount) {
    const DerivedGrid x = findOrCreate(reader, "CoordX", ".intern.cx", readerGridCount);
    const DerivedGrid y = findOrCreate(reader, "CoordY", ".intern.cy", readerGridCount);
    const Grid coordX = x.grid;
    const Grid coordY = y.grid;

    // Cell sizes in units of the nominal cell size: sums of whole cells stay
    // exact on a regular grid, so its centres are exactly xll + (j - 0.5) c.
    const double c = reader.cellsize;
    Grid sizeX = findDerivedGrid(reader.services, "CellSizeX");
    Grid sizeY = findDerivedGrid(reader.services, "CellSizeY");
    // A cell a size grid does not hold (beside the catchment's columns) has the nominal size.
    auto relative = [&](double size) { return size > reader.nodata ? size / c : 1.0; };

    if (x.created) {
        for (int i = 1; i <= reader.nrows; ++i) {
            const HeldRow sizes(sizeX, i, reader.ncols, reader.nodata);
            double west = 0.0;  // width of the cells west of column j [cells]
            for (int j = 1; j <= reader.ncols; ++j) {
                const double width = relative(sizes[j]);
                coordX[i][j] = insideZoneGrid(reader, i, j) ? reader.xll + c * (west + 0.5 * width) : reader.nodata;
                west += width;
            }
        }
    }
    if (y.created) {
        for (int j = 1; j <= reader.ncols; ++j) {
            double south = 0.0;  // height of the cells south of row i [cells]
            for (int i = reader.nrows; i >= 1; --i) {
                const double height = relative(HeldRow(sizeY, i, reader.ncols, reader.nodata)[j]);
                coordY[i][j] = insideZoneGrid(reader, i, j) ? reader.yll + c * (south + 0.5 * height) : reader.nodata;
                south += height;
            }
        }
    }
    if (x.created) writeDerivedGrid(reader.services, x.index);
    if (y.created) writeDerivedGrid(reader.services, y.index);
}
