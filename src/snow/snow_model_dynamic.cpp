// Dynamic glaciers (glacier methods 11 to 13): cells partly glacierized
// (fraction g of "GlacierizedCells"), with the snow cover, firn layers and
// ice of the glacier part, the glacier mass balance and its yearly
// evaluation, which turns snow into firn and firn into ice, makes glacier of
// deep snow and changes the glacier geometry.
//
// Water per cell [mm over the cell]: (1 - g) x snow of the free part
//   + g x (snow on the glacier + firn); ice is unlimited: it loses ice melt
// and gains the firn leaving the last firn layer. Where the evaluation
// changes g, the depths are rescaled so that this water stays.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/hydrology/glacier_subbasins.h"
#include "snow/dynamic_glacier_cell.h"
#include "snow/snow_model.h"

namespace {

double clipFraction(double g) { return std::clamp(g, 0.0, 1.0); }

}  // namespace

void SnowModel::createDynamicGlacierGrids(SnowParameters& p) {
    DynamicGlacierState& glacierState = state_.glacier;
    SnowGlacierGrids& glaciers = grids_.glaciers;
    if (p.glacier.readCode == 1)
        readFirnStack(p.glacier);
    else
        createFirnStack(p.glacier);
    // The stack goes out through its grid-table entry, layer 0 as the grid.
    services.run.gridRegistry->entry(glacierState.firnGrid.index()).stack = glacierState.firnStack.stack();
    services.run.gridRegistry->entry(glacierState.firnGrid.index()).levels = glacierState.firnStack.levels();
    createGlacierStateGrids(p);
    glaciers.fractionOld.create(services, "GlacierizedCellsOld", "GlacierizedCellsOld", 0, services.run.nodata);
    glaciers.codesOld.create(services, "GlacierCodesOld", "GlacierCodesOld", 0, services.run.nodata);
    // The glacier grids may hold only the catchment's columns: the others stay nodata.
    GridMemory::copyHeldCells(glaciers.glacier, glaciers.fractionOld.get(), 1, services.run.nrows, services.run.ncols);
    GridMemory::copyHeldCells(glaciers.codes, glaciers.codesOld.get(), 1, services.run.nrows, services.run.ncols);
    createInSubbasins(glaciers.meltOnGlacier, "SnowMelt_onGlacier", dynamicNames_[kMeltOnGlacier],
                      dynamicCodes_[kMeltOnGlacier]);
    createInSubbasins(glaciers.evaporationOnGlacier, "SnowEvaporation_onGlacier", dynamicNames_[kEvaporationOnGlacier],
                      dynamicCodes_[kEvaporationOnGlacier]);
    glacierState.firnToIce.assign(static_cast<std::size_t>(subbasins_.count) + 1, 0.0);
    createGlacierGeometry(p.glacier);
}

void SnowModel::createInSubbasins(OwnedGrid& grid, const std::string& name, const std::string& file, int code) {
    grid.create(services, name, file, code, services.run.nodata);
    for (int r = 1; r <= services.run.nrows; ++r) {
        const HeldRow subbasins(grids_.subbasinCodes, r, services.run.ncols, services.run.nodata);
        for (int col = 1; col <= services.run.ncols; ++col)
            if (subbasins[col] > services.run.nodata) grid[r][col] = 0.0;
    }
}

// The state of the glacier part: read (holes filled from their neighbours)
// or created.
void SnowModel::createGlacierStateGrids(const SnowParameters& p) {
    DynamicGlacierState& glacierState = state_.glacier;
    auto& f = dynamicNames_;
    auto& c = dynamicCodes_;
    const bool fromFiles = p.glacier.readCode == 1;
    const auto state = [&](OwnedGrid& grid, const char* name, DynamicGlacierName k) {
        if (fromFiles)
            grid.read(services, name, f[k], c[k], true);
        else
            createInSubbasins(grid, name, f[k], c[k]);
    };
    state(glacierState.massBalance, "GlacierMassBalance", kMassBalanceGrid);
    state(glacierState.oldMassBalance, "OldGlacierMassBalance", kOldMassBalanceGrid);
    // Where one of the two mass balances is missing, it takes the other's.
    if (fromFiles)
        for (int r = 1; r <= services.run.nrows; ++r)
            for (int col = 1; col <= services.run.ncols; ++col) {
                double& now = glacierState.massBalance[r][col];
                double& old = glacierState.oldMassBalance[r][col];
                if (now == services.run.nodata && old != services.run.nodata) now = old;
                if (old == services.run.nodata && now != services.run.nodata) old = now;
            }
    state(glacierState.solidOnGlacier, "SolidSnowStorage_onGlacier", kSolidOnGlacier);
    state(glacierState.liquidOnGlacier, "LiquidSnowStorage_onGlacier", kLiquidOnGlacier);
    state(glacierState.totalOnGlacier, "TotalSnowStorage_onGlacier", kTotalOnGlacier);
    if (!p.energyBalance()) return;
    // Temperatures of the snow on the glacier: read as they were (nodata:
    // no snow, unknown), else bound or created (0: unknown).
    const auto bindOrCreateInSubbasins = [&](SnowGrid& grid, const char* name, const std::string& file, int code) {
        if (const int index = services.findGrid(name, false)) {
            grid.grid = services.run.gridRegistry->entry(index).grid;
            return;
        }
        createInSubbasins(grid.owned, name, file, code);
        grid.grid = grid.owned.get();
    };
    for (auto [grid, name, k] :
         {std::tuple{&glacierState.surfTempOnGlacier, "surftemp_onGlacier", kSurfTempOnGlacier},
          std::tuple{&glacierState.snowTempOnGlacier, "snowtemp_onGlacier", kSnowTempOnGlacier}}) {
        if (fromFiles) {
            grid->owned.read(services, name, f[k], c[k], false);
            grid->grid = grid->owned.get();
        } else {
            bindOrCreateInSubbasins(*grid, name, f[k], c[k]);
        }
    }
    bindOrCreateInSubbasins(grids_.glaciers.energyOnGlacier, "EnergyBalance_onGlacier", "EnergyBalance_onGlacier", 0);
}

void SnowModel::createGlacierGeometry(const GlacierParameters& p) {
    DynamicGlacierState& glacierState = state_.glacier;
    SnowGlacierGrids& glaciers = grids_.glaciers;
    GlacierGeometrySettings s;
    s.nrows = services.run.nrows;
    s.ncols = services.run.ncols;
    s.nodata = services.run.nodata;
    s.cellSize = services.run.cellsize;
    s.numElevBands = p.numElevBands;
    s.extraWeightFactorBand0 = p.extraWeightFactorBand0;
    s.VAscaling = p.VAscaling;
    s.VAexponent = p.VAexponent;
    s.relSizeNewGlacier = p.relSizeNewGlacier;
    s.subbasin = grids_.subbasinCodes;
    s.elevation = elevationModel;
    s.fraction = glaciers.glacier;
    s.code = glaciers.codes;
    s.fractionOld = glaciers.fractionOld.get();
    s.codeOld = glaciers.codesOld.get();
    s.massBalance = glacierState.massBalance.get();
    s.oldMassBalance = glacierState.oldMassBalance.get();
    s.firn = glacierState.firnGrid.get();
    s.firnStack = &glacierState.firnStack;
    glacierState.geometry = std::make_unique<GlacierGeometry>(s, diagnostics);
    glacierState.geometry->buildGlacierList();
}

// Firn of the start: the same in every layer, growing with elevation, in
// the glacierized cells of the subbasins; elsewhere every layer and
// "firn_WE_stack" are nodata (no firn there to speak of).
void SnowModel::createFirnStack(const GlacierParameters& p) {
    FirnStack& firnStack = state_.glacier.firnStack;
    OwnedGrid& firnGrid = state_.glacier.firnGrid;
    firnStack.allocate(services.run.nrows, services.run.ncols, std::max(p.firnLevels, 0));
    firnGrid.create(services, "firn_WE_stack", dynamicNames_[kFirnStack], dynamicCodes_[kFirnStack],
                    services.run.nodata);
    for (int r = 1; r <= services.run.nrows; ++r)
        for (int col = 1; col <= services.run.ncols; ++col) {
            double* layers = firnStack.cell(r, col);
            if (!glacierCellOfSubbasin(r, col)) {
                std::fill(layers, layers + firnStack.levels() + 1, services.run.nodata);
                continue;
            }
            const double layer = initialFirnLayer(elevationModel[r][col], p.firnBase, p.deltaFirnPer100m);
            for (int i = 1; i <= firnStack.levels(); ++i) layers[i] = layer;
            layers[0] = layer * firnStack.levels();
            firnGrid[r][col] = layers[0];
        }
}

// The firn stack of an earlier run; its number of layers is the file's.
// Layer 0 is taken as it stands ("firn_WE_stack"); missing firn in the
// layers of a glacierized cell is no firn, elsewhere the layers stay as
// read, nodata too.
void SnowModel::readFirnStack(GlacierParameters& p) {
    FirnStack& firnStack = state_.glacier.firnStack;
    OwnedGrid& firnGrid = state_.glacier.firnGrid;
    Stack read = nullptr;
    p.firnLevels = services.readStack(dynamicNames_[kFirnStack], read);
    firnStack.allocate(services.run.nrows, services.run.ncols, p.firnLevels);
    for (int r = 1; r <= services.run.nrows; ++r)
        for (int col = 1; col <= services.run.ncols; ++col) {
            double* layers = firnStack.cell(r, col);
            layers[0] = read[r][col][0];
            const bool glacier = glacierCellOfSubbasin(r, col);
            for (int i = 1; i <= p.firnLevels; ++i)
                layers[i] = read[r][col][i] == services.run.nodata && glacier ? 0.0 : read[r][col][i];
        }
    freeMatrix3d(read, 1, services.run.nrows);
    firnGrid.create(services, "firn_WE_stack", dynamicNames_[kFirnStack], dynamicCodes_[kFirnStack],
                    services.run.nodata);
    for (int r = 1; r <= services.run.nrows; ++r)
        for (int col = 1; col <= services.run.ncols; ++col) firnGrid[r][col] = firnStack.cell(r, col)[0];
}

bool SnowModel::glacierCellOfSubbasin(int r, int c) const {
    // Either grid may hold only the catchment's columns.
    return HeldRow(grids_.subbasinCodes, r, services.run.ncols, services.run.nodata)[c] > services.run.nodata &&
           HeldRow(grids_.glaciers.glacier, r, services.run.ncols, services.run.nodata)[c] > 0.0;
}

// Glacierized and glacier-free area of each subbasin [relative cell areas]
// by the glacierized fractions.
void SnowModel::countGlacierAreas() {
    const Grid glacier = grids_.glaciers.glacier;
    sumGlacierAreas([&](int r, int c) { return clipFraction(glacier[r][c]); });
}

// A partly glacierized cell: rain and snow fall on both parts; each snow
// cover melts by the degree-day factor of snow (method 11), with radiation
// (12) or by the snow method (13). The free part's outflow goes to
// "snowcover_outflow" as a depth over the cell; the glacier part's to the
// snow outflow storage of its subbasin. Firn and ice melt once the glacier
// part is free of snow.
void SnowModel::stepDynamicGlacierCell(std::size_t k, int r, int c, double T, double P, double g, SnowCellState& s) {
    DynamicGlacierState& glacierState = state_.glacier;
    SnowGlacierGrids& glaciers = grids_.glaciers;
    double freeMelt = 0.0, Mg = 0.0;
    if (parameters_->glacier.method == 13)
        stepSnowCoversBySnowMethod(k, r, c, T, g, s, freeMelt, Mg);
    else
        stepSnowCoversOfGlacier(r, c, T, P, g, s, freeMelt, Mg);
    const SnowParameters& p = *parameters_;
    SnowGrids& grids = grids_;
    double& gs = glacierState.solidOnGlacier[r][c];
    double& gl = glacierState.liquidOnGlacier[r][c];
    const bool melting = std::min(freeMelt, s.solid) > 0.0;
    const double out = (1.0 - g) * meltAndDrainSnow(freeMelt, p.CWH, s.solid, s.liquid);
    grids.outflow[r][c] = out;
    if (melting) grids.meltOutflow[r][c] = out;
    Mg = std::min(Mg, gs);
    glaciers.meltOnGlacier[r][c] = meltAndDrainSnow(Mg, p.CWH, gs, gl);
    glacierSnowMelt_[k] = glaciers.meltOnGlacier[r][c];
    if (!(T > p.cell.T0) || gs > 0.0) return;
    meltFirnOrIce(r, c, T, Mg);
}

// Both snow covers by the snow method; the glacier part takes the partition
// of the free part's call without the snow the canopy unloaded, which falls
// on the free part only (a depth over that part), as does the snowfall grid,
// which the glacier mass balance reads.
void SnowModel::stepSnowCoversBySnowMethod(std::size_t k, int r, int c, double T, double g, SnowCellState& s,
                                           double& freeMelt, double& onGlacierMelt) {
    DynamicGlacierState& glacierState = state_.glacier;
    SnowGlacierGrids& glaciers = grids_.glaciers;
    SnowGrids& grids = grids_;
    SnowCellState onGlacier;
    onGlacier.solid = glacierState.solidOnGlacier[r][c];
    onGlacier.liquid = glacierState.liquidOnGlacier[r][c];
    const bool energy = parameters_->energyBalance();
    if (energy) {
        loadSnowTemperatures(r, c, s);
        onGlacier.snowTemperature = glacierState.snowTempOnGlacier[r][c];
        onGlacier.surfaceTemperature = glacierState.surfTempOnGlacier[r][c];
        onGlacier.sublimation = glaciers.evaporationOnGlacier[r][c];
    }
    double snowfall = 0.0, rainfall = 0.0, deposited = 0.0;
    double freeSublimated = 0.0, glacierSublimated = 0.0;  // [mm over the part]
    const auto bothParts = [&](double temperatureOfPart, double a) {
        freeMelt += computeCellSnow(r, c, temperatureOfPart, a, false, s);
        freeSublimated += s.sublimated;
        onGlacier.snowfall = s.precipitationSnowfall;
        onGlacier.rainfall = s.rainfall;
        onGlacierMelt += computeCellSnow(r, c, temperatureOfPart, a, true, onGlacier);
        glacierSublimated += onGlacier.sublimated;
        snowfall += a * s.precipitationSnowfall;
        rainfall += a * s.rainfall;
        deposited += a * s.deposited;  // on both parts alike: a depth over the cell
    };
    if (timeStepMinutes <= 720.0) {
        bothParts(T, 1.0);
    } else {
        bothParts(grids.temperatureNight[r][c], sun.nightShare);
        bothParts(T, sun.daylightShare);
    }
    grids.snowfall[r][c] = snowfall;
    grids.rainfall[r][c] = rainfall;
    addDepositionToPrecipitation(r, c, deposited);
    glacierState.solidOnGlacier[r][c] = onGlacier.solid;
    glacierState.liquidOnGlacier[r][c] = onGlacier.liquid;
    if (energy) {
        storeSnowTemperatures(r, c, s, freeSublimated);
        glacierState.snowTempOnGlacier[r][c] = onGlacier.snowTemperature;
        glacierState.surfTempOnGlacier[r][c] = onGlacier.surfaceTemperature;
        // The water the glacier's snow lost to the air in this step (the
        // glacier mass balance subtracts it).
        glaciers.evaporationOnGlacier[r][c] = glacierSublimated;
    }
    sublimated_[k] = (1.0 - g) * freeSublimated + g * glacierSublimated;
}

// Both snow covers take the step's rain and snow and melt by the glacier's
// degree-day factor of snow (method 11) or with radiation (12). The snow
// the canopy unloaded falls on the free part's snow cover only: it is a
// depth over that part, whose share 1 - g of the cell it reaches.
void SnowModel::stepSnowCoversOfGlacier(int r, int c, double T, double P, double g, SnowCellState& s, double& freeMelt,
                                        double& onGlacierMelt) {
    DynamicGlacierState& glacierState = state_.glacier;
    SnowGlacierGrids& glaciers = grids_.glaciers;
    const SnowParameters& p = *parameters_;
    const GlacierParameters& gp = p.glacier;
    SnowState& state = state_;
    const double f = addRainAndSnow(r, c, T, P, s);
    if (g < 1.0) s.solid += canopyUnloadAt(r, c);
    glacierState.solidOnGlacier[r][c] += f * P;
    glacierState.liquidOnGlacier[r][c] += (1.0 - f) * P;
    const double radiation = glaciers.radiation ? glaciers.radiation[r][c] : 0.0;
    const auto snowMelt = [&](double storage) {
        if (!(T > p.cell.T0) || !(storage > 0.0)) return 0.0;
        return glacierMelt(gp.degreeDay(), gp.DDFsnow, gp.MF, radiation, snowRadiationOfStep_, 1.0, T - p.cell.T0,
                           stepsPerDay);
    };
    freeMelt = snowMelt(state.total[r][c]);
    onGlacierMelt = snowMelt(glacierState.totalOnGlacier[r][c]);
}

// The firn layers melt first; firn melt beyond the firn is ice melt. Without
// firn the ice melts (debris scales it).
void SnowModel::meltFirnOrIce(int r, int c, double T, double Mg) {
    DynamicGlacierState& glacierState = state_.glacier;
    SnowGlacierGrids& glaciers = grids_.glaciers;
    const SnowParameters& p = *parameters_;
    const GlacierParameters& gp = p.glacier;
    const double n = stepsPerDay;
    const double warmth = T - p.cell.T0;
    const double radiation = glaciers.radiation ? glaciers.radiation[r][c] : 0.0;
    double* layers = glacierState.firnStack.cell(r, c);
    if (layers[0] > 0.0) {
        const double F =
            glacierMelt(gp.degreeDay(), gp.DDFfirn, gp.MF, radiation, snowRadiationOfStep_, 1.0, warmth, n) - Mg;
        if (F > 0.0) {
            double ice = 0.0;
            glaciers.meltFromFirn[r][c] +=
                meltFirnLayers(layers, glacierState.firnStack.levels(), F, services.run.nodata, ice);
            glaciers.meltFromIce[r][c] += ice;
            glacierState.firnGrid[r][c] = layers[0];
        }
        return;
    }
    const double debris =
        glaciers.debris && glaciers.debris[r][c] > services.run.nodata + 1.0 ? glaciers.debris[r][c] : 1.0;
    const double D = debris * gp.debrisFactor;
    const double ice = glacierMelt(gp.degreeDay(), gp.DDFice, gp.MF, radiation, iceRadiationOfStep_, D, warmth, n) - Mg;
    glaciers.meltFromIce[r][c] = std::max(ice, 0.0);
}

// Statistics of a model cell with a subbasin and the glacier mass balance:
// the melt of the glacier part enters with the weight g of that part.
void SnowModel::addDynamicGlacierStatistics(std::size_t k, int r, int c) {
    DynamicGlacierState& glacierState = state_.glacier;
    SnowGlacierGrids& glaciers = grids_.glaciers;
    SnowState& s = state_;
    const SnowGrids& grids = grids_;
    const int z = cellSubbasin_[k];
    const double g = clipFraction(glaciers.glacier[r][c]);
    const double snow = glacierSnowMelt_[k];
    const double firn = glaciers.meltFromFirn[r][c];
    const double ice = glaciers.meltFromIce[r][c];
    // Snow melt on firn counts as firn melt.
    const double phi = glacierState.firnGrid[r][c] > 0.0 ? 1.0 : 0.0;
    const auto add = [&](Statistic statistic, double value) {
        statistics_[statistic].addCell(r, c, z, value, g);
        statistics_[statistic].addCell(r, c, z, 0.0, 1.0 - g);
    };
    add(kFirnMelt, phi * snow + firn);
    add(kIceMelt, ice);
    add(kGlacierSnowMelt, (1.0 - phi) * snow);
    statistics_[kSnowWithoutGlaciers].addCell(r, c, cellZone_[k], s.solid[r][c] + s.liquid[r][c], 1.0 - g);
    statistics_[kSnowWithoutGlaciers].addCell(r, c, cellZone_[k], 0.0, g);
    const std::size_t zi = static_cast<std::size_t>(z);
    const double w = cellWeight_[k];
    subbasinWeight_[zi] += w;
    if (!(g > 0.0)) {
        statistics_[kFirnWater].addCell(r, c, z, 0.0, 1.0);
        statistics_[kMassBalanceSubbasin].addCell(r, c, z, 0.0, 1.0);
        return;
    }
    inFirn_[zi] += w * g * (phi * snow + firn);
    inIce_[zi] += w * g * ice;
    inSnow_[zi] += w * g * (1.0 - phi) * snow;
    glacierState.massBalance[r][c] +=
        grids.rainfall[r][c] + grids.snowfall[r][c] - snow - firn - ice - glaciers.evaporationOnGlacier[r][c];
    add(kFirnWater, glacierState.firnGrid[r][c]);
    add(kMassBalanceSubbasin, glacierState.massBalance[r][c]);
    statistics_[kMassBalanceGlacier].addCell(r, c, z, glacierState.massBalance[r][c], g);
}

// The evaluation day: surplus snow of glacier cells goes onto the glacier,
// the glacier's snow becomes firn and the oldest firn ice; deep snow on free
// cells makes new glacier; then the geometry follows the mass balance.
void SnowModel::evaluateGlacierMassBalance() {
    DynamicGlacierState& glacierState = state_.glacier;
    SnowState& s = state_;
    moveSnowAtEvaluation();
    std::vector<double> before;
    before.reserve(cellZone_.size());
    cells_.forEach([&](int r, int c) { before.push_back(clipFraction(grids_.glaciers.glacier[r][c])); });
    const std::vector<double> areaBefore = s.glacierArea;
    const std::vector<double> freeBefore = s.glacierFreeArea;
    glacierState.geometry->updateGlacierGeometry();
    glacierState.geometry->redistributeLostGlacierMass();
    writeEntry(diagnostics, "DEBUG: glaciers changed, updating glaicerlist now...");
    keepWaterOfChangedFractions(before);
    countGlacierAreas();
    // The outflow storages keep their water, W x Q, under the new share W.
    for (int l = 1; l <= subbasins_.count; ++l) {
        const std::size_t z = static_cast<std::size_t>(l);
        const double W0 = areaBefore[z] + freeBefore[z] > 0.0 ? areaBefore[z] / (areaBefore[z] + freeBefore[z]) : 0.0;
        const double sum = s.glacierArea[z] + s.glacierFreeArea[z];
        const double W1 = sum > 0.0 ? s.glacierArea[z] / sum : 0.0;
        if (W1 > 0.0) {
            for (double* Q : {&s.Qice[z], &s.Qfirn[z], &s.Qsnow[z]}) *Q *= W0 / W1;
        } else if (W0 > 0.0) {
            // The last glacier area went: the storages drain under the old share.
            s.glacierArea[z] = areaBefore[z];
            s.glacierFreeArea[z] = freeBefore[z];
        }
    }
    for (int r = 1; r <= services.run.nrows; ++r) {
        const HeldRow subbasins(grids_.subbasinCodes, r, services.run.ncols, services.run.nodata);
        const HeldRow glacier(grids_.glaciers.glacier, r, services.run.ncols, services.run.nodata);
        for (int c = 1; c <= services.run.ncols; ++c) {
            if (!(subbasins[c] > services.run.nodata)) continue;
            if (glacier[c] > 0.0)
                glacierState.oldMassBalance[r][c] = glacierState.massBalance[r][c];
            else
                glacierState.massBalance[r][c] = glacierState.oldMassBalance[r][c] = 0.0;
        }
    }
}

void SnowModel::moveSnowAtEvaluation() {
    DynamicGlacierState& glacierState = state_.glacier;
    SnowGlacierGrids& glaciers = grids_.glaciers;
    SnowState& s = state_;
    const GlacierParameters& p = parameters_->glacier;
    const double M = p.maxSnowPackToCreateGlacier;
    const int L = glacierState.firnStack.levels();
    std::size_t k = 0;
    for (const CellRun& run : cells_.runs())
        for (int c = run.first; c <= run.last; ++c, ++k) {
            const int r = run.row;
            const int z = cellSubbasin_[k];
            if (z <= 0) continue;
            const double W = glaciers.glacier[r][c];
            SnowParts free{s.solid[r][c], s.liquid[r][c], s.solid[r][c] + s.liquid[r][c]};
            SnowParts onGlacier{glacierState.solidOnGlacier[r][c], glacierState.liquidOnGlacier[r][c],
                                glacierState.solidOnGlacier[r][c] + glacierState.liquidOnGlacier[r][c]};
            double* layers = glacierState.firnStack.cell(r, c);
            if (W > 0.0) {
                moveSnowOntoGlacier(W, M, free, onGlacier, glacierState.massBalance[r][c]);
                if (W >= 1.0) free = SnowParts{};  // no free part
                glaciers.codesOld[r][c] = glaciers.codes[r][c];
                const double toIce = shiftFirnLayers(layers, L, onGlacier.total);
                glacierState.firnToIce[static_cast<std::size_t>(z)] += cellWeight_[k] * clipFraction(W) * toIce;
            } else if (free.total > M) {
                // Code 0 is no glacier either: the cell joins a neighbour or
                // starts a glacier.
                if (!(glaciers.codes[r][c] > 0.0))
                    glaciers.codes[r][c] = -1.0;
                else
                    glaciers.codesOld[r][c] = glaciers.codes[r][c];
                glaciers.glacier[r][c] = glaciers.fractionOld[r][c] = p.relSizeNewGlacier;
                onGlacier = free;
                double gmb = 0.0;
                moveSnowOntoGlacier(p.relSizeNewGlacier, M, free, onGlacier, gmb);
                // The interception's stores are depths over the free part,
                // which shrinks to 1 - relSizeNewGlacier: they keep their
                // water, and what has no free part left joins the new
                // glacier part's snow.
                onGlacier.total += keepInterceptionWater(r, c, 0.0, p.relSizeNewGlacier) / p.relSizeNewGlacier;
                // The new glacier part has no firn yet (nodata layers of a
                // cell without glacier become empty ones).
                for (int i = 1; i <= L; ++i) layers[i] = 0.0;
                shiftFirnLayers(layers, L, onGlacier.total);
                glacierState.massBalance[r][c] = glacierState.oldMassBalance[r][c] = layers[0];
            } else {
                continue;
            }
            glacierState.firnGrid[r][c] = layers[0];
            s.solid[r][c] = free.solid;
            s.liquid[r][c] = free.liquid;
            s.total[r][c] = free.solid + free.liquid;
            for (OwnedGrid* grid :
                 {&glacierState.solidOnGlacier, &glacierState.liquidOnGlacier, &glacierState.totalOnGlacier})
                (*grid)[r][c] = 0.0;
        }
}

// Snow of the free part, the interception's stores on it and firn of the
// glacier part are depths over their parts: where the glacierized fraction
// changed from g0 to g1 they are rescaled so that the water of the cell
// stays. Free snow and intercepted water of a cell that became all glacier
// turn into firn; firn of a cell that lost its glacier stays on the ground
// as snow.
void SnowModel::keepWaterOfChangedFractions(const std::vector<double>& before) {
    DynamicGlacierState& glacierState = state_.glacier;
    SnowState& s = state_;
    const int L = glacierState.firnStack.levels();
    std::size_t k = 0;
    for (const CellRun& run : cells_.runs())
        for (int c = run.first; c <= run.last; ++c, ++k) {
            const int r = run.row;
            const double g0 = before[k];
            const double g1 = clipFraction(grids_.glaciers.glacier[r][c]);
            if (g0 == g1) continue;
            double* layers = glacierState.firnStack.cell(r, c);
            double& solid = s.solid[r][c];
            double& liquid = s.liquid[r][c];
            const double freeWater = (1.0 - g0) * (solid + liquid);
            const double firnWater = g0 * layers[0];
            double firnDepth = g1 > 0.0 ? firnWater / g1 : 0.0;
            double freeDepth = g1 < 1.0 ? freeWater / (1.0 - g1) : 0.0;
            const double interceptedWater = keepInterceptionWater(r, c, g0, g1);
            firnDepth += g1 > 0.0 ? interceptedWater / g1 : 0.0;
            if (g1 >= 1.0) firnDepth += freeWater;
            if (g1 <= 0.0) freeDepth += firnWater;
            const double freeScale = solid + liquid > 0.0 ? freeDepth / (solid + liquid) : 0.0;
            if (solid + liquid > 0.0) {
                solid *= freeScale;
                liquid *= freeScale;
            } else {
                solid = freeDepth;
                liquid = 0.0;
            }
            s.total[r][c] = solid + liquid;
            if (L > 0) {
                if (layers[0] > 0.0) {
                    const double scale = firnDepth / layers[0];
                    for (int i = 0; i <= L; ++i) layers[i] *= scale;
                } else {
                    for (int i = 1; i <= L; ++i) layers[i] = 0.0;
                    layers[1] = firnDepth;
                    layers[0] = firnDepth;
                }
            }
            glacierState.firnGrid[r][c] = g1 > 0.0 ? layers[0] : 0.0;
        }
}

double SnowModel::keepInterceptionWater(int r, int c, double g0, double g1) {
    const double nodata = services.run.nodata;
    double left = 0.0;  // [mm over the cell]
    const auto keep = [&](Grid store, bool counted) {
        if (!store || store[r][c] == nodata) return;
        double& depth = store[r][c];
        if (g1 < kFullyGlacierised) {
            depth *= (1.0 - g0) / (1.0 - g1);
            return;
        }
        if (counted) left += (1.0 - g0) * depth;
        depth = 0.0;
    };
    // The shares of a store hold no water of their own: counted once.
    for (Grid store : grids_.interceptionStores.water) keep(store, true);
    for (Grid share : grids_.interceptionStores.shares) keep(share, false);
    return left;
}
