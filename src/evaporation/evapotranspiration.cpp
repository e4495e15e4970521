// Construction, wiring and destruction of the evapotranspiration submodel.
#include "evaporation/evapotranspiration.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "evaporation/penman_monteith.h"
#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/diagnostics/failure_code.h"
#include "framework/grids/grid_table_entry.h"
#include "framework/output/zone_statistic.h"
#include "framework/run/application_parts.h"
#include "landuse/multilayer_landuse_entry.h"

// With the switch at 0 nothing is built: method_ stays null and parameters_ keeps its default
// object, which is why the wiring methods test the switch again.
Evapotranspiration::Evapotranspiration(DiagnosticsStream* diagnostics, const HandOverSettings& settings,
                                       const ParameterTables& tables, StatisticFileRecord* statisticRecords,
                                       int statisticRecordCount)
    : Submodel(diagnostics, settings, "evapotranspiration", true),
      tables_(tables),
      statisticRecords_(statisticRecords),
      statisticRecordCount_(statisticRecordCount) {
    if (moduleSwitch == 0) return;
    // C++ runs no destructor for an object whose constructor throws, so releaseAll is handed over
    // here to clean up a half-built submodel.
    constructOrRelease(
        diagnostics, [&] { construct(settings); }, [&] { releaseAll(); });
}

// The order matters: the layer count precedes the section, which checks the method against it, and
// the method and input grids precede the checks that use them.
void Evapotranspiration::construct(const HandOverSettings&) {
    writeEntry(diagnostics, "file ", "etpetr", ", compiled at ", __DATE__, ", ", __TIME__);
    grids_.mpiRegions = services.optionalGrid("MPIRegions");
    // The parameters are read and checked here and fixed from now on.
    auto parameters = std::make_unique<EvapotranspirationParameters>();
    // The count comes from entry 1 of the table and is at least 1, also without a multilayer
    // table.
    parameters->layerCount = tables_.multilayerLanduse ? std::max(1, tables_.multilayerLanduse[1].getLayerCount()) : 1;
    readSection(*parameters);
    // The pointer becomes one to const here, so later code can read the parameters but not change
    // them.
    parameters_ = std::move(parameters);
    method_ = parameters_->kind();
    cells_.build(services.run, grids_.mpiRegions);
    // Follows the order of cells_, so it must be rebuilt whenever cells_ is.
    cellZones_ = cells_.zoneIndices(services.run, zoneGrid, -1);
    bindInputGrids();
    checkLanduseCells();
    checkTransmissivity();
    // Comes after the checks, so a refused input fails before any of these grids exist.
    createOwnGrids();
    // Scales the constant by the step length in hours: a step of 1440 min gives 24 times its
    // value, one of 30 min half.
    sigmaStep_ = penman_monteith::kStefanBoltzmann * timeStepMinutes / 60.0;
}

void Evapotranspiration::checkTransmissivity() {
    const EvapotranspirationParameters& p = *parameters_;
    // The clear-sky transmissivity a + b cos(...) is raised to a power: it
    // must lie within (0, 1] on every day where the radiation model runs.
    const bool radiationModel = method_->radiation && !(grids_.hasRadiation && grids_.hasSunshine);
    // The cosine lies between -1 and 1, so a - |b| and a + |b| are the extremes for either sign of
    // b. With a = 0.6 and b = 0.15 they are 0.45 and 0.75 and pass; a = 0.8 and b = 0.25 reach
    // 1.05 and fail. NaN fails as well, as its comparisons are false.
    if (!radiationModel || (p.a - std::fabs(p.b) > 0.0 && p.a + std::fabs(p.b) <= 1.0)) return;
    std::ostringstream text;
    text << "FATAL: the clear-sky transmissivity a + b cos(day) of " << headingBuffer << " (a = " << p.a
         << ", b = " << p.b << ") leaves the range above 0 up to 1 on some days of the year";
    fail(text.str(), exit_code::kSectionValueError);
}

Evapotranspiration::~Evapotranspiration() { releaseAll(); }

// Serves both a failed construction and the destructor. With the module off it only meets empty
// lists, so it needs no switch test.
void Evapotranspiration::releaseAll() noexcept {
    // Deleting a statistic writes its pending rows; it reports failures itself.
    statistics_.clear();
    // These lists hold plain pointers to the tables just deleted and own nothing.
    etpTables_.clear();
    etrTables_.clear();
    eipTables_.clear();
    for (auto& grid : ownGrids_) grid->release();
    ownGrids_.clear();
    // The layer lists refer to the released own grids and must not keep them.
    grids_.potTranspiration.clear();
    grids_.realTranspiration.clear();
    grids_.potInterception.clear();
}

// Must run after construction of the other parts, whose grids are looked up by name.
void Evapotranspiration::connect(const PartConnections& connections) {
    connectSoilStorage();
    setRadiationCorrectionGrid(connections.radiationCorrection);
    setSnowStorageGrid(connections.solidSnowStorage);
    setSnowModelMethod(connections.snowMethod);
    connectInterception();
}

void Evapotranspiration::connectSoilStorage() {
    if (moduleSwitch == 0) return;
    // Real evapotranspiration draws on them; the soil model registers them
    // when it runs.
    grids_.soilStorage = services.optionalGrid("soil_storage");
    grids_.availableSoilMoisture = services.optionalGrid("available_soil_moisture");
}

void Evapotranspiration::setRadiationCorrectionGrid(Grid grid) {
    if (moduleSwitch != 0) grids_.radiationCorrection = grid;
}

void Evapotranspiration::setSnowStorageGrid(Grid grid) {
    if (moduleSwitch == 0) return;
    grids_.snowStorage = grid;
    // The snow model exists now: with dynamic glaciers its snow on the
    // glaciers evaporates here too.
    if (grid && services.findGrid("SnowEvaporation_onGlacier", false) > 0 &&
        services.findGrid("TotalSnowStorage_onGlacier", false) > 0) {
        // Reached only if both names above were found; otherwise neither glacier grid is bound.
        grids_.glacierSolidSnow = bindRequired("SolidSnowStorage_onGlacier");
        grids_.glacierSnowEvaporation = bindRequired("SnowEvaporation_onGlacier");
    }
}

void Evapotranspiration::connectInterception() {
    if (moduleSwitch == 0) return;
    const int index = services.findGrid("interception_evaporation0", false);
    // Only an index above 0 counts as found; without the interception grid the pointer is null.
    grids_.interceptionEvaporation = index > 0 ? services.run.gridRegistry->entry(index).grid : nullptr;
}

// Complete only after connect and initLakeModel, which bind the storage, interception and lake
// grids. Absent optional grids stay in the list as null.
std::vector<Grid> Evapotranspiration::gridsUsedInSteps() {
    if (moduleSwitch == 0) return {};
    const EvapotranspirationGrids& g = grids_;
    std::vector<Grid> used = {g.temperature,
                              g.temperatureNight,
                              g.wind,
                              g.evaporationResistance,
                              g.albedo,
                              g.radiation,
                              g.sunshine,
                              g.vapourPressure,
                              g.humidity,
                              g.airPressure,
                              g.glacier,
                              g.soilStorage,
                              g.snowStorage,
                              g.lakeCodes,
                              g.ponding,
                              g.interceptionEvaporation,
                              g.availableSoilMoisture};
    for (const std::vector<Grid>* layers : {&g.landuse, &g.lai, &g.cover, &g.rsc, &g.ri, &g.z0})
        used.insert(used.end(), layers->begin(), layers->end());
    return used;
}

void Evapotranspiration::setSnowModelMethod(int number) { snowMethod_ = number; }

void Evapotranspiration::initLakeModel(const std::string& section) {
    lake_ = LakeModelSection::read(cursor, services.run.gridRegistry, section,
                                   LakeModelSection::kMethod | LakeModelSection::kOpenWater);
    // Without lakes the lake and ponding grids stay unbound, and a missing ponding grid is no
    // failure.
    if (!lake_.lakeGridFound || lake_.lakeSwitch == 0) return;
    grids_.lakeCodes = bindRequired("lake_codes");
    grids_.ponding = services.optionalGrid("ponding_storage");
    // The second name is a fallback, tried only if the first is absent.
    if (!grids_.ponding) grids_.ponding = services.optionalGrid("ponding_storage_top");
    if (!grids_.ponding)
        fail(std::string("FATAL: \n=======================================\n") + "!!!! ERROR !!!! \n\n" +
                 "\nLAKE-grid was found, but no POND-Grid. For using lakes," +
                 "\nboth grids as well as the MAXPOND grid must be present." +
                 "\n\n=======================================\n",
             exit_code::kControlFileOpen);
    lake_.checkInitializationMethod(diagnostics, section);
}

// Writes the pending rows while the tables stay in use, unlike releaseAll, which deletes them.
void Evapotranspiration::flushStatistics() {
    if (moduleSwitch == 0) return;
    for (const std::vector<ZoneStatistic*>* tables : {&etpTables_, &eipTables_, &etrTables_})
        for (ZoneStatistic* table : *tables) table->flushRows();
    // A single table is null until it is created, so each is tested; the layer lists above are
    // used without a test and must hold no null.
    for (ZoneStatistic* table :
         {radiationTable_, cloudinessTable_, realEvaporationTable_, potentialEvaporationTable_, snowEvaporationTable_})
        if (table) table->flushRows();
}
