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

void SnowModel::createDynamicGlacierGrids() {
    auto& f = dynamicNames_;
    auto& c = dynamicCodes_;
    const auto inSubbasins = [&](OwnedGrid& grid, const char* name, const std::string& file, int code) {
        grid.create(*this, name, file, code, nodata);
        for (int r = 1; r <= nrows; ++r)
            for (int col = 1; col <= ncols; ++col)
                if (subbasinGrid[r][col] > nodata) grid[r][col] = 0.0;
    };
    const bool fromFiles = glacierReadCode == 1;
    if (fromFiles)
        readFirnStack();
    else
        createFirnStack();
    // The stack goes out through its grid-table entry, layer 0 as the grid.
    gridTable[firnGrid.index()].stack = firnStack.stack();
    gridTable[firnGrid.index()].levels = firnStack.levels();
    // The state of the glacier part: read (holes filled from their
    // neighbours) or created.
    const auto state = [&](OwnedGrid& grid, const char* name, DynamicGlacierName k) {
        if (fromFiles)
            grid.read(*this, name, f[k], c[k], true);
        else
            inSubbasins(grid, name, f[k], c[k]);
    };
    state(massBalance, "GlacierMassBalance", kMassBalanceGrid);
    state(oldMassBalance, "OldGlacierMassBalance", kOldMassBalanceGrid);
    // Where one of the two mass balances is missing, it takes the other's.
    if (fromFiles)
        for (int r = 1; r <= nrows; ++r)
            for (int col = 1; col <= ncols; ++col) {
                double& now = massBalance[r][col];
                double& old = oldMassBalance[r][col];
                if (now == nodata && old != nodata) now = old;
                if (old == nodata && now != nodata) old = now;
            }
    state(solidOnGlacier, "SolidSnowStorage_onGlacier", kSolidOnGlacier);
    state(liquidOnGlacier, "LiquidSnowStorage_onGlacier", kLiquidOnGlacier);
    state(totalOnGlacier, "TotalSnowStorage_onGlacier", kTotalOnGlacier);
    if (isEnergyBalanceMethod(method)) {
        // Temperatures of the snow on the glacier: read as they were (nodata:
        // no snow, unknown), else bound or created (0: unknown).
        const auto bindOrCreateInSubbasins = [&](SnowGrid& grid, const char* name, const std::string& file, int code) {
            if (const int index = findGrid(name, false)) {
                grid.grid = gridTable[index].grid;
                return;
            }
            inSubbasins(grid.owned, name, file, code);
            grid.grid = grid.owned.get();
        };
        for (auto [grid, name, k] : {std::tuple{&surfTempOnGlacier, "surftemp_onGlacier", kSurfTempOnGlacier},
                                     std::tuple{&snowTempOnGlacier, "snowtemp_onGlacier", kSnowTempOnGlacier}}) {
            if (fromFiles) {
                grid->owned.read(*this, name, f[k], c[k], false);
                grid->grid = grid->owned.get();
            } else {
                bindOrCreateInSubbasins(*grid, name, f[k], c[k]);
            }
        }
        bindOrCreateInSubbasins(energyOnGlacier, "EnergyBalance_onGlacier", "EnergyBalance_onGlacier", 0);
    }
    fractionOld.create(*this, "GlacierizedCellsOld", "GlacierizedCellsOld", 0, nodata);
    codesOld.create(*this, "GlacierCodesOld", "GlacierCodesOld", 0, nodata);
    for (int r = 1; r <= nrows; ++r)
        for (int col = 1; col <= ncols; ++col) {
            fractionOld[r][col] = glacierGrid[r][col];
            codesOld[r][col] = glacierCodes[r][col];
        }
    inSubbasins(meltOnGlacier, "SnowMelt_onGlacier", f[kMeltOnGlacier], c[kMeltOnGlacier]);
    inSubbasins(evaporationOnGlacier, "SnowEvaporation_onGlacier", f[kEvaporationOnGlacier],
                c[kEvaporationOnGlacier]);
    firnToIce.assign(static_cast<std::size_t>(subbasinCount) + 1, 0.0);

    GlacierGeometrySettings s;
    s.nrows = nrows;
    s.ncols = ncols;
    s.nodata = nodata;
    s.cellSize = cellsize;
    s.numElevBands = numElevBands;
    s.extraWeightFactorBand0 = extraWeightFactorBand0;
    s.VAscaling = VAscaling;
    s.VAexponent = VAexponent;
    s.relSizeNewGlacier = relSizeNewGlacier;
    s.subbasin = subbasinGrid;
    s.elevation = elevationModel;
    s.fraction = glacierGrid;
    s.code = glacierCodes;
    s.fractionOld = fractionOld.get();
    s.codeOld = codesOld.get();
    s.massBalance = massBalance.get();
    s.oldMassBalance = oldMassBalance.get();
    s.firn = firnGrid.get();
    s.firnStack = &firnStack;
    geometry = std::make_unique<GlacierGeometry>(s, diagnostics);
    geometry->buildGlacierList();
}

// Firn of the start: the same in every layer, growing with elevation, in
// the glacierized cells of the subbasins; elsewhere every layer and
// "firn_WE_stack" are nodata (no firn there to speak of).
void SnowModel::createFirnStack() {
    firnStack.allocate(nrows, ncols, std::max(firnLevels, 0));
    firnGrid.create(*this, "firn_WE_stack", dynamicNames_[kFirnStack], dynamicCodes_[kFirnStack], nodata);
    for (int r = 1; r <= nrows; ++r)
        for (int col = 1; col <= ncols; ++col) {
            double* layers = firnStack.cell(r, col);
            if (!glacierCellOfSubbasin(r, col)) {
                std::fill(layers, layers + firnStack.levels() + 1, nodata);
                continue;
            }
            const double layer = initialFirnLayer(elevationModel[r][col], firnBase, deltaFirnPer100m);
            for (int i = 1; i <= firnStack.levels(); ++i) layers[i] = layer;
            layers[0] = layer * firnStack.levels();
            firnGrid[r][col] = layers[0];
        }
}

// The firn stack of an earlier run; its number of layers is the file's.
// Layer 0 is taken as it stands ("firn_WE_stack"); missing firn in the
// layers of a glacierized cell is no firn, elsewhere the layers stay as
// read, nodata too.
void SnowModel::readFirnStack() {
    Stack read = nullptr;
    firnLevels = readStack(dynamicNames_[kFirnStack], read, true);
    firnStack.allocate(nrows, ncols, firnLevels);
    for (int r = 1; r <= nrows; ++r)
        for (int col = 1; col <= ncols; ++col) {
            double* layers = firnStack.cell(r, col);
            layers[0] = read[r][col][0];
            const bool glacier = glacierCellOfSubbasin(r, col);
            for (int i = 1; i <= firnLevels; ++i)
                layers[i] = read[r][col][i] == nodata && glacier ? 0.0 : read[r][col][i];
        }
    freeMatrix3d(read, 1, nrows);
    firnGrid.create(*this, "firn_WE_stack", dynamicNames_[kFirnStack], dynamicCodes_[kFirnStack], nodata);
    for (int r = 1; r <= nrows; ++r)
        for (int col = 1; col <= ncols; ++col) firnGrid[r][col] = firnStack.cell(r, col)[0];
}

bool SnowModel::glacierCellOfSubbasin(int r, int c) const {
    return subbasinGrid[r][c] > nodata && glacierGrid[r][c] > 0.0;
}

// Glacierized and glacier-free area of each subbasin [relative cell areas];
// a subbasin with glacier area is a glacier subbasin from then on.
void SnowModel::countGlacierAreas() {
    const std::size_t n = static_cast<std::size_t>(subbasinCount) + 1;
    glacierArea.assign(n, 0.0);
    glacierFreeArea.assign(n, 0.0);
    for (int r = 1; r <= nrows; ++r)
        for (int c = 1; c <= ncols; ++c) {
            const int z = subbasinAt(r, c);
            if (z <= 0) continue;
            const double w = relCellArea && relCellArea[r][c] > nodata ? relCellArea[r][c] : 1.0;
            const double g = clipFraction(glacierGrid[r][c]);
            glacierArea[static_cast<std::size_t>(z)] += w * g;
            glacierFreeArea[static_cast<std::size_t>(z)] += w * (1.0 - g);
            if (g > 0.0) glacierSubbasin[static_cast<std::size_t>(z)] = 1;
        }
}

// A partly glacierized cell: rain and snow fall on both parts; each snow
// cover melts by the degree-day factor of snow (method 11), with radiation
// (12) or by the snow method (13). The free part's outflow goes to "snowcover_outflow" as a depth over
// the cell; the glacier part's to the snow outflow storage of its subbasin.
// Firn and ice melt once the glacier part is free of snow; firn melt beyond
// the firn is ice melt.
void SnowModel::stepDynamicGlacierCell(std::size_t k, int r, int c, double T, double P, double g,
                                                SnowCellState& s) {
    double& gs = solidOnGlacier[r][c];
    double& gl = liquidOnGlacier[r][c];
    const double n = stepsPerDay;
    const double radiation = glacierRadiation ? glacierRadiation[r][c] : 0.0;
    const double warmth = T - T0;
    double freeMelt = 0.0, Mg = 0.0;
    if (glacierMethod == 13) {
        // Both snow covers by the snow method; the glacier part takes the
        // partition of the free part's call.
        SnowCellState onGlacier;
        onGlacier.solid = gs;
        onGlacier.liquid = gl;
        const bool energy = isEnergyBalanceMethod(method);
        if (energy) {
            s.snowTemperature = snowTemperature[r][c];
            s.surfaceTemperature = surfaceTemperature[r][c];
            if (snowEvaporation) s.sublimation = snowEvaporation[r][c];
            onGlacier.snowTemperature = snowTempOnGlacier[r][c];
            onGlacier.surfaceTemperature = surfTempOnGlacier[r][c];
            onGlacier.sublimation = evaporationOnGlacier[r][c];
        }
        double snowfall = 0.0, rainfall = 0.0;
        double freeSublimated = 0.0, glacierSublimated = 0.0;  // [mm over the part]
        const auto bothParts = [&](double temperatureOfPart, double a, bool deposition) {
            freeMelt += computeCellSnow(r, c, temperatureOfPart, a, false, deposition, s);
            freeSublimated += s.sublimated;
            onGlacier.snowfall = s.snowfall;
            onGlacier.rainfall = s.rainfall;
            Mg += computeCellSnow(r, c, temperatureOfPart, a, true, false, onGlacier);
            glacierSublimated += onGlacier.sublimated;
            snowfall += a * s.snowfall;
            rainfall += a * s.rainfall;
        };
        if (timeStepMinutes <= 720.0) {
            bothParts(T, 1.0, true);
        } else {
            bothParts(temperatureNight[r][c], nightShare, true);
            bothParts(T, daylightShare, false);
        }
        snowfallGrid[r][c] = snowfall;
        rainfallGrid[r][c] = rainfall;
        gs = onGlacier.solid;
        gl = onGlacier.liquid;
        if (energy) {
            snowTemperature[r][c] = s.snowTemperature;
            surfaceTemperature[r][c] = s.surfaceTemperature;
            if (snowEvaporation) snowEvaporation[r][c] = s.sublimation;
            snowTempOnGlacier[r][c] = onGlacier.snowTemperature;
            surfTempOnGlacier[r][c] = onGlacier.surfaceTemperature;
            // The water the glacier's snow lost to the air in this step (the
            // glacier mass balance subtracts it).
            evaporationOnGlacier[r][c] = glacierSublimated;
        }
        sublimated[k] = (1.0 - g) * freeSublimated + g * glacierSublimated;
    } else {
        const double f = snowFractionAt(T, T0R, transzone);
        snowfallGrid[r][c] = f * P;
        rainfallGrid[r][c] = (1.0 - f) * P;
        s.solid += f * P;
        s.liquid += (1.0 - f) * P;
        gs += f * P;
        gl += (1.0 - f) * P;
        const auto snowMelt = [&](double storage) {
            if (!(T > T0) || !(storage > 0.0)) return 0.0;
            return glacierMethod == 11 ? warmth * DDFsnow / n : (MF / n + radiation * snowRadiationOfStep) * warmth;
        };
        freeMelt = snowMelt(total[r][c]);
        Mg = snowMelt(totalOnGlacier[r][c]);
    }
    const bool melting = std::min(freeMelt, s.solid) > 0.0;
    const double out = (1.0 - g) * meltAndDrainSnow(freeMelt, CWH, s.solid, s.liquid);
    outflow[r][c] = out;
    if (melting) meltOutflow[r][c] = out;
    Mg = std::min(Mg, gs);
    meltOnGlacier[r][c] = meltAndDrainSnow(Mg, CWH, gs, gl);
    glacierSnowMelt[k] = meltOnGlacier[r][c];
    if (!(T > T0) || gs > 0.0) return;
    double* layers = firnStack.cell(r, c);
    if (layers[0] > 0.0) {
        const double F = (glacierMethod == 11 ? warmth * DDFfirn / n
                                              : (MF / n + radiation * snowRadiationOfStep) * warmth) - Mg;
        if (F > 0.0) {
            double ice = 0.0;
            meltFromFirn[r][c] += meltFirnLayers(layers, firnStack.levels(), F, nodata, ice);
            meltFromIce[r][c] += ice;
            firnGrid[r][c] = layers[0];
        }
        return;
    }
    const double debris = debrisGrid && debrisGrid[r][c] > nodata + 1.0 ? debrisGrid[r][c] : 1.0;
    const double D = debris * debrisFactor;
    const double ice = (glacierMethod == 11 ? D * DDFice * warmth / n
                                            : (MF / n + radiation * iceRadiationOfStep) * D * warmth) - Mg;
    meltFromIce[r][c] = std::max(ice, 0.0);
}

// Statistics of a model cell with a subbasin and the glacier mass balance:
// the melt of the glacier part enters with the weight g of that part.
void SnowModel::addDynamicGlacierStatistics(std::size_t k, int r, int c) {
    const int z = cellSubbasin[k];
    const double g = clipFraction(glacierGrid[r][c]);
    const double snow = glacierSnowMelt[k];
    const double firn = meltFromFirn[r][c];
    const double ice = meltFromIce[r][c];
    // Snow melt on firn counts as firn melt.
    const double phi = firnGrid[r][c] > 0.0 ? 1.0 : 0.0;
    const auto add = [&](Statistic s, double value) {
        statistics[s].addCell(r, c, z, value, g);
        statistics[s].addCell(r, c, z, 0.0, 1.0 - g);
    };
    add(kFirnMelt, phi * snow + firn);
    add(kIceMelt, ice);
    add(kGlacierSnowMelt, (1.0 - phi) * snow);
    statistics[kSnowWithoutGlaciers].addCell(r, c, cellZone[k], solid[r][c] + liquid[r][c], 1.0 - g);
    statistics[kSnowWithoutGlaciers].addCell(r, c, cellZone[k], 0.0, g);
    const std::size_t zi = static_cast<std::size_t>(z);
    const double w = cellWeight[k];
    subbasinWeight[zi] += w;
    if (!(g > 0.0)) {
        statistics[kFirnWater].addCell(r, c, z, 0.0, 1.0);
        statistics[kMassBalanceSubbasin].addCell(r, c, z, 0.0, 1.0);
        return;
    }
    inFirn[zi] += w * g * (phi * snow + firn);
    inIce[zi] += w * g * ice;
    inSnow[zi] += w * g * (1.0 - phi) * snow;
    massBalance[r][c] += rainfallGrid[r][c] + snowfallGrid[r][c] - snow - firn - ice - evaporationOnGlacier[r][c];
    add(kFirnWater, firnGrid[r][c]);
    add(kMassBalanceSubbasin, massBalance[r][c]);
    statistics[kMassBalanceGlacier].addCell(r, c, z, massBalance[r][c], g);
}

// The evaluation day: surplus snow of glacier cells goes onto the glacier,
// the glacier's snow becomes firn and the oldest firn ice; deep snow on free
// cells makes new glacier; then the geometry follows the mass balance.
void SnowModel::evaluateGlacierMassBalance() {
    const double M = maxSnowPackToCreateGlacier;
    const int L = firnStack.levels();
    std::size_t k = 0;
    for (const CellRun& run : cells.runs())
        for (int c = run.first; c <= run.last; ++c, ++k) {
            const int r = run.row;
            const int z = cellSubbasin[k];
            if (z <= 0) continue;
            const double W = glacierGrid[r][c];
            SnowParts free{solid[r][c], liquid[r][c], solid[r][c] + liquid[r][c]};
            SnowParts onGlacier{solidOnGlacier[r][c], liquidOnGlacier[r][c],
                                solidOnGlacier[r][c] + liquidOnGlacier[r][c]};
            double* layers = firnStack.cell(r, c);
            if (W > 0.0) {
                moveSnowOntoGlacier(W, M, free, onGlacier, massBalance[r][c]);
                if (W >= 1.0) free = SnowParts{};  // no free part
                codesOld[r][c] = glacierCodes[r][c];
                const double toIce = shiftFirnLayers(layers, L, onGlacier.total);
                firnToIce[static_cast<std::size_t>(z)] += cellWeight[k] * clipFraction(W) * toIce;
            } else if (free.total > M) {
                // Code 0 is no glacier either: the cell joins a neighbour or
                // starts a glacier.
                if (!(glacierCodes[r][c] > 0.0))
                    glacierCodes[r][c] = -1.0;
                else
                    codesOld[r][c] = glacierCodes[r][c];
                glacierGrid[r][c] = fractionOld[r][c] = relSizeNewGlacier;
                onGlacier = free;
                double gmb = 0.0;
                moveSnowOntoGlacier(relSizeNewGlacier, M, free, onGlacier, gmb);
                // The new glacier part has no firn yet (nodata layers of a
                // cell without glacier become empty ones).
                for (int i = 1; i <= L; ++i) layers[i] = 0.0;
                shiftFirnLayers(layers, L, onGlacier.total);
                massBalance[r][c] = oldMassBalance[r][c] = layers[0];
            } else {
                continue;
            }
            firnGrid[r][c] = layers[0];
            solid[r][c] = free.solid;
            liquid[r][c] = free.liquid;
            total[r][c] = free.solid + free.liquid;
            solidOnGlacier[r][c] = liquidOnGlacier[r][c] = totalOnGlacier[r][c] = 0.0;
        }
    std::vector<double> before;
    before.reserve(k);
    cells.forEach([&](int r, int c) { before.push_back(clipFraction(glacierGrid[r][c])); });
    const std::vector<double> areaBefore = glacierArea;
    const std::vector<double> freeBefore = glacierFreeArea;
    geometry->updateGlacierGeometry();
    geometry->redistributeLostGlacierMass();
    writeEntry(diagnostics, "DEBUG: glaciers changed, updating glaicerlist now...");
    keepWaterOfChangedFractions(before);
    countGlacierAreas();
    // The outflow storages keep their water, W x Q, under the new share W.
    for (int l = 1; l <= subbasinCount; ++l) {
        const std::size_t z = static_cast<std::size_t>(l);
        const double W0 = areaBefore[z] + freeBefore[z] > 0.0 ? areaBefore[z] / (areaBefore[z] + freeBefore[z]) : 0.0;
        const double sum = glacierArea[z] + glacierFreeArea[z];
        const double W1 = sum > 0.0 ? glacierArea[z] / sum : 0.0;
        if (W1 > 0.0) {
            for (double* Q : {&Qice[z], &Qfirn[z], &Qsnow[z]}) *Q *= W0 / W1;
        } else if (W0 > 0.0) {
            // The last glacier area went: the storages drain under the old share.
            glacierArea[z] = areaBefore[z];
            glacierFreeArea[z] = freeBefore[z];
        }
    }
    for (int r = 1; r <= nrows; ++r)
        for (int c = 1; c <= ncols; ++c) {
            if (!(subbasinGrid[r][c] > nodata)) continue;
            if (glacierGrid[r][c] > 0.0)
                oldMassBalance[r][c] = massBalance[r][c];
            else
                massBalance[r][c] = oldMassBalance[r][c] = 0.0;
        }
}

// Snow of the free part and firn of the glacier part are depths over their
// parts: where the glacierized fraction changed from g0 to g1 they are
// rescaled so that the water of the cell stays. Free snow of a cell that
// became all glacier turns into firn; firn of a cell that lost its glacier
// stays on the ground as snow.
void SnowModel::keepWaterOfChangedFractions(const std::vector<double>& before) {
    const int L = firnStack.levels();
    std::size_t k = 0;
    for (const CellRun& run : cells.runs())
        for (int c = run.first; c <= run.last; ++c, ++k) {
            const int r = run.row;
            const double g0 = before[k];
            const double g1 = clipFraction(glacierGrid[r][c]);
            if (g0 == g1) continue;
            double* layers = firnStack.cell(r, c);
            const double freeWater = (1.0 - g0) * (solid[r][c] + liquid[r][c]);
            const double firnWater = g0 * layers[0];
            double firnDepth = g1 > 0.0 ? firnWater / g1 : 0.0;
            double freeDepth = g1 < 1.0 ? freeWater / (1.0 - g1) : 0.0;
            if (g1 >= 1.0) firnDepth += freeWater;
            if (g1 <= 0.0) freeDepth += firnWater;
            const double freeScale = solid[r][c] + liquid[r][c] > 0.0 ? freeDepth / (solid[r][c] + liquid[r][c]) : 0.0;
            if (solid[r][c] + liquid[r][c] > 0.0) {
                solid[r][c] *= freeScale;
                liquid[r][c] *= freeScale;
            } else {
                solid[r][c] = freeDepth;
                liquid[r][c] = 0.0;
            }
            total[r][c] = solid[r][c] + liquid[r][c];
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
            firnGrid[r][c] = g1 > 0.0 ? layers[0] : 0.0;
        }
}
