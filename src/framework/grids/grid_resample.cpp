#include "framework/grids/grid_resample.h"

#include <algorithm>
#include <cmath>

namespace {

// Weights at or below this are rounding noise of a sample point that lies on
// a source cell centre; a missing value there does not spoil the cell.
constexpr double kNegligibleWeight = 1e-9;

// Index 1..last nearest to `index` (computed in double so that points far
// outside the source cannot overflow an int).
int clampIndex(double index, int last) { return static_cast<int>(std::clamp(index, 1.0, static_cast<double>(last))); }

double clampUnit(double fraction) { return std::clamp(fraction, 0.0, 1.0); }

// The two source cells around `point` along one axis, counted from 1 at its
// low end (south or west) whose edge lies at `lowEdge`, and the weight of
// the upper one.
struct AxisSample {
    int lower, upper;
    double weight;
};
AxisSample axisSample(double point, double lowEdge, double cs, int count) {
    const double cellsBeyondFirstCentre = std::floor((point - (lowEdge + cs / 2)) / cs);
    const int lower = clampIndex(cellsBeyondFirstCentre + 1, count);
    const int upper = clampIndex(cellsBeyondFirstCentre + 2, count);
    return {lower, upper, clampUnit((point - ((lower - 1 + 0.5) * cs + lowEdge)) / cs)};
}

// The two source rows around the centre of target row r (row 1 the
// northernmost) and the weight of the northern one.
struct RowSample {
    int south, north;
    double h;
};
RowSample rowSample(const GridGeometry& source, const GridGeometry& target, int r) {
    const double y = target.yll + (target.nrows - r + 0.5) * target.cellsize;
    const AxisSample s = axisSample(y, source.yll, source.cellsize, source.nrows);
    return {source.nrows + 1 - s.lower, source.nrows + 1 - s.upper, s.weight};
}

// The two source columns around the centre of target column k and the
// weight of the eastern one.
struct ColumnSample {
    int west, east;
    double g;
};
ColumnSample columnSample(const GridGeometry& source, const GridGeometry& target, int k) {
    const double x = target.xll + (k - 0.5) * target.cellsize;
    const AxisSample s = axisSample(x, source.xll, source.cellsize, source.ncols);
    return {s.lower, s.upper, s.weight};
}

// A source value that counts as missing: the source nodata, -9999 or less, NaN.
bool missingSourceValue(double value, const GridGeometry& source) {
    return value == source.nodata || !(value > -9999.0);
}

// Every target cell, rows 1..nrows and columns 1..ncols: the mask's value
// where the mask holds -9999 or less, the target nodata where the source
// does not reach the cell centre (nothing to sample there: no edge value is
// copied), else the value rowValues(r)(k) of the resampling.
template <typename RowValues>
void sampleTargetCells(const GridGeometry& sourceGeometry, Grid target, const GridGeometry& targetGeometry,
                       const double* const* mask, RowValues rowValues) {
    for (int r = 1; r <= targetGeometry.nrows; ++r) {
        const auto value = rowValues(r);
        for (int k = 1; k <= targetGeometry.ncols; ++k) {
            if (mask && mask[r][k] <= -9999.0)
                target[r][k] = mask[r][k];
            else if (!coversCellCentre(sourceGeometry, targetGeometry, r, k))
                target[r][k] = targetGeometry.nodata;
            else
                target[r][k] = value(k);
        }
    }
}

}  // namespace

void resampleBilinear(const SourceCell& source, const GridGeometry& sourceGeometry, Grid target,
                      const GridGeometry& targetGeometry, const double* const* mask) {
    sampleTargetCells(sourceGeometry, target, targetGeometry, mask, [&](int r) {
        const RowSample row = rowSample(sourceGeometry, targetGeometry, r);
        return [&, row](int k) {
            const ColumnSample column = columnSample(sourceGeometry, targetGeometry, k);
            const double g = column.g;
            const double h = row.h;
            const double values[4] = {source(row.south, column.west), source(row.south, column.east),
                                      source(row.north, column.west), source(row.north, column.east)};
            const double weights[4] = {(1 - g) * (1 - h), g * (1 - h), (1 - g) * h, g * h};
            double sum = 0.0;
            for (int i = 0; i < 4; ++i) {
                if (!missingSourceValue(values[i], sourceGeometry))
                    sum += weights[i] * values[i];
                else if (weights[i] > kNegligibleWeight)
                    return targetGeometry.nodata;
            }
            return sum;
        };
    });
}

void resampleBilinear(const double* const* source, const GridGeometry& sourceGeometry, Grid target,
                      const GridGeometry& targetGeometry, const double* const* mask) {
    resampleBilinear([source](int row, int column) { return source[row][column]; }, sourceGeometry, target,
                     targetGeometry, mask);
}

void resampleCodes(const double* const* source, const GridGeometry& sourceGeometry, Grid target,
                   const GridGeometry& targetGeometry, const double* const* mask) {
    const double cs = sourceGeometry.cellsize;
    sampleTargetCells(sourceGeometry, target, targetGeometry, mask, [&](int r) {
        const double y = targetGeometry.yll + (targetGeometry.nrows - r + 0.5) * targetGeometry.cellsize;
        // Source rows count from the north; the cell under y from the south is floor((y - yll) / cs) + 1.
        const int row =
            sourceGeometry.nrows + 1 - clampIndex(std::floor((y - sourceGeometry.yll) / cs) + 1, sourceGeometry.nrows);
        return [&, row](int k) {
            const double x = targetGeometry.xll + (k - 0.5) * targetGeometry.cellsize;
            const int column = clampIndex(std::floor((x - sourceGeometry.xll) / cs) + 1, sourceGeometry.ncols);
            const double code = source[row][column];
            return missingSourceValue(code, sourceGeometry) ? targetGeometry.nodata : code;
        };
    });
}

SourceCellsRead sourceCellsRead(const GridGeometry& sourceGeometry, const GridGeometry& targetGeometry) {
    SourceCellsRead read{std::vector<bool>(static_cast<std::size_t>(sourceGeometry.nrows) + 1, false),
                         std::vector<bool>(static_cast<std::size_t>(sourceGeometry.ncols) + 1, false)};
    for (int r = 1; r <= targetGeometry.nrows; ++r) {
        const RowSample row = rowSample(sourceGeometry, targetGeometry, r);
        read.rows[static_cast<std::size_t>(row.south)] = read.rows[static_cast<std::size_t>(row.north)] = true;
    }
    for (int k = 1; k <= targetGeometry.ncols; ++k) {
        const ColumnSample column = columnSample(sourceGeometry, targetGeometry, k);
        read.columns[static_cast<std::size_t>(column.west)] = read.columns[static_cast<std::size_t>(column.east)] =
            true;
    }
    return read;
}

bool coversCellCentre(const GridGeometry& sourceGeometry, const GridGeometry& targetGeometry, int row, int column) {
    const double x = targetGeometry.xll + (column - 0.5) * targetGeometry.cellsize;
    const double y = targetGeometry.yll + (targetGeometry.nrows - row + 0.5) * targetGeometry.cellsize;
    const double cs = sourceGeometry.cellsize;
    return x >= sourceGeometry.xll && x <= sourceGeometry.xll + sourceGeometry.ncols * cs && y >= sourceGeometry.yll &&
           y <= sourceGeometry.yll + sourceGeometry.nrows * cs;
}
