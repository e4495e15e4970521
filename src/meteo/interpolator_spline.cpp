// The spline mesh of methods 7 and 8: the stations sorted into mesh columns
// (stations that line up one mean spacing apart along the rotated y axis),
// resampled each step by cubic splines (TSplines).
#include <deque>
#include <functional>
#include <vector>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "meteo/interpolator.h"
#include "meteo/tsplines.h"

namespace {

// Finds the station within a box around (x, y) in the rotated frame: the
// box spans dxLow..dxHigh and dyLow..dyHigh [m]; 0 when none lies there.
using StationInBox = std::function<int(double x, double y, double dxLow, double dxHigh, double dyLow, double dyHigh)>;

// The stations 1..n sorted into mesh columns, each from north to south:
// from the westernmost free station a column grows by the stations found
// one mean spacing below and above, within a box of boxFactor spacings.
std::vector<std::deque<int>> meshColumnsOf(int n, const std::vector<double>& xs, const std::vector<double>& ys,
                                           double sx, double sy, double box, const StationInBox& findStationInBox,
                                           const std::function<bool(const int*, int)>& hasNonZeroEntry) {
    // Marks the stations not yet in a column, indexed like the stations from 1; a station is
    // cleared once it is taken, so it ends up in exactly one column.
    std::vector<int> free(static_cast<std::size_t>(n) + 1, 1);
    free[0] = 0;
    std::vector<std::deque<int>> columns;
    // Each pass takes at least its start station, so the loop ends after at most n columns; with n
    // = 0 the result is empty, which buildStationMesh checks for.
    while (hasNonZeroEntry(free.data(), n)) {
        // A new column starts at the westernmost free station.
        int start = 0;
        // The comparison is strict, so of equally western stations the one with the lowest number
        // starts the column.
        for (int i = 1; i <= n; ++i)
            if (free[static_cast<std::size_t>(i)] &&
                (start == 0 || xs[static_cast<std::size_t>(i)] < xs[static_cast<std::size_t>(start)]))
                start = i;
        std::deque<int> column{start};
        free[static_cast<std::size_t>(start)] = 0;
        for (int direction : {-1, 1}) {
            // One spacing below (direction -1) or above (+1), a quarter spacing wide.
            int current = start;
            // The walk steps from station to station, measuring each box from the one found last.
            // Small offsets may therefore add up along a column without breaking it.
            for (;;) {
                const double x = xs[static_cast<std::size_t>(current)];
                const double y = ys[static_cast<std::size_t>(current)];
                // With box = 0.25 and sy = 1000 m the search spans dy from -1250 to -750 m below
                // and from 750 to 1250 m above. While box stays under 1, dy = 0 is outside both
                // ranges and the current station cannot find itself.
                const double low = direction < 0 ? -(1.0 + box) * sy : (1.0 - box) * sy;
                const double high = direction < 0 ? -(1.0 - box) * sy : (1.0 + box) * sy;
                const int next = findStationInBox(x, y, -box * sx, box * sx, low, high);
                // A station already taken ends this direction just as an empty box does; the walk
                // does not look for another candidate in the box.
                if (next == 0 || !free[static_cast<std::size_t>(next)]) break;
                free[static_cast<std::size_t>(next)] = 0;
                // Adding southern finds at the back and northern ones at the front keeps the
                // column ordered from north to south, with the start station anywhere in between.
                if (direction < 0)
                    column.push_back(next);
                else
                    column.push_front(next);
                current = next;
            }
        }
        columns.push_back(column);
    }
    return columns;
}

}  // namespace

// Turns the stations of one file into a rectangular mesh and sets up the splines over it. The
// rotated coordinates, mean spacings and box factor must be set before. The geometry then stays
// fixed, while fitSplineMesh refills the values.
void Interpolator::buildStationMesh(int file) {
    const std::vector<double>& xs = state_.stations[file].rotatedX;
    const std::vector<double>& ys = state_.stations[file].rotatedY;
    const std::vector<std::deque<int>> columns = meshColumnsOf(
        state_.stations[file].count, xs, ys, mesh_.meanSpacingX, mesh_.meanSpacingY, mesh_.boxFactor,
        [&](double x, double y, double dxLow, double dxHigh, double dyLow, double dyHigh) {
            return findStationInBox(x, y, dxLow, dxHigh, dyLow, dyHigh);
        },
        [&](const int* values, int count) { return hasNonZeroEntry(values, count); });
    for (const std::deque<int>& column : columns) {
        // Every column must be as long as the first, because the fill loop below reads meshRows
        // entries from each. Columns of 4, 4 and 3 stations are rejected.
        if (column.size() == columns.front().size()) continue;
        failWithEntry(diagnostics, exit_code::kSplineMesh,
                      "FATAL: Error converting the station coordinates into a grid:\nThe actual version of "
                      "Korvo-NUB accepts only station meshs\nwith an equal number of more or less equally spaced "
                      "stations\nin each column, whereas the total number of both, rows \nand columns, are each "
                      "virtually unlimited\n");
    }
    // Must come before the calls of front() below, which are undefined on an empty vector; the
    // loop above simply has no pass then.
    if (columns.empty()) {
        failWithEntry(diagnostics, exit_code::kSplineMesh, "FATAL: no station for the spline mesh of ", moduleName);
    }
    mesh_.meshRows = static_cast<int>(columns.front().size());
    mesh_.meshColumns = static_cast<int>(columns.size());
    for (Grid* mesh :
         {&mesh_.meshStations, &mesh_.meshX, &mesh_.meshY, &mesh_.meshValues, &mesh_.meshSecondDerivatives})
        *mesh = matrix(1, mesh_.meshRows, 1, mesh_.meshColumns, mesh_.meshRows);
    // The mesh counts from 1 and the deques from 0. Row 1 is the northern end of a column, and
    // column 1 the one started farthest west.
    for (int c = 1; c <= mesh_.meshColumns; ++c)
        for (int r = 1; r <= mesh_.meshRows; ++r) {
            const int station = columns[static_cast<std::size_t>(c - 1)][static_cast<std::size_t>(r - 1)];
            mesh_.meshStations[r][c] = station;
            mesh_.meshX[r][c] = xs[static_cast<std::size_t>(station)];
            mesh_.meshY[r][c] = ys[static_cast<std::size_t>(station)];
        }
    if (parameters_->method == 8) {
        mesh_.meshValues2 = matrix(1, mesh_.meshRows, 1, mesh_.meshColumns, mesh_.meshRows);
        mesh_.meshSecondDerivatives2 = matrix(1, mesh_.meshRows, 1, mesh_.meshColumns, mesh_.meshRows);
        // The gradients are resampled for the cells the result grid holds.
        grids_.secondResultGrid = matrixLike(grids_.resultGrid, services.run.firstRow, services.run.lastRow,
                                             services.run.ncols, services.run.nrows);
        // Nodata is the sign by which splineValue recognises a cell without a spline value, so the
        // grid starts out filled with it.
        forEachHeldCell(grids_.secondResultGrid, services.run.firstRow, services.run.lastRow, services.run.ncols,
                        [&](int r, int c) { grids_.secondResultGrid[r][c] = services.run.nodata; });
    }
    SplineMesh mesh;
    mesh.x = mesh_.meshX;
    mesh.y = mesh_.meshY;
    mesh.rows = mesh_.meshRows;
    mesh.columns = mesh_.meshColumns;
    SplineTarget target;
    target.cellX = grids_.cellXGrid;
    target.cellY = grids_.cellYGrid;
    target.zone = grids_.zoneGrid;
    target.firstRow = services.run.firstRow;
    target.lastRow = services.run.lastRow;
    target.ncols = services.run.ncols;
    target.cellsize = services.run.cellsize;
    target.nodata = services.run.nodata;
    // The centre of the south-western cell, in the frame of the cells.
    target.anchorX = services.run.xll + 0.5 * services.run.cellsize;
    target.anchorY = services.run.yll + 0.5 * services.run.cellsize;
    // With anisotropy the cell coordinates are in the rotated frame, so the anchor has to be
    // rotated too. The radius is only an output that rotatePoint requires.
    if (mesh_.anisotropyRatio < 1.0) {
        double radius = 0.0;
        rotatePoint(services.run.xll + 0.5 * services.run.cellsize, services.run.yll + 0.5 * services.run.cellsize,
                    target.anchorX, target.anchorY, radius);
    }
    mesh_.splines = new TSplines(diagnostics, mesh, target, parameters_->nodataBound);
}

// Loads the current row of a file into the mesh and refits the column splines. The mesh stores
// station numbers, so with method 8 both files must number their stations alike.
void Interpolator::fitSplineMesh(int file) {
    // Copying a Grid copies the handle, not the cells: what is written here lands in the mesh_
    // grids that the callers pass on to the splines.
    Grid values = file == 0 ? mesh_.meshValues : mesh_.meshValues2;
    Grid derivatives = file == 0 ? mesh_.meshSecondDerivatives : mesh_.meshSecondDerivatives2;
    for (int r = 1; r <= mesh_.meshRows; ++r)
        for (int c = 1; c <= mesh_.meshColumns; ++c)
            values[r][c] = state_.stations[file].values[static_cast<std::size_t>(mesh_.meshStations[r][c])];
    // The second derivatives belong to these values, so the fit has to follow each refill and
    // precede any evaluation.
    mesh_.splines->fitColumnSplines(values, derivatives);
}

// Runs in each step with data before computeCells, which reads the raw spline value of a cell from
// resultGrid and then overwrites it with the scaled and limited one. Without a new resampling the
// next step would start from finished values.
void Interpolator::resampleSplines() {
    if (!mesh_.splines) return;
    fitSplineMesh(0);
    mesh_.splines->resampleMesh(mesh_.meshValues, mesh_.meshSecondDerivatives, grids_.resultGrid);
    if (parameters_->method != 8) return;
    fitSplineMesh(1);
    mesh_.splines->resampleMesh(mesh_.meshValues2, mesh_.meshSecondDerivatives2, grids_.secondResultGrid);
}

double Interpolator::splineValue(double first, double second, double x, double y, double z, double* scratch) {
    // Cells the mesh does not cover take inverse distance weighting of the
    // same station file; method 8 keeps its gradient there too.
    if (first == services.run.nodata) first = idwOfFile(0, x, y, scratch);
    // Without a gradient file the elevation plays no part, and second is ignored.
    if (parameters_->method != 8) return first;
    if (second == services.run.nodata) second = idwOfFile(1, x, y, scratch);
    return combineWithGradient(first, second, z);
}

// Evaluates the splines at one cell directly, since resultGrid may already hold finished values.
// The result is still without scaling, limits and scenario.
double Interpolator::splinePointValue(int row, int col, double z, double* scratch) {
    if (!mesh_.splines) return missingMarker();
    fitSplineMesh(0);
    const double first = mesh_.splines->valueAtCell(mesh_.meshValues, mesh_.meshSecondDerivatives, row, col);
    // For method 7 this stays nodata, which does no harm because splineValue returns before
    // looking at it.
    double second = services.run.nodata;
    if (parameters_->method == 8) {
        fitSplineMesh(1);
        second = mesh_.splines->valueAtCell(mesh_.meshValues2, mesh_.meshSecondDerivatives2, row, col);
    }
    return splineValue(first, second, grids_.cellXGrid[row][col], grids_.cellYGrid[row][col], z, scratch);
}

// With anisotropy x and y must be in the rotated frame, as cellXGrid and cellYGrid supply them,
// because the distances are taken to the rotated stations.
double Interpolator::idwOfFile(int file, double x, double y, double* scratch) {
    return mesh_.anisotropyRatio < 1.0 ? interpolateIdwAnisotropic(file, x, y, scratch)
                                       : interpolateIdw(file, x, y, scratch);
}

// Stands here because delete needs the complete TSplines type to run its destructor; a null
// pointer is allowed and does nothing.
void deleteSplineObject(TSplines* spline) { delete spline; }
