// Grids of other parts that a part adjusts in place for the step it runs in:
// the daily temperature cycle of Penman-Monteith on steps over 12 h (the day
// warmer, the night cooler), the exposure correction of the measured
// radiation in the evapotranspiration, the under-catch correction of a
// precipitation grid and the snow the wind deposits on top of the
// precipitation. Such an adjustment holds for its step only. Right
// before it, the part hands over the grid and its cells, and their values
// are kept aside; before the next step starts, the run puts them back. So
// every step starts from what the grid's writers wrote (an interpolator's
// new grid, the grid it keeps on a step without data, a standard grid read
// once) and adjusts it once: a grid that nobody writes anew never drifts,
// and the parts that read it before the adjustment (the exposure
// correction's night copy, the precipitation correction's temperature) see
// it unadjusted on every step, as they do where it is written anew. No
// writer needs to report what it wrote. The registry of the run holds one
// (GridRegistry::inPlaceAdjustments).
#ifndef KORVO_FRAMEWORK_GRIDS_IN_PLACE_ADJUSTMENTS_H
#define KORVO_FRAMEWORK_GRIDS_IN_PLACE_ADJUSTMENTS_H

#include <cstddef>
#include <vector>

#include "framework/grids/grid.h"
#include "framework/grids/model_cells.h"

class InPlaceAdjustments {
public:
    // Keeps the values of `grid` at `cells` as they are now, before the
    // adjustment of this step, and returns true; false when the grid was
    // adjusted in this step already (nothing is kept then: the grid holds
    // adjusted values, and adjusting them again would compound). Once per
    // grid and step, never per cell.
    bool keep(Grid grid, const ModelCells& cells);
    // Puts back what keep kept since the last call, the latest first (a grid
    // adjusted by two parts gets its first values back). The run calls it
    // before each step.
    void restore();
    // Whether `grid` holds an adjustment of this step.
    bool adjusted(Grid grid) const;

private:
    struct Kept {
        Grid grid = nullptr;
        std::vector<CellRun> runs;
        std::vector<double> values;  // of the cells of `runs`, in their order
    };
    std::vector<Kept> kept_;  // of this step, in the order kept; their memory serves the next steps
    std::size_t count_ = 0;   // kept_[0..count_-1] hold values of this step
};

#endif
