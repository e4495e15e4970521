// The first half of the snow step: per model cell the snow cover of the
// glacier-free cell or of the glacier cell, ice and firn melt, albedo, snow
// days, snow age and the permafrost thaw depth.
#include <algorithm>
#include <cmath>

#include "controlfile/landuse_entry.h"
#include "snow/snow_model.h"

namespace {

constexpr double kSnowCoverAlbedoLimit = 2.5;  // [mm] before the step
constexpr double kSnowCoverLimit = 5.0;        // [mm] snow days, snow age, albedo after the step

}  // namespace

double SnowModel::computeCellSnow(int r, int c, double T, double a, bool keepPartition,
                                           bool applyDeposition, SnowCellState& state) {
    SnowCellForcing f;
    f.precipitation = precipitation[r][c];
    if (wind) f.wind = wind[r][c];
    if (cellParameters.energyBalance) {
        f.humidity = humidity[r][c];
        f.globalRadiation = globalRadiation[r][c];
        f.cloudiness = cloudiness[r][c];
        f.albedo = albedo[r][c];
        f.elevation = elevationModel[r][c];
    }
    if (vapourPressure) f.vapourPressure = vapourPressure[r][c];
    if (depositionIndex) f.depositionIndex = depositionIndex[r][c];
    if (canopyUnload && canopyUnload[r][c] > nodata) f.extraSnow = canopyUnload[r][c];
    f.meltFactor = meltFactorOfStep;
    f.lakeWithWater = lakeSwitch != 0 && lakeCodes[r][c] > 0.0 && ponding[r][c] > 0.0;
    if (radiationCorrection && radiationCorrection[r][c] > nodata) {
        f.hasRadiationCorrection = true;
        f.radiationCorrection = radiationCorrection[r][c];
    }
    if (canopyLongwave && canopyLongwave[r][c] > nodata) {
        f.hasCanopyLongwave = true;
        f.canopyLongwave = canopyLongwave[r][c];
    }
    if (surfaceTemperatureInput) {
        f.hasSurfaceTemperature = true;
        f.surfaceTemperature = surfaceTemperatureInput[r][c];
    }
    f.applyDeposition = applyDeposition;
    const double melt = computeCellSnowCover(cellParameters, f, T, a, keepPartition, state);
    // The deposited snow stays in the precipitation input, scaled once a step.
    if (f.precipitation != precipitation[r][c]) precipitation[r][c] = f.precipitation;
    return melt;
}

void SnowModel::computeSnowStep(int hour, int day, int month, int year) {
    Submodel::timeStep(hour, day, month, year);
    if (!isOn() || active == 0) return;
    meltFactorOfStep = seasonalMeltFactor(day, month);
    snowRadiationOfStep = seasonalSnowRadiationFactor(day, month);
    iceRadiationOfStep = seasonalIceRadiationFactor(day, month);
    daylightFraction();
    bareGroundAlbedo.clear();  // of the last step's date
    for (SubmodelStatistic& statistic : statistics) statistic.resetStep();
    std::size_t k = 0;
    for (const CellRun& run : cells.runs())
        for (int c = run.first; c <= run.last; ++c, ++k) stepCell(k, run.row, c);
}

void SnowModel::stepCell(std::size_t k, int r, int c) {
    const double T = temperature[r][c];
    const double P = precipitation[r][c];
    double sl = solid[r][c];
    double lq = liquid[r][c];
    outflow[r][c] = 0.0;
    meltOutflow[r][c] = 0.0;
    glacierSnowMelt[k] = 0.0;
    sublimated[k] = 0.0;
    // Only the energy balance reads the albedo within the step.
    if (cellParameters.energyBalance) setAlbedo(r, c, T, sl + lq, kSnowCoverAlbedoLimit);
    if (glacierGrid) {
        meltFromFirn[r][c] = 0.0;
        meltFromIce[r][c] = 0.0;
    }
    SnowCellState s;
    s.solid = sl;
    s.liquid = lq;
    const double g = dynamicGlaciers ? std::clamp(glacierGrid[r][c], 0.0, 1.0) : 0.0;
    if (dynamicGlaciers) {
        fractionOld[r][c] = glacierGrid[r][c];
        meltOnGlacier[r][c] = 0.0;
    }
    if (g > 0.0) {
        stepDynamicGlacierCell(k, r, c, T, P, g, s);
    } else if (!dynamicGlaciers && cellGlacier[k]) {
        stepGlacierCell(k, r, c, T, P, s);
    } else {
        stepGlacierFreeCell(k, r, c, T, s);
    }
    sl = s.solid;
    lq = s.liquid;
    solid[r][c] = sl;
    liquid[r][c] = lq;
    snowDays[r][c] = sl + lq > kSnowCoverLimit ? 1.0 / stepsPerDay : 0.0;
    if (T <= T0R + transzone && P > 1.0 && sl + lq > kSnowCoverLimit)
        snowAge[r][c] = 0.0;  // fresh snow on a snow cover
    else
        snowAge[r][c] += 1.0 / stepsPerDay;
    setAlbedo(r, c, T, sl + lq, kSnowCoverLimit);
    total[r][c] = sl + lq;
    if (dynamicGlaciers) totalOnGlacier[r][c] = solidOnGlacier[r][c] + liquidOnGlacier[r][c];
    if (permafrost) stepPermafrost(r, c, sl + lq);
}

// Albedo of the step: the land use on bare ground (snow storage [mm] up to
// limit), else the snow's, decaying with the snow age (faster in cold air).
void SnowModel::setAlbedo(int r, int c, double T, double storage, double limit) {
    if (storage <= limit) {
        const double position = landuseLayers[1][r][c];
        const int count = landuseTable ? landuseTable[0].code : 0;
        if (position >= 1.0 && position <= count) {
            LanduseEntry& entry = landuseTable[static_cast<int>(position)];
            const double z = elevationModel[r][c];
            const auto landuseAlbedo = [&] {
                return entry.getAlbedoOnDate(*diagnostics, currentDay, currentMonth, currentYear, z, 1, r, c);
            };
            // Without fix points or a growing season of its own the cell's
            // albedo is the land use's at its elevation on this date.
            albedo[r][c] = entry.hasPerCellFixPoints() || entry.usesPhenologyStart()
                               ? landuseAlbedo()
                               : bareGroundAlbedo.get({position, z}, landuseAlbedo);
        }
    } else {
        const double decay = T > 0.0 ? 0.05 : 0.12;
        albedo[r][c] = ALBsnow_min + (ALBsnow_max - ALBsnow_min) * std::exp(-decay * snowAge[r][c]);
    }
}

// A cell without glacier: the snow cover of the whole step, or of its night
// and day parts, and its outflow.
void SnowModel::stepGlacierFreeCell(std::size_t k, int r, int c, double T, SnowCellState& s) {
    if (dynamicGlaciers) solidOnGlacier[r][c] = liquidOnGlacier[r][c] = 0.0;
    const bool energy = isEnergyBalanceMethod(method);
    if (energy) {
        s.snowTemperature = snowTemperature[r][c];
        s.surfaceTemperature = surfaceTemperature[r][c];
        if (snowEvaporation) s.sublimation = snowEvaporation[r][c];
    }
    double melt;
    double snowfall, rainfall;
    if (timeStepMinutes <= 720.0) {
        melt = computeCellSnow(r, c, T, 1.0, false, true, s);
        snowfall = s.snowfall;
        rainfall = s.rainfall;
        sublimated[k] = s.sublimated;
    } else {
        // A long step in a night and a day part, each weighted by its share.
        melt = computeCellSnow(r, c, temperatureNight[r][c], nightShare, false, true, s);
        snowfall = nightShare * s.snowfall;
        rainfall = nightShare * s.rainfall;
        sublimated[k] = s.sublimated;
        melt += computeCellSnow(r, c, T, daylightShare, false, false, s);
        snowfall += daylightShare * s.snowfall;
        rainfall += daylightShare * s.rainfall;
        sublimated[k] += s.sublimated;
    }
    snowfallGrid[r][c] = snowfall;
    rainfallGrid[r][c] = rainfall;
    if (energy) {
        snowTemperature[r][c] = s.snowTemperature;
        surfaceTemperature[r][c] = s.surfaceTemperature;
        if (snowEvaporation) snowEvaporation[r][c] = s.sublimation;
    }
    const bool melting = std::min(melt, s.solid) > 0.0;
    const double out = meltAndDrainSnow(melt, CWH, s.solid, s.liquid);
    outflow[r][c] = out;
    if (melting) meltOutflow[r][c] = out;
}

// A static glacier cell (all of it glacier): the snow on the glacier melts by
// its degree-day factor (method 1) or with radiation (method 2) and feeds
// the snow outflow storage of the subbasin; ice and firn melt once the snow
// has gone.
void SnowModel::stepGlacierCell(std::size_t k, int r, int c, double T, double P, SnowCellState& s) {
    const double f = snowFractionAt(T, T0R, transzone);
    snowfallGrid[r][c] = f * P;
    rainfallGrid[r][c] = (1.0 - f) * P;
    s.solid += f * P;
    s.liquid += (1.0 - f) * P;
    const double n = stepsPerDay;
    const double radiation = glacierRadiation ? glacierRadiation[r][c] : 0.0;
    double melt = 0.0;
    if (T > T0 && total[r][c] > 0.0)
        melt = glacierMethod == 1 ? (T - T0) * DDFsnow / n : (MF / n + radiation * snowRadiationOfStep) * (T - T0);
    glacierSnowMelt[k] = meltAndDrainSnow(melt, CWH, s.solid, s.liquid);
    if (!(T > T0) || s.solid > 0.0) return;
    const double debris = debrisGrid && debrisGrid[r][c] > nodata + 1.0 ? debrisGrid[r][c] : 1.0;
    const double D = debris * debrisFactor;
    const double code = glacierGrid[r][c];
    if (code == 1.0) {
        const double ice = glacierMethod == 1 ? D * DDFice * (T - T0) / n
                                              : (MF / n + radiation * iceRadiationOfStep) * D * (T - T0);
        meltFromIce[r][c] = std::max(ice, 0.0);
    } else if (code == 2.0) {
        const double firn =
            glacierMethod == 1 ? (T - T0) * DDFfirn / n : (MF / n + radiation * snowRadiationOfStep) * (T - T0);
        meltFromFirn[r][c] += std::max(firn, 0.0);
    }
}

// Thaw depth [m] of permafrost: alpha x sqrt(snow-free days), reset once the
// snow cover has lasted Min_Snow_Age_Refreeze days; it limits the root depth.
void SnowModel::stepPermafrost(int r, int c, double storage) {
    const double n = stepsPerDay;
    if (storage <= maxSweSnowFree)
        snowCoverDays[r][c] = 0.0;
    else
        snowCoverDays[r][c] += 1.0 / n;
    if (snowCoverDays[r][c] == 0.0) {
        snowFreeDays[r][c] += 1.0 / n;
        if (snowFreeDays[r][c] > 0.0) thawDepth[r][c] = std::sqrt(snowFreeDays[r][c]) * thawCoefficient[r][c];
    } else if (snowCoverDays[r][c] >= minSnowAgeRefreeze - 0.5 / n) {
        // (The days are summed in shares of a step: half a step of
        // tolerance lets rounding not cost a whole step.)
        snowFreeDays[r][c] = 0.0;
        thawDepth[r][c] = 0.0;
    }
    rootDepth1[r][c] = std::min(rootDepth1[r][c], thawDepth[r][c]);
}
