// Actual losses of the evapotranspiration submodel: snow evaporation right
// after the potentials, real evapotranspiration after the soil model.
// Amounts in [mm per step].
//
// With a single-layer method (Hamon, Wendling, Haude: the table's rows that
// are not per layer) the potential of the one layer already is the whole
// potential evapotranspiration E, and
// "potential_evaporation" is the share of it that falls on bare soil: the
// soil evaporation then comes out of what snow, interception and
// transpiration leave of E, so that the real evapotranspiration never
// exceeds E. With a method per layer (Penman-Monteith) the layers' and the
// soil's potentials are separate parts of E.
#include <algorithm>
#include <limits>

#include "evaporation/evapotranspiration.h"
#include "framework/grids/grid_table_entry.h"
#include "framework/output/zone_statistic.h"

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
    return grids_.glacier ? std::clamp(grids_.glacier[row][col], 0.0, 1.0) : 0.0;
}

void Evapotranspiration::computeSnowEvaporation(StepDate date) {
    if (moduleSwitch == 0 || !grids_.snowStorage) return;
    services.currentDate = date;
    writeProgressLine("snow_evaporation", date);
    snowEvaporationTable_->resetStep();
    std::size_t i = 0;
    for (const CellRun& run : cells_.runs()) {
        const ZoneStatistic::RowSums sums = snowEvaporationTable_->rowSums(run.row);
        for (int col = run.first; col <= run.last; ++col) {
            snowEvaporationCell(run.row, col);
            ZoneStatistic::addToRow(sums, col, cellZones_[i], grids_.snowEvaporation[run.row][col], 1.0);
            ++i;
        }
    }
    snowEvaporationTable_->endStep(date);
    services.accumulateOutputGrids(snowEvaporationIndex_, 1, false);
}

void Evapotranspiration::snowEvaporationCell(int row, int col) {
    const EvapotranspirationParameters& p = *parameters_;
    double& S = grids_.snowStorage[row][col];
    double& evaporated = grids_.snowEvaporation[row][col];
    double& soilPotential = grids_.potentialEvaporation[row][col];
    if (snowCoverStopsEvaporation(snowMethod_)) {
        if (S > 0.0) {
            for (int k = 1; k <= p.layerCount; ++k)
                if (grids_.landuse[static_cast<std::size_t>(k)][row][col] != services.run.nodata)
                    grids_.potTranspiration[static_cast<std::size_t>(k)][row][col] = 0.0;
            soilPotential = 0.0;
        }
        return;
    }
    evaporated = 0.0;
    if (grids_.glacierSnowEvaporation) grids_.glacierSnowEvaporation[row][col] = 0.0;
    const double g = glacierShare(row, col);
    // The bare-soil potential is a part of the layer's with the single-layer methods.
    const bool separateSoilPotential = method_->perLayer;
    if (g < 1.0 && S > 0.0) {
        for (int k = 1; k <= p.layerCount; ++k)
            if (grids_.landuse[static_cast<std::size_t>(k)][row][col] != services.run.nodata)
                take(grids_.potTranspiration[static_cast<std::size_t>(k)][row][col], S, evaporated);
        if (separateSoilPotential) take(soilPotential, S, evaporated);
    }
    if (g > 0.0 && grids_.glacierSnowEvaporation) {
        // The glacier's snow evaporates within the same potentials, which
        // it leaves to the vegetated part.
        double& glacierSnow = grids_.glacierSolidSnow[row][col];
        double& glacierEvaporated = grids_.glacierSnowEvaporation[row][col];
        for (int k = 1; k <= p.layerCount; ++k) {
            if (grids_.landuse[static_cast<std::size_t>(k)][row][col] == services.run.nodata) continue;
            double potential = grids_.potTranspiration[static_cast<std::size_t>(k)][row][col];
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
    if (!grids_.soilStorage || !grids_.availableSoilMoisture) return 0.0;
    const double nFK = grids_.availableSoilMoisture[row][col];
    if (!(nFK > 0.0) || !(amount > 0.0)) return 0.0;
    double& relative = grids_.soilStorage[row][col];
    if (!(relative > 0.0)) return 0.0;
    const double taken = std::min(amount, relative * nFK);
    relative = taken == amount ? relative - amount / nFK : 0.0;
    return taken;
}

void Evapotranspiration::computeRealEvapotranspiration(StepDate date) {
    if (moduleSwitch == 0) return;
    services.currentDate = date;
    writeProgressLine("real evapotranspir.", date);
    for (ZoneStatistic* table : etrTables_) table->resetStep();
    realEvaporationTable_->resetStep();
    std::size_t i = 0;
    for (const CellRun& run : cells_.runs()) {
        etrRows_.resize(etrTables_.size());
        for (std::size_t k = 0; k < etrTables_.size(); ++k) etrRows_[k] = etrTables_[k]->rowSums(run.row);
        realEvaporationRow_ = realEvaporationTable_->rowSums(run.row);
        for (int col = run.first; col <= run.last; ++col) realEvapotranspirationCell(run.row, col, cellZones_[i++]);
    }
    for (int k = 0; k <= parameters_->layerCount; ++k) {
        const std::size_t l = static_cast<std::size_t>(k);
        etrTables_[l]->endStep(date);
        services.accumulateOutputGrids(etrIndex_[l], 1, false);
    }
    realEvaporationTable_->endStep(date);
    services.accumulateOutputGrids(realEvaporationIndex_, 1, false);
}

void Evapotranspiration::realEvapotranspirationCell(int row, int col, int zone) {
    const EvapotranspirationParameters& p = *parameters_;
    const double g = glacierShare(row, col);
    const auto enter = [&](const ZoneStatistic::RowSums& sums, double value, double glacierValue) {
        if (g < 1.0) ZoneStatistic::addToRow(sums, col, zone, value, 1.0 - g);
        if (g > 0.0) ZoneStatistic::addToRow(sums, col, zone, glacierValue, g);
    };
    // The glacier's share loses only the snow evaporated on it.
    const double glacierLoss = grids_.glacierSnowEvaporation
                                   ? grids_.glacierSnowEvaporation[row][col]
                                   : (grids_.snowStorage ? grids_.snowEvaporation[row][col] : 0.0);
    double& total = grids_.realTranspiration[0][row][col];
    if (g >= 1.0) {
        total = glacierLoss;
        for (int k = 1; k <= p.layerCount; ++k) enter(etrRows_[static_cast<std::size_t>(k)], 0.0, 0.0);
        enter(etrRows_[0], total, glacierLoss);
        enter(realEvaporationRow_, 0.0, 0.0);
        return;
    }
    const double nFK = grids_.availableSoilMoisture ? grids_.availableSoilMoisture[row][col] : 0.0;
    const double rel = nFK <= 0.0 || !grids_.soilStorage ? 1.0 : grids_.soilStorage[row][col];
    const bool lakeCell = lake_.lakeSwitch == 1 && grids_.lakeCodes && grids_.ponding &&
                          grids_.lakeCodes[row][col] != services.run.nodata;
    double* ponding = lakeCell ? &grids_.ponding[row][col] : nullptr;
    total = 0.0;
    bool vegetated = false;
    // What is left of the potential for the soil with the single-layer methods.
    double soilBudget = method_->perLayer ? std::numeric_limits<double>::infinity() : 0.0;
    for (int k = 1; k <= p.layerCount; ++k) {
        const std::size_t l = static_cast<std::size_t>(k);
        double& layerValue = grids_.realTranspiration[l][row][col];
        layerValue = 0.0;
        if (grids_.landuse[l][row][col] != services.run.nodata) {
            vegetated = true;
            double& potential = grids_.potTranspiration[l][row][col];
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
            if (!method_->perLayer) soilBudget += std::max(0.0, left);
        }
        enter(etrRows_[l], layerValue, 0.0);
        total += layerValue;
    }
    double& soil = grids_.realEvaporation[row][col];
    soil = 0.0;
    if (vegetated && !(ponding && *ponding > kPondingForLakeEvaporation))
        soil = withdrawFromSoil(row, col, std::min(grids_.potentialEvaporation[row][col], soilBudget));
    enter(realEvaporationRow_, soil, 0.0);
    total += (grids_.interceptionEvaporation ? grids_.interceptionEvaporation[row][col] : 0.0) +
             grids_.snowEvaporation[row][col] + soil;
    enter(etrRows_[0], total, glacierLoss);
}
