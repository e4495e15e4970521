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

}  // namespace

void resampleBilinear(const double* const* source, const GridGeometry& sourceGeometry, Grid target,
                      const GridGeometry& targetGeometry, const double* const* mask) {
    const double cs = sourceGeometry.cellsize;
    const int sourceRows = sourceGeometry.nrows;
    const int sourceCols = sourceGeometry.ncols;
    // Centre of the south-western source cell.
    const double xs0 = sourceGeometry.xll + cs / 2;
    const double ys0 = sourceGeometry.yll + cs / 2;
    auto missing = [&](double value) { return value == sourceGeometry.nodata || !(value > -9999.0); };

    for (int r = 1; r <= targetGeometry.nrows; ++r) {
        // Centre of the target row; row 1 is the northernmost.
        const double y = targetGeometry.yll + (targetGeometry.nrows - r + 0.5) * targetGeometry.cellsize;
        const double rowsNorthOfFirstCentre = std::floor((y - ys0) / cs);
        const int rs = clampIndex(sourceRows - rowsNorthOfFirstCentre, sourceRows);      // southern source row
        const int rn = clampIndex(sourceRows - rowsNorthOfFirstCentre - 1, sourceRows);  // northern source row
        const double h = clampUnit((y - ((sourceRows - rs + 0.5) * cs + sourceGeometry.yll)) / cs);
        for (int k = 1; k <= targetGeometry.ncols; ++k) {
            if (mask && mask[r][k] <= -9999.0) {
                target[r][k] = mask[r][k];
                continue;
            }
            // Beyond the source there is nothing to sample: no edge value is copied there.
            if (!coversCellCentre(sourceGeometry, targetGeometry, r, k)) {
                target[r][k] = targetGeometry.nodata;
                continue;
            }
            const double x = targetGeometry.xll + (k - 0.5) * targetGeometry.cellsize;
            const double colsEastOfFirstCentre = std::floor((x - xs0) / cs);
            const int cw = clampIndex(colsEastOfFirstCentre + 1, sourceCols);  // western source column
            const int ce = clampIndex(colsEastOfFirstCentre + 2, sourceCols);  // eastern source column
            const double g = clampUnit((x - ((cw - 1 + 0.5) * cs + sourceGeometry.xll)) / cs);

            const double values[4] = {source[rs][cw], source[rs][ce], source[rn][cw], source[rn][ce]};
            const double weights[4] = {(1 - g) * (1 - h), g * (1 - h), (1 - g) * h, g * h};
            double sum = 0.0;
            bool spoilt = false;
            for (int i = 0; i < 4 && !spoilt; ++i) {
                if (!missing(values[i]))
                    sum += weights[i] * values[i];
                else
                    spoilt = weights[i] > kNegligibleWeight;
            }
            target[r][k] = spoilt ? targetGeometry.nodata : sum;
        }
    }
}

bool coversCellCentre(const GridGeometry& sourceGeometry, const GridGeometry& targetGeometry, int row, int column) {
    const double x = targetGeometry.xll + (column - 0.5) * targetGeometry.cellsize;
    const double y = targetGeometry.yll + (targetGeometry.nrows - row + 0.5) * targetGeometry.cellsize;
    const double cs = sourceGeometry.cellsize;
    return x >= sourceGeometry.xll && x <= sourceGeometry.xll + sourceGeometry.ncols * cs && y >= sourceGeometry.yll &&
           y <= sourceGeometry.yll + sourceGeometry.nrows * cs;
}
