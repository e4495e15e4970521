// The value of an interpolator's variable at a single point, which the
// precipitation correction uses for the temperature and the wind at its
// gauges and along the elevation bands of its regression. The point methods
// are those of the cell pass (interpolator_step.cpp), so a point at a cell
// centre with the cell's elevation gets the value of the grid; the value is
// scaled, limited and changed by the scenario like a grid cell.
//
// A point without location (x or y the grid nodata value) has only an
// elevation: the elevation regression (methods 2, 3, 10, 11) gives its value
// there, every other method has none (the missing marker). A method that
// needs the cell of the point (5 to 9) has none outside the grid either.
#include <cmath>

#include "meteo/interpolator.h"

double Interpolator::interpolateAtPoint(double x, double y, double z, double* work) {
    if (parameters_->SzenUse == 1) updateScenarioDayValues();
    const bool located = x != services.run.nodata && y != services.run.nodata;
    // The point in the frame of the anisotropy ellipse.
    double rotatedX = x;
    double rotatedY = y;
    if (mesh_.anisotropyRatio < 1.0 && located) {
        double radius = 0.0;
        rotatePoint(x, y, rotatedX, rotatedY, radius);
    }
    // The cell that holds the point.
    int row = 0;
    int col = 0;
    bool inside = false;
    if (located && services.run.cellsize > 0.0) {
        const double rowsUp = std::floor((y - services.run.yll) / services.run.cellsize);
        const double columnsRight = std::floor((x - services.run.xll) / services.run.cellsize);
        inside =
            rowsUp >= 0.0 && rowsUp < services.run.nrows && columnsRight >= 0.0 && columnsRight < services.run.ncols;
        if (inside) {
            row = services.run.nrows - static_cast<int>(rowsUp);
            col = static_cast<int>(columnsRight) + 1;
            inside = row >= services.run.firstRow && row <= services.run.lastRow;
        }
    }
    const double missing = missingMarker();

    double value = missing;
    switch (parameters_->method) {
        case 1:
            if (located) value = idwAt(rotatedX, rotatedY, work);
            break;
        case 2:
        case 10:
            value = evaluateRegression(row, col, x, y, z);
            break;
        case 3:
        case 11:
            value = mixRegressionAndIdw(evaluateRegression(row, col, x, y, z),
                                        located ? idwAt(rotatedX, rotatedY, work) : missing);
            break;
        case 4:
            if (located) value = findNearestStationValue(0, x, y, work);
            break;
        case 5:
            if (inside) value = interpolateBilinear(0, row, col, rotatedX, rotatedY, work);
            break;
        case 6:
            if (inside)
                value = combineWithGradient(interpolateBilinear(0, row, col, rotatedX, rotatedY, work),
                                            interpolateBilinear(1, row, col, rotatedX, rotatedY, work), z);
            break;
        case 7:
        case 8:
            if (inside) value = splinePointValue(row, col, z, work);
            break;
        case 9:
            if (inside && grids_.resultGrid[row][col] != services.run.nodata) value = grids_.resultGrid[row][col];
            break;
        case 12:
            if (located) value = nearestStationWithLapseRates(x, y, z);
            break;
        default:
            break;
    }
    return postProcess(value, row, col, x, y);
}
