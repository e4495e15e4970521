// The grids of the evapotranspiration submodel: the inputs it binds at
// start-up, its own result grids and its statistics tables.
#include <sstream>

#include "evaporation/evaporation_definitions.h"
#include "evaporation/evapotranspiration.h"
#include "evaporation/potential_evaporation_formulas.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/grids/grid_table_entry.h"
#include "framework/output/zone_statistic.h"
#include "landuse/landuse_entry.h"
#include "landuse/multilayer_landuse_entry.h"

namespace {

const char kInputRule[] = "-------------------------------------------------------------------\n";

}  // namespace

// Turns a name into a grid in two steps: requireGrid yields the registry index, and the registry
// entry at that index holds the grid.
Grid Evapotranspiration::bindRequired(const std::string& name) {
    return services.run.gridRegistry->entry(services.requireGrid(name)).grid;
}

// Works in three stages whose order matters. The has... flags are set first from what the method
// can use and what the registry holds, then the minimum inputs are checked against these flags,
// and only then are grids bound, the optional ones by the same flags. It reads parameters_ and
// method_, so both must be set before the call.
void Evapotranspiration::bindInputGrids() {
    const EvapotranspirationParameters& p = *parameters_;
    const EvapotranspirationMethod& method = *method_;
    // Which optional inputs the method can use.
    const bool usesRadiation = method.radiation;
    const bool usesAir = method.aerodynamic;
    const bool at14h = method.humidity == MethodHumidity::at14h;
    // The same two names serve the search, the error text and the binding below, so a method that
    // works with 14 h values asks for the 14 h grids in all three places.
    const std::string humidityName = at14h ? "air_humidity_14" : "air_humidity";
    const std::string vapourName = at14h ? "vapor_pressure_14" : "vapor_pressure";
    const bool usesHumidity = method.humidity != MethodHumidity::none;
    // An index of zero or less from findGrid counts as not found. A grid the method cannot use
    // leaves its flag false even if it is present.
    grids_.hasNetRadiation = usesRadiation && services.findGrid("net_radiation", false) > 0;
    // Net radiation also sets hasRadiation, so this flag means that one of the two grids is there,
    // and hasNetRadiation tells which one. Global radiation is not even searched for when net
    // radiation exists.
    grids_.hasRadiation = usesRadiation && (grids_.hasNetRadiation || services.findGrid("global_radiation", false) > 0);
    grids_.hasSunshine = usesRadiation && services.findGrid("sunshine_duration", false) > 0;
    grids_.hasAirPressure = usesAir && services.findGrid("air_pressure", false) > 0;
    grids_.hasHumidity = usesHumidity && services.findGrid(humidityName, false) > 0;
    grids_.hasVapourPressure = usesHumidity && services.findGrid(vapourName, false) > 0;

    // Sunshine duration alone is enough, and so is either radiation grid; the run fails only when
    // all three are absent. Methods without a radiation term skip the check.
    if (usesRadiation && !grids_.hasRadiation && !grids_.hasSunshine) {
        std::ostringstream text;
        text << "FATAL: --------------------------- ERROR ----------------------------------------\n"
             << "Evapotranspiration requires at least one of the following entities\n"
             << "erlative sunshine duration (SSD, in 1/1)  or global radiation  (RG, in Wh/m^2).\n"
             << "or net radiation (RN, in Wh/m^2) (either RG or RN!)\n"
             << kInputRule;
        fail(text.str(), exit_code::kInputMissing);
    }
    if (usesHumidity && !grids_.hasHumidity && !grids_.hasVapourPressure) {
        std::ostringstream text;
        text << "FATAL: ---------------------------- ERROR ---------------------------------------\n"
             << "Evapotranspiration requires at least one of the following entities\n"
             << "vapor pressure (e, in mbar) or relative air humidity (RLF, in 1/1).\n"
             << "The grids it takes are " << vapourName << " or " << humidityName
             << (at14h ? std::string(" (") + method.name +
                             " takes the values at 14 h; air_humidity and vapor_pressure do not count)"
                       : std::string())
             << ": give one as a name of [meteo_names] or a standard grid.\n"
             << kInputRule;
        fail(text.str(), exit_code::kInputMissing);
    }

    grids_.temperature =
        method.temperatureAt14
            ? bindRequired("temperature_14")
            : services.run.gridRegistry->entry(services.requireGridOf3("corr_temperature", "temperature", "")).grid;
    // A separate night grid is needed only for steps longer than 12 hours: a step of 1440 minutes
    // binds temperature_night, one of 60 minutes does not. Otherwise the night pointer is the day
    // grid itself, so it must be set after temperature, and both then read the same values.
    grids_.temperatureNight =
        method.splitsDay && timeStepMinutes > 720.0 ? bindRequired("temperature_night") : grids_.temperature;
    if (!elevationModel) bindRequired("[elevation_model]");

    // Layers count from 1 and index the lists directly, so three layers need four slots. Slot 0
    // stays null in these lists, except for landuse when there are several layers.
    const std::size_t layers = static_cast<std::size_t>(p.layerCount) + 1;
    for (std::vector<Grid>* list :
         {&grids_.landuse, &grids_.lai, &grids_.rootDepth, &grids_.cover, &grids_.rsc, &grids_.ri, &grids_.z0})
        list->assign(layers, nullptr);
    for (int k = 1; k <= p.layerCount; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        grids_.landuse[i] = bindRequired(withLayer("landuse", k));
        grids_.lai[i] = bindRequired(withLayer("leaf_area_index", k));
        grids_.rootDepth[i] = bindRequired(withLayer("root_depth", k));
        grids_.cover[i] = bindRequired(withLayer("vegetation_coverage_degree", k));
        grids_.rsc[i] = bindRequired(withLayer("SurfaceCanopyResistance", k));
        grids_.ri[i] = bindRequired(withLayer("SurfaceIntercepResistance", k));
        grids_.z0[i] = bindRequired(withLayer("RoughnessLength", k));
    }
    // Slot 0 takes the multilayer land use of the cell, which checkLanduseCells reads for methods
    // per layer. With one layer the slot stays null.
    if (p.layerCount > 1) grids_.landuse[0] = bindRequired("landuse");
    if (usesAir) {
        grids_.wind = bindRequired("wind_speed");
        grids_.evaporationResistance = bindRequired("SurfaceEvaporationResistance");
    }
    if (usesRadiation) grids_.albedo = bindRequired("albedo");
    // Both kinds of radiation share this one pointer. Code that reads it has to ask
    // hasNetRadiation which of them it holds.
    if (grids_.hasRadiation)
        grids_.radiation = bindRequired(grids_.hasNetRadiation ? "net_radiation" : "global_radiation");
    if (grids_.hasSunshine) grids_.sunshine = bindRequired("sunshine_duration");
    if (grids_.hasVapourPressure) grids_.vapourPressure = bindRequired(vapourName);
    if (grids_.hasHumidity) grids_.humidity = bindRequired(humidityName);
    if (grids_.hasAirPressure) grids_.airPressure = bindRequired("air_pressure");
    // The glacier grid is optional, and ice_firn is tried only when the first name gives nothing.
    // If both are absent the pointer stays null, which glacierShare takes as a share of 0.
    grids_.glacier = services.optionalGrid("GlacierizedCells");
    if (!grids_.glacier) grids_.glacier = services.optionalGrid("ice_firn");
}

// Needs the land-use grids, so it runs after bindInputGrids. It first checks each catchment cell
// and then fills the tables per class, which can therefore be indexed with a cell's value without
// a further range check.
void Evapotranspiration::checkLanduseCells() {
    const EvapotranspirationParameters& p = *parameters_;
    // A method with a land-use factor (Hamon's) takes it from the table
    // position of layer 1, several layers their extinction from the
    // multilayer position: a catchment cell without one would index outside
    // the tables.
    const bool hamon = method_->landuseFactor;
    const bool multilayer = method_->perLayer && p.layerCount > 1;
    if (!hamon && !multilayer) return;
    const Grid grid = hamon ? grids_.landuse[1] : grids_.landuse[0];
    // Entry 0 of either table carries the number of classes as its code, and the classes follow
    // from 1. Without a table the count is 0, so no cell can pass the check below.
    const int count = hamon ? (tables_.landuse ? tables_.landuse[0].getCode() : 0)
                            : (tables_.multilayerLanduse ? tables_.multilayerLanduse[0].getCode() : 0);
    cells_.forEach([&](int row, int col) {
        const double value = grid[row][col];
        const int position = static_cast<int>(value);
        // The cast drops the fraction, so comparing with the original value rejects broken codes.
        // With 12 classes, 12 passes, while 3.5 (position 3), 0 and 13 end in the error.
        if (value == position && position >= 1 && position <= count) return;
        std::ostringstream text;
        text << "FATAL: the catchment cell (row " << row << ", column " << col << ") has no land use in "
             << (hamon ? "\"landuse1\"" : "\"landuse\"") << " (" << value << "); " << headingBuffer
             << " needs one for every catchment cell with method " << p.method;
        fail(text.str(), exit_code::kLanduseCode);
    });
    // What the step takes of a class is the same for all its cells: taken
    // here once per class, not per cell and step.
    const std::size_t classes = static_cast<std::size_t>(count) + 1;
    // The vectors have one slot more than there are classes, so that the class number is the
    // index. The loops overwrite slots 1 to count, and the fill values remain only in slot 0.
    if (hamon) {
        hamonFactor_.assign(classes, 1.0);
        for (int k = 1; k <= count; ++k)
            hamonFactor_[static_cast<std::size_t>(k)] = tables_.landuse[k].getEtpHamonFactor();
    } else {
        extinction_.assign(classes, 0.3);
        laiScale_.assign(classes, 10.0);
        for (int k = 1; k <= count; ++k) {
            extinction_[static_cast<std::size_t>(k)] = tables_.multilayerLanduse[k].k_extinct;
            laiScale_[static_cast<std::size_t>(k)] = tables_.multilayerLanduse[k].LAI_scale;
        }
    }
}

// Puts the new owner at the end of ownGrids_ before creating the grid. Callers rely on this: they
// read ownGrids_.back()->index() straight after the call, before another grid is made.
Grid Evapotranspiration::createGrid(const std::string& fileName, const std::string& gridName, int writeCode,
                                    double insideValue) {
    // Nodata outside the model cells.
    ownGrids_.push_back(std::make_unique<OwnedGrid>());
    OwnedGrid& owned = *ownGrids_.back();
    owned.create(services, gridName, fileName, writeCode, services.run.nodata, OwnedGrid::Extent::Catchment);
    const Grid grid = owned.get();
    cells_.forEach([&](int row, int col) { grid[row][col] = insideValue; });
    return grid;
}

// Builds a table together with the zone array it works on. Both live in one heap slot held by
// statistics_, so the returned pointer and the array's address stay valid when that list grows.
ZoneStatistic* Evapotranspiration::createStatistic(const std::string& fileName, int code, int precision,
                                                   const std::string& title, const std::string& module) {
    auto slot = std::make_unique<Statistic>();
    // The table gets its own copy of the zone array, with entry 0 included: 4 zones give 5 values.
    // A negative count is taken as 0 and copies just entry 0.
    if (services.run.zoneTables.zoneTable)
        slot->zones.assign(services.run.zoneTables.zoneTable,
                           services.run.zoneTables.zoneTable + std::max(services.run.zoneTables.zoneCount, 0) + 1);
    slot->zoneTable = services.run.zoneTables.zoneTable ? slot->zones.data() : nullptr;
    std::string name = fileName;
    // The reference is taken before the move, because slot is empty afterwards. The object itself
    // stays where it is on the heap.
    Statistic& s = *slot;
    statistics_.push_back(std::move(slot));
    s.table = std::make_unique<ZoneStatistic>(diagnostics, services.run.zoneTables.relCellArea, services.run.nrows,
                                              services.run.ncols, s.zoneTable, services.run.zoneTables.zoneCount, code,
                                              precision, name, services.run.output.DefaultOutputDirectory,
                                              services.run.output.listCount, services.run.output.list);
    s.table->writeHeader(title, module, statisticRecords_, statisticRecordCount_);
    return s.table.get();
}

// Appends to the lists instead of assigning slots, so it must run once only and in ascending k:
// element k then belongs to layer k, and element 0 to the whole cell. The steps index grids,
// registry indices and tables with the same k.
void Evapotranspiration::createOwnGrids() {
    const EvapotranspirationParameters& p = *parameters_;
    const char* methodTitle = method_->title;
    const std::string module = "evapotranspiration";
    layerTerms_.resize(static_cast<std::size_t>(p.layerCount) + 1);
    // The total keeps the configured file name as it is; only the layers get a name of their own.
    const auto nameOf = [](const std::string& base, int k) { return k == 0 ? base : layerFileName(base, k); };
    for (int k = 0; k <= p.layerCount; ++k) {
        const std::string potName = withLayer("pot_transpiration", k);
        const std::string realName = withLayer("real_transpiration", k);
        const std::string eipName = withLayer("potential_InterceptionEvap", k);
        grids_.potTranspiration.push_back(createGrid(nameOf(p.etp.gridFile, k), potName, p.etp.writeCode, 0.0));
        etpIndex_.push_back(ownGrids_.back()->index());
        grids_.realTranspiration.push_back(createGrid(nameOf(p.etr.gridFile, k), realName, p.etr.writeCode, 0.0));
        etrIndex_.push_back(ownGrids_.back()->index());
        grids_.potInterception.push_back(createGrid(nameOf(p.eip.gridFile, k), eipName, p.eip.writeCode, 0.0));
        eipIndex_.push_back(ownGrids_.back()->index());

        etpTables_.push_back(
            createStatistic(nameOf(p.etp.statisticFile, k), p.etp.statisticCode, 5, potName + methodTitle, module));
        // The total's title lists what realEvapotranspirationCell adds up in slot 0: the layers'
        // transpiration, interception evaporation, snow evaporation and soil evaporation.
        etrTables_.push_back(createStatistic(
            nameOf(p.etr.statisticFile, k), p.etr.statisticCode, 5,
            k == 0 ? "total_Evapotranspiration_as_sum_of_ETR1..n_EI1..n_EVAR_and_EVRS_" : realName, module));
        eipTables_.push_back(createStatistic(nameOf(p.eip.statisticFile, k), p.eip.statisticCode, 5, eipName, module));
    }
    // Creates exactly one grid and sets the table through the reference, so the caller can still
    // take the grid's index from ownGrids_.back() afterwards.
    const auto single = [&](const EvapotranspirationParameters::OutputSettings& out, const char* name,
                            ZoneStatistic*& table) {
        Grid grid = createGrid(out.gridFile, name, out.writeCode, 0.0);
        table = createStatistic(out.statisticFile, out.statisticCode, 5, name, "");
        return grid;
    };
    grids_.potentialEvaporation =
        single(p.potentialEvaporationOut, "potential_evaporation", potentialEvaporationTable_);
    potentialEvaporationIndex_ = ownGrids_.back()->index();
    grids_.realEvaporation = single(p.realEvaporationOut, "real_evaporation", realEvaporationTable_);
    realEvaporationIndex_ = ownGrids_.back()->index();
    grids_.snowEvaporation = single(p.snowEvaporationOut, "snow_evaporation", snowEvaporationTable_);
    snowEvaporationIndex_ = ownGrids_.back()->index();
    // The radiation and cloudiness grids have fixed file names and write code 0, and their indices
    // are not kept here. Only the files and codes of their statistics come from the parameters.
    grids_.correctedRadiation = createGrid("correctedradiation", "AspectCorrectedGlobalRadiation", 0, 0.0);
    radiationTable_ = createStatistic(p.radiationStatisticFile, p.radiationStatisticCode, 2,
                                      "Global_Radiation_corrected_by_Exposition_", module);
    grids_.cloudiness = createGrid("cloudiness", "cloudiness", 0, 0.0);
    cloudinessTable_ = createStatistic(p.cloudinessStatisticFile, p.cloudinessStatisticCode, 2, "cloudiness", module);
    // Starts at 0.5 in the catchment cells, where the other grids start at 0, and has no
    // statistics table.
    state_.ssdTemp = createGrid("SSDTemp", "SSDTemp", 0, 0.5);
}
