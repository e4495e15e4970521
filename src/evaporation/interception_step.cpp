// The interception step: per model cell the snow canopy (methods 21 and
// above), the layer storages from the top down and the glacierised share of
// the cell; then statistics and grid output.
//
// Water of a cell [mm per step]: the input I reaches the ground as
// "throughfall0", evaporates as "interception_evaporation0" or stays in the
// storages: I = T0 + E0 + change of S0 (per unit of the vegetated share 1 - H;
// the glacierised share H passes its input straight to the ground).
#include <algorithm>
#include <cmath>

#include "evaporation/interception.h"
#include "evaporation/interception_layer.h"
#include "evaporation/snow_canopy_record.h"
#include "framework/hydrology/glacier_subbasins.h"
#include "framework/hydrology/snow_fraction.h"

using namespace interception_canopy;

namespace {

// Offset between the degC grids and the kelvin fields of SnowCanopyRecord. canopyPart adds it on
// the way in and subtracts it on the way out, so both directions must use the same value or the
// sub-canopy temperature would shift.
constexpr double kMeltingPoint = 273.16;  // [K]

}  // namespace

// With the module switched off nothing is touched, not even the last date. Otherwise beginStep
// must come first, because the cells read the day's temperatures and add to statistics that it has
// reset, and finishStep last, because it closes those statistics.
void Interception::timeStep(StepDate date) {
    if (moduleSwitch == 0) return;
    beginStep(date);
    // Counts the cells across all runs and is not reset per row: cellZones_ holds one zone per
    // cell in run order. With runs of columns 2 to 4 and then 1 to 2, the second run starts at
    // entry 3.
    std::size_t i = 0;
    for (const CellRun& run : cells_.runs()) {
        takeStatisticRows(run.row);
        for (int col = run.first; col <= run.last; ++col) computeCell(run.row, col, cellZones_[i++]);
    }
    finishStep();
}

// Fetches the row sums of the current row once per run, so that the cells need not look them up
// for each value. Index l is the layer, 0 being the whole cell; the three table lists must have
// the same length.
void Interception::takeStatisticRows(int row) {
    evaporationRows_.resize(evaporationTables_.size());
    storageRows_.resize(storageTables_.size());
    throughfallRows_.resize(throughfallTables_.size());
    for (std::size_t l = 0; l < evaporationTables_.size(); ++l) {
        evaporationRows_[l] = evaporationTables_[l]->rowSums(row);
        storageRows_[l] = storageTables_[l]->rowSums(row);
        throughfallRows_[l] = throughfallTables_[l]->rowSums(row);
    }
}

// The date is compared with the one finishStep stored, so repeating a step of the same date does
// not push its temperatures twice and distort the mean. The initial date of -1 values makes the
// first step push, which canopyPart needs before it asks for an average.
void Interception::beginStep(StepDate date) {
    Submodel::timeStep(date);
    for (auto& statistic : statistics_) statistic->resetStep();
    const bool newDate = date != state_.lastDate;
    if (parameters_->snowCanopy && newDate) state_.dayTemperatures->push(grids_.temperature, cells_);
}

int Interception::landuseClass(std::size_t layer, int row, int col) const {
    // The land-use table position of the layer; nodata or a position
    // outside the table: the layer has no vegetation here (0).
    const double value = grids_.landuse[layer][row][col];
    // Fractions are cut off after the range test. With 5 entries, 3.7 gives 3, while 0.9 and 5.5
    // give 0.
    return value >= 1.0 && value <= landuseEntries_ ? static_cast<int>(value) : 0;
}

// Loads the layer from the grids and computes it, but writes nothing back; storeLayer does that.
// The result is the amount severalLayers takes off the cell's potential transpiration, which is 0
// for a layer without vegetation.
double Interception::stepLayer(std::size_t l, int row, int col, double input, InterceptionLayer& layer) const {
    layer.storage = state_.storage[l][row][col];
    layer.potentialTranspiration = grids_.potTranspiration[l][row][col];
    const int use = landuseClass(l, row, col);
    if (use == 0) {
        passThroughLayer(layer, input);
        return 0.0;
    }
    layer.potentialInterception = grids_.potInterception[l][row][col];
    // A missing (nodata) leaf area holds nothing.
    const double capacity = std::max(0.0, grids_.lai[l][row][col] * capacityPerLai_[static_cast<std::size_t>(use)]);
    return interceptInLayer(layer, input, capacity, grids_.cover[l][row][col], parameters_->limitedByTranspiration());
}

// The potential transpiration grid is overwritten as well, so whatever reads it later in the step
// gets the value the interception has left.
void Interception::storeLayer(std::size_t l, int row, int col, const InterceptionLayer& layer) {
    state_.storage[l][row][col] = layer.storage;
    grids_.potTranspiration[l][row][col] = layer.potentialTranspiration;
    grids_.throughfall[l][row][col] = layer.throughfall;
    grids_.evaporation[l][row][col] = layer.evaporation;
}

// The result of stepLayer is not needed here: storing the layer a second time as layer 0 also
// copies its remaining potential transpiration to the whole cell.
void Interception::singleLayer(int row, int col, double input, int zone, double weight) {
    InterceptionLayer layer;
    stepLayer(1, row, col, input, layer);
    storeLayer(1, row, col, layer);
    // Layer 0, the whole cell, is the one layer.
    storeLayer(0, row, col, layer);
    ZoneStatistic::addToRow(evaporationRows_[1], col, zone, layer.evaporation, weight);
    ZoneStatistic::addToRow(storageRows_[1], col, zone, layer.storage, weight);
    ZoneStatistic::addToRow(throughfallRows_[1], col, zone, layer.throughfall, weight);
}

// Passes the water down layer by layer. With an input of 5 mm, layer 1 may evaporate 0.5 and store
// 0.5 more, passing on 4; layer 2 evaporates 0.2 and stores 0.3 more, passing on 3.5. Then E0 is
// 0.7, S0 has grown by 0.8 and the ground gets 3.5, together 5.
void Interception::severalLayers(int row, int col, double input, int zone, double weight) {
    double E0 = 0.0, S0 = 0.0;
    double G = input;  // input of the next layer
    // A reference into the grid: each subtraction in the loop changes the cell's value at once, so
    // layer 0 needs no storeLayer call.
    double& P0 = grids_.potTranspiration[0][row][col];
    for (int k = 1; k <= parameters_->layerCount; ++k) {
        const std::size_t l = static_cast<std::size_t>(k);
        InterceptionLayer layer;
        // The cell's potential transpiration loses what each layer evaporates.
        P0 -= stepLayer(l, row, col, G, layer);
        storeLayer(l, row, col, layer);
        E0 += layer.evaporation;
        S0 += layer.storage;
        G = layer.throughfall;
        ZoneStatistic::addToRow(evaporationRows_[l], col, zone, layer.evaporation, weight);
        ZoneStatistic::addToRow(storageRows_[l], col, zone, layer.storage, weight);
        ZoneStatistic::addToRow(throughfallRows_[l], col, zone, layer.throughfall, weight);
    }
    grids_.evaporation[0][row][col] = E0;
    state_.storage[0][row][col] = S0;
    // Evaporation and storage are sums over the layers, but throughfall is only what leaves the
    // lowest one; adding the layers up would count the same water repeatedly.
    grids_.throughfall[0][row][col] = G;
}

// Hands the weather above the canopy on unchanged and the whole input as liquid, so readers of the
// sub-canopy grids find valid values in these cells too.
void Interception::setBareCanopy(int row, int col, double input) {
    // No snow is held where the canopy is too sparse or too smooth.
    const double t = grids_.temperature[row][col];
    grids_.canopy[kUnloadLiquid][row][col] = input;
    grids_.canopy[kSubCanopyTemperature][row][col] = t;
    grids_.canopy[kSubCanopyHumidity][row][col] = grids_.humidity[row][col];
    grids_.canopy[kSubCanopyRadiation][row][col] = grids_.radiation[row][col];
    grids_.canopy[kSubCanopyWind][row][col] = grids_.wind[row][col];
    grids_.canopy[kLongwave][row][col] = 0.0;
    grids_.canopy[kUnloadSolid][row][col] = 0.0;
    // Albedo, load and age are also state: canopyPart starts from them in the next step in which
    // the cell passes the thresholds.
    grids_.canopy[kAlbedo][row][col] = 0.2;
    grids_.canopy[kLoad][row][col] = 0.0;
    grids_.canopy[kAge][row][col] = 0.0;
    grids_.canopy[kSublimation][row][col] = 0.0;
    if (parameters_->canopyEnergyBalance) {
        grids_.canopy[kEnergyBalance][row][col] = 0.0;
        grids_.canopy[kCanopyTemperature][row][col] = grids_.canopy[kCanopyTemperatureOld][row][col] = t + 273.15;
        grids_.canopy[kSpare][row][col] = 0.0;
    }
}

// Runs the snow canopy for the unglacierised share of the cell and returns the water that goes on
// to the layer storages. The record is filled from the grids, computed and written back, so
// albedo, load and age carry over to the next step.
double Interception::canopyPart(int row, int col, int zone, double weight, double input) {
    double laiSum = 0.0, z0Max = 0.0;
    for (int layer = 1; layer <= parameters_->layerCount; ++layer) {
        const std::size_t l = static_cast<std::size_t>(layer);
        const double lai = grids_.lai[l][row][col];
        // Nodata layers are left out, since one value such as -9999 would outweigh the leaf area
        // of all the others. The roughness maximum starts at 0, so negative values cannot affect
        // it.
        if (lai > services.run.nodata) laiSum += lai;
        z0Max = std::max(z0Max, grids_.z0[l][row][col]);
    }
    double water = input;
    if (laiSum <= parameters_->minLai || z0Max <= parameters_->minZ0) {
        setBareCanopy(row, col, input);
    } else {
        SnowCanopyRecord r;
        const double t = grids_.temperature[row][col];
        r.water.P = input;
        r.air.T = t + kMeltingPoint;
        r.air.Tm = state_.dayTemperatures->averageCell(row, col) + kMeltingPoint;
        // A third of the mean temperature in degC, limited to 2 either way: a mean of 3 gives 1, 9
        // gives 2 and -12 gives -2.
        r.air.dTm = std::clamp((r.air.Tm - kMeltingPoint) / 3.0, -2.0, 2.0);
        // The grid holds a fraction and the record takes percent; the division by 100 further down
        // reverses this.
        r.air.rh = grids_.humidity[row][col] * 100.0;
        r.air.SW = grids_.radiation[row][col];
        r.air.u = grids_.wind[row][col];
        r.air.n = grids_.cloudiness[row][col];
        r.canopy.dt = timeStepMinutes * 60.0;
        r.canopy.LAI = laiSum * parameters_->laiScale;
        r.snow.a = grids_.canopy[kAlbedo][row][col];
        r.snow.I0 = grids_.canopy[kLoad][row][col];
        r.snow.age = grids_.canopy[kAge][row][col];
        // Splits the input without loss: 10 mm at a snow fraction of 0.3 become 3 mm of snow and 7
        // mm of rain. After computeSnowInterception the same two fields hold what leaves the
        // canopy.
        const double f = snowFractionAt(t, T0R_, transzone_);
        r.water.Sf = f * input;
        r.water.Rf = (1.0 - f) * input;
        // Kept because the energy balance works with the albedo from the start of the step, while
        // the record's own value is the one stored for the next.
        const double albedoBefore = r.snow.a;
        r.computeSnowInterception();
        // Rain and melt water go on to the layer storages; the unloaded snow
        // to the snow model, or, without one, to the ground as water.
        water = grids_.snowModelTakesSnow ? r.water.Rf : r.water.Rf + r.water.Sf;
        if (parameters_->canopyEnergyBalance) {
            r.energy.Ts = grids_.surfaceTemperature[row][col];
            r.energy.SWa = grids_.radiation[row][col];
            r.energy.as = grids_.albedo[row][col];
            r.energy.ac = albedoBefore;
            const double old = grids_.canopy[kCanopyTemperatureOld][row][col];
            // A stored temperature of 0 K means that no earlier step has set one; the solution
            // then starts half a degree above the air.
            r.energy.Tco = old != 0.0 ? old : r.air.T + 0.5;
            // The balance is solved only with snow on the ground. Elsewhere the canopy takes the
            // air temperature, which is also stored as the old one, so a later solution starts
            // from a plausible value.
            if (grids_.snowStorageTotal[row][col] > 0.0) {
                r.solveCanopyTemperature();
                grids_.canopy[kEnergyBalance][row][col] = r.energy.Rc;
                grids_.canopy[kCanopyTemperature][row][col] = grids_.canopy[kCanopyTemperatureOld][row][col] =
                    r.energy.Tc;
            } else {
                grids_.canopy[kEnergyBalance][row][col] = 0.0;
                grids_.canopy[kCanopyTemperature][row][col] = grids_.canopy[kCanopyTemperatureOld][row][col] = r.air.T;
            }
            grids_.canopy[kSpare][row][col] = r.energy.dTc;
        }
        grids_.canopy[kUnloadLiquid][row][col] = r.water.Rf;
        grids_.canopy[kUnloadSolid][row][col] = r.water.Sf;
        grids_.canopy[kSubCanopyTemperature][row][col] = r.air.T - kMeltingPoint;
        grids_.canopy[kSubCanopyHumidity][row][col] = r.air.rh / 100.0;
        grids_.canopy[kSubCanopyRadiation][row][col] = r.air.SW;
        grids_.canopy[kSubCanopyWind][row][col] = r.air.u;
        grids_.canopy[kLongwave][row][col] = r.air.L;
        grids_.canopy[kAlbedo][row][col] = r.snow.a;
        grids_.canopy[kLoad][row][col] = r.snow.I;
        grids_.canopy[kAge][row][col] = r.snow.age;
        grids_.canopy[kSublimation][row][col] = r.water.Qsub;
    }
    // Reached by bare and snow-holding canopies alike. Only the unglacierised weight is added;
    // unlike the layer statistics, these get no zero entry for the glacierised share.
    for (CanopyGrid g :
         {kLoad, kAge, kAlbedo, kSublimation, kUnloadSolid, kUnloadLiquid, kSubCanopyTemperature, kSubCanopyHumidity,
          kSubCanopyRadiation, kSubCanopyWind, kEnergyBalance, kCanopyTemperature, kCanopyTemperatureOld, kSpare})
        if (canopyTables_[g]) canopyTables_[g]->addCell(row, col, zone, grids_.canopy[g][row][col], weight);
    return water;
}

void Interception::computeCell(int row, int col, int zone) {
    // The clamp turns a negative nodata value into no glacier; without a glacier grid the share is
    // 0 as well.
    double H = grids_.glacier ? std::clamp(grids_.glacier[row][col], 0.0, 1.0) : 0.0;
    const double input = grids_.input[row][col];
    if (H >= kFullyGlacierised) {
        // The glacier takes the whole cell: the input and whatever the
        // storages still hold reach the ground.
        grids_.throughfall[0][row][col] = input + state_.storage[0][row][col];
        // No canopy unloads snow onto the snow model's free part, which has
        // no area left, and none sublimates: the canopy step does not run.
        if (parameters_->snowCanopy)
            grids_.canopy[kUnloadSolid][row][col] = grids_.canopy[kUnloadLiquid][row][col] =
                grids_.canopy[kSublimation][row][col] = 0.0;
        for (int layer = 0; layer <= parameters_->layerCount; ++layer) {
            const std::size_t l = static_cast<std::size_t>(layer);
            state_.storage[l][row][col] = grids_.evaporation[l][row][col] = 0.0;
            // Layer 0 is spared because its throughfall was set just above.
            if (layer > 0) grids_.throughfall[l][row][col] = 0.0;
        }
        // A share just under 1 counts as 1 from here on, so the zero entries below carry the full
        // weight of the cell.
        H = 1.0;
    } else {
        const double weight = 1.0 - H;
        const double water = parameters_->snowCanopy ? canopyPart(row, col, zone, weight, input) : input;
        if (parameters_->layerCount < 2)
            singleLayer(row, col, water, zone, weight);
        else
            severalLayers(row, col, water, zone, weight);
        // Must stand before the throughfall is mixed with the glacier's input: the statistics take
        // the value of the vegetated share with its own weight.
        ZoneStatistic::addToRow(evaporationRows_[0], col, zone, grids_.evaporation[0][row][col], weight);
        ZoneStatistic::addToRow(storageRows_[0], col, zone, state_.storage[0][row][col], weight);
        ZoneStatistic::addToRow(throughfallRows_[0], col, zone, grids_.throughfall[0][row][col], weight);
        if (H <= 0.0) return;
        // With H = 0.25, an input of 8 mm and a throughfall of 6 mm, the ground receives 0.25 * 8
        // + 0.75 * 6 = 6.5 mm.
        grids_.throughfall[0][row][col] = H * input + (1.0 - H) * grids_.throughfall[0][row][col];
    }
    // The glacierised share enters the statistics as zeros, which brings the weights of each cell
    // to (1 - H) + H = 1.
    for (int layer = 0; layer <= parameters_->layerCount; ++layer) {
        const std::size_t l = static_cast<std::size_t>(layer);
        ZoneStatistic::addToRow(evaporationRows_[l], col, zone, 0.0, H);
        ZoneStatistic::addToRow(storageRows_[l], col, zone, 0.0, H);
        ZoneStatistic::addToRow(throughfallRows_[l], col, zone, 0.0, H);
    }
}

// Runs once all cells are done. Canopy grids and tables are tested one by one because some may be
// absent, such as those of the energy balance; the layer tables are used untested, so each layer
// from 0 on must have all three.
void Interception::finishStep() {
    if (parameters_->snowCanopy) {
        for (CanopyGrid g : {kSubCanopyTemperature, kSubCanopyHumidity, kSubCanopyRadiation, kSubCanopyWind, kAge,
                             kAlbedo, kLoad, kSublimation, kUnloadSolid, kUnloadLiquid, kEnergyBalance,
                             kCanopyTemperature, kCanopyTemperatureOld, kSpare})
            if (grids_.canopy[g]) services.accumulateOutputGrids(canopyIndex_[g], 1, false);
        for (CanopyGrid g : {kSubCanopyTemperature, kSubCanopyHumidity, kSubCanopyRadiation, kSubCanopyWind, kLoad,
                             kAge, kAlbedo, kSublimation, kUnloadSolid, kUnloadLiquid, kEnergyBalance,
                             kCanopyTemperature, kCanopyTemperatureOld, kSpare})
            if (canopyTables_[g]) canopyTables_[g]->endStep(services.currentDate);
    }
    for (int layer = 0; layer <= parameters_->layerCount; ++layer) {
        const std::size_t l = static_cast<std::size_t>(layer);
        evaporationTables_[l]->endStep(services.currentDate);
        storageTables_[l]->endStep(services.currentDate);
        throughfallTables_[l]->endStep(services.currentDate);
        services.accumulateOutputGrids(throughfallIndex_[l], 1, false);
        services.accumulateOutputGrids(evaporationIndex_[l], 1, false);
        services.accumulateOutputGrids(storageIndex_[l], 1, false);
    }
    // Stored last, for the comparison in the next beginStep.
    state_.lastDate = services.currentDate;
}
