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

#include "framework/diagnostics_entry.h"
#include "snow/dynamic_glacier_cell.h"
#include "snow/snow_model.h"

namespace {

double clipFraction(double g) { return std::clamp(g, 0.0, 1.0); }

}  // namespace

void SnowModel::createDynamicGlacierGrids(SnowParameters& p) {
    if (p.glacier.readCode == 1)
        readFirnStack(p.glacier);
    else
        createFirnStack(p.glacier);
    // The stack goes out through its grid-table entry, layer 0 as the grid.
    SnowState& s = state_;
    gridTable[s.firnGrid.index()].stack = s.firnStack.stack();
    gridTable[s.firnGrid.index()].levels = s.firnStack.levels();
    createGlacierStateGrids(p);
    SnowGrids& g = grids_;
    g.fractionOld.create(*this, "GlacierizedCellsOld", "GlacierizedCellsOld", 0, nodata);
    g.codesOld.create(*this, "GlacierCodesOld", "GlacierCodesOld", 0, nodata);
    for (int r = 1; r <= nrows; ++r)
        for (int col = 1; col <= ncols; ++col) {
            g.fractionOld[r][col] = g.glacier[r][col];
            g.codesOld[r][col] = g.glacierCodes[r][col];
        }
    createInSubbasins(g.meltOnGlacier, "SnowMelt_onGlacier", dynamicNames_[kMeltOnGlacier],
                      dynamicCodes_[kMeltOnGlacier]);
    createInSubbasins(g.evaporationOnGlacier, "SnowEvaporation_onGlacier", dynamicNames_[kEvaporationOnGlacier],
                      dynamicCodes_[kEvaporationOnGlacier]);
    s.firnToIce.assign(static_cast<std::size_t>(subbasins_.count) + 1, 0.0);
    createGlacierGeometry(p.glacier);
}

void SnowModel::createInSubbasins(OwnedGrid& grid, const std::string& name, const std::string& file, int code) {
    grid.create(*this, name, file, code, nodata);
    for (int r = 1; r <= nrows; ++r)
        for (int col = 1; col <= ncols; ++col)
            if (grids_.subbasinCodes[r][col] > nodata) grid[r][col] = 0.0;
}

// The state of the glacier part: read (holes filled from their neighbours)
// or created.
void SnowModel::createGlacierStateGrids(const SnowParameters& p) {
    auto& f = dynamicNames_;
    auto& c = dynamicCodes_;
    SnowState& s = state_;
    const bool fromFiles = p.glacier.readCode == 1;
    const auto state = [&](OwnedGrid& grid, const char* name, DynamicGlacierName k) {
        if (fromFiles)
            grid.read(*this, name, f[k], c[k], true);
        else
            createInSubbasins(grid, name, f[k], c[k]);
    };
    state(s.massBalance, "GlacierMassBalance", kMassBalanceGrid);
    state(s.oldMassBalance, "OldGlacierMassBalance", kOldMassBalanceGrid);
    // Where one of the two mass balances is missing, it takes the other's.
    if (fromFiles)
        for (int r = 1; r <= nrows; ++r)
            for (int col = 1; col <= ncols; ++col) {
                double& now = s.massBalance[r][col];
                double& old = s.oldMassBalance[r][col];
                if (now == nodata && old != nodata) now = old;
                if (old == nodata && now != nodata) old = now;
            }
    state(s.solidOnGlacier, "SolidSnowStorage_onGlacier", kSolidOnGlacier);
    state(s.liquidOnGlacier, "LiquidSnowStorage_onGlacier", kLiquidOnGlacier);
    state(s.totalOnGlacier, "TotalSnowStorage_onGlacier", kTotalOnGlacier);
    if (!p.energyBalance()) return;
    // Temperatures of the snow on the glacier: read as they were (nodata:
    // no snow, unknown), else bound or created (0: unknown).
    const auto bindOrCreateInSubbasins = [&](SnowGrid& grid, const char* name, const std::string& file, int code) {
        if (const int index = findGrid(name, false)) {
            grid.grid = gridTable[index].grid;
            return;
        }
        createInSubbasins(grid.owned, name, file, code);
        grid.grid = grid.owned.get();
    };
    for (auto [grid, name, k] : {std::tuple{&s.surfTempOnGlacier, "surftemp_onGlacier", kSurfTempOnGlacier},
                                 std::tuple{&s.snowTempOnGlacier, "snowtemp_onGlacier", kSnowTempOnGlacier}}) {
        if (fromFiles) {
            grid->owned.read(*this, name, f[k], c[k], false);
            grid->grid = grid->owned.get();
        } else {
            bindOrCreateInSubbasins(*grid, name, f[k], c[k]);
        }
    }
    bindOrCreateInSubbasins(grids_.energyOnGlacier, "EnergyBalance_onGlacier", "EnergyBalance_onGlacier", 0);
}

void SnowModel::createGlacierGeometry(const GlacierParameters& p) {
    GlacierGeometrySettings s;
    s.nrows = nrows;
    s.ncols = ncols;
    s.nodata = nodata;
    s.cellSize = cellsize;
    s.numElevBands = p.numElevBands;
    s.extraWeightFactorBand0 = p.extraWeightFactorBand0;
    s.VAscaling = p.VAscaling;
    s.VAexponent = p.VAexponent;
    s.relSizeNewGlacier = p.relSizeNewGlacier;
    s.subbasin = grids_.subbasinCodes;
    s.elevation = elevationModel;
    s.fraction = grids_.glacier;
    s.code = grids_.glacierCodes;
    s.fractionOld = grids_.fractionOld.get();
    s.codeOld = grids_.codesOld.get();
    s.massBalance = state_.massBalance.get();
    s.oldMassBalance = state_.oldMassBalance.get();
    s.firn = state_.firnGrid.get();
    s.firnStack = &state_.firnStack;
    state_.geometry = std::make_unique<GlacierGeometry>(s, diagnostics);
    state_.geometry->buildGlacierList();
}

// Firn of the start: the same in every layer, growing with elevation, in
// the glacierized cells of the subbasins; elsewhere every layer and
// "firn_WE_stack" are nodata (no firn there to speak of).
void SnowModel::createFirnStack(const GlacierParameters& p) {
    FirnStack& firnStack = state_.firnStack;
    OwnedGrid& firnGrid = state_.firnGrid;
    firnStack.allocate(nrows, ncols, std::max(p.firnLevels, 0));
    firnGrid.create(*this, "firn_WE_stack", dynamicNames_[kFirnStack], dynamicCodes_[kFirnStack], nodata);
    for (int r = 1; r <= nrows; ++r)
        for (int col = 1; col <= ncols; ++col) {
            double* layers = firnStack.cell(r, col);
            if (!glacierCellOfSubbasin(r, col)) {
                std::fill(layers, layers + firnStack.levels() + 1, nodata);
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
    FirnStack& firnStack = state_.firnStack;
    OwnedGrid& firnGrid = state_.firnGrid;
    Stack read = nullptr;
    p.firnLevels = readStack(dynamicNames_[kFirnStack], read, true);
    firnStack.allocate(nrows, ncols, p.firnLevels);
    for (int r = 1; r <= nrows; ++r)
        for (int col = 1; col <= ncols; ++col) {
            double* layers = firnStack.cell(r, col);
            layers[0] = read[r][col][0];
            const bool glacier = glacierCellOfSubbasin(r, col);
            for (int i = 1; i <= p.firnLevels; ++i)
                layers[i] = read[r][col][i] == nodata && glacier ? 0.0 : read[r][col][i];
        }
    freeMatrix3d(read, 1, nrows);
    firnGrid.create(*this, "firn_WE_stack", dynamicNames_[kFirnStack], dynamicCodes_[kFirnStack], nodata);
    for (int r = 1; r <= nrows; ++r)
        for (int col = 1; col <= ncols; ++col) firnGrid[r][col] = firnStack.cell(r, col)[0];
}

bool SnowModel::glacierCellOfSubbasin(int r, int c) const {
    return grids_.subbasinCodes[r][c] > nodata && grids_.glacier[r][c] > 0.0;
}

// Glacierized and glacier-free area of each subbasin [relative cell areas];
// a subbasin with glacier area is a glacier subbasin from then on.
void SnowModel::countGlacierAreas() {
    const std::size_t n = static_cast<std::size_t>(subbasins_.count) + 1;
    SnowState& s = state_;
    s.glacierArea.assign(n, 0.0);
    s.glacierFreeArea.assign(n, 0.0);
    for (int r = 1; r <= nrows; ++r)
        for (int c = 1; c <= ncols; ++c) {
            const int z = subbasinAt(r, c);
            if (z <= 0) continue;
            const double w = relCellArea && relCellArea[r][c] > nodata ? relCellArea[r][c] : 1.0;
            const double g = clipFraction(grids_.glacier[r][c]);
            s.glacierArea[static_cast<std::size_t>(z)] += w * g;
            s.glacierFreeArea[static_cast<std::size_t>(z)] += w * (1.0 - g);
            if (g > 0.0) s.glacierSubbasin[static_cast<std::size_t>(z)] = 1;
        }
}

// A partly glacierized cell: rain and snow fall on both parts; each snow
// cover melts by the degree-day factor of snow (method 11), with radiation
// (12) or by the snow method (13). The free part's outflow goes to
// "snowcover_outflow" as a depth over the cell; the glacier part's to the
// snow outflow storage of its subbasin. Firn and ice melt once the glacier
// part is free of snow.
void SnowModel::stepDynamicGlacierCell(std::size_t k, int r, int c, double T, double P, double g,
                                       SnowCellState& s) {
    double freeMelt = 0.0, Mg = 0.0;
    if (parameters_->glacier.method == 13)
        stepSnowCoversBySnowMethod(k, r, c, T, g, s, freeMelt, Mg);
    else
        stepSnowCoversOfGlacier(r, c, T, P, s, freeMelt, Mg);
    const SnowParameters& p = *parameters_;
    SnowGrids& grids = grids_;
    double& gs = state_.solidOnGlacier[r][c];
    double& gl = state_.liquidOnGlacier[r][c];
    const bool melting = std::min(freeMelt, s.solid) > 0.0;
    const double out = (1.0 - g) * meltAndDrainSnow(freeMelt, p.CWH, s.solid, s.liquid);
    grids.outflow[r][c] = out;
    if (melting) grids.meltOutflow[r][c] = out;
    Mg = std::min(Mg, gs);
    grids.meltOnGlacier[r][c] = meltAndDrainSnow(Mg, p.CWH, gs, gl);
    glacierSnowMelt_[k] = grids.meltOnGlacier[r][c];
    if (!(T > p.T0) || gs > 0.0) return;
    meltFirnOrIce(r, c, T, Mg);
}

// Both snow covers by the snow method; the glacier part takes the partition
// of the free part's call.
void SnowModel::stepSnowCoversBySnowMethod(std::size_t k, int r, int c, double T, double g, SnowCellState& s,
                                           double& freeMelt, double& onGlacierMelt) {
    SnowState& state = state_;
    SnowGrids& grids = grids_;
    SnowCellState onGlacier;
    onGlacier.solid = state.solidOnGlacier[r][c];
    onGlacier.liquid = state.liquidOnGlacier[r][c];
    const bool energy = parameters_->energyBalance();
    if (energy) {
        s.snowTemperature = state.snowTemperature[r][c];
        s.surfaceTemperature = state.surfaceTemperature[r][c];
        if (grids.snowEvaporation) s.sublimation = grids.snowEvaporation[r][c];
        onGlacier.snowTemperature = state.snowTempOnGlacier[r][c];
        onGlacier.surfaceTemperature = state.surfTempOnGlacier[r][c];
        onGlacier.sublimation = grids.evaporationOnGlacier[r][c];
    }
    double snowfall = 0.0, rainfall = 0.0;
    double freeSublimated = 0.0, glacierSublimated = 0.0;  // [mm over the part]
    const auto bothParts = [&](double temperatureOfPart, double a, bool deposition) {
        freeMelt += computeCellSnow(r, c, temperatureOfPart, a, false, deposition, s);
        freeSublimated += s.sublimated;
        onGlacier.snowfall = s.snowfall;
        onGlacier.rainfall = s.rainfall;
        onGlacierMelt += computeCellSnow(r, c, temperatureOfPart, a, true, false, onGlacier);
        glacierSublimated += onGlacier.sublimated;
        snowfall += a * s.snowfall;
        rainfall += a * s.rainfall;
    };
    if (timeStepMinutes <= 720.0) {
        bothParts(T, 1.0, true);
    } else {
        bothParts(grids.temperatureNight[r][c], nightShare, true);
        bothParts(T, daylightShare, false);
    }
    grids.snowfall[r][c] = snowfall;
    grids.rainfall[r][c] = rainfall;
    state.solidOnGlacier[r][c] = onGlacier.solid;
    state.liquidOnGlacier[r][c] = onGlacier.liquid;
    if (energy) {
        state.snowTemperature[r][c] = s.snowTemperature;
        state.surfaceTemperature[r][c] = s.surfaceTemperature;
        if (grids.snowEvaporation) grids.snowEvaporation[r][c] = s.sublimation;
        state.snowTempOnGlacier[r][c] = onGlacier.snowTemperature;
        state.surfTempOnGlacier[r][c] = onGlacier.surfaceTemperature;
        // The water the glacier's snow lost to the air in this step (the
        // glacier mass balance subtracts it).
        grids.evaporationOnGlacier[r][c] = glacierSublimated;
    }
    sublimated_[k] = (1.0 - g) * freeSublimated + g * glacierSublimated;
}

// Both snow covers take the step's rain and snow and melt by the glacier's
// degree-day factor of snow (method 11) or with radiation (12).
void SnowModel::stepSnowCoversOfGlacier(int r, int c, double T, double P, SnowCellState& s, double& freeMelt,
                                        double& onGlacierMelt) {
    const SnowParameters& p = *parameters_;
    const GlacierParameters& gp = p.glacier;
    SnowState& state = state_;
    const double f = addRainAndSnow(r, c, T, P, s);
    state.solidOnGlacier[r][c] += f * P;
    state.liquidOnGlacier[r][c] += (1.0 - f) * P;
    const double radiation = grids_.glacierRadiation ? grids_.glacierRadiation[r][c] : 0.0;
    const auto snowMelt = [&](double storage) {
        if (!(T > p.T0) || !(storage > 0.0)) return 0.0;
        return glacierMelt(gp.degreeDay(), gp.DDFsnow, gp.MF, radiation, snowRadiationOfStep_, 1.0, T - p.T0,
                           stepsPerDay);
    };
    freeMelt = snowMelt(state.total[r][c]);
    onGlacierMelt = snowMelt(state.totalOnGlacier[r][c]);
}

// The firn layers melt first; firn melt beyond the firn is ice melt. Without
// firn the ice melts (debris scales it).
void SnowModel::meltFirnOrIce(int r, int c, double T, double Mg) {
    const SnowParameters& p = *parameters_;
    const GlacierParameters& gp = p.glacier;
    SnowGrids& grids = grids_;
    const double n = stepsPerDay;
    const double warmth = T - p.T0;
    const double radiation = grids.glacierRadiation ? grids.glacierRadiation[r][c] : 0.0;
    double* layers = state_.firnStack.cell(r, c);
    if (layers[0] > 0.0) {
        const double F = glacierMelt(gp.degreeDay(), gp.DDFfirn, gp.MF, radiation, snowRadiationOfStep_, 1.0, warmth,
                                     n) - Mg;
        if (F > 0.0) {
            double ice = 0.0;
            grids.meltFromFirn[r][c] += meltFirnLayers(layers, state_.firnStack.levels(), F, nodata, ice);
            grids.meltFromIce[r][c] += ice;
            state_.firnGrid[r][c] = layers[0];
        }
        return;
    }
    const double debris = grids.debris && grids.debris[r][c] > nodata + 1.0 ? grids.debris[r][c] : 1.0;
    const double D = debris * gp.debrisFactor;
    const double ice = glacierMelt(gp.degreeDay(), gp.DDFice, gp.MF, radiation, iceRadiationOfStep_, D, warmth, n) - Mg;
    grids.meltFromIce[r][c] = std::max(ice, 0.0);
}

// Statistics of a model cell with a subbasin and the glacier mass balance:
// the melt of the glacier part enters with the weight g of that part.
void SnowModel::addDynamicGlacierStatistics(std::size_t k, int r, int c) {
    SnowState& s = state_;
    const SnowGrids& grids = grids_;
    const int z = cellSubbasin_[k];
    const double g = clipFraction(grids.glacier[r][c]);
    const double snow = glacierSnowMelt_[k];
    const double firn = grids.meltFromFirn[r][c];
    const double ice = grids.meltFromIce[r][c];
    // Snow melt on firn counts as firn melt.
    const double phi = s.firnGrid[r][c] > 0.0 ? 1.0 : 0.0;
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
    s.massBalance[r][c] +=
        grids.rainfall[r][c] + grids.snowfall[r][c] - snow - firn - ice - grids.evaporationOnGlacier[r][c];
    add(kFirnWater, s.firnGrid[r][c]);
    add(kMassBalanceSubbasin, s.massBalance[r][c]);
    statistics_[kMassBalanceGlacier].addCell(r, c, z, s.massBalance[r][c], g);
}

// The evaluation day: surplus snow of glacier cells goes onto the glacier,
// the glacier's snow becomes firn and the oldest firn ice; deep snow on free
// cells makes new glacier; then the geometry follows the mass balance.
void SnowModel::evaluateGlacierMassBalance() {
    SnowState& s = state_;
    moveSnowAtEvaluation();
    std::vector<double> before;
    before.reserve(cellZone_.size());
    cells_.forEach([&](int r, int c) { before.push_back(clipFraction(grids_.glacier[r][c])); });
    const std::vector<double> areaBefore = s.glacierArea;
    const std::vector<double> freeBefore = s.glacierFreeArea;
    s.geometry->updateGlacierGeometry();
    s.geometry->redistributeLostGlacierMass();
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
    for (int r = 1; r <= nrows; ++r)
        for (int c = 1; c <= ncols; ++c) {
            if (!(grids_.subbasinCodes[r][c] > nodata)) continue;
            if (grids_.glacier[r][c] > 0.0)
                s.oldMassBalance[r][c] = s.massBalance[r][c];
            else
                s.massBalance[r][c] = s.oldMassBalance[r][c] = 0.0;
        }
}

void SnowModel::moveSnowAtEvaluation() {
    SnowState& s = state_;
    SnowGrids& grids = grids_;
    const GlacierParameters& p = parameters_->glacier;
    const double M = p.maxSnowPackToCreateGlacier;
    const int L = s.firnStack.levels();
    std::size_t k = 0;
    for (const CellRun& run : cells_.runs())
        for (int c = run.first; c <= run.last; ++c, ++k) {
            const int r = run.row;
            const int z = cellSubbasin_[k];
            if (z <= 0) continue;
            const double W = grids.glacier[r][c];
            SnowParts free{s.solid[r][c], s.liquid[r][c], s.solid[r][c] + s.liquid[r][c]};
            SnowParts onGlacier{s.solidOnGlacier[r][c], s.liquidOnGlacier[r][c],
                                s.solidOnGlacier[r][c] + s.liquidOnGlacier[r][c]};
            double* layers = s.firnStack.cell(r, c);
            if (W > 0.0) {
                moveSnowOntoGlacier(W, M, free, onGlacier, s.massBalance[r][c]);
                if (W >= 1.0) free = SnowParts{};  // no free part
                grids.codesOld[r][c] = grids.glacierCodes[r][c];
                const double toIce = shiftFirnLayers(layers, L, onGlacier.total);
                s.firnToIce[static_cast<std::size_t>(z)] += cellWeight_[k] * clipFraction(W) * toIce;
            } else if (free.total > M) {
                // Code 0 is no glacier either: the cell joins a neighbour or
                // starts a glacier.
                if (!(grids.glacierCodes[r][c] > 0.0))
                    grids.glacierCodes[r][c] = -1.0;
                else
                    grids.codesOld[r][c] = grids.glacierCodes[r][c];
                grids.glacier[r][c] = grids.fractionOld[r][c] = p.relSizeNewGlacier;
                onGlacier = free;
                double gmb = 0.0;
                moveSnowOntoGlacier(p.relSizeNewGlacier, M, free, onGlacier, gmb);
                // The new glacier part has no firn yet (nodata layers of a
                // cell without glacier become empty ones).
                for (int i = 1; i <= L; ++i) layers[i] = 0.0;
                shiftFirnLayers(layers, L, onGlacier.total);
                s.massBalance[r][c] = s.oldMassBalance[r][c] = layers[0];
            } else {
                continue;
            }
            s.firnGrid[r][c] = layers[0];
            s.solid[r][c] = free.solid;
            s.liquid[r][c] = free.liquid;
            s.total[r][c] = free.solid + free.liquid;
            s.solidOnGlacier[r][c] = s.liquidOnGlacier[r][c] = s.totalOnGlacier[r][c] = 0.0;
        }
}

// Snow of the free part and firn of the glacier part are depths over their
// parts: where the glacierized fraction changed from g0 to g1 they are
// rescaled so that the water of the cell stays. Free snow of a cell that
// became all glacier turns into firn; firn of a cell that lost its glacier
// stays on the ground as snow.
void SnowModel::keepWaterOfChangedFractions(const std::vector<double>& before) {
    SnowState& s = state_;
    const int L = s.firnStack.levels();
    std::size_t k = 0;
    for (const CellRun& run : cells_.runs())
        for (int c = run.first; c <= run.last; ++c, ++k) {
            const int r = run.row;
            const double g0 = before[k];
            const double g1 = clipFraction(grids_.glacier[r][c]);
            if (g0 == g1) continue;
            double* layers = s.firnStack.cell(r, c);
            double& solid = s.solid[r][c];
            double& liquid = s.liquid[r][c];
            const double freeWater = (1.0 - g0) * (solid + liquid);
            const double firnWater = g0 * layers[0];
            double firnDepth = g1 > 0.0 ? firnWater / g1 : 0.0;
            double freeDepth = g1 < 1.0 ? freeWater / (1.0 - g1) : 0.0;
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
            s.firnGrid[r][c] = g1 > 0.0 ? layers[0] : 0.0;
        }
}
