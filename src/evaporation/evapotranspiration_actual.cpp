// Actual losses of the evapotranspiration submodel: snow evaporation right
// after the potentials, real evapotranspiration after the soil model.
// Amounts in [mm per step].
//
// With Hamon, Wendling and Haude (methods 2 to 4) the potential of the one
// layer already is the whole potential evapotranspiration E, and
// "potential_evaporation" is the share of it that falls on bare soil: the
// soil evaporation then comes out of what snow, interception and
// transpiration leave of E, so that the real evapotranspiration never
// exceeds E. With Penman-Monteith the layers' and the soil's potentials are
// separate parts of E.
#include <algorithm>
#include <limits>

#include "evaporation/evapotranspiration.h"
#include "framework/grid_table_entry.h"
#include "framework/zone_statistic.h"

namespace {

// Snow methods whose snow cover shuts evapotranspiration off without
// evaporating snow here.
bool snowCoverStopsEvaporation(int snowMethod) {
    return snowMethod == 5 || snowMethod == 6 || snowMethod == 7 || snowMethod == 11;
}

// Takes up to `potential` from `store` into `taken`; both lose it.
void take(double& potential, double& store, double& taken) {
    const double m = std::min(potential, store);
    if (!(m > 0.0)) return;
    taken += m;
    store -= m;
    potential -= m;
}

constexpr double kPondingForLakeEvaporation = 1.0;  // [mm] above which a lake cell evaporates its ponding water

}  // namespace

double Evapotranspiration::glacierShare(int row, int col) const {
    return glacier_ ? std::clamp(glacier_[row][col], 0.0, 1.0) : 0.0;
}

void Evapotranspiration::bindGlacierSnowGrids() {
    glacierSnowLookedUp_ = true;
    if (findGrid("SnowEvaporation_onGlacier", false) <= 0 || findGrid("TotalSnowStorage_onGlacier", false) <= 0)
        return;
    glacierSolidSnow_ = bindRequired("SolidSnowStorage_onGlacier");
    glacierSnowEvaporation_ = bindRequired("SnowEvaporation_onGlacier");
}

void Evapotranspiration::computeSnowEvaporation(int hour, int day, int month, int year) {
    if (moduleSwitch == 0 || !snowStorage_) return;
    currentHour = hour;
    currentDay = day;
    currentMonth = month;
    currentYear = year;
    writeProgressLine("snow_evaporation", hour, day, month, year);
    if (!glacierSnowLookedUp_) bindGlacierSnowGrids();
    snowEvaporationTable_->resetStep();
    std::size_t i = 0;
    for (const CellRun& run : cells_.runs()) {
        const ZoneStatistic::RowSums sums = snowEvaporationTable_->rowSums(run.row);
        for (int col = run.first; col <= run.last; ++col) {
            snowEvaporationCell(run.row, col);
            ZoneStatistic::addToRow(sums, col, cellZones_[i], snowEvaporation[run.row][col], 1.0);
            ++i;
        }
    }
    snowEvaporationTable_->endStep(year, month, day, hour);
    accumulateOutputGrids(snowEvaporationIndex_, 1, false);
}

void Evapotranspiration::snowEvaporationCell(int row, int col) {
    double& S = snowStorage_[row][col];
    double& evaporated = snowEvaporation[row][col];
    double& soilPotential = potentialEvaporation[row][col];
    if (snowCoverStopsEvaporation(snowMethod)) {
        if (S > 0.0) {
            for (int k = 1; k <= layerCount; ++k)
                if (landuse_[static_cast<std::size_t>(k)][row][col] != nodata)
                    potTranspiration[static_cast<std::size_t>(k)][row][col] = 0.0;
            soilPotential = 0.0;
        }
        return;
    }
    evaporated = 0.0;
    if (glacierSnowEvaporation_) glacierSnowEvaporation_[row][col] = 0.0;
    const double g = glacierShare(row, col);
    // The bare-soil potential is a part of the layer's with methods 2 to 4.
    const bool separateSoilPotential = method == 1;
    if (g < 1.0 && S > 0.0) {
        for (int k = 1; k <= layerCount; ++k)
            if (landuse_[static_cast<std::size_t>(k)][row][col] != nodata)
                take(potTranspiration[static_cast<std::size_t>(k)][row][col], S, evaporated);
        if (separateSoilPotential) take(soilPotential, S, evaporated);
    }
    if (g > 0.0 && glacierSnowEvaporation_) {
        // The glacier's snow evaporates within the same potentials, which
        // it leaves to the vegetated part.
        double& glacierSnow = glacierSolidSnow_[row][col];
        double& glacierEvaporated = glacierSnowEvaporation_[row][col];
        for (int k = 1; k <= layerCount; ++k) {
            if (landuse_[static_cast<std::size_t>(k)][row][col] == nodata) continue;
            double potential = potTranspiration[static_cast<std::size_t>(k)][row][col];
            take(potential, glacierSnow, glacierEvaporated);
        }
        if (separateSoilPotential) {
            double potential = soilPotential;
            take(potential, glacierSnow, glacierEvaporated);
        }
    }
}

double Evapotranspiration::withdrawFromSoil(int row, int col, double amount) {
    // Without a plant-available water capacity nothing can be withdrawn.
    if (!soilStorage_ || !availableSoilMoisture_) return 0.0;
    const double nFK = availableSoilMoisture_[row][col];
    if (!(nFK > 0.0) || !(amount > 0.0)) return 0.0;
    double& relative = soilStorage_[row][col];
    if (!(relative > 0.0)) return 0.0;
    const double taken = std::min(amount, relative * nFK);
    relative = taken == amount ? relative - amount / nFK : 0.0;
    return taken;
}

void Evapotranspiration::computeRealEvapotranspiration(int hour, int day, int month, int year) {
    if (moduleSwitch == 0) return;
    currentHour = hour;
    currentDay = day;
    currentMonth = month;
    currentYear = year;
    writeProgressLine("real evapotranspir.", hour, day, month, year);
    if (!interceptionLookedUp_) {
        // The interception model is created after this one: its grid is
        // looked up once, at the first step, when every part exists.
        interceptionLookedUp_ = true;
        const int index = findGrid("interception_evaporation0", false);
        if (index > 0) interceptionEvaporation_ = gridTable[index].grid;
    }
    for (ZoneStatistic* table : etrTables_) table->resetStep();
    realEvaporationTable_->resetStep();
    std::size_t i = 0;
    for (const CellRun& run : cells_.runs()) {
        etrRows_.resize(etrTables_.size());
        for (std::size_t k = 0; k < etrTables_.size(); ++k) etrRows_[k] = etrTables_[k]->rowSums(run.row);
        realEvaporationRow_ = realEvaporationTable_->rowSums(run.row);
        for (int col = run.first; col <= run.last; ++col) realEvapotranspirationCell(run.row, col, cellZones_[i++]);
    }
    for (int k = 0; k <= layerCount; ++k) {
        const std::size_t l = static_cast<std::size_t>(k);
        etrTables_[l]->endStep(year, month, day, hour);
        accumulateOutputGrids(etrIndex_[l], 1, false);
    }
    realEvaporationTable_->endStep(year, month, day, hour);
    accumulateOutputGrids(realEvaporationIndex_, 1, false);
}

void Evapotranspiration::realEvapotranspirationCell(int row, int col, int zone) {
    const double g = glacierShare(row, col);
    const auto enter = [&](const ZoneStatistic::RowSums& sums, double value, double glacierValue) {
        if (g < 1.0) ZoneStatistic::addToRow(sums, col, zone, value, 1.0 - g);
        if (g > 0.0) ZoneStatistic::addToRow(sums, col, zone, glacierValue, g);
    };
    // The glacier's share loses only the snow evaporated on it.
    const double glacierLoss = glacierSnowEvaporation_ ? glacierSnowEvaporation_[row][col]
                                                       : (snowStorage_ ? snowEvaporation[row][col] : 0.0);
    double& total = realTranspiration[0][row][col];
    if (g >= 1.0) {
        total = glacierLoss;
        for (int k = 1; k <= layerCount; ++k) enter(etrRows_[static_cast<std::size_t>(k)], 0.0, 0.0);
        enter(etrRows_[0], total, glacierLoss);
        enter(realEvaporationRow_, 0.0, 0.0);
        return;
    }
    const double nFK = availableSoilMoisture_ ? availableSoilMoisture_[row][col] : 0.0;
    const double rel = nFK <= 0.0 || !soilStorage_ ? 1.0 : soilStorage_[row][col];
    const bool lakeCell = lake.lakeSwitch == 1 && lakeCodes_ && ponding_ && lakeCodes_[row][col] != nodata;
    double* ponding = lakeCell ? &ponding_[row][col] : nullptr;
    total = 0.0;
    bool vegetated = false;
    // What is left of the potential for the soil with methods 2 to 4.
    double soilBudget = method == 1 ? std::numeric_limits<double>::infinity() : 0.0;
    for (int k = 1; k <= layerCount; ++k) {
        const std::size_t l = static_cast<std::size_t>(k);
        double& layerValue = realTranspiration[l][row][col];
        layerValue = 0.0;
        if (landuse_[l][row][col] != nodata) {
            vegetated = true;
            double& potential = potTranspiration[l][row][col];
            double m = 0.0;
            double left = potential;  // of the layer's potential
            if (ponding && *ponding > kPondingForLakeEvaporation) {
                take(potential, *ponding, m);
                left = potential;
            } else {
                const double wanted = rel < 0.6 ? potential * std::max(rel, 0.0) / 0.6 : potential;
                m = withdrawFromSoil(row, col, wanted);
                left = potential - m;
            }
            layerValue = m;
            if (method != 1) soilBudget += std::max(0.0, left);
        }
        enter(etrRows_[l], layerValue, 0.0);
        total += layerValue;
    }
    double& soil = realEvaporation[row][col];
    soil = 0.0;
    if (vegetated && !(ponding && *ponding > kPondingForLakeEvaporation))
        soil = withdrawFromSoil(row, col, std::min(potentialEvaporation[row][col], soilBudget));
    enter(realEvaporationRow_, soil, 0.0);
    total += (interceptionEvaporation_ ? interceptionEvaporation_[row][col] : 0.0) + snowEvaporation[row][col] + soil;
    enter(etrRows_[0], total, glacierLoss);
}
