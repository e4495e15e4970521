// A reservoir that is a lake: its cells in "lake_codes", its level-volume
// table, its water as ponding on the cells, and what the cells exchange with
// the atmosphere and the ground.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/exit_codes.h"
#include "routing/reservoir.h"

void Reservoir::initLake(const LakeGrids& g, bool fromGrids) {
    grids_ = g;
    cells_.clear();
    const std::vector<int>& index = *g.codeToIndex;
    const auto indexOf = [&](double code) {
        const long c = std::lround(code);
        return c >= 0 && static_cast<std::size_t>(c) < index.size() ? index[static_cast<std::size_t>(c)] : -1;
    };
    double reference = 0.0, top = 0.0, bottom = 0.0;
    for (int r = 1; r <= g.nrows; ++r)
        for (int c = g.rows[r].first; c <= g.rows[r].last; ++c) {
            if (g.zones[r][c] == g.nodata || g.codes[r][c] != number_) continue;
            const double z = g.elevation[r][c];
            const double surface = g.maxPonding[r][c] / 1000.0 + z;
            if (cells_.empty()) {
                reference = surface;
                top = surface;
                bottom = z;
            } else if (std::fabs(surface - reference) > 0.01) {
                failWithEntry(diagnostics_, exit_code::kLakeUneven,
                              "FATAL: \n============== ERROR ====================\nError in initialization for lake ",
                              number_, ".All Cells for a lake must have the same Altitude value for DEM + MAXPOND\n",
                              "Value at row ", r, ", col ", c, " is ", z, "\n",
                              "but first value of dhm for this lake was ", reference,
                              "\n\n\n=======================================\n");
            }
            if (indexOf(g.zones[r][c]) != indexOf(sectionCode_))
                failWithEntry(diagnostics_, exit_code::kLakeOutsideSubbasin,
                              "FATAL:  error in routing description or LAKE grid:\n Lake ", number_,
                              " must be located completely within subbasin ", sectionCode_, ".");
            top = std::max(top, surface);
            bottom = std::min(bottom, z);
            cells_.push_back({r, c, z});
        }
    if (cells_.empty())
        fail(exit_code::kLakeWithoutCells,
             "lake " + std::to_string(number_) + ": no cell of lake_codes holds its number");
    if (!(top - bottom > 0.0))
        fail(exit_code::kLakeWithoutDepth, "lake " + std::to_string(number_) + ": its cells hold no water (top " +
                                               std::to_string(top) + " m, bottom " + std::to_string(bottom) +
                                               " m): the level-volume table would have no depth");
    std::vector<double> elevations;
    for (const LakeCell& cell : cells_) elevations.push_back(cell.elevation);
    table_.build(top, bottom, elevations, g.cellSize * g.cellSize);
    char name[32];
    std::snprintf(name, sizeof name, "W_V_Table_%02d.dat", number_);
    if (!table_.write(name, number_))
        failWithEntry(diagnostics_, exit_code::kLakeTableFile, "FATAL: error opening ", std::string(name),
                      " for writing the waterlevel-volume-relation to disk.");
    lake_ = true;
    if (fromGrids) {
        double volume = 0.0;
        for (const LakeCell& cell : cells_) {
            const double p = g.ponding[cell.row][cell.col];
            if (p > 0.0) volume += g.cellSize * g.cellSize * p / 1000.0;
        }
        state_[0] = volume;
        previous_ = state_;
    }
    setLakeVolume(state_[0]);
}

int Reservoir::setLakeVolume(double volume) {
    if (!lake_) return 0;
    level_ = table_.volumeToLevel(volume);
    int flooded = 0;
    for (const LakeCell& cell : cells_) {
        const bool wet = cell.elevation < level_;
        grids_.ponding[cell.row][cell.col] = wet ? (level_ - cell.elevation) * 1000.0 : 0.0;
        flooded += wet ? 1 : 0;
    }
    area_ = grids_.cellSize * grids_.cellSize * flooded;
    return flooded;
}

void Reservoir::setLevelAndVolume(double level, double volume) {
    assimilated_ += std::max(0.0, volume) - state_[0];
    state_[0] = std::max(0.0, volume);
    setLakeVolume(state_[0]);
    level_ = level;
}

void Reservoir::exchangeWithLakeCells(double T) {
    const LakeGrids& g = grids_;
    const double a = g.cellSize * g.cellSize;
    int flooded = 0;
    for (const LakeCell& cell : cells_) {
        const int r = cell.row, c = cell.col;
        // Precipitation on every lake cell: the soil model leaves lake
        // cells to the lake, so this is its only way in.
        if (g.precipitation) prec_ += a * std::max(0.0, g.precipitation[r][c]) / 1000.0;
        // Evaporation from the water and the soil of every lake cell is the
        // lake's: the soil model keeps no water there (a dry cell's soil is
        // full again at the next step). What the interception and the snow
        // cover evaporated left their own storages [mm].
        if (g.evaporation) {
            // A nodata value of a part (a cell the part does not compute)
            // took nothing from its storage.
            const auto amount = [&](Grid grid) { return grid && grid[r][c] != g.nodata ? grid[r][c] : 0.0; };
            const double fromLake =
                amount(g.evaporation) - amount(g.interceptionEvaporation) - amount(g.snowEvaporation);
            etr_ += a * std::max(0.0, fromLake) / 1000.0;
        }
        if (!(g.ponding[r][c] > 0.0)) continue;
        ++flooded;
        if (g.qDownExt && g.baseflow) {
            const double q = g.qDownExt[r][c];
            qgw_ += std::fabs(q) > 1e-10 ? a * q * T : -a * g.baseflow[r][c] * T;
        }
    }
    area_ = a * flooded;
    double& V = state_[0];
    V += prec_ + qgw_;
    if (V < 0.0) {
        // The ground cannot take more than the lake holds.
        qgw_ -= V;
        V = 0.0;
    }
    etr_ = std::min(etr_, V);
    V -= etr_;
}
