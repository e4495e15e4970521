// Exposure correction of radiation and temperature ("[radiation_correction]").
//
// For every cell the correction compares the clear-sky direct solar
// radiation that the cell's inclined, possibly shaded surface receives with
// that of a horizontal surface over the step, and corrects the air
// temperature with the logarithm of that ratio. The step is split into S
// sub-intervals; each gets the sun's position in the middle of its lit part,
// the clear-sky beam 1367 W/m2 x 0.86^(0.9/cos Z) and (methods 1 and 2) the
// terrain shading of that sun position.
//
// Grids:
//   "radiation_correction"  ratio of the slope to the flat radiation of the
//                           step (0 when the step has no sun); handed to
//                           the evapotranspiration and snow models
//   "Ieff_max"              clear-sky direct radiation on the cell's
//                           surface, summed over the step [Wh/m2]
//   "Shadow"                shading of the last sub-interval (1 shaded)
//   "corr_temperature"      T + Tkorr L ln q (methods 2 and 4) [degC]
//   "temperature_night"     with steps above 720 min: copy of the
//                           uncorrected temperature [degC]
//
// Methods: 1 shading; 2 shading and temperature; 3 no shading; 4 no
// shading, temperature. The radiation is recomputed every N-th step; in the
// steps between, only the ratio is held and "corr_temperature" is computed
// again from the temperature of the step.
#ifndef KORVO_METEO_EXPOSURE_CORRECTION_H
#define KORVO_METEO_EXPOSURE_CORRECTION_H

#include <memory>
#include <string>
#include <vector>

#include "framework/model_cells.h"
#include "framework/submodel.h"
#include "meteo/terrain_horizon.h"

// Dark hours of the sub-interval start..end [h, same 0..24 h scale as the
// sun times; end - start = length] before sunrise and after sunset.
void subIntervalDarkness(double start, double end, double sunrise, double sunset, double& beforeSunrise,
                         double& afterSunset);

class ExposureCorrection : public Submodel {
public:
    static constexpr int kSettingError = 17;  // a value of the section out of range

    // Reads "[radiation_correction]" (required: exit 17 without it) and
    // registers the grids. Never throws: `error` receives 0 or the exit code
    // (103 for a failure without a code); the caller deletes the object.
    ExposureCorrection(int& error, DiagnosticsStream* diagnostics, const HandOverSettings& settings);
    // Frees and unregisters the grids it registered.
    ~ExposureCorrection() override;

    void timeStep(int hour, int day, int month, int year) override;
    // The ratio grid when the correction is switched on (switch exactly 1), else none.
    virtual Grid getRadiationCorrectionGrid();

    // Settings of the section.
    int method = 0;
    int temperatureWriteCode = 0;
    int correctionWriteCode = 0;
    int shadowWriteCode = 0;
    double temperatureFactor = 0.0;  // Tkorr [K]
    int recomputeInterval = 1;       // N [steps]
    int countdown = 0;
    int subIntervals = 1;  // S

    // Registered grids and their grid-table indices (0: not registered).
    Grid correction = nullptr;  // "radiation_correction"
    Grid shadow = nullptr;      // "Shadow"
    Grid effectiveMax = nullptr;  // "Ieff_max"
    Grid correctedTemperature = nullptr;  // "corr_temperature"
    Grid temperatureNight = nullptr;      // "temperature_night" (own grid with steps above 720 min)
    int correctionIndex = 0, shadowIndex = 0, effectiveMaxIndex = 0, correctedTemperatureIndex = 0,
        temperatureNightIndex = 0;
    // Bound grids.
    Grid temperature = nullptr;        // "temperature", else "temperature_14", else none
    Grid sunshineDuration = nullptr;   // relative sunshine duration, or none
    Grid slopeAngle = nullptr;         // [deg]
    Grid slopeAspect = nullptr;        // [deg] clockwise from north
    Grid mpiRegions = nullptr;
    int shadowFirstRow = 0, shadowLastRow = 0;
    double horizontalTotal = 0.0;  // clear-sky radiation on the flat over the step [Wh/m2]

private:
    // File names of the section, kept only during construction.
    std::string temperatureFile_, correctionFile_, shadowFile_;
    ModelCells cells_;
    // Per model cell in the order of cells_: sin(slope) cos(aspect),
    // sin(slope) sin(aspect), cos(slope).
    std::vector<double> tiltNorth_, tiltEast_, tiltUp_;
    // The terrain's horizons (methods 1 and 2, instance 0), or none.
    std::unique_ptr<TerrainHorizon> horizon_;

    void construct(const HandOverSettings& settings);
    void readSection();
    void bindTemperature();
    // Allocates rows first..last (nodata outside the catchment, 0 inside)
    // and registers the grid in the next free entry (exit 12 when none).
    Grid registerOwnGrid(int& index, const std::string& fileName, const std::string& gridName, int writeCode,
                         int first, int last);
    void releaseOwnGrid(Grid& grid, int& index);
    void prepareCellGeometry();
    // Computes the horizons of the sectors the sun passes in the run.
    void prepareHorizons(const HandOverSettings& settings);
    // The radiation pass of a recompute step.
    void computeRadiation(int hour, int day, int month);
    // corr_temperature from the temperature of the step and the held ratio.
    void correctTemperature();
    void resetShadow();
};

#endif
