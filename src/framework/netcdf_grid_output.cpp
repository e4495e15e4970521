/*
 * Turns the grids and stacks of a model part into NetCDF records. Each grid or stack level is
 * first copied into one flat x-major vector, with nodata for missing rows. That vector then goes
 * to the part's writer, which gets its georeference anew for each record. The file and variable
 * names are both derived from the one output path.
 */
#include "framework/netcdf_grid_output.h"

#include <vector>

#include "framework/modelobject.h"
#include "framework/netcdf_grid_writer.h"
#include "framework/netcdf_names.h"

namespace {

// The cells in x-major order (columns from the west, each from the north);
// value(r, c) is asked only where rowExists(r).
template <typename RowExists, typename Value>
std::vector<double> xMajor(const modelobject& part, RowExists rowExists, Value value) {
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(part.ncols) * static_cast<std::size_t>(part.nrows));
    // Rows and columns count from 1, and cell (r, c) lands at (c - 1) * nrows + r - 1: with 3
    // rows, row 1 of column 2 is element 3.
    for (int c = 1; c <= part.ncols; ++c)
        for (int r = 1; r <= part.nrows; ++r) values.push_back(rowExists(r) ? value(r, c) : part.nodata);
    return values;
}

// A null grid gives a full record of nodata, so the record keeps its size.
std::vector<double> gridValues(const modelobject& part, Grid grid) {
    return xMajor(part, [grid](int r) { return grid && grid[r]; }, [grid](int r, int c) { return grid[r][c]; });
}

// Appends one record of x-major values to the file and variable of `path`.
void appendRecord(modelobject& part, const std::string& path, const std::vector<double>& values,
                  bool doublePrecision) {
    NetcdfGridWriter& writer = part.netcdfWriter();
    writer.xOrigin = part.xll;
    writer.yOrigin = part.yll;
    writer.cellSize = part.cellsize;
    // Latitudes and longitudes of the cells, when the control file names such grids.
    std::vector<double> latitudes;
    std::vector<double> longitudes;
    // The first table entry holds the found flags and the table indexes of both coordinate grids.
    const GridTableEntry* table = part.gridTable;
    if (table && table[1].latitudeGridFound) latitudes = gridValues(part, table[table[1].latitudeGridIndex].grid);
    if (table && table[1].longitudeGridFound) longitudes = gridValues(part, table[table[1].longitudeGridIndex].grid);
    // The writer gets pointers into the local vectors, which must live until appendGrid has
    // returned.
    writer.setLatitudes(latitudes.empty() ? nullptr : latitudes.data());
    writer.setLongitudes(longitudes.empty() ? nullptr : longitudes.data());

    std::vector<float> singles;
    // Narrowed only for single precision; otherwise the vector stays empty and the values go out
    // as they are.
    if (!doublePrecision) singles.assign(values.begin(), values.end());
    writer.appendGrid(doublePrecision, values.data(), singles.data(), deriveNetcdfFileName(path),
                      deriveNetcdfVariableName(path), part.nrows, part.ncols, part.nodata);
    // The writer outlives this call but the vectors do not, so their pointers are withdrawn.
    writer.setLatitudes(nullptr);
    writer.setLongitudes(nullptr);
}

}  // namespace

void appendNetcdfGrid(modelobject& part, const std::string& path, Grid grid, bool doublePrecision) {
    appendRecord(part, path, gridValues(part, grid), doublePrecision);
}

void appendNetcdfStack(modelobject& part, const std::string& path, Stack stack, int highestLevel,
                       bool doublePrecision) {
    // The highest level is included: 2 appends three records under the same path, level 0 first,
    // and a negative level appends none.
    for (int level = 0; level <= highestLevel; ++level)
        appendRecord(part, path,
                     xMajor(part, [stack](int r) { return stack && stack[r]; },
                            [stack, level](int r, int c) { return stack[r][c][level]; }),
                     doublePrecision);
}
