// The value of an interpolator's variable at a single point, which the
// precipitation correction uses for the temperature and the wind at its
// gauges and along the elevation bands of its regression. The point methods
// are those of the cell pass (meteointerpol_step.cpp); the value is scaled,
// limited and changed by the scenario like a grid cell.
#include <cmath>

#include "meteo/meteointerpol.h"

namespace {

// Index of a cell along one axis, held inside first..last (NaN: first).
int clampedIndex(double index, int first, int last) {
    if (!(index >= first)) return first;
    if (index > last) return last;
    return static_cast<int>(index);
}

}  // namespace

double meteointerpol::interpolateAtPoint(double x, double y, double z, double* work) {
    if (SzenUse == 1) updateScenarioDayValues();
    // The point in the frame of the anisotropy ellipse (a point without
    // location stays as it is).
    double rotatedX = x;
    double rotatedY = y;
    if (anisotropyRatio < 1.0 && x != nodata && y != nodata) {
        double radius = 0.0;
        rotatePoint(x, y, rotatedX, rotatedY, radius);
    }
    // The cell that holds the point (a point without location: the lower-left cell).
    const double rowsUp = cellsize > 0.0 ? std::trunc((y - yll) / cellsize) : 0.0;
    const double columnsRight = cellsize > 0.0 ? std::trunc((x - xll) / cellsize) : 0.0;
    const int row = clampedIndex(nrows - rowsUp, 1, nrows);
    const int col = clampedIndex(columnsRight + 1.0, 1, ncols);
    const double idwX = anisotropyRatio < 1.0 ? rotatedX : x;
    const double idwY = anisotropyRatio < 1.0 ? rotatedY : y;

    double value = missingMarker();
    switch (method) {
        case 1:
            value = idwAt(idwX, idwY, work);
            break;
        case 2:
        case 10:
            value = evaluateRegression(row, col, x, y, z);
            break;
        case 3:
        case 11:
            value = mixRegressionAndIdw(evaluateRegression(row, col, x, y, z), idwAt(idwX, idwY, work));
            break;
        case 4:
            value = findNearestStationValue(0, x, y, work);
            break;
        case 5:
            value = interpolateBilinear(0, row, col, rotatedX, rotatedY, work);
            break;
        case 6: {
            const double gradient = interpolateBilinear(1, row, col, rotatedX, rotatedY, work);
            value = combineWithGradient(interpolateBilinear(0, row, col, rotatedX, rotatedY, work), gradient,
                                        elevationGrid && elevationGrid[row] ? elevationGrid[row][col] : nodata);
            break;
        }
        case 7:
        case 8:
            // The nearest station to the centre of the point's cell.
            if (coordXGrid && coordYGrid && coordXGrid[row] && coordYGrid[row])
                value = findNearestStationValue(0, coordXGrid[row][col], coordYGrid[row][col], work);
            break;
        case 9:
            if (resultGrid && resultGrid[row] && resultGrid[row][col] != nodata) value = resultGrid[row][col];
            break;
        case 12:
            value = nearestStationWithLapseRates(x, y, z);
            break;
        default:
            break;
    }
    return postProcess(value, row, col, x, y);
}
