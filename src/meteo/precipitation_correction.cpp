/*
 * Scales measured precipitation by a factor that depends on wind speed and air temperature, either
 * at the gauges before a step is interpolated or cell by cell on the finished grid. The set-up
 * reads the parameters, finds the interpolators and grids by name and settles which of the two
 * ways applies. In station mode correctStationValues rewrites the gauge values, refits the
 * elevation regression, or does both, depending on the interpolation method. In grid mode
 * correctGrid multiplies the amounts in place, after connect has built the list of cells. The
 * highest elevation has to be set before a regression is refitted, because it limits the bands
 * that are sampled.
 */
#include "meteo/precipitation_correction.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/diagnostics/failure_code.h"
#include "framework/grids/catchment_cells.h"
#include "framework/grids/grid_registry.h"
#include "framework/grids/grid_table_entry.h"
#include "framework/text/section_rows.h"
#include "meteo/correction_definitions.h"
#include "meteo/interpolator.h"

namespace {

// Elevations at which a regression band is sampled for its refit.
const int kBandSamples = 11;

}  // namespace

PrecipitationCorrection::PrecipitationCorrection(DiagnosticsStream* diagnostics,
                                                 const std::vector<Interpolator*>& interpolators,
                                                 const std::vector<std::string>& names,
                                                 const HandOverSettings& settings)
    : ModelObject(diagnostics, settings.internFileName, settings), interpolators_(interpolators) {
    // The hand-over comes first inside the guarded block, since construct looks up its grids
    // through services.
    throwFailureCode(diagnostics, [&] {
        services.takeHandOver(settings);
        moduleName = "precipitation_correction";
        construct(names);
    });
}

// The gauge arrays belong to the precipitation interpolator: nothing of them is freed here.
PrecipitationCorrection::~PrecipitationCorrection() = default;

// The search starts at element 1, so 0 is free to mean absent; of two equal names the first one
// counts.
int PrecipitationCorrection::positionOf(const std::vector<std::string>& names, const std::string& name) {
    for (std::size_t i = 1; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    return 0;
}

void PrecipitationCorrection::construct(const std::vector<std::string>& names) {
    cursor.open(controlFileName);
    cursor.findSection("[precipitation_correction]", true);
    const SectionDefinition& rows = precipitationCorrectionSection();
    PrecipitationCorrectionParameters p;
    readSectionRows(cursor, {{rows, "do it", &p.doIt},
                             {rows, "limit temperature", &p.limitTemperature},
                             {rows, "rain factor", &p.rainConstant},
                             {rows, "rain increase", &p.rainSlope},
                             {rows, "snow factor", &p.snowConstant},
                             {rows, "snow increase", &p.snowSlope}});
    // From here on the parameters are read-only; this object replaces the default one the member
    // started with.
    parameters_ = std::make_unique<const PrecipitationCorrectionParameters>(p);
    cursor.close();
    // With the correction switched off no interpolator or grid is looked up, so each later entry
    // point tests doIt before it touches any of them.
    if (p.doIt == 0) return;

    const int count = interpolators_.empty() ? 0 : static_cast<int>(interpolators_.size()) - 1;
    // Turns a position into an interpolator, or nullptr for 0, for a position past the end and for
    // an element that is none.
    const auto interpolatorAt = [&](int position) -> Interpolator* {
        return position >= 1 && position <= count ? interpolators_[static_cast<std::size_t>(position)] : nullptr;
    };

    grids_.precipitationIndex = positionOf(names, "precipitation");
    grids_.precipitationInterpolator = interpolatorAt(grids_.precipitationIndex);
    if (!grids_.precipitationInterpolator) {
        // Grid mode; the last interpolator's bound tells missing amounts.
        grids_.gridMode = true;
        // A name that was not found falls back to the last interpolator, which here only serves to
        // recognise missing amounts. With no interpolators at all the pointer stays null and
        // correctGrid tests against the run's nodata value instead.
        if (grids_.precipitationIndex == 0) grids_.precipitationIndex = count;
        grids_.precipitationInterpolator = interpolatorAt(grids_.precipitationIndex);
    }
    grids_.precipitation = services.run.gridRegistry->entry(services.requireGrid("precipitation")).grid;

    // Temperature and wind: an interpolator, else a grid (grid mode), else none.
    struct Driver {
        const char* name;
        // The members are references into grids_, so what the loop below assigns through its copy
        // of a Driver lands in grids_ itself.
        int& index;
        Interpolator*& interpolator;
        bool& absent;
        Grid& grid;
    };
    for (Driver d : {Driver{"temperature", grids_.temperatureIndex, grids_.temperatureInterpolator,
                            grids_.noTemperature, grids_.temperature},
                     Driver{"wind_speed", grids_.windIndex, grids_.windInterpolator, grids_.noWind, grids_.wind}}) {
        d.index = positionOf(names, d.name);
        d.interpolator = interpolatorAt(d.index);
        if (!d.interpolator) {
            if (services.findGrid(d.name, false) > 0) {
                grids_.gridMode = true;
            } else {
                d.index = -1;
                d.absent = true;
            }
        }
        // The grid is required even when an interpolator exists, because grid mode may still be
        // chosen further down and then reads the grid.
        if (!d.absent) d.grid = services.run.gridRegistry->entry(services.requireGrid(d.name)).grid;
        if (d.interpolator && d.interpolator->getMethod() == 9) grids_.gridMode = true;
    }

    // The lowest catchment cell: regression bands are sampled within the catchment.
    grids_.minElevation = 0.0;
    bool first = true;
    Grid elevation = services.run.gridRegistry->entry(2).grid;
    for (int r = services.run.firstRow; elevation && r <= services.run.lastRow; ++r) {
        const ColumnRange columns = catchmentColumns(services.run, r);
        for (int c = columns.first; c <= columns.last; ++c) {
            if (!insideZoneGrid(services.run, r, c) || !hasData(elevation[r][c], services.run.nodata)) continue;
            // The first valid cell is taken as it is. Starting from the 0.0 above would hide the
            // true minimum: cells at 420 and 380 m must give 380, not 0.
            grids_.minElevation = first ? elevation[r][c] : std::min(grids_.minElevation, elevation[r][c]);
            first = false;
        }
    }
    // Past this line the precipitation interpolator cannot be null, as a missing one has already
    // set grid mode.
    if (grids_.gridMode) return;
    grids_.precipitationMethod = grids_.precipitationInterpolator->getMethod();
    if (grids_.precipitationMethod == 9) {
        grids_.gridMode = true;
        return;
    }
    const int method = grids_.precipitationMethod;
    // Methods 2 and 10 skip the gauge correction, so one element is enough for them. The arrays
    // below get one element more because gauges count from 1.
    grids_.gaugeCount = method == 2 || method == 10 ? 1 : grids_.precipitationInterpolator->getStationCount();
    state_.temperatureAtGauges.assign(static_cast<std::size_t>(grids_.gaugeCount) + 1, 0.0);
    state_.windAtGauges.assign(static_cast<std::size_t>(grids_.gaugeCount) + 1, 0.0);
}

// Until this is called the highest elevation is 0.0, and a band that starts above that is left as
// it is by refitBand.
void PrecipitationCorrection::setMaxElevation(double elevation) { state_.maxElevation = elevation; }

double PrecipitationCorrection::factor(double wind, double temperature) const {
    return parameters_->factor(wind, temperature);
}

// The fallback lies one degree above the limit, so the strict comparison in factor always picks
// the rain coefficients: a limit of 0.5 gives 1.5. The same fallback replaces an interpolated
// value below the negative nodata bound.
double PrecipitationCorrection::temperatureAt(double x, double y, double z, std::vector<double>& work) const {
    // Without a temperature every amount counts as rain.
    const double rain = parameters_->limitTemperature + 1.0;
    if (grids_.noTemperature || !grids_.temperatureInterpolator) return rain;
    const double t = grids_.temperatureInterpolator->interpolateAtPoint(x, y, z, work.data());
    return t < -grids_.temperatureInterpolator->parameters().nodataBound ? rain : t;
}

// Missing wind becomes 0.0, which leaves just the constant of the rain or snow line as the factor.
double PrecipitationCorrection::windAt(double x, double y, double z, std::vector<double>& work) const {
    if (grids_.noWind || !grids_.windInterpolator) return 0.0;
    const double w = grids_.windInterpolator->interpolateAtPoint(x, y, z, work.data());
    return w < -grids_.windInterpolator->parameters().nodataBound ? 0.0 : w;
}

void PrecipitationCorrection::correctStationValues() {
    if (parameters_->doIt == 0 || grids_.gridMode || !grids_.precipitationInterpolator) return;
    // The scratch array has to hold the stations of whichever interpolator has most of them, as
    // the same array goes into the temperature and the wind interpolation.
    int size = grids_.gaugeCount;
    for (const Interpolator* source : {grids_.temperatureInterpolator, grids_.windInterpolator})
        if (source) size = std::max(size, source->getStationCount());
    std::vector<double> work(static_cast<std::size_t>(size) + 1, 0.0);
    const int method = grids_.precipitationMethod;
    if (method != 2 && method != 10) correctGauges(work);
    // Methods 3 and 11 go through both steps, gauges first and regression second, while 2 and 10
    // only have the regression to correct.
    if (method == 2 || method == 3 || method == 10 || method == 11) refitRegression(work);
}

void PrecipitationCorrection::correctGauges(std::vector<double>& work) {
    Interpolator& precipitation = *grids_.precipitationInterpolator;
    // This is a copy: the interpolator keeps its old values until replaceStationValues hands over
    // the whole set at the end.
    std::vector<double> values = precipitation.getStationValues();
    const std::vector<double>& xs = precipitation.getStationX();
    const std::vector<double>& ys = precipitation.getStationY();
    const std::vector<double>& zs = precipitation.getStationElevations();
    const double bound = precipitation.parameters().nodataBound;
    for (int i = 1; i <= grids_.gaugeCount; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        state_.temperatureAtGauges[k] = temperatureAt(xs[k], ys[k], zs[k], work);
        state_.windAtGauges[k] = windAt(xs[k], ys[k], zs[k], work);
        // Written as a negated comparison so that NaN is skipped as well as a missing amount. The
        // temperature and wind of such a gauge are still recorded above.
        if (!(values[k] >= -bound)) continue;
        values[k] *= factor(state_.windAtGauges[k], state_.temperatureAtGauges[k]);
    }
    // Equal amounts under different wind are no longer equal: the
    // interpolator tells anew whether it may take one value for every cell.
    precipitation.replaceStationValues(0, values);
}

void PrecipitationCorrection::refitBand(double low, double high, double& a, double& b,
                                        std::vector<double>& work) const {
    if (high < low) return;  // the band lies outside the catchment
    double sz = 0.0, sy = 0.0, szz = 0.0, szy = 0.0;
    for (int i = 0; i < kBandSamples; ++i) {
        // Each sample from the band's start, not by adding up steps.
        const double z = low + (high - low) * i / (kBandSamples - 1);
        const double y = (a + b * z) * factor(windAt(services.run.nodata, services.run.nodata, z, work),
                                              temperatureAt(services.run.nodata, services.run.nodata, z, work));
        sz += z;
        sy += y;
        szz += z * z;
        szy += z * y;
    }
    const double m = kBandSamples;
    const double spread = m * szz - sz * sz;
    // The spread is compared with the size of its own terms, so rounding noise in a very narrow
    // band is not divided by. For a band from 0 to 1000 m it is 11 x 3850000 - 5500 x 5500 =
    // 12100000, far above the threshold.
    if (spread > 1e-9 * m * szz) {
        b = (m * szy - sy * sz) / spread;
        a = (sy - sz * b) / m;
    } else {
        // All samples at one elevation: the slope stays, the line passes
        // through the corrected mean.
        a = sy / m - b * sz / m;
    }
}

void PrecipitationCorrection::refitRegression(std::vector<double>& work) {
    Interpolator& precipitation = *grids_.precipitationInterpolator;
    double low = 0.0, up = 0.0, a[4] = {}, b[4] = {};
    precipitation.getRegressionCoefficients(1, low, up, a, b);
    // A missing first intercept means there is no regression for this step, and the coefficients
    // stay untouched.
    if (a[1] < -precipitation.parameters().nodataBound) return;
    // Kept because refitBand overwrites a[1], and the shift is needed for c0 at the end.
    const double previousA1 = a[1];
    const double bottom = std::max(0.0, grids_.minElevation);
    // When band 1 is sampled band 2 is not, because it is rebuilt from its two neighbours below.
    // The bands are cut to the catchment's elevation range, so that elevations without cells do
    // not weigh on the fit.
    if (low > 0.0 && b[1] != 0.0) {
        refitBand(bottom, std::min(low, state_.maxElevation), a[1], b[1], work);
    } else if (up > 0.0) {
        refitBand(bottom, std::min(up, state_.maxElevation), a[2], b[2], work);
    }
    if (b[3] != 0.0 && state_.maxElevation > up)
        refitBand(std::max(up, grids_.minElevation), state_.maxElevation, a[3], b[3], work);
    if (low > 0.0) {
        // Band 2 joins the end of band 1 and the start of band 3.
        if (up != low) {
            // Bands 1 and 3 must already be refitted here. Example: 2 + 0.01 z up to 500 m ends at
            // 7, and 5 + 0.005 z starts at 10 at 1000 m; the slope becomes 3 / 500 = 0.006 and the
            // intercept 0.004 x 500 + 2 = 4.
            b[2] = (b[3] * up + a[3] - (b[1] * low + a[1])) / (up - low);
            a[2] = (b[1] - b[2]) * low + a[1];
        }
    } else if (std::fabs(b[3] - b[2]) > 0.0001) {
        // With two bands the boundary moves to where the refitted lines cross: 2 + 0.01 z and 5 +
        // 0.004 z meet at -3 / -0.006 = 500 m. Nearly parallel lines keep the old boundary, as the
        // division would throw it far away.
        up = (a[2] - a[3]) / (b[3] - b[2]);
    }
    // Starts from the current set so that the members not rewritten here, the lower boundary among
    // them, keep their values.
    RegressionSet refitted = precipitation.state().regression[1];
    for (int i = 0; i < 4; ++i) {
        refitted.intercepts[i] = a[i];
        refitted.slopes[i] = b[i];
    }
    refitted.bandHigh = up;
    // The plane trend stands in for a1: it moves with it.
    if (refitted.c0 >= -precipitation.parameters().nodataBound) refitted.c0 += a[1] - previousA1;
    precipitation.setRegression(1, refitted);
}

void PrecipitationCorrection::connect() {
    // Repeated calls do nothing once the cells are built, which lets correctGrid call this every
    // time.
    if (parameters_->doIt == 0 || !grids_.precipitation || cellsBuilt_) return;
    cells_.build(services.run, services.optionalGrid("MPIRegions"));
    cellsBuilt_ = true;
}

// Does not test for grid mode itself; the caller asks worksOnGrids first. The amounts are saved
// before the loop, since the loop overwrites them.
void PrecipitationCorrection::correctGrid() {
    if (parameters_->doIt == 0 || !grids_.precipitation) return;
    connect();
    // The amounts as their writer left them (a grid kept from an earlier
    // step or read once at the start as well): the run puts them back
    // before the next step, so that no amount is corrected twice.
    services.run.gridRegistry->inPlaceAdjustments.keep(grids_.precipitation, cells_,
                                                       InPlaceAdjustments::Adjuster::precipitationCorrection);
    // Values that come from an interpolator are judged by its own bound, others by the run's
    // nodata value.
    const auto valid = [&](const Interpolator* source, double v) {
        return source ? v >= -source->parameters().nodataBound : hasData(v, services.run.nodata);
    };
    const double rain = parameters_->limitTemperature + 1.0;
    cells_.forEach([&](int r, int c) {
        double& p = grids_.precipitation[r][c];
        if (!valid(grids_.precipitationInterpolator, p)) return;
        double w = grids_.wind ? grids_.wind[r][c] : 0.0;
        if (!valid(grids_.windInterpolator, w)) w = 0.0;
        double t = grids_.temperature ? grids_.temperature[r][c] : rain;
        if (!valid(grids_.temperatureInterpolator, t)) t = rain;
        // Example: wind 3, rain slope 0.02 and rain constant 1.05 give a factor of 1.11, so 5 mm
        // become 5.55 mm.
        p *= factor(w, t);
    });
}
