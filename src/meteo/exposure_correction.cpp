/*
 * Computes for each model cell the ratio of clear-sky sun on its slope to that on flat ground, and
 * from it a corrected air temperature. The constructor reads the section, looks up the input
 * grids, registers the output grids and precomputes the slope normals, in an order where each
 * stage uses the one before. In a recompute step timeStep lets computeRadiation fill the ratio
 * grid and the flat total, then correctTemperature reads both; in the steps between, only
 * correctTemperature runs on the held values. The grids registered here are owned here and freed
 * on destruction or on a failed set-up.
 */
#include "meteo/exposure_correction.h"

#include <cmath>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/diagnostics/failure_code.h"
#include "framework/grids/catchment_cells.h"
#include "framework/grids/grid_table_entry.h"
#include "framework/run/derived_grid_files.h"
#include "framework/text/section_rows.h"
#include "meteo/correction_definitions.h"
#include "meteo/exposure_correction_cell.h"
#include "meteo/terrain_shading.h"

namespace {

// Clear-sky beam: solar constant [W/m2] and transmissivity of the air mass 1.
const double kSolarConstant = 1367.0;
const double kTransmissivity = 0.86;
// Below this elevation [rad] the sun gives no direct beam.
const double kLowestSun = 0.017;
// Steps longer than this [min] keep the uncorrected temperature as
// "temperature_night".
const double kNightCopyStep = 720.0;

}  // namespace

// D takes the dark time before a sunrise inside the interval, G the rest. With sunrise 6 and
// sunset 20, the interval 5..7 gives D = 1, G = 0, and 19..21 gives D = 0, G = 1. An interval that
// ends before sunrise, such as 2..3, is booked wholly in G with D = 0.
void subIntervalDarkness(double s, double e, double R, double T, double& D, double& G) {
    const double length = e - s;
    D = (s <= R && R < e) ? R - s : 0.0;
    if (T > R) {
        if (T > e && e > R)
            G = 0.0;
        else if (T <= s || e <= T)
            G = length;
        else
            G = e - T;
    } else {
        // Sunset lies before sunrise on the 0..24 h scale, so the day runs across midnight. With
        // sunset 1 and sunrise 3, the interval 0..0.5 is still lit (G = 0) and 1.5..2.5 is dark
        // throughout (G = 1).
        if (T > e)
            G = 0.0;
        else if (T > s)
            G = e - T;
        else if (R <= e)
            G = 0.0;
        else
            G = length;
    }
}

ExposureCorrection::ExposureCorrection(DiagnosticsStream* diagnostics, const HandOverSettings& settings)
    : Submodel(diagnostics, settings, "radiation_correction", true) {
    // C++ does not run the destructor of an object whose constructor throws, so the release is
    // passed in here to free the grids registered before a failure.
    constructOrRelease(
        diagnostics, [&] { construct(settings); }, [&] { releaseOwnGrids(); });
}

void ExposureCorrection::construct(const HandOverSettings& /*settings*/) {
    OutputFiles files;
    if (moduleSwitch != 0) {
        ExposureCorrectionParameters parameters;
        readSection(files, parameters);
        parameters_ = std::make_unique<const ExposureCorrectionParameters>(std::move(parameters));
        cursor.close();
        // The rays of the shading cross the whole grid.
        state_.shadowFirstRow = (services.run.instances.rank == 0 && parameters_->shades()) ? 1 : services.run.firstRow;
        // Rank 0 with a shading method holds all rows; in every other case the shadow grid has
        // just the rows of this process.
        state_.shadowLastRow =
            (services.run.instances.rank == 0 && parameters_->shades()) ? services.run.nrows : services.run.lastRow;
    }
    // A step above 720 minutes needs the temperature for the night copy even with the correction
    // switched off, hence the second condition stands outside the switch.
    grids_.lookUp(services, moduleSwitch != 0,
                  (moduleSwitch != 0 && parameters_->correctsTemperature()) || timeStepMinutes > kNightCopyStep);
    // Needs mpiRegions from the look-up above; everything below that walks cells_ needs this call
    // first.
    cells_.build(services.run, grids_.mpiRegions);
    if (moduleSwitch != 0) {
        registerOwnGrid(grids_.correction, files.correction, "radiation_correction", parameters_->correctionWriteCode,
                        services.run.firstRow, services.run.lastRow);
        registerOwnGrid(state_.shadow, files.shadow, "Shadow", parameters_->shadowWriteCode, state_.shadowFirstRow,
                        state_.shadowLastRow);
        // The glacier melt takes the clear-sky radiation only in a run without
        // a global radiation, which comes from the control file and so stands
        // in the table already.
        if (services.findGrid("global_radiation", false) == 0 || controlFileNames(controlFileName, "Ieff_max"))
            registerOwnGrid(grids_.effectiveMax, "Ieff_max", "Ieff_max", 0, services.run.firstRow,
                            services.run.lastRow);
        // Starting at the full interval makes the first step recompute. With an interval of 3,
        // step 1 recomputes and sets the count to 1, steps 2 and 3 raise it to 2 and 3, and step 4
        // recomputes again.
        state_.countdown = parameters_->recomputeInterval;
        if (parameters_->correctsTemperature() && grids_.temperature)
            registerOwnGrid(grids_.correctedTemperature, files.temperature, "corr_temperature",
                            parameters_->temperatureWriteCode, services.run.firstRow, services.run.lastRow);
        prepareCellGeometry();
        // The aspect is in the tilts now; the reader frees a derived one
        // once every part is built.
        grids_.slopeAspect = nullptr;
        // Comes after the registration because the shading is given the shadow grid allocated
        // there. Without this object each sub-interval clears the shadow instead.
        if (parameters_->shades() && services.run.instances.rank == 0) {
            ShadingGrids terrain;
            terrain.elevation = elevationModel;
            terrain.zone = zoneGrid;
            terrain.shadow = state_.shadow.grid;
            terrain.firstRow = state_.shadowFirstRow;
            terrain.lastRow = state_.shadowLastRow;
            terrain.ncols = services.run.ncols;
            terrain.cellsize = services.run.cellsize;
            terrain.nodata = services.run.nodata;
            state_.shading = std::make_unique<TerrainShading>(terrain);
        }
    }
    // A night temperature of the run's own (interpolated from the stations or
    // a control-file grid) stands before the copy in the grid table, so every
    // reader would find it and the copy would only be written: none is made.
    if (timeStepMinutes > kNightCopyStep && grids_.temperature && services.findGrid("temperature_night", false) == 0)
        registerOwnGrid(grids_.temperatureNight, "$$temperature_night$$", "temperature_night", 0, services.run.firstRow,
                        services.run.lastRow);
}

void ExposureCorrection::readSection(OutputFiles& files, ExposureCorrectionParameters& p) {
    const SectionDefinition& rows = radiationCorrectionSection();
    readSectionRows(cursor, {{rows, "method", &p.method},
                             {rows, "temperature grid", &files.temperature},
                             {rows, "temperature code", &p.temperatureWriteCode},
                             {rows, "Tkorr", &p.temperatureFactor},
                             {rows, "ratio grid", &files.correction},
                             {rows, "ratio code", &p.correctionWriteCode},
                             {rows, "shadow grid", &files.shadow},
                             {rows, "shadow code", &p.shadowWriteCode},
                             {rows, "recompute interval", &p.recomputeInterval},
                             {rows, "sub-intervals", &p.subIntervals}});
    // Each sub-interval places the sun and walks every cell once: a step
    // cut finer than into minutes gains nothing and would run for hours.
    if (p.subIntervals > timeStepMinutes) {
        // With a step of 60 minutes, 60 sub-intervals pass and 61 end the run.
        const ValueDefinition& definition = rows.at("sub-intervals");
        failWithEntry(diagnostics, exit_code::kControlFileError, "FATAL: error in control file, ",
                      definedPlace(rows.section, rows.lineOf("sub-intervals"), definition), ": ", p.subIntervals,
                      " is outside the accepted range 1..", timeStepMinutes,
                      " (at most one per minute of the time step of ", timeStepMinutes, " minutes)");
    }
}

void ExposureCorrection::registerOwnGrid(ExposureOwnGrid& own, const std::string& fileName, const std::string& gridName,
                                         int writeCode, int first, int last) {
    const int free = services.run.gridRegistry->firstFree();
    if (free >= kGridTableLimit) {
        failWithEntry(diagnostics, exit_code::kGridTableFull, "FATAL: no free grid left", kGridTableLimit);
    }
    // The corrections are computed for catchment cells only.
    Grid grid = services.catchmentMatrix(first, last);
    forEachHeldCell(grid, first, last, services.run.ncols,
                    [&](int r, int c) { grid[r][c] = insideZoneGrid(services.run, r, c) ? 0.0 : services.run.nodata; });
    // Until the registration succeeds, own is still empty and releaseOwnGrid would pass over this
    // matrix, so it has to be freed here on failure.
    try {
        services.registerGrid(free, fileName, grid, nullptr, 0, gridName, writeCode, first, last);
    } catch (...) {
        freeMatrix(grid, first, last, 1, services.run.ncols);
        throw;
    }
    own.grid = grid;
    own.index = free;
}

void ExposureCorrection::releaseOwnGrid(ExposureOwnGrid& own) {
    // A grid that was never registered or is already released is skipped, which makes repeated
    // calls harmless.
    if (!own.grid || own.index <= 0) return;
    // The row bounds of the allocation are kept only in the table entry, so the matrix is freed
    // before the entry is given up.
    GridTableEntry& entry = services.run.gridRegistry->entry(own.index);
    freeMatrix(own.grid, entry.firstRow, entry.lastRow, 1, services.run.ncols);
    services.unregisterGrid(own.index);
    own = ExposureOwnGrid();
}

ExposureCorrection::~ExposureCorrection() { releaseOwnGrids(); }

void ExposureCorrection::releaseOwnGrids() {
    // Also runs in the destructor, where an escaping exception would end the program.
    try {
        releaseOwnGrid(grids_.temperatureNight);
        releaseOwnGrid(grids_.correctedTemperature);
        releaseOwnGrid(state_.shadow);
        releaseOwnGrid(grids_.correction);
        releaseOwnGrid(grids_.effectiveMax);
    } catch (...) {
        // The grid table refused an index it gave out: nothing more to free.
    }
}

// Other non-zero switch values still compute the ratio, but callers get no grid.
Grid ExposureCorrection::getRadiationCorrectionGrid() { return moduleSwitch == 1 ? grids_.correction.grid : nullptr; }

// Stores the unit normal of each cell's slope, so that the step needs no trigonometry per cell. A
// slope of 30 degrees facing south (180) gives north -0.5, east 0 and up 0.866. The position in
// the vectors is the cell's place in the order of cells_, and computeRadiation counts along in the
// same order.
void ExposureCorrection::prepareCellGeometry() {
    const double toRadians = pi / 180.0;
    const std::size_t count = static_cast<std::size_t>(cells_.count());
    tiltNorth_.assign(count, 0.0);
    tiltEast_.assign(count, 0.0);
    tiltUp_.assign(count, 1.0);
    std::size_t i = 0;
    cells_.forEach([&](int r, int c) {
        const double slope = grids_.slopeAngle[r][c] * toRadians;
        const double aspect = grids_.slopeAspect[r][c] * toRadians;
        tiltNorth_[i] = std::sin(slope) * std::cos(aspect);
        tiltEast_[i] = std::sin(slope) * std::sin(aspect);
        tiltUp_[i] = std::cos(slope);
        ++i;
    });
}

// Entries can be null, when the run has no sunshine duration or no corrected temperature is made.
std::vector<Grid> ExposureCorrection::gridsUsedInSteps() {
    if (moduleSwitch == 0) return {};
    return {grids_.sunshineDuration, grids_.correctedTemperature ? grids_.temperature : nullptr};
}

void ExposureCorrection::timeStep(StepDate date) {
    const Grid temperature = grids_.temperature;
    const ExposureOwnGrid& night = grids_.temperatureNight;
    // Copied before the switch is tested, since the night copy exists in runs without the
    // correction too.
    if (temperature && night) cells_.forEach([&](int r, int c) { night[r][c] = temperature[r][c]; });
    if (moduleSwitch == 0) return;
    if (state_.countdown < parameters_->recomputeInterval) {
        // Between recomputes the ratio is held; the temperature is new.
        ++state_.countdown;
        correctTemperature();
        return;
    }
    state_.countdown = 1;
    Submodel::timeStep(date);
    computeRadiation(date.hour, date.day, date.month);
    services.accumulateOutputGrids(grids_.correction.index, 1, false);
    // Must follow computeRadiation, whose new ratio and flat total it reads.
    correctTemperature();
}

// Covers all rows held by the shadow grid, which on rank 0 can be more than the cells of this
// process. Cells outside the catchment keep their nodata.
void ExposureCorrection::resetShadow() {
    const ExposureOwnGrid& shadow = state_.shadow;
    for (int r = state_.shadowFirstRow; r <= state_.shadowLastRow; ++r) {
        const ColumnRange columns = catchmentColumns(services.run, r);
        const ZoneGridRow zone = zoneGridRow(services.run, r);
        for (int c = columns.first; c <= columns.last; ++c)
            if (zone.inside(c)) shadow[r][c] = 0.0;
    }
}

void ExposureCorrection::computeRadiation(int hour, int day, int month) {
    double rise = 0.0;
    double set = 0.0;
    sunriseSunset(day, month, siteLatitude, siteLongitude, rise, set);
    // Sun times can fall outside the day; a sunrise at -1 becomes 23.
    rise = std::fmod(rise + 24.0, 24.0);
    set = std::fmod(set + 24.0, 24.0);
    sun.sunrise = rise;
    sun.sunset = set;

    const ExposureOwnGrid& correction = grids_.correction;
    const ExposureOwnGrid& effectiveMax = grids_.effectiveMax;
    cells_.forEach([&](int r, int c) { correction[r][c] = 0.0; });
    double& horizontalTotal = state_.horizontalTotal;
    horizontalTotal = 0.0;
    const int subIntervals = parameters_->subIntervals;

    const double stepHours = timeStepMinutes / 60.0;  // Δ [h]
    const double length = stepHours / subIntervals;   // ℓ [h]
    const double stepEnd = hour + services.period.hourShift + timeShift;

    // The stamped hour is the end of the step. Hour 12 with a 60-minute step and two sub-intervals
    // gives the middles 11.25 and 11.75, if both time shifts are 0.
    for (int k = 0; k < subIntervals; ++k) {
        // Middle of the sub-interval, brought onto the 0..24 h scale of
        // sunrise and sunset: a step stamped at hour 0 is the day before.
        double middle = stepEnd - stepHours + (k + 0.5) * length;
        // The inner fmod can be negative, hence the added 24: hour 0 with one 60-minute interval
        // gives -0.5, which becomes 23.5.
        middle = std::fmod(std::fmod(middle, 24.0) + 24.0, 24.0);
        const double start = middle - 0.5 * length;
        const double end = middle + 0.5 * length;
        double before = 0.0;
        double after = 0.0;
        subIntervalDarkness(start, end, rise, set, before, after);
        double dark = (before + after) / length;
        // When sunset and then sunrise fall inside one interval, the two dark parts overlap and
        // count the interval once too often. For 0..24 with sunset 1 and sunrise 3, D = 3 and G =
        // 23 give 26/24; less 1, the true dark share 2/24 remains.
        if (dark > 1.0) dark -= 1.0;
        // A sliver of light below 5 percent counts as full night, so no sun position is computed
        // for it.
        if (dark > 0.95) dark = 1.0;
        sun.daylightShare = 1.0 - dark;
        sun.nightShare = dark;
        sun.darkBeforeSunrise = before;
        sun.darkAfterSunset = after;
        sun.isNight = sun.daylightShare < 0.05 ? 1 : 0;

        double beam = 0.0;  // g [Wh/m2 on a surface normal to the sun]
        double cosZenith = 1.0;
        double azimuth = 0.0;
        if (!sun.isNight) {
            double elevation = 0.0;
            // The time passed is the middle of the lit part. For 5..7 with sunrise at 6, dark is
            // 0.5 and before is 1, so 6 - 0.5 + 1 = 6.5, halfway between 6 and 7.
            sunAzimuthElevation(day, month, siteLatitude, siteLongitude, middle - dark * length / 2.0 + before, azimuth,
                                elevation);
            sun.elevation = elevation;
            sun.zenith = pi / 2.0 - elevation;
            cosZenith = std::cos(sun.zenith);
            // The limit also keeps cos Z away from 0, where the exponent 0.9 / cos Z would grow
            // without bound. For one fully lit hour at cos Z = 0.5 the beam is 1367 * 0.86^1.8,
            // about 1042 Wh/m2.
            if (elevation > kLowestSun)
                beam = kSolarConstant * sun.daylightShare * length * std::pow(kTransmissivity, 0.9 / cosZenith);
        }
        sun.azimuth = azimuth;
        // The flat reference ignores shading, so a cell shaded for part of the step ends with a
        // lower ratio.
        horizontalTotal += beam * cosZenith;

        // The shading lights the catchment and marks the cells its rays reach.
        if (!sun.isNight && state_.shading)
            state_.shading->shade(azimuth, sun.elevation);
        else
            resetShadow();

        if (!sun.isNight && beam > 0.0) {
            // The sun's direction: north, east and up (cos Z).
            const double sinZenith = std::sin(sun.zenith);
            const double north = sinZenith * std::cos(azimuth);
            const double east = sinZenith * std::sin(azimuth);
            std::size_t i = 0;
            for (const CellRun& run : cells_.runs()) {
                const double* shade = state_.shadow[run.row];
                const double* sunshine = grids_.sunshineDuration ? grids_.sunshineDuration[run.row] : nullptr;
                double* sum = correction[run.row];
                for (int c = run.first; c <= run.last; ++c, ++i) {
                    if (shade[c] >= 0.5) continue;
                    // Without a sunshine grid no cell counts as cloudy.
                    const bool cloudy = sunshine && sunshine[c] < 0.1;
                    sum[c] += slopeBeam(beam, north, east, cosZenith, tiltNorth_[i], tiltEast_[i], tiltUp_[i], cloudy);
                }
            }
        }
        services.accumulateOutputGrids(state_.shadow.index, 1, k + 1 < subIntervals);
    }

    const double total = horizontalTotal;
    // The sum is copied to effectiveMax before the division turns it into a ratio: 600 on the
    // slope against 500 on the flat leaves 600 there and 1.2 in the correction. A step without sun
    // gets 0, not a division by zero.
    cells_.forEach([&](int r, int c) {
        if (effectiveMax) effectiveMax[r][c] = correction[r][c];
        correction[r][c] = total > 0.0 ? correction[r][c] / total : 0.0;
    });
}

void ExposureCorrection::correctTemperature() {
    const ExposureOwnGrid& corrected = grids_.correctedTemperature;
    const Grid temperature = grids_.temperature;
    if (!corrected || !temperature || !parameters_->correctsTemperature()) return;
    const Grid correction = grids_.correction.grid;
    const Grid sunshineDuration = grids_.sunshineDuration;
    const double factor = parameters_->temperatureFactor;
    // Held from the last recompute, like the ratio. It separates a ratio of 0 from shade, which
    // cools the cell, from a ratio of 0 at night, which leaves the temperature as it is.
    const bool sunny = state_.horizontalTotal > 0.0;
    cells_.forEach([&](int r, int c) {
        // Half sunshine is assumed without a sunshine grid. With a factor of 5, a ratio of 1.2
        // then adds 5 * 0.5 * ln 1.2, about 0.46 K.
        const double share = sunshineDuration ? sunshineDuration[r][c] : 0.5;  // L
        corrected[r][c] =
            exposedTemperature(temperature[r][c], correction[r][c], share, factor, sunny, services.run.nodata);
    });
    services.accumulateOutputGrids(corrected.index, 1, false);
}
