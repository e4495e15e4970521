// Precipitation correction ("[precipitation_correction]"): measured
// precipitation is raised for the under-catch of the gauges by a factor that
// grows linearly with the wind speed W [m/s], with separate coefficients for
// rain and snow; the air temperature T against the limit temperature T0
// decides which applies:
//
//   rain (T > T0):       P' = (W x rain slope + rain constant) x P
//   snow (T at or below T0): P' = (W x snow slope + snow constant) x P
//
// Station mode: before the interpolation of a step the current values of
// the precipitation interpolator's stations are corrected with the
// temperature and the wind interpolated at each gauge; an elevation
// regression (methods 2, 3, 10, 11) is refitted to corrected values sampled
// along the elevation bands. Grid mode (no precipitation interpolator, a
// temperature or wind grid without interpolator, or an interpolator of
// method 9): the grid "precipitation" is corrected cell by cell after the
// interpolation with the grids "temperature" and "wind_speed".
//
// Missing amounts stay missing; a temperature that cannot be had counts as
// rain, a wind speed that cannot be had as calm.
//
// The class keeps its parameters (precipitation_correction_parameters.h),
// the values at the gauges (precipitation_correction_state.h) and what it
// reads and rewrites (precipitation_correction_grids.h).
#ifndef KORVO_METEO_PRECIPITATION_CORRECTION_H
#define KORVO_METEO_PRECIPITATION_CORRECTION_H

#include <memory>
#include <string>
#include <vector>

#include "framework/grids/model_cells.h"
#include "framework/run/model_object.h"
#include "meteo/precipitation_correction_grids.h"
#include "meteo/precipitation_correction_parameters.h"
#include "meteo/precipitation_correction_state.h"

class Interpolator;

class PrecipitationCorrection : public ModelObject {
public:
    // interpolators and names: elements 1..count (element 0 unused; an
    // element may be none). A failure is thrown: the exit code (103 for a
    // failure without a code).
    PrecipitationCorrection(DiagnosticsStream* diagnostics, const std::vector<Interpolator*>& interpolators,
                            const std::vector<std::string>& names, const HandOverSettings& settings);
    ~PrecipitationCorrection() override;

    virtual void correctStationValues();
    virtual void correctGrid();
    // The connect stage, once every part exists: the cells of the grid
    // correction with the instance of each cell ("MPIRegions"). A correction
    // never connected does it at its first correctGrid.
    void connect();
    virtual void setMaxElevation(double elevation);  // [m]
    bool worksOnGrids() const { return parameters_->doIt != 0 && grids_.gridMode; }

    // The factor for wind speed W [m/s] and temperature T [degC].
    double factor(double wind, double temperature) const;

    // What the correction keeps, reads and writes: its parameters (fixed
    // after the set-up), what it keeps between calls, and the interpolators
    // and grids it reads or rewrites.
    const PrecipitationCorrectionParameters& parameters() const { return *parameters_; }
    const PrecipitationCorrectionState& state() const { return state_; }
    const PrecipitationCorrectionGrids& grids() const { return grids_; }

private:
    std::vector<Interpolator*> interpolators_;  // not owned
    std::unique_ptr<const PrecipitationCorrectionParameters> parameters_ =
        std::make_unique<const PrecipitationCorrectionParameters>();
    PrecipitationCorrectionState state_;
    PrecipitationCorrectionGrids grids_;
    ModelCells cells_;
    bool cellsBuilt_ = false;

    void construct(const std::vector<std::string>& names);
    // 1-based position of `name` among the names (0 when absent).
    static int positionOf(const std::vector<std::string>& names, const std::string& name);
    // Temperature and wind at a point (a point without location: x, y nodata).
    double temperatureAt(double x, double y, double z, std::vector<double>& work) const;
    double windAt(double x, double y, double z, std::vector<double>& work) const;
    void correctGauges(std::vector<double>& work);
    void refitRegression(std::vector<double>& work);
    // Least-squares line through the corrected band a + b z sampled at 11
    // elevations from low to high; a band without spread keeps its slope
    // and passes through the mean corrected value.
    void refitBand(double low, double high, double& a, double& b, std::vector<double>& work) const;
    double bound(const Interpolator* interpolator) const;
};

#endif
