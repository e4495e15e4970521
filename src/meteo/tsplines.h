// Resampling of a station mesh onto the model grid by natural cubic splines
// (interpolation methods 7 and 8).
//
// The stations stand on a roughly regular mesh of R rows and C columns in the
// rotated frame of the station mesh: node (r, c) is the r-th station from
// the top of mesh column c (columns from west to east). Each step a spline
// of value against y' runs through every mesh column, and a spline of value
// against x' through the columns' values at every row of a lattice whose
// step is the cell size and whose nodes fall on the cell centres; a cell
// takes the value of the lattice node nearest to its centre (its own centre
// unless the mesh frame is rotated). Missing node values split the splines into runs; lattice
// nodes outside a run or outside the mesh have no value, and their cells are
// left to inverse distance weighting.
#ifndef KORVO_METEO_TSPLINES_H
#define KORVO_METEO_TSPLINES_H

#include <vector>

#include "framework/grids/grid.h"
#include "framework/output/zone_tables.h"

class DiagnosticsStream;

struct SplineMesh {
    Grid x = nullptr;  // node x' [m], rows 1..rows, columns 1..columns
    Grid y = nullptr;  // node y' [m]
    int rows = 0;
    int columns = 0;
};

struct SplineTarget {
    Grid cellX = nullptr;  // cell centres in the frame of the mesh [m]
    Grid cellY = nullptr;
    Grid zone = nullptr;  // cells holding `nodata` are not resampled (none: every cell)
    int firstRow = 1;
    int lastRow = 0;
    int ncols = 0;
    double cellsize = 0.0;  // lattice step [m]
    double nodata = -9999.0;
    // A cell centre in the frame of the mesh: the lattice runs through it,
    // so that without rotation every cell centre is a lattice node.
    double anchorX = 0.0;
    double anchorY = 0.0;
};

class TSplines {
public:
    // `validBound` N: a node value counts when it is at least -N.
    TSplines(DiagnosticsStream* diagnostics, const SplineMesh& mesh, const SplineTarget& target, double validBound);

    // Second derivatives of every mesh column's spline of value against y'
    // (runs of valid nodes; invalid nodes get the missing marker).
    void fitColumnSplines(Grid values, Grid secondDerivatives);
    // Value of every target cell that `result` holds (a grid of the catchment's
    // columns keeps the others unwritten), or the grid nodata value where the
    // splines give none.
    void resampleMesh(Grid values, Grid secondDerivatives, Grid result);
    // The value resampleMesh gives the cell (row, col), alone.
    double valueAtCell(Grid values, Grid secondDerivatives, int row, int col);

    // Natural spline through (x[i], y[i]), i = first..last (x ascending):
    // fills y2[first..last]. Equal or descending abscissae: FATAL entry, exit 82.
    void computeSecondDerivatives(const double* x, const double* y, int first, int last, double* y2);
    // Spline value at `at` over nodes 1..n (x ascending); `missing` when `at`
    // lies outside x[1]..x[n] or a bracketing node is invalid.
    double evaluateSpline(const double* x, const double* y, const double* y2, int n, double at, double missing) const;

private:
    DiagnosticsStream* diagnostics_;
    SplineMesh mesh_;
    SplineTarget target_;
    double bound_;
    double xMin_ = 0.0, yMin_ = 0.0;
    int latticeRows_ = 0, latticeColumns_ = 0;
    // Lattice node of each target cell: k * (latticeColumns_ + 1) + q, or -1.
    std::vector<long> cellNode_;
    // Target cells sorted by lattice node, as (node, cell position).
    std::vector<std::pair<long, long>> order_;
    // Work of one lattice row: per mesh column its value, x' and y2 (1..C).
    std::vector<double> rowValue_, rowX_, rowY2_;
    std::vector<double> columnY_, columnValue_, columnY2_, columnX_;  // one mesh column, bottom to top
    std::vector<double> u_;                                           // tridiagonal work
    std::vector<RowRange> heldColumns_;  // per target row, the columns the result grid holds

    bool valid(double v) const { return v >= -bound_; }
    double missing() const { return -bound_ - 1.0; }
    long cellPosition(int row, int col) const;
    // The mesh columns' values and x' at lattice row k, and the row's spline.
    void prepareLatticeRow(Grid values, Grid secondDerivatives, int k);
    double latticeValue(int q) const;
    void fitRuns(const double* x, const double* y, int n, double* y2);
};

#endif
