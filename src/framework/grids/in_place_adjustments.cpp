/*
 * Saves the values of grid cells before they are changed and writes them back later, through one
 * list of entries. The first entry of a grid in a step carries the values; later entries of that
 * grid record only who adjusted it, for the checks on order and repetition. Entries count until
 * restore resets count_.
 */
#include "framework/grids/in_place_adjustments.h"

#include <stdexcept>
#include <string>

const char* InPlaceAdjustments::name(Adjuster adjuster) {
    switch (adjuster) {
        case Adjuster::precipitationCorrection:
            return "the precipitation correction";
        case Adjuster::dailyTemperatureCycle:
            return "the daily temperature cycle";
        case Adjuster::exposureCorrection:
            return "the exposure correction of the measured radiation";
        case Adjuster::snowDeposition:
            return "the snow deposition";
    }
    return "an adjuster";
}

void InPlaceAdjustments::keep(Grid grid, const ModelCells& cells, Adjuster by) {
    if (!grid) return;
    bool keptBefore = false;
    for (std::size_t i = 0; i < count_; ++i) {
        const Kept& k = kept_[i];
        if (k.grid != grid) continue;
        keptBefore = true;
        if (k.by == by)
            throw std::logic_error(std::string(name(by)) +
                                   " adjusts a grid a second time before the run put it back: every step starts "
                                   "with InPlaceAdjustments::restore, or the adjustment compounds");
        // The enumerators' order decides: once snowDeposition has kept a grid,
        // precipitationCorrection on it throws, before a slot is taken.
        if (k.by > by)
            throw std::logic_error(std::string(name(by)) + " adjusts a grid after " + name(k.by) +
                                   ", which comes later in the step's order of adjusters");
    }
    // Slots from count_ on are left from earlier steps and reused, so their old runs and values
    // must be cleared.
    if (count_ == kept_.size()) kept_.emplace_back();
    Kept& k = kept_[count_++];
    k.grid = grid;
    k.by = by;
    k.holdsValues = !keptBefore;
    k.runs.clear();
    k.values.clear();
    if (keptBefore) return;
    k.runs = cells.runs();
    // The end pointer is exclusive, hence last + 1: a run 3..5 adds three values.
    for (const CellRun& run : k.runs)
        k.values.insert(k.values.end(), grid[run.row] + run.first, grid[run.row] + run.last + 1);
}

void InPlaceAdjustments::restore() {
    for (std::size_t i = count_; i-- > 0;) {
        const Kept& k = kept_[i];
        if (!k.holdsValues) continue;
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
