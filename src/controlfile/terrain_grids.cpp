#include "controlfile/terrain_grids.h"

#include <cmath>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/grids/grid_table_entry.h"
#include "framework/run/derived_grid_files.h"
#include "framework/run/model_object.h"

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

    Neighbourhood(const ModelObject& reader, Grid elevation, int i, int j) {
        auto at = [&](int row, int column, double& value) {
            const bool inside = row >= 1 && row <= reader.nrows && column >= 1 && column <= reader.ncols;
            value = inside ? elevation[row][column] : reader.nodata;
            return inside && value > reader.nodata;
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

double findGridMaximum(ModelObject& reader, int index) {
    Grid grid = reader.gridRegistry->entry(index).grid;
    double maximum = reader.nodata;
    if (!grid) return maximum;
    for (int i = 1; i <= reader.nrows; ++i) {
        if (!grid[i]) continue;
        const int first = reader.zoneTables.rowRange ? reader.zoneTables.rowRange[i].first : 1;
        const int last = reader.zoneTables.rowRange ? reader.zoneTables.rowRange[i].last : reader.ncols;
        for (int j = first; j <= last; ++j)
            if (grid[i][j] > maximum) maximum = grid[i][j];
    }
    return maximum;
}

double fillFromNeighbours(const ModelObject& reader, Grid grid, int row, int column, bool angles) {
    static const int kOffsets[8][2] = {{-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}};
    double sum = 0.0;
    double east = 0.0;  // direction sums of angles
    double north = 0.0;
    int count = 0;
    for (const auto& offset : kOffsets) {
        const int k = row + offset[0];
        const int l = column + offset[1];
        if (k < 1 || k > reader.nrows || l < 1 || l > reader.ncols) continue;
        const double value = grid[k][l];
        if (!(value > reader.nodata)) continue;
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

int makeSlopeAndAspect(ModelObject& reader, int& readerGridCount) {
    Grid elevation = reader.gridRegistry->entry(2).grid;
    if (!elevation) return 0;
    const std::string& elevationFile = reader.gridRegistry->entry(2).fileName;
    const DerivedGrid slopeGrid = findOrCreateDerivedGrid(reader.services, "slope_angle", elevationFile, ".intern.sl",
                                                          kNoFreeGridMemeory, readerGridCount);
    const DerivedGrid aspectGrid = findOrCreateDerivedGrid(reader.services, "slope_aspect", elevationFile, ".intern.ex",
                                                           kNoFreeGridLeft, readerGridCount);
    if (!slopeGrid.created && !aspectGrid.created) return 0;
    writeEntry(reader.diagnostics, "calculating the lokal topography (aspect, slope ...).. ");

    // Computed into work grids, so that a given grid of the two stays as it is.
    // Scratch grids of the whole model grid [deg].
    ScopedGrid slopeWork(reader, 1, reader.nrows, reader.ncols, reader.nrows);
    ScopedGrid aspectWork(reader, 1, reader.nrows, reader.ncols, reader.nrows);
    Grid slope = slopeWork.get();
    Grid aspect = aspectWork.get();
    const double c = reader.cellsize;
    for (int i = 1; i <= reader.nrows; ++i) {
        for (int j = 1; j <= reader.ncols; ++j) {
            slope[i][j] = aspect[i][j] = reader.nodata;
            const Neighbourhood n(reader, elevation, i, j);
            if (n.hasNorth && n.hasSouth && n.hasWest && n.hasEast)
                slopeAndAspect((n.east - n.west) / (2 * c), (n.north - n.south) / (2 * c), slope[i][j], aspect[i][j]);
        }
    }

    // Border cells of the data: means of the neighbours; a cell filled earlier
    // in a sweep counts for the cells after it.
    auto missing = [&](int i, int j) { return !(slope[i][j] > reader.nodata) && elevation[i][j] > reader.nodata; };
    for (int sweep = 0; sweep < 2; ++sweep) {
        for (int i = 1; i <= reader.nrows; ++i) {
            for (int j = 1; j <= reader.ncols; ++j) {
                if (!missing(i, j)) continue;
                fillFromNeighbours(reader, aspect, i, j, true);
                fillFromNeighbours(reader, slope, i, j, false);
            }
        }
    }
    for (int i = 1; i <= reader.nrows; ++i) {
        for (int j = 1; j <= reader.ncols; ++j) {
            if (!missing(i, j)) continue;
            const Neighbourhood n(reader, elevation, i, j);
            slopeAndAspect(axisGradient(n.west, n.hasWest, n.centre, n.east, n.hasEast, c),
                           axisGradient(n.south, n.hasSouth, n.centre, n.north, n.hasNorth, c), slope[i][j],
                           aspect[i][j]);
        }
    }

    auto store = [&](const DerivedGrid& derived, Grid computed) {
        if (!derived.created) return;
        for (int i = 1; i <= reader.nrows; ++i)
            for (int j = 1; j <= reader.ncols; ++j) derived.grid[i][j] = computed[i][j];
    };
    store(aspectGrid, aspect);
    store(slopeGrid, slope);
    if (aspectGrid.created) writeDerivedGrid(reader.services, aspectGrid.index);
    if (slopeGrid.created) writeDerivedGrid(reader.services, slopeGrid.index);
    return aspectGrid.created ? aspectGrid.index : 0;
}

Grid findIceFirnGrid(ModelObject& reader) {
    Grid grid = findDerivedGrid(reader.services, "ice_firn");
    if (!grid && reader.diagnostics)
        writeEntry(reader.diagnostics, "INFO: ice-grid not found in memory (at position ",
                   reader.gridRegistry->firstFree(), ")");
    return grid;
}
