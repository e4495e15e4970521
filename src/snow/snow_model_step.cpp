// The first half of the snow step: per model cell the snow cover of the
// glacier-free cell or of the glacier cell, ice and firn melt, albedo, snow
// days, snow age and the permafrost thaw depth.
#include <algorithm>
#include <cmath>

#include "framework/grids/grid_registry.h"
#include "landuse/landuse_entry.h"
#include "snow/dynamic_glacier_cell.h"
#include "snow/snow_model.h"

namespace {

constexpr double kSnowCoverAlbedoLimit = 2.5;  // [mm] before the step
constexpr double kSnowCoverLimit = 5.0;        // [mm] snow days, snow age, albedo after the step

}  // namespace

double SnowModel::computeCellSnow(int r, int c, double T, double a, bool keepPartition, SnowCellState& state) {
    const SnowParameters& p = *parameters_;
    const SnowGrids& g = grids_;
    SnowCellForcing f;
    f.precipitation = g.precipitation[r][c];
    if (g.wind) f.wind = g.wind[r][c];
    if (p.cell.energyBalance) {
        f.humidity = g.humidity[r][c];
        f.globalRadiation = g.globalRadiation[r][c];
        f.cloudiness = g.cloudiness[r][c];
        f.albedo = g.albedo[r][c];
        f.elevation = elevationModel[r][c];
    }
    if (g.vapourPressure) f.vapourPressure = g.vapourPressure[r][c];
    if (g.depositionIndex) f.depositionIndex = g.depositionIndex[r][c];
    f.extraSnow = canopyUnloadAt(r, c);
    f.meltFactor = meltFactorOfStep_;
    f.lakeWithWater = lakeSwitch_ != 0 && g.lakeCodes[r][c] > 0.0 && g.ponding[r][c] > 0.0;
    if (g.radiationCorrection && g.radiationCorrection[r][c] > services.run.nodata) {
        f.hasRadiationCorrection = true;
        f.radiationCorrection = g.radiationCorrection[r][c];
    }
    if (g.canopyLongwave && g.canopyLongwave[r][c] > services.run.nodata) {
        f.hasCanopyLongwave = true;
        f.canopyLongwave = g.canopyLongwave[r][c];
    }
    if (g.surfaceTemperatureInput) {
        f.hasSurfaceTemperature = true;
        f.surfaceTemperature = g.surfaceTemperatureInput[r][c];
    }
    return computeCellSnowCover(p.cell, f, T, a, keepPartition, state);
}

// The snow the wind deposited in the step [mm over the cell] joins the
// precipitation input, so that the parts after the snow model and the water
// balance see it as water that reached the cell. Raised once, after every
// part of the step has split the precipitation as it fell.
void SnowModel::addDepositionToPrecipitation(int r, int c, double deposited) {
    if (deposited != 0.0) grids_.precipitation[r][c] += deposited;
}

double SnowModel::canopyUnloadAt(int r, int c) const {
    const Grid unload = grids_.canopyUnload;
    return unload && unload[r][c] > services.run.nodata ? unload[r][c] : 0.0;
}

void SnowModel::computeSnowStep(StepDate date) {
    Submodel::timeStep(date);
    if (!isOn() || active == 0) return;
    meltFactorOfStep_ = seasonalMeltFactor(date.day, date.month);
    snowRadiationOfStep_ = seasonalSnowRadiationFactor(date.day, date.month);
    iceRadiationOfStep_ = seasonalIceRadiationFactor(date.day, date.month);
    daylightFraction();
    bareGroundAlbedo_.clear();  // of the last step's date
    for (SubmodelStatistic& statistic : statistics_) statistic.resetStep();
    rootZoneChanges_.clear();
    // The deposition methods raise the precipitation of the step in place
    // (addDepositionToPrecipitation, once per cell after the parts of the
    // step have deposited on their own snowfall). Its amounts as their writer left them (a grid kept
    // from an earlier step or read once at the start as well) are kept aside
    // and the run puts them back before the next step, so that every step
    // raises its own amounts once and a grid that nobody writes anew never
    // grows. After the precipitation correction it raises the corrected amounts.
    if (isDepositionMethod(parameters_->cell.method))
        services.run.gridRegistry->inPlaceAdjustments.keep(grids_.precipitation, cells_,
                                                           InPlaceAdjustments::Adjuster::snowDeposition);
    std::size_t k = 0;
    for (const CellRun& run : cells_.runs())
        for (int c = run.first; c <= run.last; ++c, ++k) stepCell(k, run.row, c);
}

void SnowModel::stepCell(std::size_t k, int r, int c) {
    DynamicGlacierState& glacierState = state_.glacier;
    SnowGlacierGrids& glaciers = grids_.glaciers;
    const SnowParameters& p = *parameters_;
    SnowState& state = state_;
    SnowGrids& g = grids_;
    const bool dynamic = p.glacier.dynamic();
    const double T = g.temperature[r][c];
    const double P = g.precipitation[r][c];
    double sl = state.solid[r][c];
    double lq = state.liquid[r][c];
    g.outflow[r][c] = 0.0;
    g.meltOutflow[r][c] = 0.0;
    glacierSnowMelt_[k] = 0.0;
    sublimated_[k] = 0.0;
    // Only the energy balance reads the albedo within the step.
    if (p.energyBalance()) setAlbedo(r, c, T, sl + lq, kSnowCoverAlbedoLimit);
    if (glaciers.glacier) {
        glaciers.meltFromFirn[r][c] = 0.0;
        glaciers.meltFromIce[r][c] = 0.0;
    }
    SnowCellState s;
    s.solid = sl;
    s.liquid = lq;
    const double fraction = dynamic ? std::clamp(glaciers.glacier[r][c], 0.0, 1.0) : 0.0;
    if (dynamic) {
        glaciers.fractionOld[r][c] = glaciers.glacier[r][c];
        glaciers.meltOnGlacier[r][c] = 0.0;
    }
    if (fraction > 0.0) {
        stepDynamicGlacierCell(k, r, c, T, P, fraction, s);
    } else if (!dynamic && cellGlacier_[k]) {
        stepGlacierCell(k, r, c, T, P, s);
    } else {
        stepGlacierFreeCell(k, r, c, T, s);
    }
    sl = s.solid;
    lq = s.liquid;
    state.solid[r][c] = sl;
    state.liquid[r][c] = lq;
    state.snowDays[r][c] = sl + lq > kSnowCoverLimit ? 1.0 / stepsPerDay : 0.0;
    if (T <= p.cell.T0R + p.cell.transzone && P > 1.0 && sl + lq > kSnowCoverLimit)
        state.snowAge[r][c] = 0.0;  // fresh snow on a snow cover
    else
        state.snowAge[r][c] += 1.0 / stepsPerDay;
    setAlbedo(r, c, T, sl + lq, kSnowCoverLimit);
    state.total[r][c] = sl + lq;
    if (dynamic)
        glacierState.totalOnGlacier[r][c] = glacierState.solidOnGlacier[r][c] + glacierState.liquidOnGlacier[r][c];
    if (p.permafrost.on) stepPermafrost(r, c, sl + lq);
}

// Albedo of the step: the land use on bare ground (snow storage [mm] up to
// limit), else the snow's, decaying with the snow age (faster in cold air).
void SnowModel::setAlbedo(int r, int c, double T, double storage, double limit) {
    const Grid albedo = grids_.albedo;
    if (storage <= limit) {
        const double position = grids_.landuseLayers[1][r][c];
        const int count = tables_.landuse ? tables_.landuse[0].code : 0;
        if (position >= 1.0 && position <= count) {
            LanduseEntry& entry = tables_.landuse[static_cast<int>(position)];
            const double z = elevationModel[r][c];
            const auto landuseAlbedo = [&] {
                return entry.getAlbedoOnDate(*diagnostics, services.currentDate.day, services.currentDate.month,
                                             services.currentDate.year, z, 1, r, c);
            };
            // Without fix points or a growing season of its own the cell's
            // albedo is the land use's at its elevation on this date.
            albedo[r][c] = entry.hasPerCellFixPoints() || entry.usesPhenologyStart()
                               ? landuseAlbedo()
                               : bareGroundAlbedo_.get({position, z}, landuseAlbedo);
        }
    } else {
        const SnowParameters& p = *parameters_;
        const double decay = T > 0.0 ? 0.05 : 0.12;
        albedo[r][c] = p.ALBsnow_min + (p.ALBsnow_max - p.ALBsnow_min) * std::exp(-decay * state_.snowAge[r][c]);
    }
}

void SnowModel::loadSnowTemperatures(int r, int c, SnowCellState& s) const {
    s.snowTemperature = state_.snowTemperature[r][c];
    s.surfaceTemperature = state_.surfaceTemperature[r][c];
}

// The snow cover's loss to the air [mm] goes to "snow_evaporation", which
// the real evapotranspiration counts: what all calls of the step took off
// together (rime negative), not what the last call reported, so that the
// water the snow cover lost leaves the cell once and no more.
void SnowModel::storeSnowTemperatures(int r, int c, const SnowCellState& s, double sublimatedOfStep) {
    state_.snowTemperature[r][c] = s.snowTemperature;
    state_.surfaceTemperature[r][c] = s.surfaceTemperature;
    if (grids_.snowEvaporation) grids_.snowEvaporation[r][c] = sublimatedOfStep;
}

// A cell without glacier: the snow cover of the whole step, or of its night
// and day parts, and its outflow.
void SnowModel::stepGlacierFreeCell(std::size_t k, int r, int c, double T, SnowCellState& s) {
    DynamicGlacierState& glacierState = state_.glacier;
    SnowGrids& g = grids_;
    if (parameters_->glacier.dynamic()) glacierState.solidOnGlacier[r][c] = glacierState.liquidOnGlacier[r][c] = 0.0;
    const bool energy = parameters_->energyBalance();
    if (energy) loadSnowTemperatures(r, c, s);
    double melt;
    double snowfall, rainfall, deposited;
    if (timeStepMinutes <= 720.0) {
        melt = computeCellSnow(r, c, T, 1.0, false, s);
        snowfall = s.snowfall;
        rainfall = s.rainfall;
        deposited = s.deposited;
        sublimated_[k] = s.sublimated;
    } else {
        // A long step in a night and a day part, each weighted by its share;
        // each splits the step's precipitation as it fell.
        melt = computeCellSnow(r, c, g.temperatureNight[r][c], sun.nightShare, false, s);
        snowfall = sun.nightShare * s.snowfall;
        rainfall = sun.nightShare * s.rainfall;
        deposited = sun.nightShare * s.deposited;
        sublimated_[k] = s.sublimated;
        melt += computeCellSnow(r, c, T, sun.daylightShare, false, s);
        snowfall += sun.daylightShare * s.snowfall;
        rainfall += sun.daylightShare * s.rainfall;
        deposited += sun.daylightShare * s.deposited;
        sublimated_[k] += s.sublimated;
    }
    g.snowfall[r][c] = snowfall;
    g.rainfall[r][c] = rainfall;
    addDepositionToPrecipitation(r, c, deposited);
    if (energy) storeSnowTemperatures(r, c, s, sublimated_[k]);
    const bool melting = std::min(melt, s.solid) > 0.0;
    const double out = meltAndDrainSnow(melt, parameters_->CWH, s.solid, s.liquid);
    g.outflow[r][c] = out;
    if (melting) g.meltOutflow[r][c] = out;
}

double SnowModel::addRainAndSnow(int r, int c, double T, double P, SnowCellState& s) {
    const double f = snowFractionAt(T, parameters_->cell.T0R, parameters_->cell.transzone);
    grids_.snowfall[r][c] = f * P;
    grids_.rainfall[r][c] = (1.0 - f) * P;
    s.solid += f * P;
    s.liquid += (1.0 - f) * P;
    return f;
}

// A static glacier cell (all of it glacier): the snow on the glacier melts by
// its degree-day factor (method 1) or with radiation (method 2) and feeds
// the snow outflow storage of the subbasin; ice and firn melt once the snow
// has gone.
void SnowModel::stepGlacierCell(std::size_t k, int r, int c, double T, double P, SnowCellState& s) {
    SnowGlacierGrids& glaciers = grids_.glaciers;
    const SnowParameters& p = *parameters_;
    const GlacierParameters& gp = p.glacier;
    addRainAndSnow(r, c, T, P, s);
    const double n = stepsPerDay;
    const double radiation = glaciers.radiation ? glaciers.radiation[r][c] : 0.0;
    const double warmth = T - p.cell.T0;
    double melt = 0.0;
    if (T > p.cell.T0 && state_.total[r][c] > 0.0)
        melt = glacierMelt(gp.degreeDay(), gp.DDFsnow, gp.MF, radiation, snowRadiationOfStep_, 1.0, warmth, n);
    glacierSnowMelt_[k] = meltAndDrainSnow(melt, p.CWH, s.solid, s.liquid);
    if (!(T > p.cell.T0) || s.solid > 0.0) return;
    const double debris =
        glaciers.debris && glaciers.debris[r][c] > services.run.nodata + 1.0 ? glaciers.debris[r][c] : 1.0;
    const double D = debris * gp.debrisFactor;
    const double code = glaciers.glacier[r][c];
    if (code == 1.0) {
        const double ice = glacierMelt(gp.degreeDay(), gp.DDFice, gp.MF, radiation, iceRadiationOfStep_, D, warmth, n);
        glaciers.meltFromIce[r][c] = std::max(ice, 0.0);
    } else if (code == 2.0) {
        const double firn =
            glacierMelt(gp.degreeDay(), gp.DDFfirn, gp.MF, radiation, snowRadiationOfStep_, 1.0, warmth, n);
        glaciers.meltFromFirn[r][c] += std::max(firn, 0.0);
    }
}

// Thaw depth [m] of permafrost: alpha x sqrt(snow-free days), reset once the
// snow cover has lasted Min_Snow_Age_Refreeze days; it limits the root depth.
// The plant-available water of the root zone must follow the cut (the soil
// model moves it with rootZoneChanges_): the day's land-use update deepens
// the root zone again from the cut depth, and a field capacity left at the
// uncut depth would grow by the ratio of the depths every day.
void SnowModel::stepPermafrost(int r, int c, double storage) {
    // A cell without a thaw coefficient has no permafrost: no thaw depth
    // (nodata times the square root of the days would be one of -9999 m
    // and more) and no cut of its roots.
    if (!(grids_.permafrost.thawCoefficient[r][c] > services.run.nodata)) return;
    const PermafrostParameters& p = parameters_->permafrost;
    SnowGrid& snowCoverDays = state_.snowCoverDays;
    SnowGrid& snowFreeDays = state_.snowFreeDays;
    const Grid thawDepth = grids_.permafrost.thawDepth;
    const double n = stepsPerDay;
    if (storage <= p.maxSweSnowFree)
        snowCoverDays[r][c] = 0.0;
    else
        snowCoverDays[r][c] += 1.0 / n;
    if (snowCoverDays[r][c] == 0.0) {
        snowFreeDays[r][c] += 1.0 / n;
        if (snowFreeDays[r][c] > 0.0)
            thawDepth[r][c] = std::sqrt(snowFreeDays[r][c]) * grids_.permafrost.thawCoefficient[r][c];
    } else if (snowCoverDays[r][c] >= p.minSnowAgeRefreeze - 0.5 / n) {
        // (The days are summed in shares of a step: half a step of
        // tolerance lets rounding not cost a whole step.)
        snowFreeDays[r][c] = 0.0;
        thawDepth[r][c] = 0.0;
    }
    double& rootDepth = grids_.permafrost.rootDepth1[r][c];
    if (thawDepth[r][c] < rootDepth) {
        rootZoneChanges_.push_back({r, c, rootDepth, thawDepth[r][c]});
        rootDepth = thawDepth[r][c];
    }
}
