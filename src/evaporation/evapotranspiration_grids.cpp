// The grids of the evapotranspiration submodel: the inputs it binds at
// start-up, its own result grids and its statistics tables.
#include <sstream>

#include "controlfile/landuse_entry.h"
#include "controlfile/multilayer_landuse_entry.h"
#include "evaporation/potential_evaporation_formulas.h"
#include "evaporation/evapotranspiration.h"
#include "framework/diagnostics_stream.h"
#include "framework/grid_table_entry.h"
#include "framework/zone_statistic.h"

namespace {

const char kInputRule[] = "-------------------------------------------------------------------\n";

std::string withLayer(const std::string& base, int k) { return base + std::to_string(k); }

}  // namespace

Grid Evapotranspiration::bindOptional(const std::string& name) {
    const int index = findGrid(name, false);
    return index > 0 ? gridTable[index].grid : nullptr;
}

Grid Evapotranspiration::bindRequired(const std::string& name) { return gridTable[requireGrid(name)].grid; }

void Evapotranspiration::bindInputGrids() {
    // Which optional inputs the method can use.
    const bool usesRadiation = method == 1 || method == 3;
    const bool usesAir = method == 1;
    const std::string humidityName = method == 4 ? "air_humidity_14" : "air_humidity";
    const std::string vapourName = method == 4 ? "vapor_pressure_14" : "vapor_pressure";
    const bool usesHumidity = method == 1 || method == 4;
    hasNetRadiation = usesRadiation && findGrid("net_radiation", false) > 0;
    hasRadiation = usesRadiation && (hasNetRadiation || findGrid("global_radiation", false) > 0);
    hasSunshine = usesRadiation && findGrid("sunshine_duration", false) > 0;
    hasAirPressure = usesAir && findGrid("air_pressure", false) > 0;
    hasHumidity = usesHumidity && findGrid(humidityName, false) > 0;
    hasVapourPressure = usesHumidity && findGrid(vapourName, false) > 0;

    if (usesRadiation && !hasRadiation && !hasSunshine) {
        std::ostringstream text;
        text << "FATAL: --------------------------- ERROR ----------------------------------------\n"
             << "Evapotranspiration requires at least one of the following entities\n"
             << "erlative sunshine duration (SSD, in 1/1)  or global radiation  (RG, in Wh/m^2).\n"
             << "or net radiation (RN, in Wh/m^2) (either RG or RN!)\n" << kInputRule;
        fail(text.str(), kInputMissing);
    }
    if (usesHumidity && !hasHumidity && !hasVapourPressure) {
        std::ostringstream text;
        text << "FATAL: ---------------------------- ERROR ---------------------------------------\n"
             << "Evapotranspiration requires at least one of the following entities\n"
             << "vapor pressure (e, in mbar) or relative air humidity (RLF, in 1/1).\n" << kInputRule;
        fail(text.str(), kInputMissing);
    }

    temperature_ = method == 4 ? bindRequired("temperature_14")
                               : gridTable[requireGridOf3("corr_temperature", "temperature", "")].grid;
    temperatureNight_ = method == 1 && timeStepMinutes > 720.0 ? bindRequired("temperature_night") : temperature_;
    if (!elevationModel) bindRequired("[elevation_model]");

    const std::size_t layers = static_cast<std::size_t>(layerCount) + 1;
    for (std::vector<Grid>* list : {&landuse_, &lai_, &rootDepth_, &cover_, &rsc_, &ri_, &z0_})
        list->assign(layers, nullptr);
    for (int k = 1; k <= layerCount; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        landuse_[i] = bindRequired(withLayer("landuse", k));
        lai_[i] = bindRequired(withLayer("leaf_area_index", k));
        rootDepth_[i] = bindRequired(withLayer("root_depth", k));
        cover_[i] = bindRequired(withLayer("vegetation_coverage_degree", k));
        rsc_[i] = bindRequired(withLayer("SurfaceCanopyResistance", k));
        ri_[i] = bindRequired(withLayer("SurfaceIntercepResistance", k));
        z0_[i] = bindRequired(withLayer("RoughnessLength", k));
    }
    if (layerCount > 1) landuse_[0] = bindRequired("landuse");
    if (method == 1) {
        wind_ = bindRequired("wind_speed");
        evaporationResistance_ = bindRequired("SurfaceEvaporationResistance");
    }
    if (usesRadiation) albedo_ = bindRequired("albedo");
    if (hasRadiation) radiation_ = bindRequired(hasNetRadiation ? "net_radiation" : "global_radiation");
    if (hasSunshine) sunshine_ = bindRequired("sunshine_duration");
    if (hasVapourPressure) vapourPressure_ = bindRequired(vapourName);
    if (hasHumidity) humidity_ = bindRequired(humidityName);
    if (hasAirPressure) airPressure_ = bindRequired("air_pressure");
    glacier_ = bindOptional("GlacierizedCells");
    if (!glacier_) glacier_ = bindOptional("ice_firn");
}

void Evapotranspiration::checkLanduseCells() {
    // Hamon takes its land-use factor from the table position of layer 1,
    // several layers their extinction from the multilayer position: a
    // catchment cell without one would index outside the tables.
    const bool hamon = method == 2;
    const bool multilayer = method == 1 && layerCount > 1;
    if (!hamon && !multilayer) return;
    const Grid grid = hamon ? landuse_[1] : landuse_[0];
    const int count = hamon ? (landuseTable ? landuseTable[0].getCode() : 0)
                            : (multilayerLanduseTable ? multilayerLanduseTable[0].getCode() : 0);
    cells_.forEach([&](int row, int col) {
        const double value = grid[row][col];
        const int position = static_cast<int>(value);
        if (value == position && position >= 1 && position <= count) return;
        std::ostringstream text;
        text << "FATAL: the catchment cell (row " << row << ", column " << col << ") has no land use in "
             << (hamon ? "\"landuse1\"" : "\"landuse\"") << " (" << value << "); " << headingBuffer
             << " needs one for every catchment cell with method " << method;
        fail(text.str(), kLanduseMissing);
    });
}

Grid Evapotranspiration::createGrid(const std::string& fileName, const std::string& gridName, int writeCode,
                                          double insideValue) {
    // Nodata outside the model cells.
    ownGrids_.push_back(std::make_unique<OwnedGrid>());
    OwnedGrid& owned = *ownGrids_.back();
    owned.create(*this, gridName, fileName, writeCode, nodata);
    const Grid grid = owned.get();
    cells_.forEach([&](int row, int col) { grid[row][col] = insideValue; });
    return grid;
}

ZoneStatistic* Evapotranspiration::createStatistic(const std::string& fileName, int code, int precision,
                                                          const std::string& title, const std::string& module) {
    auto slot = std::make_unique<Statistic>();
    if (zoneTable) slot->zones.assign(zoneTable, zoneTable + std::max(zoneCount, 0) + 1);
    slot->zoneTable = zoneTable ? slot->zones.data() : nullptr;
    std::string name = fileName;
    int error = 0;
    Statistic& s = *slot;
    statistics_.push_back(std::move(slot));
    s.table = std::make_unique<ZoneStatistic>(error, diagnostics, relCellArea, nrows, ncols, s.zoneTable, zoneCount,
                                               code, precision, name, DefaultOutputDirectory, outputListCount,
                                               outputList);
    if (error != 0) throw error;
    s.table->writeHeader(title, module, statisticRecords_, statisticRecordCount_);
    return s.table.get();
}

void Evapotranspiration::createOwnGrids() {
    static const char* const kMethodTitles[] = {"(unknown_method)_", "(Penman/Monteith)_", "(HAMON)_", "(WENDLING)_",
                                                "(HAUDE)_"};
    const char* methodTitle = kMethodTitles[method >= 1 && method <= 4 ? method : 0];
    const std::string module = "evapotranspiration";
    layerTerms_.resize(static_cast<std::size_t>(layerCount) + 1);
    const auto nameOf = [](const std::string& base, int k) { return k == 0 ? base : layerFileName(base, k); };
    for (int k = 0; k <= layerCount; ++k) {
        const std::string potName = withLayer("pot_transpiration", k);
        const std::string realName = withLayer("real_transpiration", k);
        const std::string eipName = withLayer("potential_InterceptionEvap", k);
        potTranspiration.push_back(createGrid(nameOf(etp.gridFile, k), potName, etp.writeCode, 0.0));
        etpIndex_.push_back(ownGrids_.back()->index());
        realTranspiration.push_back(createGrid(nameOf(etr.gridFile, k), realName, etr.writeCode, 0.0));
        etrIndex_.push_back(ownGrids_.back()->index());
        potInterception.push_back(createGrid(nameOf(eip.gridFile, k), eipName, eip.writeCode, 0.0));
        eipIndex_.push_back(ownGrids_.back()->index());

        etpTables_.push_back(createStatistic(nameOf(etp.statisticFile, k), etp.statisticCode, 5,
                                             potName + methodTitle, module));
        etrTables_.push_back(createStatistic(nameOf(etr.statisticFile, k), etr.statisticCode, 5,
                                             k == 0 ? "total_Evapotranspiration_as_sum_of_ETR1..n_EI1..n_EVAR_and_EVRS_"
                                                    : realName,
                                             module));
        eipTables_.push_back(createStatistic(nameOf(eip.statisticFile, k), eip.statisticCode, 5, eipName, module));
    }
    const auto single = [&](const OutputSettings& out, const char* name, ZoneStatistic*& table) {
        Grid grid = createGrid(out.gridFile, name, out.writeCode, 0.0);
        table = createStatistic(out.statisticFile, out.statisticCode, 5, name, "");
        return grid;
    };
    potentialEvaporation = single(potentialEvaporationOut, "potential_evaporation", potentialEvaporationTable_);
    potentialEvaporationIndex_ = ownGrids_.back()->index();
    realEvaporation = single(realEvaporationOut, "real_evaporation", realEvaporationTable_);
    realEvaporationIndex_ = ownGrids_.back()->index();
    snowEvaporation = single(snowEvaporationOut, "snow_evaporation", snowEvaporationTable_);
    snowEvaporationIndex_ = ownGrids_.back()->index();
    correctedRadiation = createGrid("correctedradiation", "AspectCorrectedGlobalRadiation", 0, 0.0);
    radiationTable_ = createStatistic(radiationStatisticFile, radiationStatisticCode, 2,
                                      "Global_Radiation_corrected_by_Exposition_", module);
    cloudiness = createGrid("cloudiness", "cloudiness", 0, 0.0);
    cloudinessTable_ = createStatistic(cloudinessStatisticFile, cloudinessStatisticCode, 2, "cloudiness", module);
    ssdTemp = createGrid("SSDTemp", "SSDTemp", 0, 0.5);
}
