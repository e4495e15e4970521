/*
 * Sets up the soil model and closes it at the end of a run. The set-up goes from control lines to
 * bound grids, checked cells, parameters per subbasin and state grids, and from these works out
 * the start deficits and flows; each stage uses what the earlier ones left in the members. Values
 * per subbasin lie in arrays indexed 1 to subbasinCount, and cellSubbasinAt leads from a cell to
 * that index. Conductivity and topographic index are converted in place, so the stages run once
 * and in the order of setUp. At the end the state goes to the warm-start file shared with the
 * other models.
 */
#include "soil/bodenmodellklasse.h"

#include <cmath>
#include <exception>

#include "controlfile/multilayer_landuse_entry.h"
#include "controlfile/soil_entry.h"
#include "framework/diagnostics_entry.h"
#include "framework/glacier_subbasins.h"
#include "framework/section_rows.h"
#include "soil/soil_definitions.h"
#include "framework/value_range.h"

namespace {

// The state grids with a name line and a write code, in the order of the section.
enum StateGrid { kSDGrid, kSUZGrid, kSIFGrid, kISMGrid, kIFCGrid, kSSPGrid, kQDGrid, kQIGrid, kStateGridCount };

// Indexed by the statistic number, so the order has to stay that of the row names in
// readControlLines: QD, QI, QB, QBB, Qg, SB, SUZ, SIF, SD.
const char* const kStatisticTitles[bodenmodellklasse::kStatisticCount] = {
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

// With moduleSwitch 0 the constructor stops before setUp and error stays 0: the object exists but
// has no grids, which is why the public methods test the switch before they work.
bodenmodellklasse::bodenmodellklasse(int& error, DiagnosticsStream* diagnostics, const HandOverSettings& settings,
                                     StatisticFileRecord* statisticRecords, int statisticRecordCount)
    : teilmodellklasse(diagnostics, settings, "soil_model", true) {
    error = 0;
    if (moduleSwitch == 0) return;
    error = setUpResult([&] { setUp(statisticRecords, statisticRecordCount); });
}

// The statistics go before the grids are released, so pending rows are written first. runoff is
// tested because a model switched off, or a set-up that stopped early, has not reached its
// allocation in convertAndStart; its bounds here repeat those used there.
bodenmodellklasse::~bodenmodellklasse() {
    // Deleting a statistic writes its pending rows; it never throws.
    for (SubmodelStatistic& statistic : statistics) statistic.reset();
    peakflow.release();
    interflow.release();
    directflow.release();
    SD.release();
    SUZ.release();
    SIF.release();
    inactiveSoilMoisture.release();
    inactiveFieldCapacity.release();
    SSP.release();
    SBold.release();
    if (runoff) freeMatrix(runoff, 0, 1, 0, subbasinCount + 1);
}

void bodenmodellklasse::setUp(StatisticFileRecord* statisticRecords, int statisticRecordCount) {
    // One name more than codes: the peakflow grid has a name line but no code line, and takes the
    // slot behind the state grids, kStateGridCount.
    std::string names[kStateGridCount + 1];  // and the peakflow grid
    int codes[kStateGridCount] = {};
    std::string statisticNames[kStatisticCount];
    int statisticCodes[kStatisticCount] = {};
    readControlLines(names, codes, statisticNames, statisticCodes);

    // Ranking turns the zone codes of the grid into the running numbers 1 to zoneCount. It has to
    // come first, as cellSubbasinAt looks codes up in codeToSubbasin and checkCells already calls
    // it.
    ZoneRanking ranking;
    rankModuleZones(subbasinGrid, ranking);
    subbasinCount = ranking.zoneCount;
    codeToSubbasin = ranking.codeToZone;
    subbasinRecords = ranking.zones;
    bindGrids();
    // Besides checking, this builds `cells`, over which the later stages loop.
    checkCells();
    setUpFlowTimeZones();
    createStatistics(statisticNames, statisticCodes, statisticRecords, statisticRecordCount);

    // Parameters and read code must both be known before createStateGrids: the code decides
    // between reading and a cold start, and the cold start takes SDini from the parameters.
    parameters = readSubbasinParameters(*this, ranking, timeStepMinutes);
    const SectionDefinition& warmStart = soilWarmStartLines();
    readSectionRows(*this, {{warmStart, "readcode", &storageReadCode}, {warmStart, "warm-start file", &storageFileName}});
    closeControlFile();

    createStateGrids(names, codes);
    convertAndStart();
    glacierSubbasin = findGlacierSubbasins(
        cells, [&](int r, int c) { return cellSubbasinAt(r, c); }, subbasinCount, iceFirn, nodata);
    // Placed ahead of buildCellTables, which looks at lakeCodes to mark the cells without soil.
    initLakeModel("[lake_model]");
    buildCellTables();
    // By now convertAndStart has sized the arrays per subbasin and filled them with start values;
    // with read code 0 those values stand.
    if (storageReadCode != 0) readStorageSection();
    bindStabilityGrids();
}

// Fills the caller's arrays by the StateGrid and statistic numbers, so a name and its code always
// share an index. The statistics have both values on one row, the grids on two.
void bodenmodellklasse::readControlLines(std::string* names, int* codes, std::string* statisticNames,
                                         int* statisticCodes) {
    const SectionDefinition& rows = soilControlLines();
    readSectionRows(*this, {{rows, "method", &method},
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
    const char* const statistics[kStatisticCount] = {"QD statistic",  "QI statistic",  "QB statistic",
                                                     "QBB statistic", "Qg statistic",  "SB statistic",
                                                     "SUZ statistic", "SIF statistic", "SD statistic"};
    for (int s = 0; s < kStatisticCount; ++s)
        readSectionRows(*this, {{rows, statistics[s], &statisticNames[s], &statisticCodes[s]}});
}

// Gives the running subbasin number of a cell, or 0 where there is none: nodata, a negative code
// or one beyond the table. A grid value of 7 becomes codeToSubbasin[7]. checkCells rejects model
// cells that yield 0, so later loops can use the result as an index without asking again.
int bodenmodellklasse::cellSubbasinAt(int row, int column) const {
    const double value = subbasinGrid[row][column];
    // Written as a negation so that NaN also returns 0 and does not reach lround.
    if (!(value > nodata)) return 0;
    const long code = std::lround(value);
    if (code < 0 || code >= static_cast<long>(codeToSubbasin.size())) return 0;
    return codeToSubbasin[static_cast<std::size_t>(code)];
}

void bodenmodellklasse::bindGrids() {
    Ks = gridTable[requireGrid("hydraulic_conductivity")].grid;
    topographicIndex = gridTable[requireGrid("topographic_faktor")].grid;
    soilStorage = gridTable[requireGrid("soil_storage")].grid;
    nFK = gridTable[requireGrid("available_soil_moisture")].grid;
    // The layer count is taken from table entry 1 and is at least 1, so root_depth1 is required
    // even without a multilayer table; a count of 3 requires root_depth1 to root_depth3.
    const int layers = multilayerLanduseTable ? std::max(multilayerLanduseTable[1].getLayerCount(), 1) : 1;
    rootDepth.clear();
    for (int layer = 1; layer <= layers; ++layer)
        rootDepth.push_back(gridTable[requireGrid("root_depth" + std::to_string(layer))].grid);
    soilTypes = gridTable[requireGrid("soil_types")].grid;
    // A grid that is not registered gives a null pointer, and the pointer itself then serves as
    // the switch: without flowTimes, for instance, buildCellTables puts every cell in zone 1.
    const auto optional = [&](const char* name) {
        const int index = findGrid(name, false);
        return index > 0 ? gridTable[index].grid : nullptr;
    };
    solidSnow = optional("snowstorage_solid");
    flowTimes = optional("flow_times");
    iceFirn = optional("ice_firn");
    // The snow model, set up before, runs static glaciers with their outflow
    // storages exactly when it registered "melt_from_ice".
    snowWritesGlacierRunoff = iceFirn && findGrid("melt_from_ice", false) != 0;
    // Dynamic glaciers ("GlacierizedCells" without "ice_firn") change their
    // cells once a year: the snow model then writes every subbasin's entry
    // (0 without glacier) before the soil adds the runoff of its cells.
    snowWritesAllRunoff = !iceFirn && optional("GlacierizedCells") && findGrid("melt_from_ice", false) != 0;
    flowTimesFile = flowTimes ? gridTable[findGrid("flow_times", false)].fileName : std::string();
}

void bodenmodellklasse::badCell(const std::string& text, int row, int column, double value) {
    failWithEntry(diagnostics, kBadGridCell, "FATAL: ", text, " at row ", row, ", column ", column, " (value ",
                  value, ")");
}

void bodenmodellklasse::checkCells() {
    const int regions = findGrid("MPIRegions", false);
    cells.build(*this, regions > 0 ? gridTable[regions].grid : nullptr);
    // The soil model's cells are the catchment cells: a cell with data in one
    // of the two zone grids only would have no subbasin, or no place in the run.
    for (int r = 1; r <= nrows; ++r)
        for (int c = 1; c <= ncols; ++c) {
            // The comparison runs over the whole rectangle rather than over `cells`, since a cell
            // with data in just one of the grids might not be among them.
            const bool inZoneGrid = zoneGrid[r][c] > nodata;
            const bool inSubbasins = subbasinGrid[r][c] > nodata;
            if (inZoneGrid != inSubbasins)
                badCell(std::string("the grid zonegrid_soilmodel ") + (inSubbasins ? "has data" : "has no data") +
                            " where the zone grid " + gridTable[1].fileName + (inZoneGrid ? " has" : " has none"),
                        r, c, subbasinGrid[r][c]);
        }
    // Entry 0 of the soil table carries the number of entries. Without a table the count is 0 and
    // the type test below asks for a value from 1 to below 1, which no cell can meet.
    const int soilTypeCount = soilTable ? soilTable[0].code : 0;
    cells.forEach([&](int r, int c) {
        if (cellSubbasinAt(r, c) == 0) badCell("the grid zonegrid_soilmodel holds no subbasin code", r, c, subbasinGrid[r][c]);
        // The negated comparisons here and below also catch NaN, which `nFK < 0.0` would let
        // through.
        if (!(nFK[r][c] >= 0.0)) badCell("the grid available_soil_moisture is nodata or negative", r, c, nFK[r][c]);
        if (!(Ks[r][c] >= 0.0)) badCell("the grid hydraulic_conductivity is nodata or negative", r, c, Ks[r][c]);
        // Only nodata is refused: a topographic index may be negative.
        if (!(topographicIndex[r][c] > nodata))
            badCell("the grid topographic_faktor is nodata", r, c, topographicIndex[r][c]);
        if (!(soilStorage[r][c] > nodata)) badCell("the grid soil_storage is nodata", r, c, soilStorage[r][c]);
        if (soilStorage[r][c] < 0.0 || !isUsableValue(soilStorage[r][c]))
            badCell("the grid soil_storage holds no relative soil moisture (0 or more)", r, c, soilStorage[r][c]);
        const double type = soilTypes[r][c];
        // The upper bound is count + 1 because buildCellTables cuts the value to a whole number:
        // with 12 entries 12.4 is still entry 12, while 13 would read behind the table.
        if (!(type >= 1.0 && type < soilTypeCount + 1.0))
            badCell("the grid soil_types holds no entry of the soil table", r, c, type);
    });
}

// The arrays run in parallel with the first six StateGrid numbers, so g indexes them as well as
// names and codes; a new state needs its place in all of them. Read code 1 takes the grids from
// their files, any other code creates them with cold-start values.
void bodenmodellklasse::createStateGrids(const std::string* names, const int* codes) {
    OwnedGrid* const state[] = {&SD, &SUZ, &SIF, &inactiveSoilMoisture, &inactiveFieldCapacity, &SSP};
    const char* const gridNames[] = {"saturation_deficite",    "unsaturated_zone_storage", "interflow_storage",
                                     "inaktive_soil_moisture", "inaktive_field_capacity",  "saturated_soil_partition"};
    const double coldStart[] = {0.0, 0.0, 0.0, 1.0, 0.0, 0.0};
    for (int g = 0; g < 6; ++g) {
        OwnedGrid& grid = *state[g];
        if (storageReadCode == 1) {
            // The saturation deficit and the saturated soil partition may lie
            // below 0; the other states are storages.
            const bool signedState = state[g] == &SD || state[g] == &SSP;
            grid.read(*this, gridNames[g], names[g], codes[g], false,
                      signedState ? OwnedGrid::StateKind::Number : OwnedGrid::StateKind::Amount);
            // A state read from a file must cover every model cell, since convertAndStart sums
            // over the cells without testing for nodata.
            cells.forEach([&](int r, int c) {
                if (!(grid[r][c] > nodata)) badCell(std::string("the grid ") + names[g] + " is nodata", r, c, grid[r][c]);
            });
            continue;
        }
        grid.create(*this, gridNames[g], names[g], codes[g], nodata);
        cells.forEach([&](int r, int c) {
            const std::size_t z = static_cast<std::size_t>(cellSubbasinAt(r, c));
            double value = coldStart[g];
            // The start deficit is a share of the field capacity grid: SDini 0.2 with nFK 150
            // gives 30.
            if (g == kSDGrid) value = parameters.SDini[z] * nFK[r][c];
            if (g == kSIFGrid) value = parameters.SUZini[z];
            grid[r][c] = value;
        });
    }
    // Starts as a copy of the current soil storage over the whole rectangle, nodata included, so
    // old and current storage agree before the first step.
    SBold.create(*this, "soil_storage_old", "$$sbold_grid$$", 0, nodata);
    for (int r = 1; r <= nrows; ++r)
        for (int c = 1; c <= ncols; ++c) SBold[r][c] = soilStorage[r][c];
    OwnedGrid* const flows[] = {&directflow, &interflow, &peakflow};
    const std::string* const flowNames[] = {&names[kQDGrid], &names[kQIGrid], &names[kStateGridCount]};
    const char* const flowGridNames[] = {"directflow", "interflow", "peakflow"};
    // The peakflow grid has no code line, so its code is fixed here.
    const int flowCodes[] = {codes[kQDGrid], codes[kQIGrid], 3};
    for (int g = 0; g < 3; ++g) {
        flows[g]->create(*this, flowGridNames[g], *flowNames[g], flowCodes[g], nodata);
        OwnedGrid& grid = *flows[g];
        cells.forEach([&](int r, int c) { grid[r][c] = 0.0; });
    }
}

// Weight of a cell in the subbasin means: its relative area, or 1 where there is no such grid or
// no value in it.
double bodenmodellklasse::weightAt(int row, int column) const {
    if (!relCellArea) return 1.0;
    const double w = relCellArea[row][column];
    return w > nodata ? w : 1.0;
}

// Works in place on Ks, topographicIndex and SD, so a second call would convert them twice. The
// order matters: lambda needs the unscaled index, the mean deficit needs the start values of SD,
// and only then are the local deficits written over them.
void bodenmodellklasse::convertAndStart() {
    // In minutes. For Ks, dt x 60 s x 1000 mm/m is the factor: with dt = 60 a value of 1e-5 m/s
    // becomes 36 mm/step.
    const double dt = timeStepMinutes;
    const std::size_t size = static_cast<std::size_t>(subbasinCount) + 1;
    // Conductivity from [m/s] to [mm/step].
    for (int r = 1; r <= nrows; ++r)
        for (int c = rowRange[r].first; c <= rowRange[r].last; ++c)
            Ks[r][c] = subbasinGrid[r][c] > nodata ? Ks[r][c] * dt * 60000.0 : nodata;

    // lambda: area-weighted mean of the topographic index.
    std::vector<double> sum(size, 0.0), weight(size, 0.0);
    // Two cells with index 6 and 9 and weights 1 and 0.5 give (6 + 4.5) / 1.5 = 7 as lambda.
    cells.forEach([&](int r, int c) {
        const std::size_t z = static_cast<std::size_t>(cellSubbasinAt(r, c));
        sum[z] += topographicIndex[r][c] * weightAt(r, c);
        weight[z] += weightAt(r, c);
    });
    lambda.assign(size, 0.0);
    Q0.assign(size, 0.0);
    for (std::size_t z = 1; z < size; ++z) {
        // -9999 only marks a subbasin without weight. Q0 therefore tests the weight again, as
        // exp(9999) would overflow to infinity.
        lambda[z] = weight[z] > 0.0 ? sum[z] / weight[z] : -9999.0;
        // exp(ln(dt x 6e7 x Tkorr) - lambda), without a logarithm of a Tkorr
        // of 0; a subbasin without weight has no baseflow.
        Q0[z] = weight[z] > 0.0 ? dt * 6e7 * parameters.Tkorr[z] * std::exp(-lambda[z]) : 0.0;
    }
    // Scaled index TI' = m (TI - lambda); start deficit as area-weighted mean.
    std::fill(sum.begin(), sum.end(), 0.0);
    cells.forEach([&](int r, int c) {
        const std::size_t z = static_cast<std::size_t>(cellSubbasinAt(r, c));
        // From here on the grid holds TI', whose weighted mean over a subbasin is 0. With lambda 7
        // and m 10 an index of 9 becomes 20.
        topographicIndex[r][c] = (topographicIndex[r][c] - lambda[z]) * parameters.m[z];
        sum[z] += SD[r][c] * weightAt(r, c);
    });
    SDmean.assign(size, 0.0);
    QB.assign(size, 0.0);
    for (std::size_t z = 1; z < size; ++z) {
        SDmean[z] = weight[z] > 0.0 ? sum[z] / weight[z] : 0.0;
        // Baseflow falls exponentially with the mean deficit: Q0 at a deficit of 0, about 0.37 Q0
        // when the deficit equals m.
        QB[z] = std::exp(-SDmean[z] / parameters.m[z]) * Q0[z];
    }
    // Local deficits and the interflow of the first step.
    std::fill(sum.begin(), sum.end(), 0.0);
    cells.forEach([&](int r, int c) {
        const std::size_t z = static_cast<std::size_t>(cellSubbasinAt(r, c));
        // Spreads the mean deficit by the index. SDmean 15 and TI' 20 give -5, so a deficit below
        // 0 is a valid state; as TI' averages to 0, the subbasin mean remains SDmean.
        SD[r][c] = SDmean[z] - topographicIndex[r][c];
        // The share 1 - k_ELS_QI of the interflow storage flows out in a step: 0.9 and a storage
        // of 10 mm give 1 mm.
        sum[z] += (1.0 - parameters.k_ELS_QI[z]) * SIF[r][c] * weightAt(r, c);
    });
    // The bounds must match those of freeMatrix in the destructor.
    runoff = matrix(0, 1, 0, subbasinCount + 1, 0);
    subbasinWeight.assign(size, 0.0);
    QBB.assign(size, 0.0);
    QBBrechargeMean.assign(size, 0.0);
    QD.assign(size, 0.0);
    QDinflow.assign(size, 0.0);
    QI.assign(size, 0.0);
    drainageMean.assign(size, 0.0);
    for (std::size_t z = 1; z < size; ++z) {
        // The QBB storage starts with its start outflow (method 2).
        if (method == 2) QBB[z] = parameters.QBBini[z];
        const double interflowMean = weight[z] > 0.0 ? sum[z] / weight[z] : 0.0;
        runoff[0][z] = interflowMean + QB[z];
        subbasinWeight[z] = weight[z];
    }
}

void bodenmodellklasse::createStatistics(const std::string* names, const int* codes, StatisticFileRecord* records,
                                         int count) {
    for (int s = 0; s < kStatisticCount; ++s) {
        // QBB exists with method 2 only; otherwise its slot in `statistics` is left as it is.
        if (s == kQBB && method != 2) continue;
        statistics[static_cast<std::size_t>(s)].create(*this, subbasinRecords, names[s], codes[s], 3,
                                                       kStatisticTitles[s], records, count);
    }
}

// Slope stability needs all seven grids. If one is missing, stabilityOn is false and none of the
// pointers is set, so they may be used only after testing it. names and targets pair up by
// position.
void bodenmodellklasse::bindStabilityGrids() {
    const char* const names[] = {"root_cohesion", "soil_cohesion", "wet_soil_density", "internal_friction_angle",
                                 "soil_depth",    "slope_angle",   "soil_stability_index"};
    Grid* const targets[] = {&rootCohesion, &soilCohesion, &wetSoilDensity, &frictionAngle,
                             &soilDepth,    &slopeAngle,   &stabilityIndex};
    int found[7] = {};
    for (int g = 0; g < 7; ++g) found[g] = findGrid(names[g], false);
    stabilityOn = std::all_of(std::begin(found), std::end(found), [](int index) { return index > 0; });
    if (!stabilityOn) return;
    for (int g = 0; g < 7; ++g) *targets[g] = gridTable[found[g]].grid;
}

// Flattens what the cells need into parallel vectors, one entry per cell in the order of
// cells.forEach. A loop that reads them by a running number has to visit the cells in that same
// order.
void bodenmodellklasse::buildCellTables() {
    cellSubbasin.clear();
    cellZone.clear();
    cellWeight.clear();
    cellFillablePorosity.clear();
    cellNoSoil.clear();
    const long count = cells.count();
    cellSubbasin.reserve(static_cast<std::size_t>(count));
    cellZone.reserve(static_cast<std::size_t>(count));
    cellWeight.reserve(static_cast<std::size_t>(count));
    cellFillablePorosity.reserve(static_cast<std::size_t>(count));
    cellNoSoil.reserve(static_cast<std::size_t>(count));
    cells.forEach([&](int r, int c) {
        cellSubbasin.push_back(cellSubbasinAt(r, c));
        cellZone.push_back(flowTimes ? static_cast<int>(flowTimes[r][c]) : 1);
        cellWeight.push_back(weightAt(r, c));
        // The cast is a valid table index because checkCells has limited the soil type to 1 up to
        // the entry count.
        cellFillablePorosity.push_back(soilTable[static_cast<int>(soilTypes[r][c])].getFillablePorosity());
        const bool lake = lakeCodes && lakeCodes[r][c] > nodata;
        cellNoSoil.push_back(isGlacierCell(iceFirn, r, c, nodata) || lake ? 1 : 0);
    });
}

std::string bodenmodellklasse::getStorageFileName() { return moduleSwitch != 0 ? storageFileName : std::string(); }

// Handed out for moduleSwitch 1 alone; other values give null.
Grid bodenmodellklasse::getSubbasinRunoff() { return moduleSwitch == 1 ? runoff : nullptr; }

// Binds the input once; later calls leave it. The outflow of whichever model comes later in the
// chain is named first, with precipitation last.
void bodenmodellklasse::selectInputGrid(bool interceptionBeforeSnow) {
    if (moduleSwitch == 0 || inputGrid) return;
    const int index = interceptionBeforeSnow
                          ? requireGridOf3("snowcover_outflow", "throughfall0", "precipitation")
                          : requireGridOf3("throughfall0", "snowcover_outflow", "precipitation");
    inputGrid = gridTable[index].grid;
}

// Keeps exceptions from leaving the method: a thrown int is passed on as the error code, anything
// else becomes kOtherFailure.
void bodenmodellklasse::initTracers(int& error, int count, TracerSpec* tracers, StatisticFileRecord* statisticRecords,
                                    int recordCount) {
    error = 0;
    try {
        teilmodellklasse::initTracers(error, count, tracers, statisticRecords, recordCount);
    } catch (int code) {
        error = code;
    } catch (...) {
        error = kOtherFailure;
    }
}

void bodenmodellklasse::freeTracers() { teilmodellklasse::freeTracers(); }

void bodenmodellklasse::flushStatistics() {
    if (moduleSwitch == 0) return;
    for (SubmodelStatistic& statistic : statistics) statistic.flush();
}

// Does nothing for a switched-off or inactive model and then leaves the flag alone. The flag is
// false until a model has written its section: the first one starts the file anew, and setting it
// to true makes SnowModel::finishRun, for example, append.
void bodenmodellklasse::finishRun(bool& warmStartStarted) {
    if (moduleSwitch <= 0 || active == 0) return;
    accumulateOutputGrids(peakflow.index(), 1, false);
    writeStorageSection(!warmStartStarted);
    warmStartStarted = true;
}
