// The soil step: the vertical balance of every cell, then per subbasin the
// direct flow through the flow-travel-time zones and its linear store,
// interflow, baseflow, delayed baseflow and the new mean deficit; and the
// water that follows the root zones changed at the day's end.
#include <cmath>
#include <cstdio>

#include "controlfile/soil_entry.h"
#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/hydrology/glacier_subbasins.h"
#include "framework/run/run_files.h"
#include "soil/soil_model.h"

// Moves water between the active and the inactive part of the soil for each listed change. The
// values of a cell are gathered into a RootZoneCell, shiftRootZone works on that copy, and the
// result is written back to the grids the next soilStep starts from.
void SoilModel::shiftRootZoneWater(const RootZoneChanges& changes) {
    if (moduleSwitch == 0) return;
    for (const RootZoneChange& change : changes) {
        const int r = change.row, c = change.column;
        RootZoneCell cell{grids_.soilStorage[r][c],          grids_.nFK[r][c], state_.inactiveFieldCapacity[r][c],
                          state_.inactiveSoilMoisture[r][c], state_.SSP[r][c], state_.SBold[r][c]};
        // On false nothing is written back, so the six grids keep their values for this cell. The
        // capacity passed is 0 where the soil type is not in the table.
        if (!shiftRootZone(cell, change.depthBefore, change.depthAfter, capacityPerMetre(r, c), services.run.nodata))
            continue;
        grids_.soilStorage[r][c] = cell.SB;
        grids_.nFK[r][c] = cell.nFK;
        state_.inactiveFieldCapacity[r][c] = cell.IFC;
        state_.inactiveSoilMoisture[r][c] = cell.ISM;
        state_.SSP[r][c] = cell.SSP;
        state_.SBold[r][c] = cell.SBold;
    }
}

// The field capacity of the soil per metre of root depth [mm/m], FCap
// [vol-%] x 10, as the control file's reader derives the root zone's
// "available_soil_moisture" from the root depth of layer 1; 0 where the cell
// has no soil type of the table.
double SoilModel::capacityPerMetre(int r, int c) const {
    if (!tables_.soil || !grids_.soilTypes) return 0.0;
    const double position = grids_.soilTypes[r][c];
    // Entry 0 of the table carries the number of soil types in its code. With 12 types, 12.7
    // passes and is cut to index 12, while 13.0 is refused. The negated test also refuses NaN,
    // which would otherwise reach the cast to int.
    if (!(position >= 1.0 && position < tables_.soil[0].getCode() + 1.0)) return 0.0;
    // One metre of soil is 1000 mm deep, so 1 vol-% holds 10 mm: an FCap of 30 gives 300 mm/m.
    return tables_.soil[static_cast<int>(position)].getFCap() * 10.0;
}

void SoilModel::timeStep(StepDate date) {
    if (moduleSwitch == 0) return;
    Submodel::timeStep(date);
    soilStep();
}

// The order is fixed: startStep clears the sums and copies the old mean deficit, stepCells fills
// the sums, stepSubbasins turns them into outflows and the new mean, and endStatistics reads those
// results.
void SoilModel::soilStep() {
    startStep();
    stepCells();
    stepSubbasins();
    endStatistics();
}

void SoilModel::startStep() {
    // Subbasins are numbered from 1, so entry 0 stays unused and the arrays are one longer than
    // the count.
    const std::size_t size = static_cast<std::size_t>(subbasins_.count) + 1;
    // Per-step sums per subbasin (weighted): deficit, interflow, drainage, QBB recharge.
    sdSum_.assign(size, 0.0);
    interflowSum_.assign(size, 0.0);
    drainageSum_.assign(size, 0.0);
    rechargeSum_.assign(size, 0.0);
    // Must run before stepCells adds the new direct runoff. What a cell of zone 1 adds afterwards
    // is read by stepSubbasins in this same step.
    state_.zones.shift();
    for (SubmodelStatistic& statistic : statistics_) statistic.resetStep();

    subbasinValues_.resize(size);
    for (std::size_t z = 1; z < size; ++z) {
        SoilSubbasin& p = subbasinValues_[z];
        // The mean deficit left by the previous step. All cells of the subbasin work with this
        // value, because state_.SDmean is not rewritten until stepSubbasins.
        p.SDmean = state_.SDmean[z];
        p.m = parameters_->subbasins.m[z];
        p.Kkorr = parameters_->subbasins.Kkorr[z];
        p.SHmax = parameters_->subbasins.SHmax[z];
        p.kQI = parameters_->subbasins.k_ELS_QI[z];
        p.alpha = parameters_->subbasins.alpha[z];
        p.Pgrenz = parameters_->subbasins.Pgrenz[z];
        p.Rrueck = parameters_->subbasins.Rrueck[z];
        p.QDsnow = parameters_->subbasins.QDsnow[z];
        p.delayedBaseflow = parameters_->delayedBaseflow();
    }
}

void SoilModel::stepCells() {
    const std::vector<SoilSubbasin>& subbasin = subbasinValues_;
    // Position in the cell table, which follows the order of the runs. It advances in the loop
    // header together with the column, so the early continue for glacier and lake cells keeps it
    // in step.
    std::size_t k = 0;
    for (const CellRun& run : cells_.cells.runs()) {
        const int r = run.row;
        double* const sb = grids_.soilStorage[r];
        double* const nfk = grids_.nFK[r];
        double* const sd = state_.SD[r];
        double* const suz = state_.SUZ[r];
        double* const sif = state_.SIF[r];
        double* const ism = state_.inactiveSoilMoisture[r];
        double* const ifc = state_.inactiveFieldCapacity[r];
        double* const ssp = state_.SSP[r];
        double* const sbOld = state_.SBold[r];
        double* const ti = grids_.topographicIndex[r];
        double* const ks = grids_.Ks[r];
        double* const input = grids_.input[r];
        double* const direct = grids_.directflow[r];
        double* const inter = grids_.interflow[r];
        double* const peak = grids_.peakflow[r];
        double* const excessRow = grids_.infiltrationExcess ? grids_.infiltrationExcess[r] : nullptr;
        for (int s : {kSUZ, kSIF, kSB}) statisticRows_[s] = statistics_[s].rowSums(r);
        const auto add = [&](int s, int c, int z, double value) {
            ZoneStatistic::addToRow(statisticRows_[s], c, z, value, 1.0);
        };
        for (int c = run.first; c <= run.last; ++c, ++k) {
            const int z = cells_.subbasin[k];
            const double w = cells_.weight[k];
            FlowTimeZone& zone = state_.zones.zone(z, cells_.zone[k]);
            if (cells_.noSoil[k]) {
                // Glacier and lake cells: their water is the snow model's or the
                // routing's. The saturated zone below keeps its local deficit in
                // the subbasin mean, so the mean does not jump.
                if (excessRow) excessRow[c] = 0.0;
                direct[c] = peak[c] = inter[c] = suz[c] = sd[c] = sif[c] = 0.0;
                sb[c] = sbOld[c] = ism[c] = ifc[c] = ssp[c] = 1.0;
                if (grids_.stabilityOn) grids_.stabilityIndex[r][c] = 0.0;
                // Local deficit as mean minus topographic index, while the sd grid shows 0 here.
                // With a mean of 40, an index of 5 and a weight of 0.01 the cell adds 0.35.
                sdSum_[static_cast<std::size_t>(z)] += (state_.SDmean[static_cast<std::size_t>(z)] - ti[c]) * w;
                zone.n += 1.0;
                // The area counts although no direct runoff is added to sx, so stepSubbasins
                // spreads the runoff of the zone over these cells too.
                zone.RelCellSum += w;
                add(kSUZ, c, z, 0.0);
                add(kSIF, c, z, 0.0);
                add(kSB, c, z, 1.0);
                continue;
            }
            const SoilSubbasin& p = subbasin[static_cast<std::size_t>(z)];
            // For example, a porosity of 0.2, a root depth of 1.5 m and an Rrueck of 0.5 give 0.2
            // x 1000 x 1.5 x 0.5 = 150 mm.
            const double G =
                cells_.fillablePorosity[k] * 1000.0 * deepestRoot(r, c) * p.Rrueck;  // capillary reach [mm]
            SoilCell cell{sb[c], suz[c], sif[c], sd[c], ism[c], ifc[c], ssp[c], sbOld[c]};
            const bool onSnow = grids_.solidSnow && grids_.solidSnow[r][c] > 10.0;
            // Works on the local copy in cell, which is written back below. Without a snow grid
            // the cell counts as free of snow, and without an infiltration excess grid the excess
            // is 0.
            const SoilCellFlows f =
                stepSoilCell(cell, p, nfk[c], ti[c], ks[c], G, input[c], onSnow, excessRow ? excessRow[c] : 0.0);
            // Throws, so the grids of this cell keep their values from before the step, while
            // cells handled earlier already hold the new ones.
            if (f.capillaryFailure) reportCapillaryFailure(r, c, cell, nfk[c], G);
            sb[c] = cell.SB;
            suz[c] = cell.SUZ;
            sif[c] = cell.SIF;
            sd[c] = cell.SD;
            ism[c] = cell.ISM;
            ifc[c] = cell.IFC;
            ssp[c] = cell.SSP;
            sbOld[c] = cell.SBold;
            const std::size_t zi = static_cast<std::size_t>(z);
            sdSum_[zi] += cell.SD * w;
            interflowSum_[zi] += f.interflow * w;
            drainageSum_[zi] += f.drainage * w;
            rechargeSum_[zi] += f.recharge * w;
            zone.sx += f.direct * w;
            zone.n += 1.0;
            zone.RelCellSum += w;
            direct[c] = f.direct;
            inter[c] = f.interflow;
            // Keeps the largest direct flow of the cell so far; the step does not reset it for
            // soil cells.
            if (f.direct > peak[c]) peak[c] = f.direct;
            if (grids_.stabilityOn)
                grids_.stabilityIndex[r][c] = stabilityIndexAt(r, c, cells_.fillablePorosity[k], cell.SD);
            add(kSUZ, c, z, cell.SUZ);
            add(kSIF, c, z, cell.SIF);
            add(kSB, c, z, cell.SB);
        }
    }
}

// Layer 1 is taken as it is, even if it holds nodata, and at least one layer must exist. Further
// layers count only above the nodata value.
double SoilModel::deepestRoot(int r, int c) const {
    double Rmax = grids_.rootDepth[0][r][c];
    for (std::size_t layer = 1; layer < grids_.rootDepth.size(); ++layer)
        if (grids_.rootDepth[layer][r][c] > services.run.nodata) Rmax = std::max(Rmax, grids_.rootDepth[layer][r][c]);
    return Rmax;
}

// Reads grids that are needed only for the stability index, so stepCells calls it only while
// stabilityOn is set, with the deficit the cell has after its step.
double SoilModel::stabilityIndexAt(int r, int c, double fillablePorosity, double SD) const {
    return slopeStabilityIndex(grids_.slopeAngle[r][c], grids_.soilDepth[r][c], grids_.wetSoilDensity[r][c],
                               grids_.frictionAngle[r][c], grids_.soilCohesion[r][c], grids_.rootCohesion[r][c],
                               fillablePorosity, SD);
}

void SoilModel::stepSubbasins() {
    const double dt = timeStepMinutes;
    for (int z = 1; z <= subbasins_.count; ++z) {
        const std::size_t zi = static_cast<std::size_t>(z);
        const double W = subbasins_.weight[zi];
        // Zone 1 is the water that reaches the outlet in this step, including what its own cells
        // added in stepCells.
        const FlowTimeZone& arriving = state_.zones.zone(z, 1);
        // Without weight (relative areas 0) the subbasin keeps its state.
        if (arriving.RelCellSum > 0.0) {
            state_.QDinflow[zi] = arriving.sx / arriving.RelCellSum;
            // Share of the old outflow that remains after one step; k_ELS_QD must be in minutes
            // like dt. With dt = k, A is 0.368, so an inflow of 10 and an old QD of 2 give 0.632 x
            // 10 + 0.368 x 2 = 7.06.
            const double A = std::exp(-dt / parameters_->subbasins.k_ELS_QD[zi]);
            state_.QD[zi] = (1.0 - A) * state_.QDinflow[zi] + A * state_.QD[zi];
        }
        // Guards the divisions by W below. A subbasin skipped here also keeps its runoff entry,
        // which endStatistics still reads.
        if (!(W > 0.0)) continue;
        state_.QI[zi] = interflowSum_[zi] / W;
        state_.drainageMean[zi] = drainageSum_[zi] / W;
        // Uses the mean deficit from before this step, so it must precede the update of SDmean
        // below. A deficit of 40 with m = 20 and Q0 = 5 gives 5 x exp(-2) = 0.68; a wetter
        // subbasin yields more.
        state_.QB[zi] = std::exp(-state_.SDmean[zi] / parameters_->subbasins.m[zi]) * subbasins_.Q0[zi];
        if (parameters_->delayedBaseflow()) {
            state_.QBBrechargeMean[zi] = rechargeSum_[zi] / W;
            const double B = std::exp(-dt / parameters_->subbasins.k_ELS_QBB[zi]);
            state_.QBB[zi] = (1.0 - B) * state_.QBBrechargeMean[zi] + B * state_.QBB[zi];
        } else {
            // The recharge must be 0 here because the deficit balance below adds it under either
            // method.
            state_.QBB[zi] = state_.QBBrechargeMean[zi] = 0.0;
        }
        // Water leaving the saturated zone raises the deficit and drainage from above lowers it. A
        // cell mean of 40 with QB 0.68, drainage 1.2 and recharge 0.3 becomes 39.78.
        state_.SDmean[zi] = sdSum_[zi] / W + state_.QB[zi] - state_.drainageMean[zi] + state_.QBBrechargeMean[zi];
        // A glacier subbasin's entry holds the outflow of its glacier storages,
        // written by the snow model's post-step earlier in this step; the
        // runoff of its soil cells joins it.
        const double soilRunoff = state_.QI[zi] + state_.QD[zi] + state_.QB[zi] + state_.QBB[zi];
        // Adding is right only where the snow model has set the entry anew in this step; elsewhere
        // the entry still holds the previous step's runoff and must be overwritten.
        if ((subbasins_.glacier[zi] && grids_.snowWritesGlacierRunoff) || grids_.snowWritesAllRunoff)
            grids_.runoff[0][z] += soilRunoff;
        else
            grids_.runoff[0][z] = soilRunoff;
    }
}

// Closes the step's statistics. The subbasin values are added here, while SUZ, SIF and SB were
// already summed cell by cell in stepCells, so endStep must come last for all of them.
void SoilModel::endStatistics() {
    for (int z = 1; z <= subbasins_.count; ++z) {
        const std::size_t zi = static_cast<std::size_t>(z);
        statistics_[kQD].addSubbasin(z, state_.QD[zi]);
        // The interflow and baseflow statistics are nested sums, not single flows: with QI 1.0, QB
        // 0.7 and QBB 0.2, kQI gets 1.9, kQB 0.9 and kQBB 0.2.
        statistics_[kQI].addSubbasin(z, state_.QI[zi] + state_.QB[zi] + state_.QBB[zi]);
        statistics_[kQB].addSubbasin(z, state_.QBB[zi] + state_.QB[zi]);
        statistics_[kQBB].addSubbasin(z, state_.QBB[zi]);
        statistics_[kQg].addSubbasin(z, grids_.runoff[0][z]);
        statistics_[kSD].addSubbasin(z, state_.SDmean[zi]);
    }
    for (int s : {kQD, kQI, kQB, kQBB, kQg, kSUZ, kSIF, kSD, kSB})
        statistics_[static_cast<std::size_t>(s)].endStep(services.currentDate);
    for (OwnedGrid* grid : {&state_.SUZ, &state_.SIF, &state_.SSP, &state_.SD, &grids_.directflow, &grids_.interflow,
                            &state_.inactiveSoilMoisture, &state_.inactiveFieldCapacity})
        services.accumulateOutputGrids(grid->index(), 1, false);
}

// Never returns: it writes the dump to the diagnostics, appends it to modell.log and throws
// kCapillaryError. If the log cannot be opened, the run fails with kLogFileOpen instead, after the
// diagnostics entry is out.
void SoilModel::reportCapillaryFailure(int row, int column, const SoilCell& cell, double nfk, double G) {
    // Recomputed from the cell for the dump: a deficit of 60 mm and a reach of 150 mm give 0.6.
    const double s = 1.0 - cell.SD / G;
    writeEntry(diagnostics, "FATAL: Fehler bei Kapillarflow in Zelle ", row, ",", column, "dump: SSPneu = ", s,
               ", kapillarflow = ", 0.0, " \n      SSP[", row, "][", column, "] = ", cell.SSP, ", nFK[", row, "][",
               column, "] = ", nfk, "\n      SB[", row, "][", column, "]  = ", cell.SB, ", SD[", row, "][", column,
               "] = ", cell.SD, "\n");
    std::FILE* log = std::fopen(outputTarget("modell.log", "soil log", RunFileKind::Other, true).c_str(), "a");
    if (!log) failWithEntry(diagnostics, exit_code::kLogFileOpen, "FATAL: error opening log file modell.log");
    std::fprintf(log, "\nFehler bei Kapillarflow in Zelle %d, %d\n", row, column);
    std::fprintf(log,
                 "dump: SSPneu = %lf, kapillarflow = %lf \n      SSP[%d][%d] = %lf, nFK[%d][%d] = %lf\n      "
                 "SB[%d][%d]  = %lf, SD[%d][%d] = %lf\n\n",
                 s, 0.0, row, column, cell.SSP, row, column, nfk, row, column, cell.SB, row, column, cell.SD);
    // Closed before the throw, since unwinding does not close a plain FILE pointer and buffered
    // text could be lost.
    std::fclose(log);
    throw exit_code::kCapillaryError;
}
