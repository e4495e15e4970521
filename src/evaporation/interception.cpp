// Construction, section, grids, statistics, wiring and destruction of the
// interception submodel.
#include "evaporation/interception.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <iterator>
#include <sstream>

#include "evaporation/evaporation_definitions.h"
#include "evaporation/potential_evaporation_formulas.h"
#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/diagnostics/failure_code.h"
#include "framework/grids/grid_table_entry.h"
#include "framework/hydrology/tracer_substance.h"
#include "framework/output/zone_statistic.h"
#include "framework/text/section_rows.h"
#include "landuse/landuse_entry.h"
#include "landuse/multilayer_landuse_entry.h"

using namespace interception_canopy;

namespace {

const char kModule[] = "interception_model";

// Section lines 15 to 44, in the order of the section: which grid, and the
// start of the names of its three declared lines.
struct CanopyLines {
    Interception::CanopyGrid grid;
    const char* what;
};
// readSection appends " grid", " code" and " statistic" to these words to find the definitions of
// the lines, so the wording has to match the names in snowCanopyGridLines().
const CanopyLines kCanopyLines[] = {
    {kSubCanopyTemperature, "sub-canopy temperature"},
    {kSubCanopyHumidity, "sub-canopy humidity"},
    {kSubCanopyRadiation, "sub-canopy radiation"},
    {kSubCanopyWind, "sub-canopy wind"},
    {kLoad, "canopy load"},
    {kAge, "canopy snow age"},
    {kAlbedo, "canopy albedo"},
    {kSublimation, "canopy sublimation"},
    {kUnloadSolid, "unload solid"},
    {kUnloadLiquid, "unload liquid"},
};

// The place in this list selects the definitions: entry g takes rows 3g to 3g + 2 of
// canopyEnergyBalanceLines(), so the third entry takes rows 6 to 8. A new order here would send
// the lines to other grids.
const Interception::CanopyGrid kBalanceGrids[] = {kEnergyBalance, kCanopyTemperature, kCanopyTemperatureOld, kSpare};

// Grid-table names, statistics titles and whether the grid is a state read
// with readgrid 1, by CanopyGrid.
struct CanopyGridInfo {
    const char* gridName;
    const char* title;  // nullptr: no statistics table
    bool state;
    double initial;  // inside the catchment on a cold start
};
// Indexed directly by CanopyGrid, so the rows have to stand in the order of its values. The one
// row without a title has no place in kTableOrder, because a null title cannot become the string
// that createStatistic takes.
const CanopyGridInfo kCanopyInfo[kCanopyGridCount] = {
    {"Snow_canopy_load", "SCN_LOAD_in_mm", true, 0.0},
    {"Snow_canopy_albedo", "SCN_ALBEDO_Dimensionless", true, 0.2},
    {"Snow_canopy_age", "SCN_AGE_Number_of_time_steps_per_day", true, 0.0},
    {"Snow_canopy_sublim", "SCN_SUBLIMATION_mm_per_time_step", false, 0.0},
    {"Snow_canopy_unload_solid", "SCN_SNOW_Throughfall_mm_per_time_step", false, 0.0},
    {"Snow_canopy_unload_liquid", "SCN_Output_rain_mm_per_time_step", false, 0.0},
    {"Snow_canopy_temperature", "SCN_sub-canopy_temperature", false, 0.0},
    {"Snow_canopy_rh", "SCN_sub-canopy_relative_humidity", false, 0.0},
    {"Snow_canopy_rad", "SCN_sub-canopy_shortwave_radiation", false, 0.0},
    {"Snow_canopy_wind", "SCN_sub-canopy_windspeed", false, 0.0},
    {"Snow_canopy_IR_radiation", nullptr, false, 0.0},
    {"Canopy_Energy_balance", "CEB_canopy_energy_balance", false, 0.0},
    {"CEB_Canopy_Temperature", "CEB_canopy_temperature", false, 0.0},
    {"CEB_Canopy_Temperature_Old", "CEB_canopy_temperature_old", true, 0.0},
    {"CEB_DUMMY", "CEB_dummy", false, 0.0},
};

// The order in which the statistics tables are created.
const Interception::CanopyGrid kTableOrder[] = {
    kLoad,
    kAge,
    kAlbedo,
    kSublimation,
    kUnloadSolid,
    kUnloadLiquid,
    kSubCanopyTemperature,
    kSubCanopyHumidity,
    kSubCanopyRadiation,
    kSubCanopyWind,
    kEnergyBalance,
    kCanopyTemperature,
    kCanopyTemperatureOld,
    kSpare,
};

}  // namespace

// A module that is switched off builds nothing and leaves parameters_ unset, which is why the
// public methods test moduleSwitch before they touch the state. The clean-up is passed along with
// the construction because the destructor does not run for an object whose constructor throws.
Interception::Interception(DiagnosticsStream* diagnostics, const HandOverSettings& settings,
                           const ParameterTables& tables, StatisticFileRecord* statisticRecords,
                           int statisticRecordCount)
    : Submodel(diagnostics, settings, kModule, true),
      tables_(tables),
      statisticRecords_(statisticRecords),
      statisticRecordCount_(statisticRecordCount) {
    if (moduleSwitch == 0) return;
    constructOrRelease(
        diagnostics, [&] { construct(); }, [&] { releaseAll(); });
}

Interception::~Interception() { releaseAll(); }

// Serves the destructor as well as a construction that stopped halfway, so it makes no assumption
// about how far the lists were filled; clearing an empty one does nothing.
void Interception::releaseAll() noexcept {
    // Deleting a statistic writes its pending rows; it never throws.
    statistics_.clear();
    // The tables are plain pointers to the statistics that the line above has deleted, so they go
    // at once with them.
    evaporationTables_.clear();
    storageTables_.clear();
    throughfallTables_.clear();
    canopyTables_.fill(nullptr);
    state_.dayTemperatures.reset();
    // The grids in state_ and grids_ that this class created are plain pointers into these
    // objects. They are dropped right after the release, so that none is left pointing to a
    // released grid.
    for (auto& grid : ownGrids_) grid->release();
    ownGrids_.clear();
    state_.storage.clear();
    grids_.evaporation.clear();
    grids_.throughfall.clear();
    grids_.canopy.fill(nullptr);
}

void Interception::fail(const std::string& text, int code) {
    // As a C string, so that the stream takes the level word off for its file.
    failWithEntry(diagnostics, code, text.c_str());
}

// The order follows the dependencies. The layer count is needed before the section is read, the
// section's general capacity before the table by land use, and the cells and zone records before
// the first grid and statistic, since createGrid fills the model cells and createStatistic takes
// the zone records.
void Interception::construct() {
    writeEntry(diagnostics, "file ", "interzep", ", compiled at ", __DATE__, ", ", __TIME__);
    grids_.mpiRegions = services.optionalGrid("MPIRegions");
    auto parameters = std::make_unique<InterceptionParameters>();
    // Entry 1 of the multilayer table gives the number of layers. Without the table, or with a
    // count below 1, there is one layer.
    parameters->layerCount = tables_.multilayerLanduse ? std::max(1, tables_.multilayerLanduse[1].getLayerCount()) : 1;
    landuseEntries_ = tables_.landuse ? tables_.landuse[0].getCode() : 0;
    readSection(*parameters);
    // Land uses count from 1; element 0 is there so that the code can serve as the index.
    capacityPerLai_.assign(static_cast<std::size_t>(landuseEntries_) + 1, 0.0);
    for (int k = 1; k <= landuseEntries_; ++k) {
        const double perLai = tables_.landuse[k].getIntercepCap();
        // A negative capacity in the land use table means that none is given, and the section's
        // value applies. A 0 counts as given and stays 0.
        capacityPerLai_[static_cast<std::size_t>(k)] = perLai >= 0.0 ? perLai : parameters->capacityPerLai;
    }
    // From here on the parameters are read through parameters_; bindInputGrids and the methods
    // that create grids depend on it.
    parameters_ = std::move(parameters);
    cursor.close();
    cells_.build(services.run, grids_.mpiRegions);
    cellZones_ = cells_.zoneIndices(services.run, zoneGrid, 0);
    bindInputGrids();
    if (services.run.zoneTables.zoneTable) {
        // Takes a copy with one more record than there are zones, as the zones count from 1. The
        // sums are then cleared in the copy, and the run's own table keeps its values.
        zoneRecords_.assign(services.run.zoneTables.zoneTable,
                            services.run.zoneTables.zoneTable + std::max(services.run.zoneTables.zoneCount, 0) + 1);
        for (ZoneRecord& record : zoneRecords_) record.cellCount = record.area = record.zoneArea = 0.0;
    }
    createLayerGrids();
    if (parameters_->snowCanopy) createCanopyGrids();
    grids_.glacier = services.optionalGrid("GlacierizedCells");
    // The second name is a fallback. If neither grid exists the pointer stays null.
    if (!grids_.glacier) grids_.glacier = services.optionalGrid("ice_firn");
}

// Reads the lines in sequence through the cursor, so the calls must keep the order of the section.
// The method read at the start decides how much follows: below 21 nothing more, from 21 the snow
// canopy lines, from 31 the energy balance lines as well. Method 25 thus stops after the three
// canopy values.
void Interception::readSection(InterceptionParameters& p) {
    const SectionDefinition& rows = interceptionSection();
    readSectionRows(
        cursor, {
                    {rows, "method", &p.method},
                    {rows, "throughfall grid", &p.throughfallOut.gridFile},
                    {rows, "throughfall code", &p.throughfallOut.writeCode},
                    {rows, "throughfall statistic", &p.throughfallOut.statisticFile, &p.throughfallOut.statisticCode},
                    {rows, "evaporation grid", &p.evaporationOut.gridFile},
                    {rows, "evaporation code", &p.evaporationOut.writeCode},
                    {rows, "evaporation statistic", &p.evaporationOut.statisticFile, &p.evaporationOut.statisticCode},
                    {rows, "storage grid", &p.storageOut.gridFile},
                    {rows, "storage code", &p.storageOut.writeCode},
                    {rows, "storage statistic", &p.storageOut.statisticFile, &p.storageOut.statisticCode},
                    {rows, "capacity per LAI", &p.capacityPerLai},
                    {rows, "readgrid", &readGridParameter},
                });
    p.snowCanopy = p.method >= 21;
    p.canopyEnergyBalance = p.method >= 31;
    if (!p.snowCanopy) return;
    // The longwave grid has no lines in the section and gets its settings here: a file name, write
    // code 0 and no statistic.
    p.canopyOut[kLongwave] = InterceptionParameters::OutputSettings{"SCN_IR", 0, "", 0};
    const SectionDefinition& canopyGrids = snowCanopyGridLines();
    for (const CanopyLines& lines : kCanopyLines) {
        InterceptionParameters::OutputSettings& out = p.canopyOut[lines.grid];
        const std::string what = lines.what;
        // The joined names are temporaries that live until the end of this statement, so a pointer
        // to one must not be kept beyond the call.
        readSectionRows(cursor,
                        {
                            {canopyGrids, (what + " grid").c_str(), &out.gridFile},
                            {canopyGrids, (what + " code").c_str(), &out.writeCode},
                            {canopyGrids, (what + " statistic").c_str(), &out.statisticFile, &out.statisticCode},
                        });
    }
    const SectionDefinition& canopy = snowCanopyValues();
    readSectionRows(cursor, {
                                {canopy, "minimum LAI", &p.minLai},
                                {canopy, "minimum z0", &p.minZ0},
                                {canopy, "LAI scaling factor", &p.laiScale},
                            });
    if (!p.canopyEnergyBalance) return;
    const SectionDefinition& balanceLines = canopyEnergyBalanceLines();
    for (std::size_t g = 0; g < std::size(kBalanceGrids); ++g) {
        InterceptionParameters::OutputSettings& out = p.canopyOut[kBalanceGrids[g]];
        const ValueDefinition* const lines = &balanceLines.rows[3 * g];
        readSectionRows(cursor, {
                                    {balanceLines, lines[0].name, &out.gridFile},
                                    {balanceLines, lines[1].name, &out.writeCode},
                                    {balanceLines, lines[2].name, &out.statisticFile, &out.statisticCode},
                                });
    }
}

// Collects the input grids for the steps. The list can hold null pointers: grids that the method
// does not bind, a missing glacier grid, and element 0 of land use, leaf area, cover and
// roughness, which bindInputGrids never fills.
std::vector<Grid> Interception::gridsUsedInSteps() {
    if (moduleSwitch == 0) return {};
    const InterceptionGrids& g = grids_;
    std::vector<Grid> used = {g.input,  g.temperature,      g.radiation,          g.wind,   g.humidity, g.cloudiness,
                              g.albedo, g.snowStorageTotal, g.surfaceTemperature, g.glacier};
    for (const std::vector<Grid>* layers :
         {&g.landuse, &g.lai, &g.cover, &g.z0, &g.potTranspiration, &g.potInterception})
        used.insert(used.end(), layers->begin(), layers->end());
    return used;
}

Grid Interception::bindRequired(const std::string& name) {
    return services.run.gridRegistry->entry(services.requireGrid(name)).grid;
}

// Looks up the grids of other models that the method needs. The lists have one element more than
// there are layers, so that the layer number is the index. Which groups are bound depends on the
// method, and the pointers of the other groups stay null.
void Interception::bindInputGrids() {
    const InterceptionParameters& p = *parameters_;
    const int layerCount = p.layerCount;
    const std::size_t layers = static_cast<std::size_t>(layerCount) + 1;
    for (std::vector<Grid>* list :
         {&grids_.landuse, &grids_.lai, &grids_.cover, &grids_.z0, &grids_.potTranspiration, &grids_.potInterception})
        list->assign(layers, nullptr);
    for (int l = 1; l <= layerCount; ++l) {
        const std::size_t i = static_cast<std::size_t>(l);
        grids_.landuse[i] = bindRequired(withLayer("landuse", l));
        grids_.lai[i] = bindRequired(withLayer("leaf_area_index", l));
        grids_.cover[i] = bindRequired(withLayer("vegetation_coverage_degree", l));
        grids_.z0[i] = bindRequired(withLayer("RoughnessLength", l));
        // The grid is not kept; the call is there for the demand that it exists.
        bindRequired(withLayer("SurfaceCanopyResistance", l));
        bindRequired(withLayer("SurfaceIntercepResistance", l));
    }
    // Unlike the land use grids these begin at 0, the entry that the evapotranspiration model
    // fills with the cell totals.
    for (int l = 0; l <= layerCount; ++l) {
        const std::size_t i = static_cast<std::size_t>(l);
        grids_.potTranspiration[i] = bindRequired(withLayer("pot_transpiration", l));
        grids_.potInterception[i] = bindRequired(withLayer("potential_InterceptionEvap", l));
        bindRequired(withLayer("real_transpiration", l));
    }
    // Methods up to 2 name the outflow of the snow cover ahead of the precipitation. The higher
    // ones take the precipitation itself, also when a snow model runs.
    grids_.input = p.method <= 2
                       ? services.run.gridRegistry
                             ->entry(services.requireGridOf3("snowcover_outflow", "precipitation", "ungueltiger_Name"))
                             .grid
                       : bindRequired("precipitation");
    if (p.snowCanopy) {
        grids_.temperature = services.run.gridRegistry
                                 ->entry(services.requireGridOf3("corr_temperature", "temperature", "temperature_14"))
                                 .grid;
        grids_.radiation = bindRequired("AspectCorrectedGlobalRadiation");
        grids_.wind = bindRequired("wind_speed");
        grids_.humidity = bindRequired("air_humidity");
        grids_.cloudiness = bindRequired("cloudiness");
        // The ring covers one day: hourly steps hold 24 grids, steps of 180 minutes hold 8.
        state_.dayTemperatures = std::make_unique<GridStack>(GridStack::capacityOfStep(timeStepMinutes),
                                                             services.run.nrows, services.run.ncols);
        // A running snow model (constructed before this one) takes the
        // snow that the canopy unloads.
        grids_.snowModelTakesSnow = services.findGrid("snowcover_outflow", false) > 0;
    }
    // The three grids are looked up as optional so that a missing one is reported with its own
    // text, which says what kind of snow model is needed. All three share one exit code.
    if (p.canopyEnergyBalance) {
        grids_.albedo = services.optionalGrid("albedo");
        if (!grids_.albedo)
            fail(
                "FATAL: Albedo not available in advanced snow interception model with canopy energy balance "
                "(should be available when an extended snow model is used)",
                exit_code::kCanopyEnergyGridMissing);
        grids_.snowStorageTotal = services.optionalGrid("snow_storage_total");
        if (!grids_.snowStorageTotal)
            fail(
                "FATAL: total snow storage not available in advanced snow interception model with canopy energy "
                "balance (use any snow model to have this grid been created for you)",
                exit_code::kCanopyEnergyGridMissing);
        grids_.surfaceTemperature = services.optionalGrid("surftemp");
        if (!grids_.surfaceTemperature)
            fail(
                "FATAL: snow surface temperatur not available in advanced snow interception model with canopy "
                "energy balance (in snow model, an energy balance approach should be used)",
                exit_code::kCanopyEnergyGridMissing);
    }
    if (!elevationModel) bindRequired("[elevation_model]");
}

// Creates and registers a grid and sets its model cells to the given value; the others keep what
// create has put there. ownGrids_ owns the grid and the returned pointer ends with releaseAll.
// Callers take the index from ownGrids_.back(), so no other grid may be added between this call
// and that read.
Grid Interception::createGrid(const std::string& gridName, const InterceptionParameters::OutputSettings& out,
                              const std::string& fileName, double insideValue) {
    ownGrids_.push_back(std::make_unique<OwnedGrid>());
    OwnedGrid& owned = *ownGrids_.back();
    owned.create(services, gridName, fileName, out.writeCode, services.run.nodata, OwnedGrid::Extent::Catchment);
    const Grid grid = owned.get();
    cells_.forEach([&](int row, int col) { grid[row][col] = insideValue; });
    return grid;
}

// The statistic is held through a unique_ptr, so its address stays the same when the list grows.
// The table lists rely on this, as they store the address of the returned reference.
SubmodelStatistic& Interception::createStatistic(const std::string& fileName, int code, const std::string& title) {
    statistics_.push_back(std::make_unique<SubmodelStatistic>());
    SubmodelStatistic& statistic = *statistics_.back();
    statistic.create(services.gridFiles(), zoneRecords_, fileName, code, 3, title, statisticRecords_,
                     statisticRecordCount_);
    return statistic;
}

// Makes three grids and three statistics for each layer, with entry 0 for the cell as a whole.
// Since each list grows by one per pass, the position in it is the layer number. Entry 0 uses the
// file names as configured, the layers use names formed from them.
void Interception::createLayerGrids() {
    const InterceptionParameters& p = *parameters_;
    const auto nameOf = [](const std::string& base, int l) { return l == 0 ? base : layerFileName(base, l); };
    for (int l = 0; l <= p.layerCount; ++l) {
        // The storage is a state: read from its file with readgrid 1.
        const std::string storageName = withLayer("interception_storage", l);
        if (readGridParameter == 1) {
            ownGrids_.push_back(std::make_unique<OwnedGrid>());
            ownGrids_.back()->read(services, storageName, nameOf(p.storageOut.gridFile, l), p.storageOut.writeCode,
                                   false, OwnedGrid::StateKind::Amount, OwnedGrid::Extent::Catchment);
            const Grid grid = ownGrids_.back()->get();
            // A nodata cell of the file starts empty.
            cells_.forEach([&](int row, int col) {
                if (grid[row][col] == services.run.nodata) grid[row][col] = 0.0;
            });
            state_.storage.push_back(grid);
        } else {
            state_.storage.push_back(createGrid(storageName, p.storageOut, nameOf(p.storageOut.gridFile, l), 0.0));
        }
        // Both branches have just added the storage grid at the end of ownGrids_, so this index
        // fits the read grid as well as the created one.
        storageIndex_.push_back(ownGrids_.back()->index());
        grids_.evaporation.push_back(createGrid(withLayer("interception_evaporation", l), p.evaporationOut,
                                                nameOf(p.evaporationOut.gridFile, l), 0.0));
        evaporationIndex_.push_back(ownGrids_.back()->index());
        grids_.throughfall.push_back(
            createGrid(withLayer("throughfall", l), p.throughfallOut, nameOf(p.throughfallOut.gridFile, l), 0.0));
        throughfallIndex_.push_back(ownGrids_.back()->index());

        // For layer 2 the last of the three formats gives "throughfall_in_mm_layer_2_". A text of
        // 80 characters or more would be cut, not written past the buffer.
        const auto title = [l](const char* format) {
            char buffer[80];
            std::snprintf(buffer, sizeof buffer, format, l);
            return std::string(buffer);
        };
        evaporationTables_.push_back(&createStatistic(nameOf(p.evaporationOut.statisticFile, l),
                                                      p.evaporationOut.statisticCode,
                                                      title("interception_evaporation_in_mm_layer_%d_")));
        storageTables_.push_back(&createStatistic(nameOf(p.storageOut.statisticFile, l), p.storageOut.statisticCode,
                                                  title("interception_storage_in_mm_layer_%d_")));
        throughfallTables_.push_back(&createStatistic(nameOf(p.throughfallOut.statisticFile, l),
                                                      p.throughfallOut.statisticCode,
                                                      title("throughfall_in_mm_layer_%d_")));
    }
}

// Creates the canopy grids in the order of CanopyGrid and then their statistics in the order of
// kTableOrder. The second loop needs the settings and titles, not the grids, but shares the same
// upper limit.
void Interception::createCanopyGrids() {
    const InterceptionParameters& p = *parameters_;
    // Used as the end of a range: it requires kLongwave to be the last grid of the snow canopy
    // group and kSpare the last of all.
    const int last = p.canopyEnergyBalance ? kSpare : kLongwave;
    for (int g = 0; g <= last; ++g) {
        const CanopyGridInfo& info = kCanopyInfo[g];
        const InterceptionParameters::OutputSettings& out = p.canopyOut[static_cast<std::size_t>(g)];
        // Just the rows marked as a state are read from file, and only with readgrid 1. The others
        // are made anew at every start with their initial value.
        if (info.state && readGridParameter == 1) {
            ownGrids_.push_back(std::make_unique<OwnedGrid>());
            ownGrids_.back()->read(services, info.gridName, out.gridFile, out.writeCode, false,
                                   OwnedGrid::StateKind::Number, OwnedGrid::Extent::Catchment);
            const Grid grid = ownGrids_.back()->get();
            cells_.forEach([&](int row, int col) {
                // A model cell without a value in the file starts as on a cold start, for instance
                // with 0.2 for the albedo.
                if (grid[row][col] == services.run.nodata) grid[row][col] = info.initial;
            });
            grids_.canopy[static_cast<std::size_t>(g)] = grid;
        } else {
            grids_.canopy[static_cast<std::size_t>(g)] = createGrid(info.gridName, out, out.gridFile, info.initial);
        }
        canopyIndex_[static_cast<std::size_t>(g)] = ownGrids_.back()->index();
    }
    for (CanopyGrid g : kTableOrder) {
        // Leaving the loop at the first grid beyond the limit works because kTableOrder names the
        // energy balance grids last. A canopy grid placed after them would get no table when the
        // energy balance is off.
        if (g > last) break;
        const InterceptionParameters::OutputSettings& out = p.canopyOut[g];
        canopyTables_[g] = &createStatistic(out.statisticFile, out.statisticCode, kCanopyInfo[g].title);
    }
}

// The base class goes first, as the loop below works on the count and the records of tracerSet.
// Tracers count from 1; for tracer 2 the names tried are those with "concflux_tracer_2_" followed
// by snow_model, irrigation and input.
void Interception::initTracers(int count, TracerSpec* tracers, StatisticFileRecord* statisticRecords, int recordCount) {
    if (moduleSwitch == 0) return;
    Submodel::initTracers(count, tracers, statisticRecords, recordCount);
    // The input concentrations come from the part before the interception.
    throwFailureCode(diagnostics, [&] {
        for (int t = 1; t <= tracerSet.count; ++t) {
            const std::string prefix = "concflux_tracer_" + std::to_string(t) + "_";
            const int index = services.requireGridOf3(prefix + "snow_model", prefix + "irrigation", prefix + "input");
            tracerSet.records[static_cast<std::size_t>(t)].inputGrid = services.run.gridRegistry->entry(index).grid;
        }
    });
}

void Interception::freeTracers() {
    if (moduleSwitch != 0) Submodel::freeTracers();
}

// Writes out the rows of the module's own statistics and of those tracers that have one. Record 0
// belongs to no tracer and is passed over.
void Interception::flushStatistics() {
    if (moduleSwitch == 0) return;
    for (auto& statistic : statistics_) statistic->flush();
    for (std::size_t t = 1; t < tracerSet.records.size(); ++t)
        if (tracerSet.records[t].tracerStatistic) tracerSet.records[t].tracerStatistic->flushRows();
}

// The switch has to be tested first, because parameters_ is null for a module that is off; such a
// module reports method 0.
int Interception::getInterceptionMethod() { return moduleSwitch > 0 ? parameters_->method : 0; }

// Hands out pointers to the grids, not copies, so they are valid as long as this object holds
// them. Entry 0 and the snow load of the canopy go to water, and the single layers go to shares.
// The early return also covers an empty storage list, for which begin() + 1 would be undefined.
InterceptionStores Interception::stores() const {
    InterceptionStores stores;
    if (moduleSwitch == 0 || state_.storage.empty()) return stores;
    stores.water.push_back(state_.storage[0]);
    if (parameters_->snowCanopy) stores.water.push_back(grids_.canopy[interception_canopy::kLoad]);
    stores.shares.assign(state_.storage.begin() + 1, state_.storage.end());
    return stores;
}

void Interception::setSnowThresholds(double rainSnowThreshold, double transitionZone) {
    T0R_ = rainSnowThreshold;
    transzone_ = transitionZone;
}
