#include "controlfile/terrain_grids.h"

#include <cmath>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/grids/grid_table_entry.h"
#include "framework/run/derived_grid_files.h"
#include "framework/run/part_services.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951307855;

// Slope [deg] and aspect [deg] of a plane with the gradients dx (rising to
// the east) and dy (rising to the north) [m/m]. A slope rising to the east
// faces west (270), one rising to the north faces south (180).
void slopeAndAspect(double dx, double dy, double& slope, double& aspect) {
    slope = dx == 0 && dy == 0 ? 0.0 : std::atan(std::sqrt(dx * dx + dy * dy)) * kDegreesPerRadian;
    if (dx != 0)
        aspect = 180.0 - std::atan(dy / dx) * kDegreesPerRadian + (dx > 0 ? 90.0 : -90.0);
    else
        aspect = dy > 0 ? 180.0 : 0.0;
}

// The terrain around one cell: the elevations of the cell and of its four
// direct neighbours, each with whether it is a valid elevation.
struct Neighbourhood {
    double centre, north, south, west, east;
    bool hasCentre, hasNorth, hasSouth, hasWest, hasEast;

    Neighbourhood(const ModelGridGeometry& geometry, Grid elevation, int i, int j) {
        auto at = [&](int row, int column, double& value) {
            const bool inside = row >= 1 && row <= geometry.nrows && column >= 1 && column <= geometry.ncols;
            value = inside ? elevation[row][column] : geometry.nodata;
            return inside && value > geometry.nodata;
        };
        hasCentre = at(i, j, centre);
        hasNorth = at(i - 1, j, north);
        hasSouth = at(i + 1, j, south);
        hasWest = at(i, j - 1, west);
        hasEast = at(i, j + 1, east);
    }
};

// Gradient along one axis from the neighbours behind (lower) and ahead
// (higher coordinate) of a cell: central where both are valid, one-sided
// towards the valid one, 0 without either.
double axisGradient(double behind, bool hasBehind, double centre, double ahead, bool hasAhead, double c) {
    if (hasBehind && hasAhead) return (ahead - behind) / (2 * c);
    if (hasAhead) return (ahead - centre) / c;
    if (hasBehind) return (centre - behind) / c;
    return 0.0;
}

}  // namespace

double findGridMaximum(const PartServices& services, int index) {
    Grid grid = services.run.gridRegistry->entry(index).grid;
    double maximum = services.run.nodata;
    if (!grid) return maximum;
    for (int i = 1; i <= services.run.nrows; ++i) {
        if (!grid[i]) continue;
        const int first = services.run.zoneTables.rowRange ? services.run.zoneTables.rowRange[i].first : 1;
        const int last =
            services.run.zoneTables.rowRange ? services.run.zoneTables.rowRange[i].last : services.run.ncols;
        for (int j = first; j <= last; ++j)
            if (grid[i][j] > maximum) maximum = grid[i][j];
    }
    return maximum;
}

double fillFromNeighbours(const ModelGridGeometry& geometry, Grid grid, int row, int column, bool angles) {
    static const int kOffsets[8][2] = {{-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}};
    double sum = 0.0;
    double east = 0.0;  // direction sums of angles
    double north = 0.0;
    int count = 0;
    for (const auto& offset : kOffsets) {
        const int k = row + offset[0];
        const int l = column + offset[1];
        if (k < 1 || k > geometry.nrows || l < 1 || l > geometry.ncols) continue;
        const double value = grid[k][l];
        if (!(value > geometry.nodata)) continue;
        sum += value;
        east += std::sin(value / kDegreesPerRadian);
        north += std::cos(value / kDegreesPerRadian);
        ++count;
    }
    if (count == 0) return 0.0;
    double mean = sum / count;
    // Directions that cancel out (north and south) have no mean direction;
    // their plain mean stands.
    if (angles && std::hypot(east, north) > 1e-9 * count) {
        mean = std::atan2(east, north) * kDegreesPerRadian;
        if (mean < 0) mean += 360.0;
    }
    grid[row][column] = mean;
    return mean;
}

int makeSlopeAndAspect(PartServices& services, int& readerGridCount) {
    Grid elevation = services.run.gridRegistry->entry(2).grid;
    if (!elevation) return 0;
    const std::string& elevationFile = services.run.gridRegistry->entry(2).fileName;
    const DerivedGrid slopeGrid = findOrCreateDerivedGrid(services, "slope_angle", elevationFile, ".intern.sl",
                                                          kNoFreeGridMemeory, readerGridCount);
    const DerivedGrid aspectGrid = findOrCreateDerivedGrid(services, "slope_aspect", elevationFile, ".intern.ex",
                                                           kNoFreeGridLeft, readerGridCount);
    if (!slopeGrid.created && !aspectGrid.created) return 0;
    writeEntry(services.diagnostics(), "calculating the lokal topography (aspect, slope ...).. ");

    // Computed into work grids, so that a given grid of the two stays as it is.
    // Scratch grids of the whole model grid [deg].
    ScopedGrid slopeWork(services.memory, 1, services.run.nrows, services.run.ncols, services.run.nrows);
    ScopedGrid aspectWork(services.memory, 1, services.run.nrows, services.run.ncols, services.run.nrows);
    Grid slope = slopeWork.get();
    Grid aspect = aspectWork.get();
    const ModelGridGeometry geometry = services.run.gridGeometry();
    const double c = services.run.cellsize;
    for (int i = 1; i <= services.run.nrows; ++i) {
        for (int j = 1; j <= services.run.ncols; ++j) {
            slope[i][j] = aspect[i][j] = services.run.nodata;
            const Neighbourhood n(geometry, elevation, i, j);
            if (n.hasNorth && n.hasSouth && n.hasWest && n.hasEast)
                slopeAndAspect((n.east - n.west) / (2 * c), (n.north - n.south) / (2 * c), slope[i][j], aspect[i][j]);
        }
    }

    // Border cells of the data: means of the neighbours; a cell filled earlier
    // in a sweep counts for the cells after it.
    auto missing = [&](int i, int j) {
        return !(slope[i][j] > services.run.nodata) && elevation[i][j] > services.run.nodata;
    };
    for (int sweep = 0; sweep < 2; ++sweep) {
        for (int i = 1; i <= services.run.nrows; ++i) {
            for (int j = 1; j <= services.run.ncols; ++j) {
                if (!missing(i, j)) continue;
                fillFromNeighbours(geometry, aspect, i, j, true);
                fillFromNeighbours(geometry, slope, i, j, false);
            }
        }
    }
    for (int i = 1; i <= services.run.nrows; ++i) {
        for (int j = 1; j <= services.run.ncols; ++j) {
            if (!missing(i, j)) continue;
            const Neighbourhood n(geometry, elevation, i, j);
            slopeAndAspect(axisGradient(n.west, n.hasWest, n.centre, n.east, n.hasEast, c),
                           axisGradient(n.south, n.hasSouth, n.centre, n.north, n.hasNorth, c), slope[i][j],
                           aspect[i][j]);
        }
    }

    auto store = [&](const DerivedGrid& derived, Grid computed) {
        if (!derived.created) return;
        for (int i = 1; i <= services.run.nrows; ++i)
            for (int j = 1; j <= services.run.ncols; ++j) derived.grid[i][j] = computed[i][j];
    };
    store(aspectGrid, aspect);
    store(slopeGrid, slope);
    if (aspectGrid.created) writeDerivedGrid(services, aspectGrid.index);
    if (slopeGrid.created) writeDerivedGrid(services, slopeGrid.index);
    return aspectGrid.created ? aspectGrid.index : 0;
}

Grid findIceFirnGrid(PartServices& services) {
    Grid grid = findDerivedGrid(services, "ice_firn");
    if (!grid && services.diagnostics())
        writeEntry(services.diagnostics(), "INFO: ice-grid not found in memory (at position ",
                   services.run.gridRegistry->firstFree(), ")");
    return grid;
}
