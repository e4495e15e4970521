// Grids of other parts that a part adjusts in place for the step it runs in:
// the under-catch correction of a precipitation grid, the daily temperature
// cycle of Penman-Monteith on steps over 12 h (the day warmer, the night
// cooler), the exposure correction of the measured radiation in the
// evapotranspiration and the snow the wind deposits on top of the
// precipitation. Such an adjustment holds for its step only. Right before
// it, the part hands over the grid and its cells, and their values are kept
// aside; before the next step starts, the run puts them back. So every step
// starts from what the grid's writers wrote (an interpolator's new grid, the
// grid it keeps on a step without data, a standard grid read once) and
// adjusts it once: a grid that nobody writes anew never drifts, and the
// parts that read it before the adjustment (the exposure correction's night
// copy, the precipitation correction's temperature) see it unadjusted on
// every step, as they do where it is written anew. No writer needs to report
// what it wrote. The registry of the run holds one
// (GridRegistry::inPlaceAdjustments).
//
// Two adjusters of one grid compound in the order of `Adjuster`, which is
// the order of the step (the snow deposition raises the corrected
// precipitation): each adjusts what the one before left. An adjuster that
// hands over a grid a second time before the run put it back, or a grid
// that an adjuster later in the order adjusted already, is a fault of the
// program (a step without restore, or parts run out of their order), and
// `keep` throws std::logic_error rather than adjust twice or skip.
#ifndef KORVO_FRAMEWORK_GRIDS_IN_PLACE_ADJUSTMENTS_H
#define KORVO_FRAMEWORK_GRIDS_IN_PLACE_ADJUSTMENTS_H

#include <cstddef>
#include <vector>

#include "framework/grids/grid.h"
#include "framework/grids/model_cells.h"

class InPlaceAdjustments {
public:
    // Who adjusts a grid in place, in the order the step runs them.
    enum class Adjuster {
        precipitationCorrection,  // the precipitation grid
        dailyTemperatureCycle,    // the temperature and "temperature_night"
        exposureCorrection,       // the measured radiation
        snowDeposition,           // the precipitation grid
    };
    static const char* name(Adjuster adjuster);

    // `by` adjusts `grid` at `cells` in this step, right after the call: the
    // values the grid holds now are kept when no adjuster before kept them
    // in this step (the writer's values, which the run puts back). Once per
    // grid, adjuster and step, never per cell; a null grid is no grid.
    // Throws std::logic_error as said above.
    void keep(Grid grid, const ModelCells& cells, Adjuster by);
    // Puts back what keep kept since the last call, the latest first. The
    // run calls it before each step.
    void restore();
    // Whether `grid` holds an adjustment of this step.
    bool adjusted(Grid grid) const;

private:
    struct Kept {
        Grid grid = nullptr;
        Adjuster by = Adjuster::precipitationCorrection;
        bool holdsValues = false;  // false: an adjuster before kept the writer's values
        std::vector<CellRun> runs;
        std::vector<double> values;  // of the cells of `runs`, in their order
    };
    std::vector<Kept> kept_;  // of this step, in the order kept; their memory serves the next steps
    std::size_t count_ = 0;   // kept_[0..count_-1] hold adjustments of this step
};

#endif
