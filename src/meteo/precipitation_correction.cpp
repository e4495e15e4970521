#include "meteo/precipitation_correction.h"

#include <algorithm>
#include <cmath>

#include "framework/catchment_cells.h"
#include "framework/diagnostics_stream.h"
#include "framework/grid_table_entry.h"
#include "framework/section_rows.h"
#include "meteo/correction_definitions.h"
#include "meteo/interpolator.h"

namespace {

// Elevations at which a regression band is sampled for its refit.
const int kBandSamples = 11;

}  // namespace

PrecipitationCorrection::PrecipitationCorrection(int& error, DiagnosticsStream* diagnostics,
                               const std::vector<Interpolator*>& interpolators,
                               const std::vector<std::string>& names, const HandOverSettings& settings)
    : ModelObject(diagnostics, settings.internFileName, settings), interpolators_(interpolators) {
    error = 0;
    try {
        takeHandOver(settings);
        moduleName = "precipitation_correction";
        construct(names);
    } catch (int code) {
        error = code;
    } catch (...) {
        error = 103;
    }
}

// The gauge arrays belong to the precipitation interpolator: nothing of them is freed here.
PrecipitationCorrection::~PrecipitationCorrection() = default;

int PrecipitationCorrection::positionOf(const std::vector<std::string>& names, const std::string& name) {
    for (std::size_t i = 1; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    return 0;
}

void PrecipitationCorrection::construct(const std::vector<std::string>& names) {
    openControlFile(controlFileName);
    findSection("[precipitation_correction]", true);
    const SectionDefinition& rows = precipitationCorrectionSection();
    readSectionRows(*this, {{rows, "do it", &doIt},
                            {rows, "limit temperature", &limitTemperature},
                            {rows, "rain factor", &rainConstant},
                            {rows, "rain increase", &rainSlope},
                            {rows, "snow factor", &snowConstant},
                            {rows, "snow increase", &snowSlope}});
    closeControlFile();
    if (doIt == 0) return;

    const int count = interpolators_.empty() ? 0 : static_cast<int>(interpolators_.size()) - 1;
    const auto interpolatorAt = [&](int position) -> Interpolator* {
        return position >= 1 && position <= count ? interpolators_[static_cast<std::size_t>(position)] : nullptr;
    };

    precipitationIndex = positionOf(names, "precipitation");
    precipitation_ = interpolatorAt(precipitationIndex);
    if (!precipitation_) {
        // Grid mode; the last interpolator's bound tells missing amounts.
        gridMode = true;
        if (precipitationIndex == 0) precipitationIndex = count;
        precipitation_ = interpolatorAt(precipitationIndex);
    }
    precipitationGrid = gridTable[requireGrid("precipitation")].grid;

    // Temperature and wind: an interpolator, else a grid (grid mode), else none.
    struct Driver {
        const char* name;
        int& index;
        Interpolator*& interpolator;
        int& absent;
        Grid& grid;
    };
    for (Driver d : {Driver{"temperature", temperatureIndex, temperature_, noTemperature, temperatureGrid},
                     Driver{"wind_speed", windIndex, wind_, noWind, windGrid}}) {
        d.index = positionOf(names, d.name);
        d.interpolator = interpolatorAt(d.index);
        if (!d.interpolator) {
            if (findGrid(d.name, false) > 0) {
                gridMode = true;
            } else {
                d.index = -1;
                d.absent = 1;
            }
        }
        if (!d.absent) d.grid = gridTable[requireGrid(d.name)].grid;
        if (d.interpolator && d.interpolator->getMethod() == 9) gridMode = true;
    }

    // The lowest catchment cell: regression bands are sampled within the catchment.
    minElevation = 0.0;
    bool first = true;
    Grid elevation = gridTable[2].grid;
    for (int r = firstRow; elevation && r <= lastRow; ++r) {
        const ColumnRange columns = catchmentColumns(*this, r);
        for (int c = columns.first; c <= columns.last; ++c) {
            if (!insideZoneGrid(*this, r, c) || !hasData(elevation[r][c], nodata)) continue;
            minElevation = first ? elevation[r][c] : std::min(minElevation, elevation[r][c]);
            first = false;
        }
    }
    if (gridMode) return;
    precipitationMethod = precipitation_->getMethod();
    if (precipitationMethod == 9) {
        gridMode = true;
        return;
    }
    gaugeCount = precipitationMethod == 2 || precipitationMethod == 10 ? 1 : precipitation_->getStationCount();
    temperatureAtGauges.assign(static_cast<std::size_t>(gaugeCount) + 1, 0.0);
    windAtGauges.assign(static_cast<std::size_t>(gaugeCount) + 1, 0.0);
}

void PrecipitationCorrection::setMaxElevation(double elevation) { maxElevation = elevation; }

double PrecipitationCorrection::factor(double wind, double temperature) const {
    return temperature > limitTemperature ? wind * rainSlope + rainConstant : wind * snowSlope + snowConstant;
}

double PrecipitationCorrection::temperatureAt(double x, double y, double z, std::vector<double>& work) const {
    // Without a temperature every amount counts as rain.
    const double rain = limitTemperature + 1.0;
    if (noTemperature || !temperature_) return rain;
    const double t = temperature_->interpolateAtPoint(x, y, z, work.data());
    return t < -temperature_->nodataBound ? rain : t;
}

double PrecipitationCorrection::windAt(double x, double y, double z, std::vector<double>& work) const {
    if (noWind || !wind_) return 0.0;
    const double w = wind_->interpolateAtPoint(x, y, z, work.data());
    return w < -wind_->nodataBound ? 0.0 : w;
}

void PrecipitationCorrection::correctStationValues() {
    if (doIt == 0 || gridMode || !precipitation_) return;
    int size = gaugeCount;
    for (const Interpolator* source : {temperature_, wind_})
        if (source) size = std::max(size, source->getStationCount());
    std::vector<double> work(static_cast<std::size_t>(size) + 1, 0.0);
    if (precipitationMethod != 2 && precipitationMethod != 10) correctGauges(work);
    if (precipitationMethod == 2 || precipitationMethod == 3 || precipitationMethod == 10 ||
        precipitationMethod == 11)
        refitRegression(work);
}

void PrecipitationCorrection::correctGauges(std::vector<double>& work) {
    std::vector<double>& values = precipitation_->stationValues[0];
    const std::vector<double>& xs = precipitation_->getStationX();
    const std::vector<double>& ys = precipitation_->getStationY();
    const std::vector<double>& zs = precipitation_->getStationElevations();
    const double bound = precipitation_->nodataBound;
    double lowest = 0.0, highest = 0.0;
    bool any = false;
    for (int i = 1; i <= gaugeCount; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        temperatureAtGauges[k] = temperatureAt(xs[k], ys[k], zs[k], work);
        windAtGauges[k] = windAt(xs[k], ys[k], zs[k], work);
        if (!(values[k] >= -bound)) continue;
        values[k] *= factor(windAtGauges[k], temperatureAtGauges[k]);
        lowest = any ? std::min(lowest, values[k]) : values[k];
        highest = any ? std::max(highest, values[k]) : values[k];
        any = true;
    }
    // Equal amounts under different wind are no longer equal: the
    // interpolator must not take one value for every cell.
    precipitation_->allValuesEqual[0] = !any || lowest == highest ? 1 : 0;
}

void PrecipitationCorrection::refitBand(double low, double high, double& a, double& b, std::vector<double>& work) const {
    if (high < low) return;  // the band lies outside the catchment
    double sz = 0.0, sy = 0.0, szz = 0.0, szy = 0.0;
    for (int i = 0; i < kBandSamples; ++i) {
        // Each sample from the band's start, not by adding up steps.
        const double z = low + (high - low) * i / (kBandSamples - 1);
        const double y = (a + b * z) * factor(windAt(nodata, nodata, z, work), temperatureAt(nodata, nodata, z, work));
        sz += z;
        sy += y;
        szz += z * z;
        szy += z * y;
    }
    const double m = kBandSamples;
    const double spread = m * szz - sz * sz;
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
    double low = 0.0, up = 0.0, a[4] = {}, b[4] = {};
    precipitation_->getRegressionCoefficients(1, low, up, a, b);
    if (a[1] < -precipitation_->nodataBound) return;
    const double previousA1 = a[1];
    const double bottom = std::max(0.0, minElevation);
    if (low > 0.0 && b[1] != 0.0) {
        refitBand(bottom, std::min(low, maxElevation), a[1], b[1], work);
    } else if (up > 0.0) {
        refitBand(bottom, std::min(up, maxElevation), a[2], b[2], work);
    }
    if (b[3] != 0.0 && maxElevation > up) refitBand(std::max(up, minElevation), maxElevation, a[3], b[3], work);
    if (low > 0.0) {
        // Band 2 joins the end of band 1 and the start of band 3.
        if (up != low) {
            b[2] = (b[3] * up + a[3] - (b[1] * low + a[1])) / (up - low);
            a[2] = (b[1] - b[2]) * low + a[1];
        }
    } else if (std::fabs(b[3] - b[2]) > 0.0001) {
        up = (a[2] - a[3]) / (b[3] - b[2]);
    }
    // The plane trend stands in for a1: it moves with it.
    if (precipitation_->regC0[1] >= -precipitation_->nodataBound) precipitation_->regC0[1] += a[1] - previousA1;
    precipitation_->setRegressionCoefficients(1, a, b, up);
}

void PrecipitationCorrection::correctGrid() {
    if (doIt == 0 || !precipitationGrid) return;
    if (!cellsBuilt_) {
        const int regions = findGrid("MPIRegions", false);
        cells_.build(*this, regions > 0 ? gridTable[regions].grid : nullptr);
        cellsBuilt_ = true;
    }
    const auto valid = [&](const Interpolator* source, double v) {
        return source ? v >= -source->nodataBound : hasData(v, nodata);
    };
    const double rain = limitTemperature + 1.0;
    cells_.forEach([&](int r, int c) {
        double& p = precipitationGrid[r][c];
        if (!valid(precipitation_, p)) return;
        double w = windGrid ? windGrid[r][c] : 0.0;
        if (!valid(wind_, w)) w = 0.0;
        double t = temperatureGrid ? temperatureGrid[r][c] : rain;
        if (!valid(temperature_, t)) t = rain;
        p *= factor(w, t);
    });
}
