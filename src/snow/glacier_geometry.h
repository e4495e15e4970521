// The glaciers of the dynamic glacier model and the yearly change of their
// geometry: each glacier (one "GlacierCodes" value, within one subbasin)
// changes its volume by its mass balance since the last evaluation, its area
// by volume-area scaling, and the change of area is spread over its cells'
// glacierized fractions ("GlacierizedCells"), growing into free neighbour
// cells or giving up cells where the fractions run out. Mass balance of area
// a glacier lost goes to its remaining glacier area.
#ifndef KORVO_SNOW_GLACIER_GEOMETRY_H
#define KORVO_SNOW_GLACIER_GEOMETRY_H

#include <map>
#include <utility>
#include <vector>

#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/grids/grid.h"
#include "framework/output/zone_tables.h"
#include "snow/glacier.h"

// Firn water equivalent [mm] per cell in layers 1..levels, layer 0 their sum.
// stack() shows the same values as a stack of the grid table (rows 1..rows,
// columns 1..columns, levels 0..levels), so the framework writes it.
class FirnStack {
public:
    FirnStack() = default;
    FirnStack(const FirnStack&) = delete;
    FirnStack& operator=(const FirnStack&) = delete;
    // Every value 0.
    void allocate(int rows, int columns, int levels);
    int levels() const { return levels_; }
    double* cell(int r, int c) { return &values_[offset(r, c)]; }
    const double* cell(int r, int c) const { return &values_[offset(r, c)]; }
    Stack stack() { return rowPointers_.empty() ? nullptr : rowPointers_.data(); }

private:
    std::size_t offset(int r, int c) const {
        return (static_cast<std::size_t>(r) * static_cast<std::size_t>(columns_ + 1) + static_cast<std::size_t>(c)) *
               static_cast<std::size_t>(levels_ + 1);
    }

    int levels_ = 0;
    int columns_ = 0;
    std::vector<double> values_;
    std::vector<double*> cellPointers_;
    std::vector<double**> rowPointers_;
};

struct GlacierGeometrySettings {
    int nrows = 0, ncols = 0;
    double nodata = -9999.0;
    double cellSize = 100.0;  // [m]
    int numElevBands = 1, extraWeightFactorBand0 = 0;
    double VAscaling = 28.5, VAexponent = 1.36;
    double relSizeNewGlacier = 0.25;
    // Grids: "zonegrid_soilmodel", the elevation model [m], "GlacierizedCells",
    // "GlacierCodes", "GlacierizedCellsOld", "GlacierCodesOld",
    // "GlacierMassBalance" and "OldGlacierMassBalance" [mm over the glacier
    // part], "firn_WE_stack" [mm].
    Grid subbasin = nullptr, elevation = nullptr, fraction = nullptr, code = nullptr;
    Grid fractionOld = nullptr, codeOld = nullptr, massBalance = nullptr, oldMassBalance = nullptr, firn = nullptr;
    FirnStack* firnStack = nullptr;
};

class GlacierGeometry {
public:
    static constexpr double kIceDensityRatio = 0.85;  // divides the mass balance [mm w.e.] into ice

    GlacierGeometry(const GlacierGeometrySettings& settings, DiagnosticsStream* diagnostics);

    // The glacier list of the start: every code > 0 within the subbasins is a
    // glacier; one spanning two subbasins ends the run (exit 84). Then the
    // start volumes, reference areas, bands and changeable cells.
    void buildGlacierList();
    void accumulateGlacierCells(int code, bool widen);
    void assignChangeableCells(int code);
    void growGlacier(int code);
    // Evaluation day: new volumes from the mass balance and the areas they
    // give, spread over the cells.
    void updateGlacierGeometry();
    void redistributeLostGlacierMass();

    // A warm start after an evaluation: the glacier list built again from the
    // grids as the evaluation left them, in the order of `codes` (the list of
    // the run that wrote the state; glaciers it lacks behind them). The
    // evaluation changes one glacier after the other, so that the order
    // decides which glacier takes a free cell first.
    void rebuildInOrder(const std::vector<int>& codes);

    std::vector<Glacier>& glaciers() { return glaciers_; }
    Glacier* find(int code);

private:
    bool inGrid(int r, int c) const { return r >= 1 && r <= s_.nrows && c >= 1 && c <= s_.ncols; }
    // Only for a cell of forEachCell.
    bool hasSubbasin(int r, int c) const { return s_.subbasin[r][c] > s_.nodata; }
    // f(r, c) for every cell all the grids hold, row by row: a grid of a
    // default value holds only the catchment's columns of each row.
    template <class F>
    void forEachCell(F&& f) {
        for (int r = 1; r <= s_.nrows; ++r)
            for (int c = held_[static_cast<std::size_t>(r)].first; c <= held_[static_cast<std::size_t>(r)].last; ++c)
                f(r, c);
    }
    // A neighbour's value in `grid` (one of the settings' grids), nodata where
    // the grid does not hold the cell, as its files show it.
    double at(const double* const* grid, int r, int c) const;
    Glacier& append(int code, int r, int c);
    void raiseReference(Glacier& g, double fraction);
    void countAgain(Glacier& g);
    bool isBorder(int r, int c, double code) const;

    GlacierGeometrySettings s_;
    DiagnosticsStream* diagnostics_;
    std::vector<Glacier> glaciers_;
    std::map<int, std::size_t> position_;  // glacier code -> position in glaciers_
    std::vector<RowRange> held_;           // per row: the columns every grid holds
    // Per grid: the columns it holds of each row.
    std::vector<std::pair<const double* const*, std::vector<RowRange>>> columns_;
};

#endif
