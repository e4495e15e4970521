// The time a run spends in each stage of its time loop, summed over the
// steps; the benchmarks hand one to the application. A run without a clock
// reads no time at all.
#ifndef KORVO_FRAMEWORK_STAGE_CLOCK_H
#define KORVO_FRAMEWORK_STAGE_CLOCK_H

#include <array>
#include <chrono>
#include <cstddef>

enum class Stage {
    Interpolation,  // meteorological interpolation with its corrections
    Landuse,        // periodic grids and land-use parameters of the step
    Assimilation,
    ExposureCorrection,
    PotentialEvapotranspiration,  // with the snow evaporation
    Interception,
    Snow,
    Soil,  // with infiltration
    RealEvapotranspiration,
    Routing,
    Output,  // grids, statistics and point output of the step
    Count
};

class StageClock {
public:
    // The time from now on is counted.
    void start() { last_ = std::chrono::steady_clock::now(); }
    // The time since the last start or lap goes to `stage`.
    void lap(Stage stage) {
        const auto now = std::chrono::steady_clock::now();
        seconds_[static_cast<std::size_t>(stage)] += std::chrono::duration<double>(now - last_).count();
        last_ = now;
    }
    double seconds(Stage stage) const { return seconds_[static_cast<std::size_t>(stage)]; }

private:
    std::chrono::steady_clock::time_point last_;
    std::array<double, static_cast<std::size_t>(Stage::Count)> seconds_{};
};

#endif
