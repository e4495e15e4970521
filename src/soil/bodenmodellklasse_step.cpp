// The soil step: the vertical balance of every cell, then per subbasin the
// direct flow through the flow-travel-time zones and its linear store,
// interflow, baseflow, delayed baseflow and the new mean deficit; and the
// water that follows the root zones changed at the day's end.
#include <cmath>
#include <cstdio>

#include "framework/diagnostics_entry.h"
#include "framework/glacier_subbasins.h"
#include "soil/bodenmodellklasse.h"

// Works on a copy of six grid values per changed cell. When shiftRootZone returns false the copy
// is dropped and the grids keep their values; otherwise all six are written back together. The
// brace initialisation is positional, so its order must match the members of RootZoneCell.
void bodenmodellklasse::shiftRootZoneWater(const RootZoneChanges& changes) {
    if (moduleSwitch == 0) return;
    for (const RootZoneChange& change : changes) {
        const int r = change.row, c = change.column;
        RootZoneCell cell{soilStorage[r][c], nFK[r][c], inactiveFieldCapacity[r][c], inactiveSoilMoisture[r][c],
                          SSP[r][c], SBold[r][c]};
        if (!shiftRootZone(cell, change.depthBefore, change.depthAfter, nodata)) continue;
        soilStorage[r][c] = cell.SB;
        nFK[r][c] = cell.nFK;
        inactiveFieldCapacity[r][c] = cell.IFC;
        inactiveSoilMoisture[r][c] = cell.ISM;
        SSP[r][c] = cell.SSP;
        SBold[r][c] = cell.SBold;
    }
}

void bodenmodellklasse::timeStep(int hour, int day, int month, int year) {
    if (moduleSwitch == 0) return;
    teilmodellklasse::timeStep(hour, day, month, year);
    soilStep();
}

// Runs one step in a fixed order: sums cleared, zones shifted, subbasin values copied, cells
// stepped, subbasin flows formed, statistics closed. The cells fill the sums that stepSubbasins
// divides by the subbasin weight. Vectors have subbasinCount + 1 entries because subbasin indices
// start at 1.
void bodenmodellklasse::soilStep() {
    const std::size_t size = static_cast<std::size_t>(subbasinCount) + 1;
    // Per-step sums per subbasin (weighted): deficit, interflow, drainage, QBB recharge.
    sdSum.assign(size, 0.0);
    interflowSum.assign(size, 0.0);
    drainageSum.assign(size, 0.0);
    rechargeSum.assign(size, 0.0);
    // Must precede stepCells, which adds this step's direct flow to the zones. Flow added to zone
    // 1 is then read by stepSubbasins in the same step.
    zones.shift();
    for (SubmodelStatistic& statistic : statistics) statistic.resetStep();

    setSubbasinValues();
    stepCells();
    stepSubbasins();
    endStatistics();
}

void bodenmodellklasse::setSubbasinValues() {
    const std::size_t size = static_cast<std::size_t>(subbasinCount) + 1;
    std::vector<SoilSubbasin>& subbasin = subbasinValues;
    subbasin.resize(size);
    for (std::size_t z = 1; z < size; ++z) {
        SoilSubbasin& p = subbasin[z];
        // The mean deficit from the end of the previous step: stepSubbasins replaces SDmean only
        // after all cells are done, so every cell of a subbasin sees the same value.
        p.SDmean = SDmean[z];
        p.m = parameters.m[z];
        p.Kkorr = parameters.Kkorr[z];
        p.SHmax = parameters.SHmax[z];
        p.kQI = parameters.k_ELS_QI[z];
        p.alpha = parameters.alpha[z];
        p.Pgrenz = parameters.Pgrenz[z];
        p.Rrueck = parameters.Rrueck[z];
        p.QDsnow = parameters.QDsnow[z];
        p.delayedBaseflow = method == 2;
    }
}

// Steps the cells run by run, each run being a stretch of columns in one row. k counts on across
// the runs and indexes cellSubbasin, cellZone, cellWeight, cellFillablePorosity and cellNoSoil, so
// it has to advance for every cell, skipped ones included; the loop header does this even after
// continue.
void bodenmodellklasse::stepCells() {
    const std::vector<SoilSubbasin>& subbasin = subbasinValues;
    std::size_t k = 0;
    for (const CellRun& run : cells.runs()) {
        const int r = run.row;
        double* const sb = soilStorage[r];
        double* const nfk = nFK[r];
        double* const sd = SD[r];
        double* const suz = SUZ[r];
        double* const sif = SIF[r];
        double* const ism = inactiveSoilMoisture[r];
        double* const ifc = inactiveFieldCapacity[r];
        double* const ssp = SSP[r];
        double* const sbOld = SBold[r];
        double* const ti = topographicIndex[r];
        double* const ks = Ks[r];
        double* const input = inputGrid[r];
        double* const direct = directflow[r];
        double* const inter = interflow[r];
        double* const peak = peakflow[r];
        double* const excessRow = infiltrationExcess ? infiltrationExcess[r] : nullptr;
        // Only these three statistics are summed cell by cell, so add may be called with these
        // indices only. The others receive one value per subbasin in endStatistics.
        for (int s : {kSUZ, kSIF, kSB}) statisticRows[s] = statistics[s].rowSums(r);
        const auto add = [&](int s, int c, int z, double value) {
            zonalstatistic::addToRow(statisticRows[s], c, z, value, 1.0);
        };
        for (int c = run.first; c <= run.last; ++c, ++k) {
            const int z = cellSubbasin[k];
            const double w = cellWeight[k];
            FlowTimeZone& zone = zones.zone(z, cellZone[k]);
            if (cellNoSoil[k]) {
                // Glacier and lake cells: their water is the snow model's or the
                // routing's. The saturated zone below keeps its local deficit in
                // the subbasin mean, so the mean does not jump.
                if (excessRow) excessRow[c] = 0.0;
                direct[c] = peak[c] = inter[c] = suz[c] = sd[c] = sif[c] = 0.0;
                sb[c] = sbOld[c] = ism[c] = ifc[c] = ssp[c] = 1.0;
                if (stabilityOn) stabilityIndex[r][c] = 0.0;
                // The sum gets the local deficit although the SD grid shows 0. With SDmean 40 mm,
                // ti 15 mm and weight 0.5 it adds (40 - 15) x 0.5 = 12.5.
                sdSum[static_cast<std::size_t>(z)] += (SDmean[static_cast<std::size_t>(z)] - ti[c]) * w;
                zone.n += 1.0;
                // The weight counts although no direct flow is added, which keeps the zone mean
                // related to its whole area. A lake cell and a soil cell of weight 0.5 each, the
                // latter with 4 mm direct flow, give 2 / 1 = 2 mm.
                zone.RelCellSum += w;
                add(kSUZ, c, z, 0.0);
                add(kSIF, c, z, 0.0);
                add(kSB, c, z, 1.0);
                continue;
            }
            // Deepest root depth over the layers; further layers without data are passed over.
            // Depths 0.4, nodata and 0.9 m give 0.9 m.
            double Rmax = rootDepth[0][r][c];
            for (std::size_t layer = 1; layer < rootDepth.size(); ++layer)
                if (rootDepth[layer][r][c] > nodata) Rmax = std::max(Rmax, rootDepth[layer][r][c]);
            const SoilSubbasin& p = subbasin[static_cast<std::size_t>(z)];
            // The factor 1000 turns metres into millimetres: porosity 0.1, Rmax 0.8 m and Rrueck
            // 0.5 give 40 mm.
            const double G = cellFillablePorosity[k] * 1000.0 * Rmax * p.Rrueck;  // capillary reach [mm]
            SoilCell cell{sb[c], suz[c], sif[c], sd[c], ism[c], ifc[c], ssp[c], sbOld[c]};
            const bool onSnow = solidSnow && solidSnow[r][c] > 10.0;
            const SoilCellFlows f =
                stepSoilCell(cell, p, nfk[c], ti[c], ks[c], G, input[c], onSnow, excessRow ? excessRow[c] : 0.0);
            // The report throws, so a failed cell is not written back: its grids still hold the
            // values from before the step, while cells handled earlier are already updated.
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
            sdSum[zi] += cell.SD * w;
            interflowSum[zi] += f.interflow * w;
            drainageSum[zi] += f.drainage * w;
            rechargeSum[zi] += f.recharge * w;
            zone.sx += f.direct * w;
            zone.n += 1.0;
            zone.RelCellSum += w;
            direct[c] = f.direct;
            inter[c] = f.interflow;
            // Keeps the highest direct flow over the steps, so it is not cleared at the start of a
            // step.
            if (f.direct > peak[c]) peak[c] = f.direct;
            // Uses the deficit after this step's balance, so it has to follow stepSoilCell.
            if (stabilityOn)
                stabilityIndex[r][c] = slopeStabilityIndex(slopeAngle[r][c], soilDepth[r][c], wetSoilDensity[r][c],
                                                           frictionAngle[r][c], soilCohesion[r][c],
                                                           rootCohesion[r][c], cellFillablePorosity[k], cell.SD);
            add(kSUZ, c, z, cell.SUZ);
            add(kSIF, c, z, cell.SIF);
            add(kSB, c, z, cell.SB);
        }
    }
}

// Turns the weighted cell sums into subbasin means, passes direct flow and delayed baseflow
// through their linear stores, and updates the mean deficit and the runoff array.
void bodenmodellklasse::stepSubbasins() {
    const double dt = timeStepMinutes;
    for (int z = 1; z <= subbasinCount; ++z) {
        const std::size_t zi = static_cast<std::size_t>(z);
        const double W = subbasinWeight[zi];
        const FlowTimeZone& arriving = zones.zone(z, 1);
        // Without weight (relative areas 0) the subbasin keeps its state.
        if (arriving.RelCellSum > 0.0) {
            QDinflow[zi] = arriving.sx / arriving.RelCellSum;
            // Share of the old outflow that remains after one step; k_ELS_QD must be in minutes
            // like dt. With dt = k = 60, A is about 0.368, so an inflow of 2 and an old QD of 1
            // give about 1.63.
            const double A = std::exp(-dt / parameters.k_ELS_QD[zi]);
            QD[zi] = (1.0 - A) * QDinflow[zi] + A * QD[zi];
        }
        // W is the divisor below. Without a positive weight the deficit, the other flows and the
        // runoff entry stay untouched; the negated test also catches NaN.
        if (!(W > 0.0)) continue;
        QI[zi] = interflowSum[zi] / W;
        drainageMean[zi] = drainageSum[zi] / W;
        // Needs the deficit from before the step, so it comes ahead of the SDmean update. With
        // SDmean 40, m 20 and Q0 5 the result is 5 x exp(-2), about 0.68 mm.
        QB[zi] = std::exp(-SDmean[zi] / parameters.m[zi]) * Q0[zi];
        if (method == 2) {
            QBBrechargeMean[zi] = rechargeSum[zi] / W;
            const double B = std::exp(-dt / parameters.k_ELS_QBB[zi]);
            QBB[zi] = (1.0 - B) * QBBrechargeMean[zi] + B * QBB[zi];
        } else {
            // Zeros let the deficit and runoff formulas below serve both methods.
            QBB[zi] = QBBrechargeMean[zi] = 0.0;
        }
        // Baseflow and QBB recharge raise the deficit, drainage lowers it. A cell mean of 40 with
        // QB 0.68, drainage 0.5 and no recharge becomes 40.18 mm.
        SDmean[zi] = sdSum[zi] / W + QB[zi] - drainageMean[zi] + QBBrechargeMean[zi];
        // A glacier subbasin's entry holds the outflow of its glacier storages,
        // written by the snow model's post-step earlier in this step; the
        // runoff of its soil cells joins it.
        const double soilRunoff = QI[zi] + QD[zi] + QB[zi] + QBB[zi];
        // snowWritesAllRunoff extends the adding to subbasins without glacier cells. Where neither
        // case holds, the entry still carries the previous step's runoff and must be overwritten.
        if ((glacierSubbasin[zi] && snowWritesGlacierRunoff) || snowWritesAllRunoff)
            runoff[0][z] += soilRunoff;
        else
            runoff[0][z] = soilRunoff;
    }
}

void bodenmodellklasse::endStatistics() {
    for (int z = 1; z <= subbasinCount; ++z) {
        const std::size_t zi = static_cast<std::size_t>(z);
        statistics[kQD].addSubbasin(z, QD[zi]);
        // The statistics are cumulative: kQI takes interflow plus both baseflows, kQB both
        // baseflows. QI 1.0, QB 0.5 and QBB 0.2 are recorded as 1.7 and 0.7, so these series must
        // not be added up.
        statistics[kQI].addSubbasin(z, QI[zi] + QB[zi] + QBB[zi]);
        statistics[kQB].addSubbasin(z, QBB[zi] + QB[zi]);
        statistics[kQBB].addSubbasin(z, QBB[zi]);
        statistics[kQg].addSubbasin(z, runoff[0][z]);
        statistics[kSD].addSubbasin(z, SDmean[zi]);
    }
    // Closes the step for all nine, hence after the subbasin values above and the cell sums from
    // stepCells.
    for (int s : {kQD, kQI, kQB, kQBB, kQg, kSUZ, kSIF, kSD, kSB})
        statistics[static_cast<std::size_t>(s)].endStep(currentYear, currentMonth, currentDay, currentHour);
    for (OwnedGrid* grid : {&SUZ, &SIF, &SSP, &SD, &directflow, &interflow, &inactiveSoilMoisture,
                            &inactiveFieldCapacity})
        accumulateOutputGrids(grid->index(), 1, false);
}

// Never returns to the cell loop: it writes the cell's values to the diagnostics and to
// modell.log, then throws. The cell passed in is the one after stepSoilCell, not the grid content.
void bodenmodellklasse::reportCapillaryFailure(int row, int column, const SoilCell& cell, double nfk, double G) {
    // Recomputed here for the dump only; SD 30 mm with a reach G of 40 mm gives 0.25.
    const double s = 1.0 - cell.SD / G;
    writeEntry(diagnostics, "FATAL: Fehler bei Kapillarflow in Zelle ", row, ",", column, "dump: SSPneu = ", s,
               ", kapillarflow = ", 0.0, " \n      SSP[", row, "][", column, "] = ", cell.SSP, ", nFK[", row, "][",
               column, "] = ", nfk, "\n      SB[", row, "][", column, "]  = ", cell.SB, ", SD[", row, "][", column,
               "] = ", cell.SD, "\n");
    std::FILE* log = std::fopen("modell.log", "a");
    // If the log cannot be opened, the run ends with kLogError instead of kCapillaryError; the
    // diagnostics entry is written by then.
    if (!log) failWithEntry(diagnostics, kLogError, "FATAL: error opening log file modell.log");
    std::fprintf(log, "\nFehler bei Kapillarflow in Zelle %d, %d\n", row, column);
    std::fprintf(log,
                 "dump: SSPneu = %lf, kapillarflow = %lf \n      SSP[%d][%d] = %lf, nFK[%d][%d] = %lf\n      "
                 "SB[%d][%d]  = %lf, SD[%d][%d] = %lf\n\n",
                 s, 0.0, row, column, cell.SSP, row, column, nfk, row, column, cell.SB, row, column, cell.SD);
    // Closed by hand before the throw, since a plain FILE pointer is not released when the stack
    // unwinds.
    std::fclose(log);
    throw kCapillaryError;
}
