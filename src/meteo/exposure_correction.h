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
// What it keeps: its parameters (exposure_correction_parameters.h), its
// state (exposure_correction_state.h) and the grids it reads and writes
// (exposure_correction_grids.h: "radiation_correction", "Ieff_max",
// "corr_temperature", "temperature_night"; "Shadow" in the state). The cell
// kernels are pure functions: subIntervalDarkness below, the beam on a
// cell's slope and its corrected temperature (exposure_correction_cell.h).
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

#include "framework/grids/model_cells.h"
#include "framework/run/calendar.h"
#include "framework/run/submodel.h"
#include "meteo/exposure_correction_grids.h"
#include "meteo/exposure_correction_parameters.h"
#include "meteo/exposure_correction_state.h"

// Dark hours of the sub-interval start..end [h, same 0..24 h scale as the
// sun times; end - start = length] before sunrise and after sunset.
void subIntervalDarkness(double start, double end, double sunrise, double sunset, double& beforeSunrise,
                         double& afterSunset);

class ExposureCorrection : public Submodel {
public:
    // Reads "[radiation_correction]" (required: exit 17 without it) and
    // registers the grids. A failure is thrown: the exit code (103 for a
    // failure without a code), after the grids registered so far are freed.
    ExposureCorrection(DiagnosticsStream* diagnostics, const HandOverSettings& settings);
    // Frees and unregisters the grids it registered.
    ~ExposureCorrection() override;

    void timeStep(StepDate date) override;
    // The ratio grid when the correction is switched on (switch exactly 1), else none.
    virtual Grid getRadiationCorrectionGrid();
    // While on: the sunshine duration, and the temperature
    // that the corrected temperature is made of. The night copy of a daily
    // run only hands the temperature on: the parts that read the copy read
    // the temperature (or the corrected one) as well.
    std::vector<Grid> gridsUsedInSteps() override;

    // What the correction keeps, reads and writes (read-only: tests look here).
    const ExposureCorrectionParameters& parameters() const { return *parameters_; }
    const ExposureCorrectionState& state() const { return state_; }
    const ExposureCorrectionGrids& grids() const { return grids_; }

private:
    // The output file names of the section, used only while the grids are registered.
    struct OutputFiles {
        std::string temperature, correction, shadow;
    };

    // Fixed after the set-up.
    std::unique_ptr<const ExposureCorrectionParameters> parameters_ =
        std::make_unique<const ExposureCorrectionParameters>();
    ExposureCorrectionState state_;
    ExposureCorrectionGrids grids_;
    ModelCells cells_;
    // Per model cell in the order of cells_: sin(slope) cos(aspect),
    // sin(slope) sin(aspect), cos(slope).
    std::vector<double> tiltNorth_, tiltEast_, tiltUp_;

    void construct(const HandOverSettings& settings);
    void readSection(OutputFiles& files, ExposureCorrectionParameters& p);
    // Allocates rows first..last (nodata outside the catchment, 0 inside)
    // and registers the grid in the next free entry (exit 12 when none).
    void registerOwnGrid(ExposureOwnGrid& own, const std::string& fileName, const std::string& gridName, int writeCode,
                         int first, int last);
    void releaseOwnGrid(ExposureOwnGrid& own);
    // Every own grid (the destructor's release, and a failed construction's).
    void releaseOwnGrids();
    void prepareCellGeometry();
    // The radiation pass of a recompute step.
    void computeRadiation(int hour, int day, int month);
    // corr_temperature from the temperature of the step and the held ratio.
    void correctTemperature();
    void resetShadow();
};

#endif
