// The second half of the snow step: snow slides, statistics, the outflow
// storages of glacier subbasins and the output grids.
#include <algorithm>
#include <cmath>
#include <string>

#include "framework/diagnostics_entry.h"
#include "snow/dynamic_glacier_cell.h"
#include "snow/snow_model.h"

void SnowModel::finishSnowStep(int hour, int day, int month, int year) {
    if (!isOn() || active == 0) return;
    if (isSlideMethod(method)) slideSnow();
    addStatistics();
    if (glacierGrid) routeGlacierOutflow();
    if (dynamicGlaciers) {
        if (!evaluationDay_) evaluationDay_.emplace(GMBEvalDay, GMBEvalMonth, timeStepMinutes / 60.0, hourShift);
        std::string missed;
        const bool due = evaluationDay_->isEvaluationStep(hour, day, month, year, missed);
        if (!missed.empty()) writeEntry(diagnostics, missed);
        if (due) evaluateGlacierMassBalance();
    }
    writeOutputs();
}

// Snow slides from the highest cell down: a share slideMassFrac of the
// snow of a cell at least minSlideSlope steep leaves it together with the
// snow passing through, split over its neighbours of the same zone by the
// slide fractions; each neighbour keeps up to its maximum deposition and
// passes the rest on. Snow that reaches a cell visited before (or a cell
// without outlet) stays there. Mass is only moved, never lost.
void SnowModel::slideSnow() {
    const auto inCatchment = [&](int r, int c) { return zoneGrid[r][c] > nodata; };
    for (int r = 1; r <= nrows; ++r)
        for (int c = 1; c <= ncols; ++c) {
            const double value = inCatchment(r, c) ? 0.0 : nodata;
            deposition[r][c] = inputMass[r][c] = mobileMass[r][c] = value;
        }
    const int dr[5] = {0, -1, 0, 0, 1};
    const int dc[5] = {0, 0, -1, 1, 0};
    for (int row = 1; row <= nrows; ++row)
        for (int col = 1; col <= ncols; ++col) {
            if (!inCatchment(row, col)) continue;
            const int r = static_cast<int>(elevationOrderRow[row][col]);
            const int c = static_cast<int>(elevationOrderColumn[row][col]);
            double w[5] = {};
            double p = 0.0;
            for (int i = 1; i <= 4; ++i) {
                const int nr = r + dr[i];
                const int nc = c + dc[i];
                if (nr < 1 || nr > nrows || nc < 1 || nc > ncols || !inCatchment(nr, nc) ||
                    zoneGrid[nr][nc] != zoneGrid[r][c])
                    continue;
                w[i] = slideFraction[static_cast<std::size_t>(i)][r][c];
                p += w[i];
            }
            const double t = total[r][c];
            if (t > 0.0 && slopeAngle[r][c] >= minSlideSlope) {
                inputMass[r][c] = t * slideMassFrac;
                const double remaining = t - inputMass[r][c];
                liquid[r][c] = liquid[r][c] / t * remaining;
                solid[r][c] = remaining - liquid[r][c];
                total[r][c] = remaining;
            }
            const double moving = inputMass[r][c] + mobileMass[r][c];
            if (!(p > 0.0)) {
                mobileMass[r][c] = moving;
                continue;
            }
            mobileMass[r][c] = 0.0;
            for (int i = 1; i <= 4; ++i) {
                if (!(w[i] > 0.0)) continue;
                const int nr = r + dr[i];
                const int nc = c + dc[i];
                const double x = w[i] / p * moving + deposition[nr][nc];
                if (maxDeposition[nr][nc] >= x) {
                    deposition[nr][nc] = x;
                } else {
                    mobileMass[nr][nc] += x - maxDeposition[nr][nc];
                    deposition[nr][nc] = maxDeposition[nr][nc];
                }
            }
        }
    for (int r = 1; r <= nrows; ++r)
        for (int c = 1; c <= ncols; ++c) {
            if (!inCatchment(r, c)) continue;
            const double arriving = deposition[r][c] + mobileMass[r][c];
            const double t = total[r][c];
            if (t > 0.0) {
                const double share = liquid[r][c] / t;
                total[r][c] = t + arriving;
                liquid[r][c] = share * total[r][c];
                solid[r][c] = total[r][c] - liquid[r][c];
            } else {
                liquid[r][c] = 0.0;
                solid[r][c] = total[r][c] = arriving;
            }
        }
}

void SnowModel::addStatistics() {
    const bool energy = isEnergyBalanceMethod(method);
    const bool slides = isSlideMethod(method);
    if (glacierGrid)
        for (std::vector<double>* sums : {&inIce, &inFirn, &inSnow, &subbasinWeight})
            std::fill(sums->begin(), sums->end(), 0.0);
    // Without a statistic and glaciers there is nothing to sum.
    const bool summing = glacierGrid || std::any_of(statistics.begin(), statistics.end(),
                                                    [](const SubmodelStatistic& s) { return s.exists(); });
    static const std::vector<CellRun> none;
    std::size_t k = 0;
    for (const CellRun& run : summing ? cells.runs() : none) {
        const int r = run.row;
        for (std::size_t s = 0; s < statistics.size(); ++s) statisticRows[s] = statistics[s].rowSums(r);
        for (int c = run.first; c <= run.last; ++c, ++k) {
            const int zone = cellZone[k];
            const auto add = [&](Statistic s, double value) {
                ZoneStatistic::addToRow(statisticRows[s], c, zone, value, 1.0);
            };
            add(kTotal, solid[r][c] + liquid[r][c]);
            add(kOutflow, outflow[r][c]);
            add(kMeltOutflow, meltOutflow[r][c]);
            add(kDays, snowDays[r][c]);
            add(kAge, snowAge[r][c]);
            add(kSnowfall, snowfallGrid[r][c]);
            add(kRainfall, rainfallGrid[r][c]);
            add(kAlbedo, albedo[r][c]);
            if (energy) {
                if (snowTemperature[r][c] > nodata + 1.0) add(kSnowTemperature, snowTemperature[r][c]);
                if (surfaceTemperature[r][c] > nodata + 1.0) add(kSurfaceTemperature, surfaceTemperature[r][c]);
            }
            if (slides) {
                add(kInputMass, inputMass[r][c]);
                add(kMobileMass, mobileMass[r][c]);
                add(kDeposition, deposition[r][c]);
            }
            if (permafrost) add(kThawDepth, thawDepth[r][c]);
            const int z = cellSubbasin[k];
            if (!glacierGrid || z <= 0) continue;
            if (dynamicGlaciers) {
                addDynamicGlacierStatistics(k, r, c);
                continue;
            }
            const double firn = meltFromFirn[r][c];
            const double ice = meltFromIce[r][c];
            const double snow = glacierSnowMelt[k];
            // Glacier cells are glacier as a whole: weight 1, the others add 0.
            const bool glacier = cellGlacier[k] != 0;
            statistics[kFirnMelt].addCell(r, c, z, glacier ? firn : 0.0, 1.0);
            statistics[kIceMelt].addCell(r, c, z, glacier ? ice : 0.0, 1.0);
            statistics[kGlacierSnowMelt].addCell(r, c, z, glacier ? snow : 0.0, 1.0);
            const std::size_t zi = static_cast<std::size_t>(z);
            const double w = cellWeight[k];
            subbasinWeight[zi] += w;
            if (!glacier) continue;
            inFirn[zi] += w * firn;
            inIce[zi] += w * ice;
            inSnow[zi] += w * snow;
        }
    }
    for (int s = kOutflow; s < kStatisticCount; ++s)
        if (s != kGlacierTotal)
            statistics[static_cast<std::size_t>(s)].endStep(currentYear, currentMonth, currentDay, currentHour);
}

// The three linear outflow storages (ice, firn, snow on the glacier) of every
// glacier subbasin take the step's melt of its glacier cells, as depths over
// the glacierized area, and release W x (Qice + Qfirn + Qsnow) as a depth
// over the subbasin into its runoff entry.
void SnowModel::routeGlacierOutflow() {
    for (int l = 1; l <= subbasinCount; ++l) {
        const std::size_t z = static_cast<std::size_t>(l);
        const double weight = subbasinWeight[z];
        glacierOutflow[z] = 0.0;
        if (!glacierSubbasin[z]) {
            statistics[kGlacierTotal].setZoneMean(l, 0.0);
            // With dynamic glaciers the soil model adds to every entry: a
            // subbasin may gain glacier at any evaluation.
            if (dynamicGlaciers && runoff) runoff[0][l] = 0.0;
            continue;
        }
        const double area = glacierArea[z] + glacierFreeArea[z];
        const double W = area > 0.0 ? glacierArea[z] / area : 0.0;
        if (W > 0.0 && weight > 0.0) {
            const auto recess = [&](double& Q, double k, double input) {
                const double e = std::exp(-1.0 / k);
                Q = (1.0 - e) * input / weight / W + e * Q;
            };
            recess(Qice[z], kice_els, inIce[z]);
            recess(Qfirn[z], kfirn_els, inFirn[z]);
            recess(Qsnow[z], ksnow_els, inSnow[z]);
        } else if (!(W > 0.0)) {
            Qice[z] = Qfirn[z] = Qsnow[z] = 0.0;
        }
        glacierOutflow[z] = (Qice[z] + Qfirn[z] + Qsnow[z]) * W;
        statistics[kGlacierTotal].setZoneMean(l, glacierOutflow[z]);
        // The glacier part of the subbasin's runoff; the soil model adds the
        // runoff of its soil cells in its step, which follows.
        if (runoff) runoff[0][l] = glacierOutflow[z];
    }
    statistics[kGlacierTotal].endStep(currentYear, currentMonth, currentDay, currentHour);
}

void SnowModel::writeOutputs() {
    for (const SnowGrid* grid : {&total, &solid, &liquid, &snowDays, &snowAge})
        if (grid->owned.index()) accumulateOutputGrids(grid->owned.index(), 1, false);
    for (const OwnedGrid* grid : {&snowfallGrid, &rainfallGrid, &outflow, &meltOutflow})
        accumulateOutputGrids(grid->index(), 1, false);
    if (isSlideMethod(method))
        for (const OwnedGrid* grid : {&inputMass, &mobileMass, &deposition})
            accumulateOutputGrids(grid->index(), 1, false);
    if (isEnergyBalanceMethod(method))
        for (const SnowGrid* grid : {&snowTemperature, &surfaceTemperature})
            if (grid->owned.index()) accumulateOutputGrids(grid->owned.index(), 1, false);
    if (glacierGrid)
        for (const OwnedGrid* grid : {&meltFromFirn, &meltFromIce}) accumulateOutputGrids(grid->index(), 1, false);
    if (!dynamicGlaciers) return;
    writeCurrentStack(firnGrid.index(), 0, 0);
    for (const OwnedGrid* grid :
         {&massBalance, &oldMassBalance, &solidOnGlacier, &liquidOnGlacier, &totalOnGlacier, &meltOnGlacier})
        accumulateOutputGrids(grid->index(), 1, false);
    if (isEnergyBalanceMethod(method))
        for (const SnowGrid* grid : {&surfTempOnGlacier, &snowTempOnGlacier})
            if (grid->owned.index()) accumulateOutputGrids(grid->owned.index(), 1, false);
    accumulateOutputGrids(evaporationOnGlacier.index(), 1, false);
}
