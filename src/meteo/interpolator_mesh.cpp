// Station meshes, bilinear look-up and anisotropy of an interpolator: the
// direction of the station mesh, the rotated frame of the anisotropy
// ellipse, the mean station spacing and the four stations around each cell.
//
// All of it runs once at construction; the step only reads the results.
// The rotated frame turns every point by -theta about the lower-left corner
// of the model grid, so that the main axis of the ellipse becomes the x'
// axis. Cell coordinates are cell centres ("CoordX", "CoordY").
#include <climits>
#include <cmath>
#include <vector>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/grids/catchment_cells.h"
#include "meteo/interpolator.h"

namespace {

constexpr double kHalfPi = 1.570796326795;
constexpr double kPi = 3.14159265359;
constexpr int kNoNeighbour = -9999;

// Nearest neighbour of every station 1..n ([0] unused; kNoNeighbour where a
// station has none), from squared distances [m2]. A station that a nearer
// one has already chosen is not taken back, unless the stored neighbour is
// more than 1 % farther.
std::vector<int> nearestNeighbours(const std::vector<double>& x, const std::vector<double>& y, int n) {
    const auto squared = [&](int i, int j) {
        const double dx = x[static_cast<std::size_t>(j)] - x[static_cast<std::size_t>(i)];
        const double dy = y[static_cast<std::size_t>(j)] - y[static_cast<std::size_t>(i)];
        return dx * dx + dy * dy;
    };
    std::vector<int> neighbour(static_cast<std::size_t>(n) + 1, kNoNeighbour);
    std::vector<double> distance(static_cast<std::size_t>(n) + 1, 0.0);
    for (int i = 1; i <= n; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        bool stored = false;
        int candidate = kNoNeighbour;
        double candidateDistance = 0.0;
        for (int j = 1; j <= n; ++j) {
            if (j == i) continue;
            const double s = squared(i, j);
            if (stored && !(distance[at] > s)) continue;
            const bool chosenByOther = j < i && neighbour[static_cast<std::size_t>(j)] == i;
            // Until one is stored, the candidate is the nearest of the
            // stations that chose this one (of equally near ones the first).
            if (stored || !chosenByOther || candidate == kNoNeighbour || s < candidateDistance) {
                candidate = j;
                candidateDistance = s;
            }
            if (chosenByOther) continue;
            distance[at] = s;
            neighbour[at] = j;
            stored = true;
        }
        // Every other station chose this one (the second of two stations, the
        // centre of a star): it takes the nearest of them, so that it still
        // has a direction.
        if (candidate != kNoNeighbour && (!stored || (distance[at] > 0.0 && distance[at] > 1.01 * candidateDistance))) {
            neighbour[at] = candidate;
            distance[at] = candidateDistance;
        }
    }
    return neighbour;
}

// The most frequent direction [deg] from the stations to their neighbours
// (10-degree bins, modulo 180), as the mean direction within its bin; 0
// without neighbours.
double mostFrequentDirection(const std::vector<double>& x, const std::vector<double>& y,
                             const std::vector<int>& neighbour) {
    const std::size_t n = neighbour.size() - 1;
    // Directions [deg] in -90..90 and their histogram.
    std::vector<double> direction(n + 1, 0.0);
    std::vector<double> histogram(37, 0.0);
    const auto binOf = [](double degrees) {
        return static_cast<int>(std::fmod(std::trunc(std::fmod(degrees + 365.0, 360.0) / 10.0), 18.0));
    };
    for (std::size_t at = 1; at <= n; ++at) {
        if (neighbour[at] == kNoNeighbour) continue;
        const std::size_t other = static_cast<std::size_t>(neighbour[at]);
        double phi = std::atan2(y[other] - y[at], x[other] - x[at]);
        if (phi > kHalfPi) phi -= kPi;
        if (phi < -kHalfPi) phi += kPi;
        direction[at] = phi * 180.0 / kPi;
        histogram[static_cast<std::size_t>(binOf(direction[at]))] += 1.0;
    }
    int winner = 0;
    for (int bin = 1; bin < 18; ++bin)
        if (histogram[static_cast<std::size_t>(bin)] > histogram[static_cast<std::size_t>(winner)]) winner = bin;

    // Mean direction of the winning bin; bin 0 straddles 0/180 degrees.
    double sum = 0.0;
    int counted = 0;
    for (std::size_t at = 1; at <= n; ++at) {
        if (neighbour[at] == kNoNeighbour || binOf(direction[at]) != winner) continue;
        double a = std::fmod(direction[at] + 360.0, 180.0);
        if (winner == 0) {
            if (a > 5.0)
                a -= 180.0;
            else if (a < -5.0)
                a += 180.0;
        }
        if (a < 10.0 * winner - 5.0 || a > 10.0 * winner + 5.0) continue;
        sum += a;
        ++counted;
    }
    return counted > 0 ? sum / counted : 0.0;
}

}  // namespace

void Interpolator::rotatePoint(double x, double y, double& xRotated, double& yRotated, double& radius) const {
    const double dx = x - services.run.xll;
    const double dy = y - services.run.yll;
    radius = std::sqrt(dx * dx + dy * dy);
    const double alpha = dx == 0.0 ? (dy > 0.0 ? kHalfPi : -kHalfPi) : std::atan2(dy, dx);
    xRotated = std::cos(alpha - mesh_.anisotropySlope) * radius + services.run.xll;
    yRotated = std::sin(alpha - mesh_.anisotropySlope) * radius + services.run.yll;
}

// Mesh direction from the direction of every station to its nearest
// neighbour: the most frequent direction (10-degree bins, modulo 180) and
// the mean direction within that bin. Works on the unrotated coordinates of
// the first file.
void Interpolator::estimateMeshOrientation() {
    if (parameters_->method < 5 || parameters_->method > 8) return;
    const std::vector<double>& x = state_.stations[0].x;
    const std::vector<double>& y = state_.stations[0].y;
    double theta = mostFrequentDirection(x, y, nearestNeighbours(x, y, state_.stations[0].count));

    // The main axis lies within +-45 degrees of the x axis.
    if (theta > 45.0) theta -= 90.0;
    if (std::fabs(theta) > 0.001) {
        mesh_.anisotropySlope = theta;
        mesh_.anisotropyRatio = 0.995;
    } else {
        mesh_.anisotropySlope = 0.0;
        mesh_.anisotropyRatio = 1.0;
    }
}

void Interpolator::buildRotatedCoordinateGrids() {
    if (!(mesh_.anisotropyRatio < 1.0)) return;
    const std::string names[2] = {"CoordXRot_" + moduleName, "CoordYRot_" + moduleName};
    Grid grids[2] = {};
    int* indices[2] = {&grids_.rotatedXIndex, &grids_.rotatedYIndex};
    for (int k = 0; k < 2; ++k) {
        // Each grid takes a free entry of its own: the entry after the first
        // one may already belong to another grid.
        const int index = takeFreeGridIndex();
        grids[k] = matrix(services.run.firstRow, services.run.lastRow, 1, services.run.ncols, services.run.nrows);
        services.registerGrid(index, names[k], grids[k], nullptr, 0, names[k], 0, services.run.firstRow,
                              services.run.lastRow);
        *indices[k] = index;
    }
    for (int row = services.run.firstRow; row <= services.run.lastRow; ++row)
        for (int col = 1; col <= services.run.ncols; ++col) {
            if (grids_.coordXGrid[row][col] == services.run.nodata) {
                grids[0][row][col] = grids[1][row][col] = services.run.nodata;
                continue;
            }
            double radius = 0.0;
            rotatePoint(grids_.coordXGrid[row][col], grids_.coordYGrid[row][col], grids[0][row][col],
                        grids[1][row][col], radius);
        }
    grids_.cellXGrid = grids[0];
    grids_.cellYGrid = grids[1];
}

void Interpolator::prepareAnisotropy() {
    const double code = std::floor(1000.0 * parameters_->idwWeight);
    mesh_.idwWeightCode = code >= INT_MAX ? INT_MAX : code <= INT_MIN ? INT_MIN : static_cast<int>(code);
    if (!usesStationFiles()) return;
    // Written so that a slope or ratio that is no number is refused as well.
    if (!(mesh_.anisotropySlope >= -kHalfPi && mesh_.anisotropySlope <= kHalfPi)) {
        failWithEntry(diagnostics, exit_code::kAnisotropy,
                      "FATAL: anisotropy slope has to range from -90 to +90 degree \n");
    }
    if (!(mesh_.anisotropyRatio > 0.0 && mesh_.anisotropyRatio <= 1.0)) {
        failWithEntry(diagnostics, exit_code::kAnisotropy,
                      "FATAL: ratio of anisotropy has to range from +1 to >0 liegen");
    }
    for (int file = 0; file < parameters_->stationFileCount; ++file) {
        const std::size_t size = static_cast<std::size_t>(state_.stations[file].count) + 1;
        if (mesh_.anisotropyRatio == 1.0) {
            state_.stations[file].rotatedX = state_.stations[file].x;
            state_.stations[file].rotatedY = state_.stations[file].y;
            continue;
        }
        state_.stations[file].rotatedX.assign(size, 0.0);
        state_.stations[file].rotatedY.assign(size, 0.0);
        state_.stations[file].aux.assign(size, 0.0);
        for (std::size_t i = 1; i < size; ++i)
            rotatePoint(state_.stations[file].x[i], state_.stations[file].y[i], state_.stations[file].rotatedX[i],
                        state_.stations[file].rotatedY[i], state_.stations[file].aux[i]);
    }
}

// Mean distance [m] from each station to its nearest neighbour to the right
// and to its nearest neighbour above, in the rotated frame of the first file.
void Interpolator::computeStationSpacing() {
    mesh_.boxFactor = 0.25;
    writeEntry(diagnostics, "calculating average horizontal and vertical distance to the next station...");
    const int n = state_.stations[0].count;
    const std::vector<double>& x = state_.stations[0].rotatedX;
    const std::vector<double>& y = state_.stations[0].rotatedY;
    double sumRight = 0.0, sumAbove = 0.0;
    int countRight = 0, countAbove = 0;
    for (std::size_t i = 1; i <= static_cast<std::size_t>(n); ++i) {
        double right = -1.0, above = -1.0;  // none yet
        for (std::size_t j = 1; j <= static_cast<std::size_t>(n); ++j) {
            if (j == i) continue;
            const double dx = x[j] - x[i];
            const double dy = y[j] - y[i];
            const double d = std::sqrt(dx * dx + dy * dy);
            if (std::fabs(dy) > std::fabs(dx)) {
                if (dy > 0.0 && (above < 0.0 || d < above)) above = d;
            } else if (dx > 0.0 && (right < 0.0 || d < right)) {
                right = d;
            }
        }
        if (right >= 0.0) {
            sumRight += right;
            ++countRight;
        }
        if (above >= 0.0) {
            sumAbove += above;
            ++countAbove;
        }
    }
    mesh_.meanSpacingX = countRight > 0 ? sumRight / countRight : -9999.0;
    mesh_.meanSpacingY = countAbove > 0 ? sumAbove / countAbove : -9999.0;
    writeEntry(diagnostics, "avg. horizontal distance: ", mesh_.meanSpacingX, " m");
    writeEntry(diagnostics, "avg. vertical   distance: ", mesh_.meanSpacingY, " m");
}

std::size_t Interpolator::lookupCell(int row, int col) const {
    return static_cast<std::size_t>(row - services.run.firstRow) * static_cast<std::size_t>(services.run.ncols + 1) +
           static_cast<std::size_t>(col);
}

// For every catchment cell of the own rows the four stations around it in
// the rotated frame: corner 1 upper right, 2 upper left, 3 lower left,
// 4 lower right. The nearest station fixes one corner; the others are
// searched one mean spacing away from a known corner.
void Interpolator::chooseLookupStations(int fileCount) {
    const std::size_t cells = static_cast<std::size_t>(services.run.lastRow - services.run.firstRow + 1) *
                              static_cast<std::size_t>(services.run.ncols + 1);
    const double sx = mesh_.meanSpacingX, sy = mesh_.meanSpacingY, b = mesh_.boxFactor;
    const std::vector<double>& xr = state_.stations[0].rotatedX;
    const std::vector<double>& yr = state_.stations[0].rotatedY;
    // The station one spacing away from station p in direction (ix, iy), or 0.
    const auto beside = [&](int p, int ix, int iy) {
        if (p == 0) return 0;
        const double px = xr[static_cast<std::size_t>(p)], py = yr[static_cast<std::size_t>(p)];
        // Box centre offset and half widths; a spacing that could not be
        // measured (-9999) gives an empty box.
        const double cx = ix * sx, cy = iy * sy, wx = b * sx, wy = b * sy;
        return findStationInBox(px, py, cx - wx, cx + wx, cy - wy, cy + wy);
    };
    for (int file = 0; file < fileCount && file < 2; ++file) {
        std::vector<int>* corner = &mesh_.lookupStations[4 * file];  // corner[1..4]
        for (int k = 1; k <= 4; ++k) corner[k].assign(cells, 0);
        const int n = state_.stations[file].count;
        const std::vector<double>& fx = state_.stations[file].rotatedX;
        const std::vector<double>& fy = state_.stations[file].rotatedY;
        *diagnostics << "choosing look-up-stations...";
        for (int row = services.run.firstRow; row <= services.run.lastRow; ++row) {
            *diagnostics << ".";
            const ColumnRange columns = catchmentColumns(services.run, row);
            for (int col = columns.first; col <= columns.last; ++col) {
                if (grids_.zoneGrid && grids_.zoneGrid[row][col] == services.run.nodata) continue;
                if (grids_.mpiRegions && grids_.mpiRegions[row][col] != services.run.instances.rank) continue;
                const double x = grids_.cellXGrid[row][col], y = grids_.cellYGrid[row][col];
                int nearest = 0;
                double best = 0.0;
                for (int j = 1; j <= n; ++j) {
                    const double dx = fx[static_cast<std::size_t>(j)] - x, dy = fy[static_cast<std::size_t>(j)] - y;
                    const double s = dx * dx + dy * dy;
                    if (nearest == 0 || s < best) nearest = j, best = s;
                }
                const double dx = nearest ? fx[static_cast<std::size_t>(nearest)] - x : 1e30;
                const double dy = nearest ? fy[static_cast<std::size_t>(nearest)] - y : 1e30;
                int c1 = 0, c2 = 0, c3 = 0, c4 = 0;
                if (dx > 0.0 && dy > 0.0) {
                    c1 = nearest;
                    c2 = beside(c1, -1, 0);
                    c3 = beside(c2, 0, -1);
                    c4 = beside(c1, 0, -1);
                } else if (dx > 0.0) {
                    c4 = nearest;
                    c3 = beside(c4, -1, 0);
                    c2 = beside(c3, 0, 1);
                    c1 = beside(c4, 0, 1);
                } else if (dy > 0.0) {
                    c2 = nearest;
                    c3 = beside(c2, 0, -1);
                    c4 = beside(c3, 1, 0);
                    c1 = beside(c2, 1, 0);
                } else {
                    c3 = nearest;
                    c2 = beside(c3, 0, 1);
                    c1 = beside(c2, 1, 0);
                    c4 = beside(c3, 1, 0);
                }
                const std::size_t at = lookupCell(row, col);
                corner[1][at] = c1;
                corner[2][at] = c2;
                corner[3][at] = c3;
                corner[4][at] = c4;
            }
        }
        writeEntry(diagnostics);
    }
}

int Interpolator::findStationInBox(double x, double y, double dxLow, double dxHigh, double dyLow, double dyHigh) {
    const std::vector<double>& xr = state_.stations[0].rotatedX;
    const std::vector<double>& yr = state_.stations[0].rotatedY;
    for (int j = 1; j <= state_.stations[0].count; ++j) {
        const double sx = xr[static_cast<std::size_t>(j)], sy = yr[static_cast<std::size_t>(j)];
        if (x + dxLow < sx && sx < x + dxHigh && y + dyLow < sy && sy < y + dyHigh) return j;
    }
    return 0;
}

// Bilinear value of the four look-up stations of the cell; x and y are the
// cell's coordinates in the frame of the rotated station coordinates. An
// incomplete or degenerate mesh falls back to inverse distance weighting.
double Interpolator::interpolateBilinear(int file, int row, int col, double x, double y, double* scratch) {
    if (file >= 0 && file < parameters_->stationFileCount && !mesh_.lookupStations[1].empty() &&
        row >= services.run.firstRow && row <= services.run.lastRow && col >= 1 && col <= services.run.ncols) {
        const std::size_t at = lookupCell(row, col);
        const int corner[5] = {0, mesh_.lookupStations[1][at], mesh_.lookupStations[2][at], mesh_.lookupStations[3][at],
                               mesh_.lookupStations[4][at]};
        double value = 0.0;
        if (bilinearValue(stationPoints(file, true), corner, x, y, value)) return value;
    }
    return interpolateIdwAnisotropic(file, x, y, scratch);
}
