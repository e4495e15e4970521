/*
 * Lays a regular lattice over the station mesh and gives target cells the spline value at their
 * nearest lattice node. The constructor sizes the lattice and sorts the cells by node.
 * fitColumnSplines then turns node values into second derivatives, which resampleMesh and
 * valueAtCell need together with those same values. Both evaluate the column splines at one
 * lattice row, fit a spline across the results and read it at the wanted column. Calls overwrite
 * shared work arrays, so calls on one object must not overlap.
 */
#include "meteo/tsplines.h"

#include <algorithm>
#include <cmath>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/grids/grid_memory.h"

TSplines::TSplines(DiagnosticsStream* diagnostics, const SplineMesh& mesh, const SplineTarget& target,
                   double validBound)
    : diagnostics_(diagnostics), mesh_(mesh), target_(target), bound_(validBound) {
    const int R = mesh_.rows;
    const int C = mesh_.columns;
    // The lattice spans the mesh: from the westernmost node of column 1 to the
    // easternmost of column C, from the lowest node of the bottom row to the
    // highest of the top row.
    double xMax = mesh_.x[1][C];
    double yMax = mesh_.y[1][1];
    xMin_ = mesh_.x[1][1];
    yMin_ = mesh_.y[R][1];
    for (int r = 1; r <= R; ++r) {
        xMin_ = std::min(xMin_, mesh_.x[r][1]);
        xMax = std::max(xMax, mesh_.x[r][C]);
    }
    for (int c = 1; c <= C; ++c) {
        yMin_ = std::min(yMin_, mesh_.y[R][c]);
        yMax = std::max(yMax, mesh_.y[1][c]);
    }
    // Lattice nodes on the cell centres, from the last centre at or before
    // the mesh's lower-left edge to the first at or beyond its upper-right one.
    const double h = target_.cellsize;
    // Counting whole steps from the anchor keeps the nodes on cell centres: with anchor 50, step
    // 100 and a west edge at 320, floor(2.7) = 2 puts the first node at 250.
    xMin_ = target_.anchorX + std::floor((xMin_ - target_.anchorX) / h) * h;
    yMin_ = target_.anchorY + std::floor((yMin_ - target_.anchorY) / h) * h;
    // The 1e-9 stops rounding noise in an exact multiple from adding a row; a span of 270 at step
    // 100 gives ceil(2.7) + 1 = 4 rows.
    latticeRows_ = static_cast<int>(std::ceil((yMax - yMin_) / h - 1e-9)) + 1;
    latticeColumns_ = static_cast<int>(std::ceil((xMax - xMin_) / h - 1e-9)) + 1;

    // Every cell takes the lattice node nearest to its centre.
    const long width = latticeColumns_ + 1;
    cellNode_.assign(static_cast<std::size_t>(cellPosition(target_.lastRow + 1, 0)), -1);
    for (int r = target_.firstRow; r <= target_.lastRow; ++r)
        for (int c = 1; c <= target_.ncols; ++c) {
            if (target_.zone && !(target_.zone[r][c] > target_.nodata + 0.01)) continue;
            const double x = target_.cellX[r][c];
            const double y = target_.cellY[r][c];
            if (!(x > target_.nodata + 0.01) || !(y > target_.nodata + 0.01)) continue;
            // k counts from the top and q from the west, both from 1: with 4 lattice rows, a
            // centre 130 above yMin_ at step 100 gives floor(1.8) = 1 and k = 3.
            const double k = latticeRows_ - std::floor((y - yMin_) / h + 0.5);
            const double q = std::floor((x - xMin_) / h + 0.5) + 1.0;
            if (k < 1 || k > latticeRows_ || q < 1 || q > latticeColumns_) continue;
            // As q is below width, division and remainder recover the pair: with width 5, k = 2
            // and q = 3 give 13, and 13 / 5 = 2, 13 % 5 = 3.
            const long node = static_cast<long>(k) * width + static_cast<long>(q);
            cellNode_[static_cast<std::size_t>(cellPosition(r, c))] = node;
            order_.emplace_back(node, cellPosition(r, c));
        }
    // Brings together the cells of a node and the nodes of a lattice row, so resampleMesh prepares
    // a row once per call.
    std::sort(order_.begin(), order_.end());

    const std::size_t longest = static_cast<std::size_t>(std::max(R, C)) + 2;
    for (std::vector<double>* work :
         {&rowValue_, &rowX_, &rowY2_, &columnY_, &columnValue_, &columnY2_, &columnX_, &u_})
        work->assign(longest, 0.0);
}

long TSplines::cellPosition(int row, int col) const {
    return static_cast<long>(row - target_.firstRow) * (target_.ncols + 1) + col;
}

// Solves the spline's tridiagonal system by a forward sweep and a back substitution; a run of a
// single node just gets 0.
void TSplines::computeSecondDerivatives(const double* x, const double* y, int first, int last, double* y2) {
    for (int i = first; i < last; ++i) {
        if (x[i + 1] > x[i]) continue;
        // Two stations at one abscissa give no spline; nothing is divided by their distance.
        writeEntry(diagnostics_, "FATAL: The two input coordinates ", x[i], " (index ", i, ") \nand ", x[i + 1],
                   " (index ", i + 1, ") for the 1-D-Splineevaluation are ",
                   (x[i + 1] == x[i] ? "the same!" : "not in ascending order!"));
        throw exit_code::kEqualAbscissae;
    }
    if (u_.size() <= static_cast<std::size_t>(last)) u_.resize(static_cast<std::size_t>(last) + 1, 0.0);
    // Natural ends: no curvature at the first and last node.
    y2[first] = 0.0;
    u_[static_cast<std::size_t>(first)] = 0.0;
    // Until the back substitution, y2[i] holds the factor of y2[i + 1] and u_[i] the constant
    // part. With ascending x, sig lies between 0 and 1 and the factors stay above -1, so p stays
    // above 1.
    for (int i = first + 1; i < last; ++i) {
        const double sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
        const double p = sig * y2[i - 1] + 2.0;
        y2[i] = (sig - 1.0) / p;
        const double slopes = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
        u_[static_cast<std::size_t>(i)] =
            (6.0 * slopes / (x[i + 1] - x[i - 1]) - sig * u_[static_cast<std::size_t>(i - 1)]) / p;
    }
    y2[last] = 0.0;
    for (int i = last - 1; i >= first; --i) y2[i] = y2[i] * y2[i + 1] + u_[static_cast<std::size_t>(i)];
}

double TSplines::evaluateSpline(const double* x, const double* y, const double* y2, int n, double at,
                                double missingValue) const {
    if (n < 1 || !(at >= x[1]) || !(at <= x[n])) return missingValue;
    if (n == 1) return valid(y[1]) ? y[1] : missingValue;
    // The interval x[lo] <= at <= x[lo + 1].
    const double* found = std::upper_bound(x + 1, x + n + 1, at);
    int lo = static_cast<int>(found - x) - 1;
    // At the last node the search returns the end: for x = 0, 10, 20 and at = 20, lo is 3 and
    // drops to 2, so that b = 1 picks y[3].
    if (lo >= n) lo = n - 1;
    const int hi = lo + 1;
    if (!valid(y[lo]) || !valid(y[hi])) return missingValue;
    const double d = x[hi] - x[lo];
    if (!(d > 0.0)) return missingValue;
    // The linear weights sum to 1: at 4 between 0 and 10 they are 0.6 and 0.4. The cubic terms
    // vanish at both nodes, so the curve passes through the values.
    const double a = (x[hi] - at) / d;
    const double b = (at - x[lo]) / d;
    return a * y[lo] + b * y[hi] + ((a * a * a - a) * y2[lo] + (b * b * b - b) * y2[hi]) * d * d / 6.0;
}

void TSplines::fitRuns(const double* x, const double* y, int n, double* y2) {
    int i = 1;
    while (i <= n) {
        if (!valid(y[i])) {
            y2[i++] = missing();
            continue;
        }
        int end = i;
        while (end < n && valid(y[end + 1])) ++end;
        computeSecondDerivatives(x, y, i, end, y2);
        i = end + 1;
    }
}

void TSplines::fitColumnSplines(Grid values, Grid secondDerivatives) {
    const int R = mesh_.rows;
    for (int c = 1; c <= mesh_.columns; ++c) {
        // From the bottom up, so that y' ascends.
        for (int i = 1; i <= R; ++i) {
            columnY_[static_cast<std::size_t>(i)] = mesh_.y[R + 1 - i][c];
            columnValue_[static_cast<std::size_t>(i)] = values[R + 1 - i][c];
        }
        fitRuns(columnY_.data(), columnValue_.data(), R, columnY2_.data());
        // Turned back to mesh order, so a derivative sits at the same row and column as its value.
        for (int i = 1; i <= R; ++i) secondDerivatives[R + 1 - i][c] = columnY2_[static_cast<std::size_t>(i)];
    }
}

void TSplines::prepareLatticeRow(Grid values, Grid secondDerivatives, int k) {
    const int R = mesh_.rows;
    const double yk = yMin_ + (latticeRows_ - k) * target_.cellsize;
    for (int c = 1; c <= mesh_.columns; ++c) {
        for (int i = 1; i <= R; ++i) {
            const std::size_t s = static_cast<std::size_t>(i);
            columnY_[s] = mesh_.y[R + 1 - i][c];
            columnX_[s] = mesh_.x[R + 1 - i][c];
            columnValue_[s] = values[R + 1 - i][c];
            columnY2_[s] = secondDerivatives[R + 1 - i][c];
        }
        // The column's x' at this row: on the line between its two nodes
        // around it, extended beyond the end nodes.
        double x = columnX_[1];
        if (R > 1) {
            int lo = static_cast<int>(std::upper_bound(columnY_.begin() + 1, columnY_.begin() + R + 1, yk) -
                                      columnY_.begin()) -
                     1;
            // Clamping to an existing interval extends the end segments. Columns without a value
            // at yk still need an x', because evaluateSpline searches all of rowX_.
            lo = std::max(1, std::min(lo, R - 1));
            const double y1 = columnY_[static_cast<std::size_t>(lo)];
            const double y2 = columnY_[static_cast<std::size_t>(lo + 1)];
            const double x1 = columnX_[static_cast<std::size_t>(lo)];
            const double x2 = columnX_[static_cast<std::size_t>(lo + 1)];
            // Equal y' can occur here beside an invalid node, since the fit compares only
            // neighbours within a run.
            x = y2 == y1 ? x1 : x1 + (x2 - x1) * (yk - y1) / (y2 - y1);
        }
        rowX_[static_cast<std::size_t>(c)] = x;
        rowValue_[static_cast<std::size_t>(c)] =
            evaluateSpline(columnY_.data(), columnValue_.data(), columnY2_.data(), R, yk, missing());
    }
    fitRuns(rowX_.data(), rowValue_.data(), mesh_.columns, rowY2_.data());
}

double TSplines::latticeValue(int q) const {
    const double at = xMin_ + (q - 1) * target_.cellsize;
    return evaluateSpline(rowX_.data(), rowValue_.data(), rowY2_.data(), mesh_.columns, at, missing());
}

void TSplines::resampleMesh(Grid values, Grid secondDerivatives, Grid result) {
    // The result may hold only the catchment's columns of each row (rows
    // without catchment none): no cell beside them is touched.
    heldColumns_.resize(static_cast<std::size_t>(std::max(target_.lastRow - target_.firstRow + 1, 0)));
    for (int r = target_.firstRow; r <= target_.lastRow; ++r) {
        const RowRange held = GridMemory::storedColumns(result, r, target_.ncols);
        heldColumns_[static_cast<std::size_t>(r - target_.firstRow)] = held;
        // Cells without a lattice node are not in order_, so this fill is what gives them nodata.
        if (held.first <= held.last) std::fill(result[r] + held.first, result[r] + held.last + 1, target_.nodata);
    }
    const long width = latticeColumns_ + 1;
    const long rowWidth = target_.ncols + 1;
    long preparedRow = -1;
    long node = -1;
    double value = target_.nodata;
    for (const auto& entry : order_) {
        const int row = static_cast<int>(entry.second / rowWidth) + target_.firstRow;
        const int col = static_cast<int>(entry.second % rowWidth);
        const RowRange& held = heldColumns_[static_cast<std::size_t>(row - target_.firstRow)];
        if (col < held.first || col > held.last) continue;
        // Cells sharing a node reuse its value; the initial -1 matches no node, so the first held
        // cell prepares its row.
        if (entry.first != node) {
            node = entry.first;
            const long k = node / width;
            if (k != preparedRow) {
                prepareLatticeRow(values, secondDerivatives, static_cast<int>(k));
                preparedRow = k;
            }
            const double v = latticeValue(static_cast<int>(node % width));
            value = valid(v) ? v : target_.nodata;
        }
        result[row][col] = value;
    }
}

// Prepares a whole lattice row for one cell, so many cells cost less through resampleMesh.
double TSplines::valueAtCell(Grid values, Grid secondDerivatives, int row, int col) {
    if (row < target_.firstRow || row > target_.lastRow || col < 1 || col > target_.ncols) return target_.nodata;
    const long node = cellNode_[static_cast<std::size_t>(cellPosition(row, col))];
    if (node < 0) return target_.nodata;
    const long width = latticeColumns_ + 1;
    prepareLatticeRow(values, secondDerivatives, static_cast<int>(node / width));
    const double v = latticeValue(static_cast<int>(node % width));
    return valid(v) ? v : target_.nodata;
}
