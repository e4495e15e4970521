/*
 * Sets up the soil model and gives the other parts access to it: control lines, parameters and
 * input grids become the state from which the first step starts. The constructor runs setUp, which
 * reads the section in line order, checks the cells, creates the grids, converts units in place
 * and lays out per-cell tables. Subbasins are numbered from 1 and 0 means none, so the
 * per-subbasin arrays have count + 1 entries. After the set-up, connect chooses the input grid,
 * and finishRun writes the warm-start section.
 */
#include "soil/soil_model.h"

#include <cmath>
#include <exception>

#include "controlfile/soil_entry.h"
#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/diagnostics/failure_code.h"
#include "framework/hydrology/glacier_subbasins.h"
#include "framework/run/application_parts.h"
#include "framework/text/section_rows.h"
#include "framework/text/value_range.h"
#include "soil/soil_definitions.h"

namespace {

// The state grids with a name line and a write code, in the order of the section.
enum StateGrid { kSDGrid, kSUZGrid, kSIFGrid, kISMGrid, kIFCGrid, kSSPGrid, kQDGrid, kQIGrid, kStateGridCount };

// Indexed by the same s as statisticLines in readControlLines, so both lists need the same order,
// with kQBB as index 3.
const char* const kStatisticTitles[SoilModel::kStatisticCount] = {
    "gebildeter Direktabfluss in mm je Zone (QD)",
    "gebildeter Interflow in mm je Zone (Summe aus QBB, QB und QI)",
    "gebildeter schneller Basisabfluss in mm je Zone (Summe aus QBB und QB)",
    "gebildeter verzoegerter Basisabfluss in mm je Zone (QBB)",
    "gebildeter Gesamtabfluss in mm je Zone (Summe aus QBB, QB, QI und QD)",
    "Bodenspeicher in 1/1 je Zone ",
    "Drainspeicher in mm je Zone ",
    "Interflowspeicher in mm je Zone ",
    "Saettigungsdefizit in mm je Zone  "};

}  // namespace

SoilModel::SoilModel(DiagnosticsStream* diagnostics, const HandOverSettings& settings, const ParameterTables& tables,
                     StatisticFileRecord* statisticRecords, int statisticRecordCount)
    : Submodel(diagnostics, settings, "soil_model", true), tables_(tables) {
    // With the module off nothing is built and parameters_ stays null, which is why
    // getStorageFileName and others test moduleSwitch before they use the members.
    if (moduleSwitch == 0) return;
    // On failure the destructor will not run: free what the set-up made.
    constructOrRelease(
        diagnostics, [&] { setUp(statisticRecords, statisticRecordCount); }, [&] { releaseAll(); });
}

SoilModel::~SoilModel() { releaseAll(); }

// Serves both the destructor and a set-up that failed halfway, so each release has to cope with an
// object not yet made. It must run once per object, because the runoff pointer is not cleared
// after the matrix is freed.
void SoilModel::releaseAll() {
    // Deleting a statistic writes its pending rows; it never throws.
    for (SubmodelStatistic& statistic : statistics_) statistic.reset();
    grids_.peakflow.release();
    grids_.interflow.release();
    grids_.directflow.release();
    state_.SD.release();
    state_.SUZ.release();
    state_.SIF.release();
    state_.inactiveSoilMoisture.release();
    state_.inactiveFieldCapacity.release();
    state_.SSP.release();
    state_.SBold.release();
    // The bounds have to repeat those of the matrix call in convertAndStart, so subbasins_.count
    // must not change after the allocation.
    if (grids_.runoff) freeMatrix(grids_.runoff, 0, 1, 0, subbasins_.count + 1);
}

// The order matters. The ranking comes first since cellSubbasinAt needs its code table. checkCells
// builds the cell list that the later steps walk over, and has to see Ks and the topographic index
// before convertAndStart changes their units. The parameters must exist before createStateGrids
// and convertAndStart, and the flow-time zones and lake codes before buildCellTables.
void SoilModel::setUp(StatisticFileRecord* statisticRecords, int statisticRecordCount) {
    std::string names[kStateGridCount + 1];  // and the peakflow grid
    int codes[kStateGridCount] = {};
    std::string statisticNames[kStatisticCount];
    int statisticCodes[kStatisticCount] = {};
    const int method = readControlLines(names, codes, statisticNames, statisticCodes);

    ZoneRanking ranking;
    rankModuleZones(grids_.subbasinCodes, ranking);
    subbasins_.count = ranking.zoneCount;
    subbasins_.codeToSubbasin = ranking.codeToZone;
    subbasins_.records = ranking.zones;
    grids_.lookUp(services, tables_);
    checkCells();
    setUpFlowTimeZones();
    // The method is passed as an argument because parameters_ is still null at this point.
    createStatistics(statisticNames, statisticCodes, statisticRecords, statisticRecordCount, method);

    // The parameters, complete once the section is read, stay as they are.
    SoilParameters parameters;
    parameters.method = method;
    // Continues at the cursor position that readControlLines left, so these rows have to be read
    // before the warm-start lines.
    parameters.subbasins = readSubbasinParameters(services, cursor, ranking, timeStepMinutes);
    const SectionDefinition& warmStart = soilWarmStartLines();
    readSectionRows(cursor, {{warmStart, "readcode", &parameters.storageReadCode},
                             {warmStart, "warm-start file", &parameters.storageFileName}});
    cursor.close();
    parameters_ = std::make_unique<const SoilParameters>(std::move(parameters));

    createStateGrids(names, codes);
    convertAndStart();
    subbasins_.glacier = findGlacierSubbasins(
        cells_.cells, [&](int r, int c) { return cellSubbasinAt(r, c); }, subbasins_.count, grids_.iceFirn,
        services.run.nodata);
    initLakeModel("[lake_model]");
    buildCellTables();
    // Comes after convertAndStart, which assigns fresh start values to QBB, QD, QI and the other
    // subbasin states and would overwrite anything restored before it.
    if (parameters_->storageReadCode != 0) readStorageSection();
    grids_.lookUpStability(services);
}

int SoilModel::readControlLines(std::string* names, int* codes, std::string* statisticNames, int* statisticCodes) {
    const SectionDefinition& rows = soilControlLines();
    int method = 0;
    readSectionRows(cursor, {{rows, "method", &method},
                             {rows, "SD grid", &names[kSDGrid]},
                             {rows, "SD code", &codes[kSDGrid]},
                             {rows, "SUZ grid", &names[kSUZGrid]},
                             {rows, "SUZ code", &codes[kSUZGrid]},
                             {rows, "SIF grid", &names[kSIFGrid]},
                             {rows, "SIF code", &codes[kSIFGrid]},
                             {rows, "SBia grid", &names[kISMGrid]},
                             {rows, "SBia code", &codes[kISMGrid]},
                             {rows, "nFKia grid", &names[kIFCGrid]},
                             {rows, "nFKia code", &codes[kIFCGrid]},
                             {rows, "SSP grid", &names[kSSPGrid]},
                             {rows, "SSP code", &codes[kSSPGrid]},
                             {rows, "QD grid", &names[kQDGrid]},
                             {rows, "QD code", &codes[kQDGrid]},
                             {rows, "QI grid", &names[kQIGrid]},
                             {rows, "QI code", &codes[kQIGrid]},
                             {rows, "peakflow grid", &names[kStateGridCount]}});
    const char* const statisticLines[kStatisticCount] = {"QD statistic",  "QI statistic",  "QB statistic",
                                                         "QBB statistic", "Qg statistic",  "SB statistic",
                                                         "SUZ statistic", "SIF statistic", "SD statistic"};
    for (int s = 0; s < kStatisticCount; ++s)
        readSectionRows(cursor, {{rows, statisticLines[s], &statisticNames[s], &statisticCodes[s]}});
    return method;
}

// Gives the subbasin number of a cell, or 0 if it has none. The negated comparison also sends nan
// to 0. The code is rounded, so 6.9999 stored for 7 still finds code 7, and it is checked against
// the table size before it serves as an index.
int SoilModel::cellSubbasinAt(int row, int column) const {
    const double value = grids_.subbasinCodes[row][column];
    if (!(value > services.run.nodata)) return 0;
    const long code = std::lround(value);
    if (code < 0 || code >= static_cast<long>(subbasins_.codeToSubbasin.size())) return 0;
    return subbasins_.codeToSubbasin[static_cast<std::size_t>(code)];
}

void SoilModel::badCell(const std::string& text, int row, int column, double value) {
    failWithEntry(diagnostics, exit_code::kBadGridCell, "FATAL: ", text, " at row ", row, ", column ", column,
                  " (value ", value, ")");
}

// Besides checking, this builds cells_.cells, the list behind the later forEach calls, so it has
// to run before them. Checks written as !(x >= 0.0) reject nan as well as negative values, since
// such a comparison with nan is false.
void SoilModel::checkCells() {
    cells_.cells.build(services.run, services.optionalGrid("MPIRegions"));
    // The soil model's cells are the catchment cells: a cell with data in one
    // of the two zone grids only would have no subbasin, or no place in the run.
    // A subbasin grid of a default value holds only the catchment's columns.
    for (int r = 1; r <= services.run.nrows; ++r) {
        const HeldRow subbasins(grids_.subbasinCodes, r, services.run.ncols, services.run.nodata);
        for (int c = 1; c <= services.run.ncols; ++c) {
            const bool inZoneGrid = zoneGrid[r][c] > services.run.nodata;
            const bool inSubbasins = subbasins[c] > services.run.nodata;
            if (inZoneGrid != inSubbasins)
                badCell(std::string("the grid zonegrid_soilmodel ") + (inSubbasins ? "has data" : "has no data") +
                            " where the zone grid " + services.run.gridRegistry->entry(1).fileName +
                            (inZoneGrid ? " has" : " has none"),
                        r, c, subbasins[c]);
        }
    }
    // Entry 0 of the soil table holds the number of types. Without a table the count is 0 and no
    // cell passes. With 12 types a value of 12.4 passes, as it is below 13, and buildCellTables
    // cuts it to 12.
    const int soilTypeCount = tables_.soil ? tables_.soil[0].getCode() : 0;
    cells_.cells.forEach([&](int r, int c) {
        if (cellSubbasinAt(r, c) == 0)
            badCell("the grid zonegrid_soilmodel holds no subbasin code", r, c, grids_.subbasinCodes[r][c]);
        if (!(grids_.nFK[r][c] >= 0.0))
            badCell("the grid available_soil_moisture is nodata or negative", r, c, grids_.nFK[r][c]);
        if (!kFieldCapacityRange.holds(grids_.nFK[r][c]))
            badCell(std::string("the grid available_soil_moisture holds no ") + kFieldCapacityRange.accepted, r, c,
                    grids_.nFK[r][c]);
        if (!(grids_.Ks[r][c] >= 0.0))
            badCell("the grid hydraulic_conductivity is nodata or negative", r, c, grids_.Ks[r][c]);
        if (!(grids_.topographicIndex[r][c] > services.run.nodata))
            badCell("the grid topographic_faktor is nodata", r, c, grids_.topographicIndex[r][c]);
        if (!kTopographicIndexRange.holds(grids_.topographicIndex[r][c]))
            badCell(std::string("the grid topographic_faktor holds no ") + kTopographicIndexRange.accepted, r, c,
                    grids_.topographicIndex[r][c]);
        if (!(grids_.soilStorage[r][c] > services.run.nodata))
            badCell("the grid soil_storage is nodata", r, c, grids_.soilStorage[r][c]);
        // A relative moisture above 1 would overflow that many root zones
        // into the upper storage in the first step.
        if (!(grids_.soilStorage[r][c] >= 0.0 && grids_.soilStorage[r][c] <= 1.0))
            badCell("the grid soil_storage holds no relative soil moisture (0 to 1 [-])", r, c,
                    grids_.soilStorage[r][c]);
        const double type = grids_.soilTypes[r][c];
        if (!(type >= 1.0 && type < soilTypeCount + 1.0))
            badCell("the grid soil_types holds no entry of the soil table", r, c, type);
    });
}

// Creates the six state grids, cold or from file, then SBold and the flow grids. The lists of
// grids, names and cold starts follow the first six values of StateGrid, because g indexes them as
// well as names and codes.
void SoilModel::createStateGrids(const std::string* names, const int* codes) {
    OwnedGrid* const state[] = {
        &state_.SD, &state_.SUZ, &state_.SIF, &state_.inactiveSoilMoisture, &state_.inactiveFieldCapacity, &state_.SSP};
    const char* const gridNames[] = {"saturation_deficite",    "unsaturated_zone_storage", "interflow_storage",
                                     "inaktive_soil_moisture", "inaktive_field_capacity",  "saturated_soil_partition"};
    // The inactive soil moisture is a share of the inactive field capacity, so 1.0 means full,
    // while the capacity itself starts at 0 mm. The values for SD and SIF are replaced below by
    // subbasin parameters.
    const double coldStart[] = {0.0, 0.0, 0.0, 1.0, 0.0, 0.0};
    for (int g = 0; g < 6; ++g) {
        OwnedGrid& grid = *state[g];
        if (parameters_->storageReadCode == 1) {
            // The saturation deficit may lie below 0 [mm], and so may the
            // saturated soil partition, a share of the soil [-]; the inactive
            // soil moisture is a share of the inactive field capacity [-];
            // the other states are storages [mm].
            const OwnedGrid::StateKind kind = state[g] == &state_.SD    ? OwnedGrid::StateKind::Number
                                              : state[g] == &state_.SSP ? OwnedGrid::StateKind::ShareOrDeficit
                                              : state[g] == &state_.inactiveSoilMoisture ? OwnedGrid::StateKind::Share
                                                                                         : OwnedGrid::StateKind::Amount;
            grid.read(services, gridNames[g], names[g], codes[g], false, kind, OwnedGrid::Extent::Catchment);
            cells_.cells.forEach([&](int r, int c) {
                if (!(grid[r][c] > services.run.nodata))
                    badCell(std::string("the grid ") + names[g] + " is nodata", r, c, grid[r][c]);
            });
            continue;
        }
        grid.create(services, gridNames[g], names[g], codes[g], services.run.nodata, OwnedGrid::Extent::Catchment);
        cells_.cells.forEach([&](int r, int c) {
            const std::size_t z = static_cast<std::size_t>(cellSubbasinAt(r, c));
            double value = coldStart[g];
            if (g == kSDGrid) value = parameters_->subbasins.SDini[z] * grids_.nFK[r][c];
            // SUZini goes into the interflow storage, not into the SUZ grid, which starts at 0.
            if (g == kSIFGrid) value = parameters_->subbasins.SUZini[z];
            grid[r][c] = value;
        });
    }
    state_.SBold.create(services, "soil_storage_old", "$$sbold_grid$$", 0, services.run.nodata,
                        OwnedGrid::Extent::Catchment);
    for (int r = 1; r <= services.run.nrows; ++r) {
        const RowRange held = GridMemory::storedColumns(state_.SBold.get(), r, services.run.ncols);
        for (int c = held.first; c <= held.last; ++c) state_.SBold[r][c] = grids_.soilStorage[r][c];
    }
    OwnedGrid* const flows[] = {&grids_.directflow, &grids_.interflow, &grids_.peakflow};
    const std::string* const flowNames[] = {&names[kQDGrid], &names[kQIGrid], &names[kStateGridCount]};
    const char* const flowGridNames[] = {"directflow", "interflow", "peakflow"};
    // Peakflow has no code line in the section, so its code is fixed here.
    const int flowCodes[] = {codes[kQDGrid], codes[kQIGrid], 3};
    for (int g = 0; g < 3; ++g) {
        flows[g]->create(services, flowGridNames[g], *flowNames[g], flowCodes[g], services.run.nodata,
                         OwnedGrid::Extent::Catchment);
        OwnedGrid& grid = *flows[g];
        cells_.cells.forEach([&](int r, int c) { grid[r][c] = 0.0; });
    }
}

// Weight of a cell in the subbasin means: its relative area, or 1 where no area grid exists or the
// cell has no data in it.
double SoilModel::weightAt(int row, int column) const {
    if (!services.run.zoneTables.relCellArea) return 1.0;
    const double w = services.run.zoneTables.relCellArea[row][column];
    return w > services.run.nodata ? w : 1.0;
}

// Changes Ks and topographicIndex in place, so it must run just once. The mean lambda is needed
// before the index can be scaled, and the mean deficit before the local deficits can be set, hence
// the separate passes over the cells.
void SoilModel::convertAndStart() {
    // In minutes. One m/s is 60000 mm/min, so a conductivity of 1e-6 m/s with a step of 60 min
    // becomes 1e-6 x 60 x 60000 = 3.6 mm/step.
    const double dt = timeStepMinutes;
    const std::size_t size = static_cast<std::size_t>(subbasins_.count) + 1;
    // Conductivity from [m/s] to [mm/step].
    for (int r = 1; r <= services.run.nrows; ++r)
        for (int c = services.run.zoneTables.rowRange[r].first; c <= services.run.zoneTables.rowRange[r].last; ++c)
            grids_.Ks[r][c] =
                grids_.subbasinCodes[r][c] > services.run.nodata ? grids_.Ks[r][c] * dt * 60000.0 : services.run.nodata;

    // lambda: area-weighted mean of the topographic index.
    std::vector<double> sum(size, 0.0), weight(size, 0.0);
    cells_.cells.forEach([&](int r, int c) {
        const std::size_t z = static_cast<std::size_t>(cellSubbasinAt(r, c));
        sum[z] += grids_.topographicIndex[r][c] * weightAt(r, c);
        weight[z] += weightAt(r, c);
    });
    subbasins_.lambda.assign(size, 0.0);
    subbasins_.Q0.assign(size, 0.0);
    for (std::size_t z = 1; z < size; ++z) {
        subbasins_.lambda[z] = weight[z] > 0.0 ? sum[z] / weight[z] : -9999.0;
        // exp(ln(dt x 6e7 x Tkorr) - lambda), without a logarithm of a Tkorr
        // of 0; a subbasin without weight has no baseflow.
        subbasins_.Q0[z] =
            weight[z] > 0.0 ? dt * 6e7 * parameters_->subbasins.Tkorr[z] * std::exp(-subbasins_.lambda[z]) : 0.0;
    }
    // Scaled index TI' = m (TI - lambda); start deficit as area-weighted mean.
    std::fill(sum.begin(), sum.end(), 0.0);
    cells_.cells.forEach([&](int r, int c) {
        const std::size_t z = static_cast<std::size_t>(cellSubbasinAt(r, c));
        // With an index of 8, a lambda of 6 and m = 10 mm the cell gets 20 mm. The weighted mean
        // of the scaled index over a subbasin is 0, apart from rounding.
        grids_.topographicIndex[r][c] =
            (grids_.topographicIndex[r][c] - subbasins_.lambda[z]) * parameters_->subbasins.m[z];
        sum[z] += state_.SD[r][c] * weightAt(r, c);
    });
    state_.SDmean.assign(size, 0.0);
    state_.QB.assign(size, 0.0);
    for (std::size_t z = 1; z < size; ++z) {
        state_.SDmean[z] = weight[z] > 0.0 ? sum[z] / weight[z] : 0.0;
        // Baseflow falls exponentially with the mean deficit: 50 mm at m = 10 mm leaves exp(-5),
        // about 0.7 percent, of Q0.
        state_.QB[z] = std::exp(-state_.SDmean[z] / parameters_->subbasins.m[z]) * subbasins_.Q0[z];
    }
    // Local deficits and the interflow of the first step.
    std::fill(sum.begin(), sum.end(), 0.0);
    cells_.cells.forEach([&](int r, int c) {
        const std::size_t z = static_cast<std::size_t>(cellSubbasinAt(r, c));
        // Replaces the deficit that createStateGrids set or read, of which only the subbasin mean
        // survives. With a mean of 50 mm and a scaled index of 20 mm the cell starts at 30 mm. A
        // scaled index above the mean gives a deficit below 0.
        state_.SD[r][c] = state_.SDmean[z] - grids_.topographicIndex[r][c];
        // k_ELS_QI acts here as the share of the storage kept over the step, not as hours: with
        // 0.9, a storage of 10 mm yields 1 mm of interflow.
        sum[z] += (1.0 - parameters_->subbasins.k_ELS_QI[z]) * state_.SIF[r][c] * weightAt(r, c);
    });
    grids_.runoff = matrix(0, 1, 0, subbasins_.count + 1, 0);
    subbasins_.weight.assign(size, 0.0);
    state_.QBB.assign(size, 0.0);
    state_.QBBrechargeMean.assign(size, 0.0);
    state_.QD.assign(size, 0.0);
    state_.QDinflow.assign(size, 0.0);
    state_.QI.assign(size, 0.0);
    state_.drainageMean.assign(size, 0.0);
    for (std::size_t z = 1; z < size; ++z) {
        // The QBB storage starts with its start outflow (method 2).
        if (parameters_->delayedBaseflow()) state_.QBB[z] = parameters_->subbasins.QBBini[z];
        const double interflowMean = weight[z] > 0.0 ? sum[z] / weight[z] : 0.0;
        grids_.runoff[0][z] = interflowMean + state_.QB[z];
        subbasins_.weight[z] = weight[z];
    }
}

void SoilModel::createStatistics(const std::string* names, const int* codes, StatisticFileRecord* records, int count,
                                 int method) {
    for (int s = 0; s < kStatisticCount; ++s) {
        // Without delayed baseflow the QBB slot stays empty. flushStatistics and releaseAll still
        // visit it, so flush and reset have to accept a statistic that was not created.
        if (s == kQBB && method != 2) continue;
        statistics_[static_cast<std::size_t>(s)].create(services.gridFiles(), subbasins_.records, names[s], codes[s], 3,
                                                        kStatisticTitles[s], records, count);
    }
}

// Stores the per-cell values in the order of cells_.cells, with one entry per cell in each list,
// so that position i means the same cell in all of them. Later changes to the grids do not reach
// these copies.
void SoilModel::buildCellTables() {
    cells_.subbasin.clear();
    cells_.zone.clear();
    cells_.weight.clear();
    cells_.fillablePorosity.clear();
    cells_.noSoil.clear();
    const long count = cells_.cells.count();
    cells_.subbasin.reserve(static_cast<std::size_t>(count));
    cells_.zone.reserve(static_cast<std::size_t>(count));
    cells_.weight.reserve(static_cast<std::size_t>(count));
    cells_.fillablePorosity.reserve(static_cast<std::size_t>(count));
    cells_.noSoil.reserve(static_cast<std::size_t>(count));
    cells_.cells.forEach([&](int r, int c) {
        cells_.subbasin.push_back(cellSubbasinAt(r, c));
        // Without flow times the whole catchment is zone 1.
        cells_.zone.push_back(grids_.flowTimes ? static_cast<int>(grids_.flowTimes[r][c]) : 1);
        cells_.weight.push_back(weightAt(r, c));
        cells_.fillablePorosity.push_back(tables_.soil[static_cast<int>(grids_.soilTypes[r][c])].getFillablePorosity());
        const bool lake = grids_.lakeCodes && grids_.lakeCodes[r][c] > services.run.nodata;
        cells_.noSoil.push_back(isGlacierCell(grids_.iceFirn, r, c, services.run.nodata) || lake ? 1 : 0);
    });
}

std::string SoilModel::getStorageFileName() { return moduleSwitch != 0 ? parameters_->storageFileName : std::string(); }

Grid SoilModel::getSubbasinRunoff() { return moduleSwitch == 1 ? grids_.runoff : nullptr; }

// Picks the water that reaches the soil. The names stand in order of preference, the last process
// before the soil first: snowcover_outflow if interception comes before the snow, otherwise
// throughfall0, with precipitation at the end. A second call changes nothing, since an input once
// chosen is kept.
void SoilModel::selectInputGrid(bool interceptionBeforeSnow) {
    if (moduleSwitch == 0 || grids_.input) return;
    const int index = interceptionBeforeSnow
                          ? services.requireGridOf3("snowcover_outflow", "throughfall0", "precipitation")
                          : services.requireGridOf3("throughfall0", "snowcover_outflow", "precipitation");
    grids_.input = services.run.gridRegistry->entry(index).grid;
}

void SoilModel::connect(const PartConnections& connections) { selectInputGrid(connections.interceptionFirst); }

// Has to follow connect, as the input may be null until then. Optional grids that are absent, such
// as solidSnow or iceFirn, are passed on as null entries, which the caller has to expect.
std::vector<Grid> SoilModel::gridsUsedInSteps() {
    if (moduleSwitch == 0) return {};
    const SoilGrids& g = grids_;
    std::vector<Grid> used = {g.input,     g.Ks,        g.topographicIndex, g.soilStorage, g.nFK,
                              g.soilTypes, g.solidSnow, g.iceFirn,          g.lakeCodes};
    used.insert(used.end(), g.rootDepth.begin(), g.rootDepth.end());
    return used;
}

void SoilModel::initTracers(int count, TracerSpec* tracers, StatisticFileRecord* statisticRecords, int recordCount) {
    Submodel::initTracers(count, tracers, statisticRecords, recordCount);
}

void SoilModel::freeTracers() { Submodel::freeTracers(); }

void SoilModel::flushStatistics() {
    if (moduleSwitch == 0) return;
    for (SubmodelStatistic& statistic : statistics_) statistic.flush();
}

// The flag passes from part to part. The first to write finds it false, hands true to
// writeStorageSection and sets the flag for those after it. A soil model that is off or inactive
// returns early and leaves the flag alone, so that the next part still counts as the first.
void SoilModel::finishRun(bool& warmStartStarted) {
    if (moduleSwitch <= 0 || active == 0) return;
    services.accumulateOutputGrids(grids_.peakflow.index(), 1, false);
    writeStorageSection(!warmStartStarted);
    warmStartStarted = true;
}
