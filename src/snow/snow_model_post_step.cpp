// The second half of the snow step: snow slides, statistics, the outflow
// storages of glacier subbasins and the output grids.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "framework/diagnostics/diagnostics_entry.h"
#include "snow/dynamic_glacier_cell.h"
#include "snow/snow_model.h"

void SnowModel::finishSnowStep(StepDate date) {
    if (!isOn() || active == 0) return;
    const SnowParameters& p = *parameters_;
    if (p.slides()) slideSnow();
    addStatistics();
    if (grids_.glaciers.glacier) routeGlacierOutflow();
    if (p.glacier.dynamic()) {
        std::optional<GlacierEvaluationDay>& evaluationDay = state_.glacier.evaluationDay;
        if (!evaluationDay)
            evaluationDay.emplace(p.glacier.GMBEvalDay, p.glacier.GMBEvalMonth, timeStepMinutes / 60.0,
                                  services.period.hourShift);
        std::string missed;
        const bool due = evaluationDay->isEvaluationStep(date, missed);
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
    const SnowParameters& parameters = *parameters_;
    SnowSlideGrids& slides = grids_.slides;
    SnowState& s = state_;
    OwnedGrid &deposition = slides.deposition, &inputMass = slides.inputMass, &mobileMass = slides.mobileMass;
    const OwnedGrid& maxDeposition = slides.maxDeposition;
    SnowGrid &total = s.total, &solid = s.solid, &liquid = s.liquid;
    const auto inCatchment = [&](int r, int c) { return zoneGrid[r][c] > services.run.nodata; };
    for (int r = 1; r <= services.run.nrows; ++r)
        for (int c = 1; c <= services.run.ncols; ++c) {
            const double value = inCatchment(r, c) ? 0.0 : services.run.nodata;
            deposition[r][c] = inputMass[r][c] = mobileMass[r][c] = value;
        }
    const int dr[5] = {0, -1, 0, 0, 1};
    const int dc[5] = {0, 0, -1, 1, 0};
    for (int row = 1; row <= services.run.nrows; ++row)
        for (int col = 1; col <= services.run.ncols; ++col) {
            if (!inCatchment(row, col)) continue;
            const int r = static_cast<int>(slides.elevationOrderRow[row][col]);
            const int c = static_cast<int>(slides.elevationOrderColumn[row][col]);
            double w[5] = {};
            double p = 0.0;
            for (int i = 1; i <= 4; ++i) {
                const int nr = r + dr[i];
                const int nc = c + dc[i];
                if (nr < 1 || nr > services.run.nrows || nc < 1 || nc > services.run.ncols || !inCatchment(nr, nc) ||
                    zoneGrid[nr][nc] != zoneGrid[r][c])
                    continue;
                w[i] = slides.fraction[static_cast<std::size_t>(i)][r][c];
                p += w[i];
            }
            const double t = total[r][c];
            if (t > 0.0 && slides.slopeAngle[r][c] >= parameters.minSlideSlope) {
                inputMass[r][c] = t * parameters.slideMassFrac;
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
    for (int r = 1; r <= services.run.nrows; ++r)
        for (int c = 1; c <= services.run.ncols; ++c) {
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
    const SnowParameters& p = *parameters_;
    const SnowState& state = state_;
    const SnowGrids& g = grids_;
    const bool energy = p.energyBalance();
    const bool slides = p.slides();
    if (g.glaciers.glacier)
        for (std::vector<double>* sums : {&inIce_, &inFirn_, &inSnow_, &subbasinWeight_})
            std::fill(sums->begin(), sums->end(), 0.0);
    // Without a statistic and glaciers there is nothing to sum.
    const bool summing = g.glaciers.glacier || std::any_of(statistics_.begin(), statistics_.end(),
                                                           [](const SubmodelStatistic& s) { return s.exists(); });
    static const std::vector<CellRun> none;
    std::size_t k = 0;
    for (const CellRun& run : summing ? cells_.runs() : none) {
        const int r = run.row;
        for (std::size_t s = 0; s < statistics_.size(); ++s) statisticRows_[s] = statistics_[s].rowSums(r);
        for (int c = run.first; c <= run.last; ++c, ++k) {
            const int zone = cellZone_[k];
            const auto add = [&](Statistic s, double value) {
                ZoneStatistic::addToRow(statisticRows_[s], c, zone, value, 1.0);
            };
            add(kTotal, state.solid[r][c] + state.liquid[r][c]);
            add(kOutflow, g.outflow[r][c]);
            add(kMeltOutflow, g.meltOutflow[r][c]);
            add(kDays, state.snowDays[r][c]);
            add(kAge, state.snowAge[r][c]);
            add(kSnowfall, g.snowfall[r][c]);
            add(kRainfall, g.rainfall[r][c]);
            add(kAlbedo, g.albedo[r][c]);
            if (energy) {
                if (state.snowTemperature[r][c] > services.run.nodata + 1.0)
                    add(kSnowTemperature, state.snowTemperature[r][c]);
                if (state.surfaceTemperature[r][c] > services.run.nodata + 1.0)
                    add(kSurfaceTemperature, state.surfaceTemperature[r][c]);
            }
            if (slides) {
                add(kInputMass, g.slides.inputMass[r][c]);
                add(kMobileMass, g.slides.mobileMass[r][c]);
                add(kDeposition, g.slides.deposition[r][c]);
            }
            if (p.permafrost.on) add(kThawDepth, g.permafrost.thawDepth[r][c]);
            const int z = cellSubbasin_[k];
            if (!g.glaciers.glacier || z <= 0) continue;
            if (p.glacier.dynamic()) {
                addDynamicGlacierStatistics(k, r, c);
                continue;
            }
            addGlacierStatistics(k, r, c, z);
        }
    }
    for (int s = kOutflow; s < kStatisticCount; ++s)
        if (s != kGlacierTotal) statistics_[static_cast<std::size_t>(s)].endStep(services.currentDate);
}

// Statistics of a model cell of subbasin z with static glaciers and the
// inputs of the glacier storages.
void SnowModel::addGlacierStatistics(std::size_t k, int r, int c, int z) {
    SnowGlacierGrids& glaciers = grids_.glaciers;
    const double firn = glaciers.meltFromFirn[r][c];
    const double ice = glaciers.meltFromIce[r][c];
    const double snow = glacierSnowMelt_[k];
    // Glacier cells are glacier as a whole: weight 1, the others add 0.
    const bool glacier = cellGlacier_[k] != 0;
    statistics_[kFirnMelt].addCell(r, c, z, glacier ? firn : 0.0, 1.0);
    statistics_[kIceMelt].addCell(r, c, z, glacier ? ice : 0.0, 1.0);
    statistics_[kGlacierSnowMelt].addCell(r, c, z, glacier ? snow : 0.0, 1.0);
    const std::size_t zi = static_cast<std::size_t>(z);
    const double w = cellWeight_[k];
    subbasinWeight_[zi] += w;
    if (!glacier) return;
    inFirn_[zi] += w * firn;
    inIce_[zi] += w * ice;
    inSnow_[zi] += w * snow;
}

// The three linear outflow storages (ice, firn, snow on the glacier) of every
// glacier subbasin take the step's melt of its glacier cells, as depths over
// the glacierized area, and release W x (Qice + Qfirn + Qsnow) as a depth
// over the subbasin into its runoff entry.
void SnowModel::routeGlacierOutflow() {
    const GlacierParameters& p = parameters_->glacier;
    SnowState& s = state_;
    const Grid runoff = grids_.runoff;
    for (int l = 1; l <= subbasins_.count; ++l) {
        const std::size_t z = static_cast<std::size_t>(l);
        const double weight = subbasinWeight_[z];
        if (!s.glacierSubbasin[z]) {
            statistics_[kGlacierTotal].setZoneMean(l, 0.0);
            // With dynamic glaciers the soil model adds to every entry: a
            // subbasin may gain glacier at any evaluation.
            if (p.dynamic() && runoff) runoff[0][l] = 0.0;
            continue;
        }
        const double area = s.glacierArea[z] + s.glacierFreeArea[z];
        const double W = area > 0.0 ? s.glacierArea[z] / area : 0.0;
        if (W > 0.0 && weight > 0.0) {
            const auto recess = [&](double& Q, double k, double input) {
                const double e = std::exp(-1.0 / k);
                Q = (1.0 - e) * input / weight / W + e * Q;
            };
            recess(s.Qice[z], p.kice_els, inIce_[z]);
            recess(s.Qfirn[z], p.kfirn_els, inFirn_[z]);
            recess(s.Qsnow[z], p.ksnow_els, inSnow_[z]);
        } else if (!(W > 0.0)) {
            s.Qice[z] = s.Qfirn[z] = s.Qsnow[z] = 0.0;
        }
        // Of the step [subbasin mean mm].
        const double outflow = (s.Qice[z] + s.Qfirn[z] + s.Qsnow[z]) * W;
        statistics_[kGlacierTotal].setZoneMean(l, outflow);
        // The glacier part of the subbasin's runoff; the soil model adds the
        // runoff of its soil cells in its step, which follows.
        if (runoff) runoff[0][l] = outflow;
    }
    statistics_[kGlacierTotal].endStep(services.currentDate);
}

void SnowModel::writeOutputs() {
    DynamicGlacierState& glacierState = state_.glacier;
    SnowGlacierGrids& glaciers = grids_.glaciers;
    const SnowParameters& p = *parameters_;
    const SnowState& s = state_;
    const SnowGrids& g = grids_;
    for (const SnowGrid* grid : {&s.total, &s.solid, &s.liquid, &s.snowDays, &s.snowAge})
        if (grid->owned.index()) services.accumulateOutputGrids(grid->owned.index(), 1, false);
    for (const OwnedGrid* grid : {&g.snowfall, &g.rainfall, &g.outflow, &g.meltOutflow})
        services.accumulateOutputGrids(grid->index(), 1, false);
    if (p.slides())
        for (const OwnedGrid* grid : {&g.slides.inputMass, &g.slides.mobileMass, &g.slides.deposition})
            services.accumulateOutputGrids(grid->index(), 1, false);
    if (p.energyBalance())
        for (const SnowGrid* grid : {&s.snowTemperature, &s.surfaceTemperature})
            if (grid->owned.index()) services.accumulateOutputGrids(grid->owned.index(), 1, false);
    if (glaciers.glacier)
        for (const OwnedGrid* grid : {&glaciers.meltFromFirn, &glaciers.meltFromIce})
            services.accumulateOutputGrids(grid->index(), 1, false);
    if (!p.glacier.dynamic()) return;
    services.writeCurrentStack(glacierState.firnGrid.index());
    for (const OwnedGrid* grid : {&glacierState.massBalance, &glacierState.oldMassBalance, &glacierState.solidOnGlacier,
                                  &glacierState.liquidOnGlacier, &glacierState.totalOnGlacier, &glaciers.meltOnGlacier})
        services.accumulateOutputGrids(grid->index(), 1, false);
    if (p.energyBalance())
        for (const SnowGrid* grid : {&glacierState.surfTempOnGlacier, &glacierState.snowTempOnGlacier})
            if (grid->owned.index()) services.accumulateOutputGrids(grid->owned.index(), 1, false);
    services.accumulateOutputGrids(glaciers.evaporationOnGlacier.index(), 1, false);
}
