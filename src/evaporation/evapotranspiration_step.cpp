// The potential-evapotranspiration step: the step's solar geometry, then per
// model cell the radiation model and the potential evapotranspiration of the
// configured method, then statistics and grid output.
#include <algorithm>
#include <cmath>

#include "evaporation/evapotranspiration.h"
#include "evaporation/penman_monteith.h"
#include "evaporation/potential_evaporation_formulas.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/grids/grid_registry.h"
#include "framework/output/zone_statistic.h"
#include "landuse/landuse_entry.h"
#include "landuse/multilayer_landuse_entry.h"

namespace {

// An elevation whose sine is 0.017 is just under one degree above the horizon.
constexpr double kLowSun = 0.017;  // cosine of the zenith angle below which no clear-sky radiation is counted
constexpr double kMaximumIrradiance = 1260.0;  // cap of global radiation [W/m2] of daylight

void addCell(const ZoneStatistic::RowSums& sums, int col, int zone, double value) {
    ZoneStatistic::addToRow(sums, col, zone, value, 1.0);
}

}  // namespace

// Interpolates a daily value between monthly ones that hold for the middle of their month. Days 15
// and 16 both give the month's own value. With an offset of 15, day 20 of a 30-day month lies 4/29
// of the way from day 16 to day 45, where the next month's value stands; day 5 with a start of
// -15.5 lies 20.5/30.5 of the way from the previous month. The table needs entries 0 and 13,
// because January reads month - 1 and December month + 1.
double Evapotranspiration::monthValueOfDay(const double* values, int day, int month, double lowStart,
                                           double highOffset) {
    if (day >= 16)
        return interpolateLinear(16.0, values[month], kMonthLengthWithoutLeapDay[month] + highOffset, values[month + 1],
                                 day);
    return interpolateLinear(lowStart, values[month - 1], 15.0, values[month], day);
}

// Runs one step: prepareStep sets up what holds for the whole area, each run of cells binds its
// row pointers, computeCell does the work and finishStep closes the statistics. The row pointers
// belong to a single row, so both take calls have to come before the cells of a run.
void Evapotranspiration::computePotentialEvapotranspiration(StepDate date) {
    if (moduleSwitch == 0) return;
    prepareStep(date);
    // Counts on across the runs and picks the cell's entry in cellZones_, so it must advance once
    // per cell in the order of the runs, also for a cell that a later change might want to skip.
    std::size_t i = 0;
    for (const CellRun& run : cells_.runs()) {
        takePotentialStatisticRows(run.row);
        takeRows(run.row);
        for (int col = run.first; col <= run.last; ++col) computeCell(run.row, col, i++);
    }
    // prepareStep has put the solar hour into the shared date; finishStep hands that date to the
    // statistics, which take the hour of the step itself.
    services.currentDate.hour = date.hour;
    finishStep();
}

// The order matters: the date comes first, then the daylight, then the sub-steps that depend on
// it. The sunshine sum and the kept copies of grids come last but still before any cell is
// computed, because the cells add to the sum and overwrite those grids.
void Evapotranspiration::prepareStep(StepDate date) {
    const EvapotranspirationParameters& p = *parameters_;
    // Solar geometry runs in local time.
    solarHour_ = static_cast<int>(date.hour + timeShift);
    // The hour was cut to a whole number, so 13 h with a shift of 0.6 h stays 13. The start of the
    // daylight window below reads it from here.
    services.currentDate.hour = solarHour_;
    services.currentDate.day = date.day;
    services.currentDate.month = date.month;
    services.currentDate.year = date.year;
    writeProgressLine("pot. evaptranspir.", date);

    julianDay = date.day;
    // February counts without a leap day, so 1 March is day 31 + 28 + 1 = 60 in every year. The
    // second condition keeps the index within the twelve months.
    for (int m = 1; m < date.month && m <= 12; ++m) julianDay += kMonthLengthWithoutLeapDay[m];

    // Table 0 takes the cell totals, tables 1 to layerCount the single layers.
    for (int k = 0; k <= p.layerCount; ++k) {
        etpTables_[static_cast<std::size_t>(k)]->resetStep();
        eipTables_[static_cast<std::size_t>(k)]->resetStep();
    }
    for (ZoneStatistic* table : {potentialEvaporationTable_, radiationTable_, cloudinessTable_}) table->resetStep();

    daylightFraction();
    // A method without radiation needs no radiation model.
    if (!method_->radiation) sun.isNight = 1;
    // Sub-steps are numbered from 1 and element 0 is a filler. A length of 1 therefore means no
    // sub-steps, which radiationModel reads as no clear-sky radiation.
    cosZenith.assign(1, 0.0);
    // Clear-sky radiation links sunshine to radiation. When both are measured nothing has to be
    // derived from it, and the sun's path is left out.
    if (!sun.isNight && !(grids_.hasRadiation && grids_.hasSunshine)) {
        // Daylight sub-steps; for steps of several days each falls into the
        // daylight of one day (the period of one day's daylight).
        const double stepHours = timeStepMinutes / 60.0;
        // A step longer than a day still looks at the daylight of one day, hence the bound of 24
        // h.
        const double windowHours = std::min(timeStepMinutes, 1440.0) / 60.0;
        // Sub-steps last an hour at most, apart from the small tolerance. A day with a daylight
        // share of 0.52 has 12.48 h and gets 13 of them, each 0.96 h long. The 0.001 keeps a
        // rounding error just above a whole number from adding one more, and the lower bound of 1
        // keeps the division below defined.
        const int n = std::max(1, static_cast<int>(std::ceil(stepHours * sun.daylightShare - 0.001)));
        subStepHours = stepHours * sun.daylightShare / n;
        const double daylightHours = windowHours * sun.daylightShare;
        // The window ends at the step's shifted hour; going back by its length and then forward
        // over the dark hours gives sunrise.
        const double start =
            services.currentDate.hour + services.period.hourShift - windowHours + sun.darkBeforeSunrise;
        cosZenith.resize(static_cast<std::size_t>(n) + 1);
        for (int i = 1; i <= n; ++i) {
            // Takes the middle of the sub-step. On a 48 h step with 12 h of daylight a day there
            // are 24 sub-steps of 1 h; number 13 lies at 12.5 h, which wraps to 0.5 h, the same
            // time of day as number 1.
            const double t = start + std::fmod((i - 0.5) * subStepHours, daylightHours);
            double azimuth = 0.0, elevation = 0.0;
            sunAzimuthElevation(date.day, date.month, siteLatitude, siteLongitude, t, azimuth, elevation);
            // A sun at or below the horizon gives no clear-sky radiation.
            cosZenith[static_cast<std::size_t>(i)] = std::max(0.0, std::sin(elevation));
        }
        // An annual cosine on months of 30.5 days. The shift of 10 puts its peak near 20 December,
        // where 335.5 + 10 + 20 = 365.5 is about one full turn; with a positive b the air is
        // clearest then.
        transmissivity = p.a + p.b * std::cos(2.0 * pi * (30.5 * (date.month - 1) + 10 + date.day) / 365.0);
        // Taken once per step, as the clear-sky radiation of the cells needs the logarithm and not
        // the value.
        logTau_ = std::log(transmissivity);
    }
    // The sun and the air of this step.
    clearSky_.clear();

    // Has to precede the cells: on the first daylight step it clears the sum to which
    // radiationModel then adds.
    if (timeStepMinutes < 720.0) updateDailySunshine();
    if (method_->splitsDay && timeStepMinutes > 720.0) {
        // These two values are the same for the whole area; applyDailyCycle scales them per cell
        // by elevation and radiation ratio.
        dayAmplitude_ = monthValueOfDay(p.amplitude, date.day, date.month, -15.5, 15.0);
        annualTerm_ = std::cos(2.0 * pi * julianDay / 365.0) * p.annualVariability;
        // The day's and the night's temperature as their writers left them
        // (a grid kept from an earlier step or read once at the start as
        // well): the run puts them back before the next step, so that the
        // cycle never shifts a value twice.
        InPlaceAdjustments& adjusted = services.run.gridRegistry->inPlaceAdjustments;
        adjusted.keep(grids_.temperature, cells_, InPlaceAdjustments::Adjuster::dailyTemperatureCycle);
        // Day and night may share one grid, and then the copy kept above already covers it.
        if (grids_.temperatureNight != grids_.temperature)
            adjusted.keep(grids_.temperatureNight, cells_, InPlaceAdjustments::Adjuster::dailyTemperatureCycle);
    }
    // The measured radiation as its writer left it, before the exposure
    // correction scales it (a grid kept from an earlier step or read once at
    // the start as well): the run puts it back before the next step, so that
    // no step's radiation is corrected twice.
    radiationCorrectionThisStep_ = !sun.isNight && grids_.hasRadiation && grids_.radiationCorrection;
    if (radiationCorrectionThisStep_)
        services.run.gridRegistry->inPlaceAdjustments.keep(grids_.radiation, cells_,
                                                           InPlaceAdjustments::Adjuster::exposureCorrection);
}

// Moves the day between its daylight and dark phases, with a daylight share of 0.05 of the step as
// the border. Two daylight steps with sunshine 0.4 and 0.8 leave a sum of 1.2 and a count of 2, so
// the first dark step turns the cell into 0.6. Later dark steps match none of the branches and
// leave that mean alone.
void Evapotranspiration::updateDailySunshine() {
    // "SSDTemp" sums the relative sunshine of the day's daylight steps and,
    // from the first dark step on, holds their mean.
    if (sun.daylightShare <= 0.05 && state_.ssdDaylightPhase) {
        // A count below 1 can come from the warm-start file, which admits 0 together with a
        // running phase; the cells then get 0.5 instead of a division by zero.
        const double counter = state_.ssdCounter;
        cells_.forEach(
            [&](int r, int c) { state_.ssdTemp[r][c] = counter < 1 ? 0.5 : state_.ssdTemp[r][c] / counter; });
        state_.ssdDaylightPhase = 0;
    } else if (sun.daylightShare > 0.05 && !state_.ssdDaylightPhase) {
        cells_.forEach([&](int r, int c) { state_.ssdTemp[r][c] = 0.0; });
        state_.ssdDaylightPhase = 1;
        // Starts at 1 and not 0, because this step is itself a daylight step whose sunshine the
        // cells add after this call.
        state_.ssdCounter = 1;
    } else if (sun.daylightShare > 0.05) {
        ++state_.ssdCounter;
    }
}

// Fetches the row's sums of the statistics once, so that computeCell can add to them without going
// through the tables. Entry 0 belongs to the cell totals, as in the tables.
void Evapotranspiration::takePotentialStatisticRows(int row) {
    etpRows_.resize(etpTables_.size());
    eipRows_.resize(eipTables_.size());
    for (std::size_t k = 0; k < etpTables_.size(); ++k) {
        etpRows_[k] = etpTables_[k]->rowSums(row);
        eipRows_[k] = eipTables_[k]->rowSums(row);
    }
    potentialEvaporationRow_ = potentialEvaporationTable_->rowSums(row);
    radiationRow_ = radiationTable_->rowSums(row);
    cloudinessRow_ = cloudinessTable_->rowSums(row);
}

// Uses the cached pressure for the elevation and temperature if there is one. Each use has a cache
// of its own, because a cell can ask for up to three pressures in a step: for the radiation, the
// day and the night, with temperatures that may differ.
double Evapotranspiration::barometricPressure(double z, double t, PressureUse use) {
    return pressureOfCell_[use].get({z, t}, [&] { return penman_monteith::barometricPressure(z, t); });
}

// Binds the row of the grids that the cell methods reach through rows_. The pointers lead into the
// grids themselves, so a write through them changes the grid. They stay on this row until the next
// call, and a grid newly used through rows_ has to be added here.
void Evapotranspiration::takeRows(int row) {
    // A grid that is not there gives a null row, and the cell code tests the row, as with
    // airPressure or lakeCodes, to choose its fallback.
    const auto rowOf = [row](Grid grid) { return grid ? grid[row] : nullptr; };
    // Missing layers keep their place as null rows, so an index into the rows is still the layer
    // number.
    const auto rowsOf = [&](const std::vector<Grid>& grids, std::vector<double*>& rows) {
        rows.resize(grids.size());
        for (std::size_t k = 0; k < grids.size(); ++k) rows[k] = rowOf(grids[k]);
    };
    CellRows& r = rows_;
    r.temperature = rowOf(grids_.temperature);
    r.temperatureNight = rowOf(grids_.temperatureNight);
    r.elevation = rowOf(elevationModel);
    r.radiation = rowOf(grids_.radiation);
    r.sunshine = rowOf(grids_.sunshine);
    r.radiationCorrection = rowOf(grids_.radiationCorrection);
    r.ssd = rowOf(state_.ssdTemp);
    r.lakeCodes = rowOf(grids_.lakeCodes);
    r.ponding = rowOf(grids_.ponding);
    r.albedo = rowOf(grids_.albedo);
    r.cloudiness = rowOf(grids_.cloudiness);
    r.correctedRadiation = rowOf(grids_.correctedRadiation);
    r.potentialEvaporation = rowOf(grids_.potentialEvaporation);
    r.realEvaporation = rowOf(grids_.realEvaporation);
    r.snowEvaporation = rowOf(grids_.snowEvaporation);
    r.airPressure = rowOf(grids_.airPressure);
    r.vapourPressure = rowOf(grids_.vapourPressure);
    r.humidity = rowOf(grids_.humidity);
    r.evaporationResistance = rowOf(grids_.evaporationResistance);
    r.wind = rowOf(grids_.wind);
    rowsOf(grids_.potTranspiration, r.potTranspiration);
    rowsOf(grids_.potInterception, r.potInterception);
    rowsOf(grids_.realTranspiration, r.realTranspiration);
    rowsOf(grids_.landuse, r.landuse);
    rowsOf(grids_.lai, r.lai);
    rowsOf(grids_.cover, r.cover);
    rowsOf(grids_.rsc, r.rsc);
    rowsOf(grids_.ri, r.ri);
    rowsOf(grids_.z0, r.z0);
}

// Derives the missing one of radiation and sunshine from the clear-sky radiation, or takes both as
// measured. Beyond its result it writes the cell's cloudiness, adds to SSDTemp and may overwrite
// the measured radiation, so it may run once per cell and step.
CellRadiation Evapotranspiration::radiationModel(int col) {
    const CellRows& r = rows_;
    double x = 0.0, s = 0.0, rg = 0.0;
    const double t = r.temperature[col];
    const std::size_t n = cosZenith.size() - 1;
    double clearSky = 0.0;  // [Wh/m2 per step]
    // Element n / 2 + 1 is the middle sub-step, number 7 of 13. If the sun is too low even there,
    // the clear-sky radiation stays 0, and the ratio and sunshine derived from it stay 0 as well.
    if (!(grids_.hasRadiation && grids_.hasSunshine) && n > 0 && cosZenith[n / 2 + 1] > kLowSun) {
        const double p =
            r.airPressure ? r.airPressure[col] : barometricPressure(r.elevation[col], t, kRadiationPressure);
        // The pressure alone is enough as a key, since the sun's path, logTau_ and the sub-step
        // length are fixed within a step. prepareStep clears the cache when they change.
        clearSky = clearSky_.get({p}, [&] {
            return clearSkyRadiation(cosZenith, logTau_, p / penman_monteith::kStandardPressure, subStepHours);
        });
    }
    const double radiation = r.radiation ? r.radiation[col] : 0.0;
    if (grids_.hasSunshine) {
        s = r.sunshine[col];
        x = cubic(parameters_->c, s);
    } else if (clearSky > 0.0) {
        // Measured 3000 of a possible 5000 Wh/m2 gives a ratio of 0.6. The bound catches
        // measurements above the clear-sky value, and a ratio up to the threshold counts as no
        // sunshine at all.
        x = std::clamp(radiation / clearSky, 0.0, 1.0);
        s = x <= parameters_->threshold ? 0.0 : std::clamp(cubic(parameters_->cs, x), 0.0, 1.0);
    }
    if (!grids_.hasRadiation) {
        // The exposure factor scales just the part above c[0], the ratio without sunshine. With
        // c[0] = 0.2, a ratio of 0.7 and a factor of 1.2 the cell gets 0.2 + 0.5 * 1.2 = 0.8 of
        // the clear-sky radiation.
        rg = r.radiationCorrection
                 ? (parameters_->c[0] + (cubic(parameters_->c, s) - parameters_->c[0]) * r.radiationCorrection[col]) *
                       clearSky
                 : x * clearSky;
    } else if (!radiationCorrectionThisStep_) {
        rg = radiation;
    } else {
        // Here too the correction grows with the sunshine: c[0] = 0.2, sunshine 0.5 and a factor
        // of 1.2 give 0.8 * 0.5 * 0.2 + 1 = 1.08. Without sunshine, or with a factor of 1, the
        // measured value stays as it is.
        rg = ((1.0 - parameters_->c[0]) * s * (r.radiationCorrection[col] - 1.0) + 1.0) * radiation;
        // stepParts later reads the radiation from this grid and so sees the corrected value,
        // though without the cap that follows. prepareStep has kept the measured one.
        r.radiation[col] = rg;
    }
    r.ssd[col] += s;
    // The cap is an energy per step: a day with a daylight share of 0.5 allows 1260 * 24 * 0.5 =
    // 15120 Wh/m2.
    rg = std::min(rg, kMaximumIrradiance * timeStepMinutes / 60.0 * sun.daylightShare);
    // A lake cell without ponded water falls back to the albedo of its grid.
    const bool lakeCell = r.lakeCodes && r.ponding && r.lakeCodes[col] > 0.0 && r.ponding[col] > 0.0;
    const double albedo = lakeCell ? lake_.albedoOpenWater : r.albedo[col];
    r.cloudiness[col] = cloudinessOfRatio(x);
    CellRadiation result;
    result.ratio = x;
    result.sunshine = s;
    result.netShortWave = (1.0 - albedo) * rg;
    result.global = rg;
    return result;
}

// Gets the radiation, clears the cell's results, lets the kernel of the configured method fill
// them and adds them to the zone's sums. Those sums read the grids back, so they must follow the
// kernel.
void Evapotranspiration::computeCell(int row, int col, std::size_t cell) {
    const CellRows& r = rows_;
    const int zone = cellZones_[cell];
    CellRadiation radiation;
    if (!sun.isNight) {
        radiation = radiationModel(col);
    } else {
        // Also the path of methods without radiation, for which prepareStep sets the night flag.
        // On steps below 12 h SSDTemp holds the mean of the past day during the dark steps; the
        // cloudiness is a fixed middle value.
        radiation.sunshine = r.ssd[col];
        r.cloudiness[col] = 0.5;
    }
    r.correctedRadiation[col] = radiation.global;
    // evaporateLayers adds the soil evaporation layer by layer to this grid, so it has to start
    // from 0.
    r.potentialEvaporation[col] = 0.0;
    r.realEvaporation[col] = 0.0;
    r.snowEvaporation[col] = 0.0;

    (this->*method_->kernel)(row, col, radiation);
    if (method_->perLayer) {
        for (int k = 1; k <= parameters_->layerCount; ++k) {
            const std::size_t i = static_cast<std::size_t>(k);
            addCell(etpRows_[i], col, zone, r.potTranspiration[i][col]);
            addCell(eipRows_[i], col, zone, r.potInterception[i][col]);
        }
    }
    addCell(etpRows_[0], col, zone, r.potTranspiration[0][col]);
    addCell(eipRows_[0], col, zone, r.potInterception[0][col]);
    addCell(potentialEvaporationRow_, col, zone, r.potentialEvaporation[col]);
    addCell(radiationRow_, col, zone, radiation.global);
    addCell(cloudinessRow_, col, zone, r.cloudiness[col]);
}

// The daily cycle comes first because stepParts reads the shifted temperatures. The zeros are
// needed as evaporateLayers adds up the cell totals in entry 0.
void Evapotranspiration::penmanMonteithCell(int, int col, const CellRadiation& radiation) {
    const CellRows& r = rows_;
    if (timeStepMinutes > 720.0) applyDailyCycle(col, radiation.ratio);
    r.potTranspiration[0][col] = 0.0;
    r.potInterception[0][col] = 0.0;
    r.realTranspiration[0][col] = 0.0;
    evaporateLayers(col, stepParts(col, radiation.sunshine, radiation.netShortWave));
}

void Evapotranspiration::applyDailyCycle(int col, double x) {
    // Warmer by day, cooler by night, by the amplitude of the day scaled with
    // the radiation ratio and elevation.
    const CellRows& r = rows_;
    const double z = r.elevation[col];
    const double decay = amplitudeDecay_.get({z}, [&] { return std::exp(-z / parameters_->amplitudeScaleHeight); });
    // With a decay of 0.8, a ratio of 0.5 and an amplitude of 10 the cycle is 4 degrees. A day
    // fraction of 0.3, a night fraction of 0.7 and an annual term of 0.1 then warm the day by 1.6
    // and cool the night by 2.4.
    const double dy = decay * x * dayAmplitude_;
    r.temperature[col] += (parameters_->dayFraction + annualTerm_) * dy;
    r.temperatureNight[col] -= (parameters_->nightFraction - annualTerm_) * dy;
}

// Prepares the night as part 0 and the day as part 1, with all that does not depend on the layer.
// A part covering less than 0.01 of the step is left out, and its terms must not be used;
// evaporateLayers checks the same flags.
Evapotranspiration::StepParts Evapotranspiration::stepParts(int col, double s, double rsn) {
    // One exp for the saturation pressure and its slope per part.
    const CellRows& r = rows_;
    const double z = r.elevation[col];
    StepParts parts;
    parts.computed[0] = sun.nightShare >= 0.01;
    parts.computed[1] = sun.daylightShare >= 0.01;
    for (int p = 0; p < 2; ++p) {
        if (!parts.computed[p]) continue;
        const double t = p == 1 ? r.temperature[col] : r.temperatureNight[col];
        const penman_monteith::Saturation saturation = penman_monteith::saturation(t);
        const penman_monteith::Air air{
            t,
            r.airPressure ? r.airPressure[col] : barometricPressure(z, t, p == 1 ? kDayPressure : kNightPressure),
            r.vapourPressure ? r.vapourPressure[col] : saturation.pressure * r.humidity[col],
            0.0,
            p == 1 ? sun.daylightShare : sun.nightShare,
            timeStepMinutes,
            p == 1};
        parts.terms[p] = penman_monteith::partTerms(air, saturation);
        parts.netRadiation[p] = penman_monteith::netRadiationOfPart(
            grids_.hasNetRadiation, r.radiation ? r.radiation[col] : 0.0, air, s, parameters_->c[0], rsn, sigmaStep_);
    }
    return parts;
}

// Goes through the layers by rising number and sums night and day for each. What one layer leaves
// for the next travels in carry, one per part, so neither the layers nor the parts can be
// reordered or share a carry.
void Evapotranspiration::evaporateLayers(int col, const StepParts& parts) {
    const CellRows& r = rows_;
    double* const pot0 = r.potTranspiration[0];
    double* const eip0 = r.potInterception[0];
    double kExtinct = 0.3, laiScale = 10.0;
    if (parameters_->layerCount > 1) {
        // With several layers, landuse[0] holds the class that indexes the extinction and leaf
        // area tables; a single layer keeps the fixed values above.
        const std::size_t position = static_cast<std::size_t>(r.landuse[0][col]);
        kExtinct = extinction_[position];
        laiScale = laiScale_[position];
    }
    const bool lakeCell = r.lakeCodes && r.ponding && r.lakeCodes[col] > 0.0 && r.ponding[col] > 0.0;

    penman_monteith::LayerCarry carry[2];
    double laiAbove = 0.0;
    for (int k = 1; k <= parameters_->layerCount; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        if (r.landuse[i][col] == services.run.nodata) {
            r.potTranspiration[i][col] = 0.0;
            r.potInterception[i][col] = 0.0;
            continue;
        }
        // Leaf areas of 2 and 1.5 in the first two layers make 3.5 above the third.
        if (k > 1 && r.landuse[i - 1][col] != services.run.nodata) laiAbove += r.lai[i - 1][col];
        penman_monteith::Layer layer;
        layer.number = k;
        // The first test also guards the second, which would otherwise read a row beyond the last
        // layer.
        layer.lowest = k == parameters_->layerCount || r.lai[i + 1][col] == services.run.nodata;
        layer.openWater = layer.lowest && lakeCell;
        layer.lai = r.lai[i][col];
        layer.cover = r.cover[i][col];
        layer.rsc = r.rsc[i][col];
        layer.ri = r.ri[i][col];
        layer.rse = r.evaporationResistance[col];
        layer.kExtinct = kExtinct;
        layer.laiScale = laiScale;
        layer.laiAbove = laiAbove;
        if (k == 1) {
            // Both parts see the same roughness and wind.
            const double z0 = layer.openWater ? lake_.z0OpenWater : r.z0[1][col];
            const double wind = r.wind[col];
            const double ra = aerodynamicResistance_.get(
                {z0, wind}, [&] { return penman_monteith::aerodynamicResistance(z0, wind); });
            carry[0].ra = carry[1].ra = ra;
        }
        const penman_monteith::LayerTerms& terms =
            layerTerms_[i].get({layer.openWater ? 1.0 : 0.0, layer.lai, layer.cover, layer.rsc, layer.kExtinct},
                               [&] { return penman_monteith::layerTerms(layer); });

        penman_monteith::LayerEvaporation sum;
        for (int p = 0; p < 2; ++p) {
            if (!parts.computed[p]) continue;
            const penman_monteith::LayerEvaporation part =
                penman_monteith::evaporateLayer(parts.terms[p], layer, terms, parts.netRadiation[p], carry[p]);
            sum.transpiration += part.transpiration;
            sum.interception += part.interception;
            sum.soil += part.soil;
        }
        // The bound applies to the sum of both parts, so a negative night first reduces the day's
        // value.
        r.potTranspiration[i][col] = std::max(0.0, sum.transpiration);
        r.potInterception[i][col] = std::max(0.0, sum.interception);
        r.realTranspiration[i][col] = 0.0;
        r.potentialEvaporation[col] += sum.soil;
        // The cell total holds the transpiration of every layer and the soil evaporation.
        pot0[col] += r.potTranspiration[i][col] + sum.soil;
        eip0[col] += r.potInterception[i][col];
    }
}

// Shared ending of the Hamon, Wendling and Haude kernels. With e = 3 and a cover of 0.7, the
// transpiration and interception potentials of cell and layer are 3, and the soil gets 0.9.
void Evapotranspiration::singleLayerPotential(int col, double e) {
    // The one layer's potential is the cell's; the bare soil's share of it
    // evaporates from the soil.
    const CellRows& r = rows_;
    double* const pot0 = r.potTranspiration[0];
    double* const eip0 = r.potInterception[0];
    pot0[col] = std::max(0.0, e);
    r.potentialEvaporation[col] = (1.0 - r.cover[1][col]) * e;
    eip0[col] = pot0[col];
    r.realTranspiration[0][col] = 0.0;
    r.realTranspiration[1][col] = 0.0;
    r.potTranspiration[1][col] = pot0[col];
    r.potInterception[1][col] = eip0[col];
}

void Evapotranspiration::hamonCell(int row, int col, const CellRadiation&) {
    const EvapotranspirationParameters& p = *parameters_;
    double e = hamonEvaporation(
        grids_.temperature[row][col], sun.daylightShare,
        monthValueOfDay(p.pec, services.currentDate.day, services.currentDate.month, -15.0, 16.0), timeStepMinutes);
    const double factor = hamonFactor_[static_cast<std::size_t>(grids_.landuse[1][row][col])];
    // A land use factor other than 1 takes precedence, and the open-water correction is then not
    // applied on top.
    if (factor != 1.0)
        e *= factor;
    else if (lake_.lakeSwitch != 0 && grids_.lakeCodes && grids_.ponding && grids_.ponding[row][col] > 5.0 &&
             grids_.lakeCodes[row][col] != services.run.nodata)
        e *= p.hamonCorrectionOpenWater;
    singleLayerPotential(col, e);
}

void Evapotranspiration::wendlingCell(int row, int col, const CellRadiation& radiation) {
    singleLayerPotential(col, wendlingEvaporation(radiation.global, grids_.albedo[row][col], parameters_->fk,
                                                  grids_.temperature[row][col], timeStepMinutes));
}

void Evapotranspiration::haudeCell(int row, int col, const CellRadiation&) {
    const double t = grids_.temperature[row][col];
    // Without a humidity grid the ratio of vapour pressure to saturation stands in, bounded to 1
    // for oversaturated air.
    const double rh = grids_.humidity
                          ? grids_.humidity[row][col]
                          : std::clamp(grids_.vapourPressure[row][col] / haudeSaturationVapourPressure(t), 0.0, 1.0);
    singleLayerPotential(col, haudeEvaporation(t, rh, parameters_->fh[services.currentDate.month], timeStepMinutes));
}

// Closes the step in the tables and sums the output grids. It relies on the shared date having its
// own hour back.
void Evapotranspiration::finishStep() {
    for (int k = 0; k <= parameters_->layerCount; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        etpTables_[i]->endStep(services.currentDate);
        services.accumulateOutputGrids(etpIndex_[i], 1, false);
        eipTables_[i]->endStep(services.currentDate);
        services.accumulateOutputGrids(eipIndex_[i], 1, false);
    }
    potentialEvaporationTable_->endStep(services.currentDate);
    services.accumulateOutputGrids(potentialEvaporationIndex_, 1, false);
    radiationTable_->endStep(services.currentDate);
    cloudinessTable_->endStep(services.currentDate);
}
