#include "framework/grids/in_place_adjustments.h"

bool InPlaceAdjustments::keep(Grid grid, const ModelCells& cells) {
    if (!grid || adjusted(grid)) return false;
    if (count_ == kept_.size()) kept_.emplace_back();
    Kept& k = kept_[count_++];
    k.grid = grid;
    k.runs = cells.runs();
    k.values.clear();
    for (const CellRun& run : k.runs)
        k.values.insert(k.values.end(), grid[run.row] + run.first, grid[run.row] + run.last + 1);
    return true;
}

void InPlaceAdjustments::restore() {
    for (std::size_t i = count_; i-- > 0;) {
        const Kept& k = kept_[i];
        const double* value = k.values.data();
        for (const CellRun& run : k.runs)
            for (int c = run.first; c <= run.last; ++c) k.grid[run.row][c] = *value++;
    }
    count_ = 0;
}

bool InPlaceAdjustments::adjusted(Grid grid) const {
    for (std::size_t i = 0; i < count_; ++i)
        if (kept_[i].grid == grid) return true;
    return false;
}
