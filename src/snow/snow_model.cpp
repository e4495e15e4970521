/*
 * Sets up the snow model from its control file sections and joins it to the other parts of the
 * run. The constructor hands over to setUp, which reads the parameters, creates the statistics,
 * looks up the inputs, binds or creates the state and output grids, and finally freezes the
 * parameters and builds flat tables of the cells. The model stays inactive after that: connect
 * binds the forcing of the step, and setSubbasinRunoff supplies the runoff array and switches it
 * on. A model that is switched off has no parameters, so most entry points ask isOn() first.
 */
#include "snow/snow_model.h"

#include <algorithm>
#include <cmath>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/diagnostics/failure_code.h"
#include "framework/hydrology/lake_model_section.h"
#include "framework/output/zone_statistic.h"
#include "framework/run/application_parts.h"
#include "framework/text/section_rows.h"
#include "landuse/multilayer_landuse_entry.h"
#include "snow/elevation_order.h"
#include "snow/snow_definitions.h"

namespace {

// File names and codes of the lines of "[snow_model]" and of its extra block.
enum Name {
    // Each value indexes both lists of SnowNames: the file name in name and the write or statistic
    // code in code.
    kRainGrid,
    kRainStat,
    kSnowGrid,
    kSnowStat,
    kDaysGrid,
    kDaysStat,
    kAgeGrid,
    kAgeStat,
    kAlbedoStat,
    kOutflowGrid,
    kOutflowStat,
    kMeltGrid,
    kMeltStat,
    kSolidGrid,
    kLiquidGrid,
    kTotalStat,
    kTotalGrid,
    // From here on the entries belong to the extra block, which is read for methods above 4 only.
    kSnowTempGrid,
    kSnowTempStat,
    kSurfTempGrid,
    kSurfTempStat,
    kInputGrid,
    kInputStat,
    kMobileGrid,
    kMobileStat,
    kDepositionGrid,
    kDepositionStat,
    // Has to stay last, as both lists are sized by it.
    kNameCount
};

}  // namespace

SnowModel::SnowModel(DiagnosticsStream* diagnostics, const HandOverSettings& settings, const ParameterTables& tables,
                     StatisticFileRecord* statisticRecords, int statisticRecordCount)
    : Submodel(diagnostics, settings, "snow_model", true), tables_(tables) {
    // With switch 0 nothing is set up and parameters_ stays null, which is why getSnowMethod asks
    // isOn() before it reads the method.
    if (moduleSwitch == 0) return;
    if (moduleSwitch < 0) {
        // A negative switch leaves the model off as 0 does: it registers no
        // grid, so the parts behind it take their next input.
        cursor.stream.close();
        return;
    }
    // A library failure (no memory, ...) ends the run with its text, as every part's.
    throwFailureCode(diagnostics, [&] { setUp(statisticRecords, statisticRecordCount); });
}

// The order of the steps matters: the names must be read before the statistics and grids that use
// them, the slope must be looked up before the slide grids are computed from it, and the glacier
// grid must be bound before the cell tables flag its cells.
void SnowModel::setUp(StatisticFileRecord* records, int recordCount) {
    writeEntry(diagnostics, "file snowmod, compiled at ", __DATE__, ", ", __TIME__);
    ZoneRanking ranking;
    // Binds the subbasin code grid and ranks its codes; subbasinAt later translates a cell's code
    // with the table kept here.
    rankModuleZones(grids_.subbasinCodes, ranking);
    subbasins_.count = ranking.zoneCount;
    subbasins_.codeToSubbasin = ranking.codeToZone;
    subbasins_.records = ranking.zones;

    SnowParameters p;
    SnowNames names;
    // Sized before reading, because the readers take the addresses of single elements; a later
    // resize would leave those pointers dangling.
    names.name.resize(kNameCount);
    names.code.resize(kNameCount);
    readSection(p, names);
    // The extra block is read from the same open cursor, so this has to happen before the close.
    if (p.cell.method > 4) readExtraLines(p, names);
    cursor.close();
    createStatistics(p.cell.method, names, records, recordCount);
    // The two limits become the mean and the amplitude that seasonalValue puts on its sine curve.
    p.meltFactor = SeasonalFactor::between(p.RMFMIN, p.RMFMAX);
    // The first land-use record decides the number of layers for the whole grid set; without a
    // multilayer table there is one layer, "landuse1".
    grids_.lookUpInputs(services, tables_.multilayerLanduse ? tables_.multilayerLanduse[1].getLayerCount() : 1);
    // Either grid is enough to switch the glaciers on; which of them is then required depends on
    // the glacier method.
    if (services.findGrid("ice_firn", false) || services.findGrid("GlacierizedCells", false))
        setUpGlaciers(p.glacier, records, recordCount);
    // Must precede createGrids, which computes the deposition limits from the slope angle looked
    // up here.
    grids_.lookUpMethodInputs(services, p.cell.method, timeStepMinutes);
    createGrids(p, names);
    if (grids_.glaciers.glacier) createGlacierGrids(p);
    // Both grids are needed; with only one of them registered the run goes on without permafrost.
    if (services.findGrid("ThawCoeffPermaFrost", false) && services.findGrid("PermafrostThawDepth", false))
        setUpPermafrost(p.permafrost, records, recordCount);
    // The run continues after this entry with the rain/snow threshold raised. With T0 = 0.5 and
    // T0R = 0.0, T0R becomes 0.5.
    if (p.cell.T0 > p.cell.T0R) {
        writeEntry(diagnostics,
                   "ERROR: \n-----------------------------------------------------------------------\n"
                   "   T0R (threshold temperature rain/snow) < T0 (threshold temperature snow melt)  \n"
                   "   because these thresholds are contradicting each other, T0R was set to T0!             "
                   "       \n-----------------------------------------------------------------------");
        p.cell.T0R = p.cell.T0;
    }
    // These values come from the run and not from the section. They are copied into the cell
    // parameters so that the calculation of a cell finds all it needs in one structure.
    SnowCellParameters& cell = p.cell;
    cell.energyBalance = p.energyBalance();
    cell.stepMinutes = timeStepMinutes;
    cell.stepsPerDay = stepsPerDay;
    cell.nodata = services.run.nodata;
    // From here on the parameters are constant. p has been moved from, so neither it nor the
    // reference cell may be used below this line.
    parameters_ = std::make_unique<const SnowParameters>(std::move(p));
    buildCellTables();
    // Inactive until setSubbasinRunoff hands over the runoff array.
    setActive(0);
}

// Pairs each label of the section definition with the variable it fills. A grid has one line for
// its file name and another for its write code, while a statistic has both on a single line and
// therefore two targets. The albedo has a statistic but no grid lines, because its grid belongs to
// another part.
void SnowModel::readSection(SnowParameters& p, SnowNames& n) {
    auto& f = n.name;
    auto& c = n.code;
    const SectionDefinition& rows = snowModelSection();
    readSectionRows(cursor, {
                                {rows, "method", &p.cell.method},
                                {rows, "transzone", &p.cell.transzone},
                                {rows, "T0R", &p.cell.T0R},
                                {rows, "T0", &p.cell.T0},
                                {rows, "CWH", &p.CWH},
                                {rows, "CRFR", &p.cell.CRFR},
                                {rows, "C0", &p.cell.C0},
                                {rows, "C1", &p.cell.C1},
                                {rows, "C2", &p.cell.C2},
                                {rows, "z0", &p.z0},
                                {rows, "RMFMIN", &p.RMFMIN},
                                {rows, "RMFMAX", &p.RMFMAX},
                                {rows, "ALBsnow_min", &p.ALBsnow_min},
                                {rows, "ALBsnow_max", &p.ALBsnow_max},
                                {rows, "rain grid", &f[kRainGrid]},
                                {rows, "rain code", &c[kRainGrid]},
                                {rows, "rain statistic", &f[kRainStat], &c[kRainStat]},
                                {rows, "snow grid", &f[kSnowGrid]},
                                {rows, "snow code", &c[kSnowGrid]},
                                {rows, "snow statistic", &f[kSnowStat], &c[kSnowStat]},
                                {rows, "snowdays grid", &f[kDaysGrid]},
                                {rows, "snowdays code", &c[kDaysGrid]},
                                {rows, "snowdays statistic", &f[kDaysStat], &c[kDaysStat]},
                                {rows, "snow age grid", &f[kAgeGrid]},
                                {rows, "snow age code", &c[kAgeGrid]},
                                {rows, "snow age statistic", &f[kAgeStat], &c[kAgeStat]},
                                {rows, "albedo statistic", &f[kAlbedoStat], &c[kAlbedoStat]},
                                {rows, "outflow grid", &f[kOutflowGrid]},
                                {rows, "outflow code", &c[kOutflowGrid]},
                                {rows, "outflow statistic", &f[kOutflowStat], &c[kOutflowStat]},
                                {rows, "melt grid", &f[kMeltGrid]},
                                {rows, "melt code", &c[kMeltGrid]},
                                {rows, "melt statistic", &f[kMeltStat], &c[kMeltStat]},
                                {rows, "solid grid", &f[kSolidGrid]},
                                {rows, "solid code", &c[kSolidGrid]},
                                {rows, "liquid grid", &f[kLiquidGrid]},
                                {rows, "liquid code", &c[kLiquidGrid]},
                                {rows, "total statistic", &f[kTotalStat], &c[kTotalStat]},
                                {rows, "total grid", &f[kTotalGrid]},
                                {rows, "total code", &c[kTotalGrid]},
                                {rows, "readgrid", &p.storageReadCode},
                            });
}

// Reads the block behind the section for methods above 4. Its first line, the file name of the
// snow temperature grid, is taken by hand so that a control file without the block ends with a
// message of its own; the remaining lines go through the section definition.
void SnowModel::readExtraLines(SnowParameters& p, SnowNames& n) {
    auto& f = n.name;
    auto& c = n.code;
    std::string line;
    // A failed read counts as an empty line, so the length check below catches the end of the file
    // as well.
    if (!readLine(cursor.stream, line)) line.clear();
    // The line end counts: an empty line or one of a single character fails.
    if (line.size() + 1 < 3)
        failWithEntry(diagnostics, exit_code::kNoExtraLines,
                      "FATAL: cannot read additional parameters for snow model methods 5 to 11 from ", controlFileName);
    // Only the first word is the file name; text behind a blank or tab is ignored, so "temp.grd
    // text" gives "temp.grd". A line of several blanks passes the length check and gives an empty
    // name.
    const std::size_t start = line.find_first_not_of(" \t\r");
    const std::size_t end = line.find_first_of(" \t\r", start);
    f[kSnowTempGrid] = start == std::string::npos ? std::string() : line.substr(start, end - start);
    const SectionDefinition& rows = snowExtraLinesSection();
    readSectionRows(cursor, {
                                {rows, "snowtemp code", &c[kSnowTempGrid]},
                                {rows, "snowtemp statistic", &f[kSnowTempStat], &c[kSnowTempStat]},
                                {rows, "surftemp grid", &f[kSurfTempGrid]},
                                {rows, "surftemp code", &c[kSurfTempGrid]},
                                {rows, "surftemp statistic", &f[kSurfTempStat], &c[kSurfTempStat]},
                                {rows, "input mass grid", &f[kInputGrid]},
                                {rows, "input mass code", &c[kInputGrid]},
                                {rows, "input mass statistic", &f[kInputStat], &c[kInputStat]},
                                {rows, "mobile mass grid", &f[kMobileGrid]},
                                {rows, "mobile mass code", &c[kMobileGrid]},
                                {rows, "mobile mass statistic", &f[kMobileStat], &c[kMobileStat]},
                                {rows, "deposition grid", &f[kDepositionGrid]},
                                {rows, "deposition code", &c[kDepositionGrid]},
                                {rows, "deposition statistic", &f[kDepositionStat], &c[kDepositionStat]},
                            });
    // The numbers of the slides and the corrections of the longwave radiation follow the names in
    // every method above 4, whether the method uses them or not.
    readSectionRows(cursor, {{rows, "maxDepositionSlope", &p.maxDepositionSlope},
                             {rows, "maxDepositionFactor", &p.maxDepositionFactor},
                             {rows, "minSlideSlope", &p.minSlideSlope},
                             {rows, "slideMassFrac", &p.slideMassFrac},
                             {rows, "LWINcorr", &p.cell.LWINcorr},
                             {rows, "LWOUTcorr", &p.cell.LWOUTcorr}});
    // Optional: a free value over blanks and line ends.
    double scaling = 0.0;
    // The leading blank in the format skips line ends too, so the value may stand on a later line.
    // A value that is found must still pass the range of its definition.
    if (scanStream(cursor.stream, " %lf", {&scaling}) == 1) {
        checkDefinedValue(diagnostics, rows.section, rows.lineOf("EnBalScaling"), rows.at("EnBalScaling"), scaling);
        p.cell.EnBalScaling = scaling;
    } else {
        // The failed scan leaves the stream in an error state that would make the next read fail.
        // The parameter itself is left as it was.
        cursor.stream.clear();
        writeEntry(diagnostics,
                   "WARNING: \n------------- warning: -------------\n"
                   "Could not read the optional parameter EnBalScaling (double),\n"
                   "for snow melt methods with energy baöance that will be used for scaling the energy balance "
                   "(i.e. affect melt rates)\nSetting default values of 1.0");
    }
    // Takes what is left of the line behind the value.
    readLine(cursor.stream, line);
}

// Creates the statistics from one table, so that a new one needs a row here, an entry in Name and
// its line in the section. Rows of the energy balance and of the slides are skipped when the
// method has no such grids.
void SnowModel::createStatistics(int method, const SnowNames& n, StatisticFileRecord* records, int recordCount) {
    struct Row {
        Statistic statistic;
        // Index into the lists of SnowNames, a value of Name.
        int name;
        const char* title;
        int decimals;
        bool exists;
    };
    const bool energy = isEnergyBalanceMethod(method);
    const bool slides = isSlideMethod(method);
    // The two outflows are written with four decimals, the storages, temperatures and other values
    // with three.
    const Row rows[] = {
        {kOutflow, kOutflowStat, "snow_melt_(effective_outflow_from_snow_cover)___", 4, true},
        {kMeltOutflow, kMeltStat, "snow_melt_only(effective_outflow_from_snow_cover)___", 4, true},
        {kTotal, kTotalStat, "snow_storage_in_mm___", 3, true},
        {kDays, kDaysStat, "snow_days____", 3, true},
        {kAge, kAgeStat, "snow_age____", 3, true},
        {kSnowfall, kSnowStat, "p_snow____", 3, true},
        {kRainfall, kRainStat, "p_rain____", 3, true},
        {kAlbedo, kAlbedoStat, "albedo____", 3, true},
        {kSnowTemperature, kSnowTempStat, "snowtemp____", 3, energy},
        {kSurfaceTemperature, kSurfTempStat, "surftemp____", 3, energy},
        {kInputMass, kInputStat, "input_mass____", 3, slides},
        {kMobileMass, kMobileStat, "mobile_mass____", 3, slides},
        {kDeposition, kDepositionStat, "deposition____", 3, slides},
    };
    // Copies the zone records including entry 0, since zones count from 1: five zones give six
    // records.
    std::vector<ZoneRecord> zones(services.run.zoneTables.zoneTable,
                                  services.run.zoneTables.zoneTable + services.run.zoneTables.zoneCount + 1);
    for (const Row& row : rows)
        if (row.exists)
            statistics_[row.statistic].create(services.gridFiles(), zones, n.name[static_cast<std::size_t>(row.name)],
                                              n.code[static_cast<std::size_t>(row.name)], row.decimals, row.title,
                                              records, recordCount);
}

// Leaves target.grid usable in each of three ways: a grid that is already registered is shared,
// else it is read from file, else it is created with a start value. The registered grid wins even
// when reading from file is asked for. Only in the last two cases does target.owned hold the grid,
// and createGrids relies on that to tell its own grid from a shared one.
void SnowModel::bindOrCreate(SnowGrid& target, const std::string& name, const std::string& fileName, int writeCode,
                             bool fromFile, double value, bool temperature) {
    const int index = services.findGrid(name, false);
    if (index) {
        target.grid = services.run.gridRegistry->entry(index).grid;
        return;
    }
    if (fromFile) {
        // Storages, snow days and snow age fill holes from their neighbours.
        // The temperatures keep nodata where the run before left it (no
        // snow there, or the pack's temperature unknown): the energy balance
        // then starts from the air as it would have in that run, where the
        // melting point would warm a pack that fell in cold air and a warm
        // start would not continue the run it follows.
        target.owned.read(services, name, fileName, writeCode, !temperature,
                          temperature ? OwnedGrid::StateKind::Number : OwnedGrid::StateKind::Amount,
                          OwnedGrid::Extent::Catchment);
        target.grid = target.owned.get();
        return;
    }
    // The whole grid starts as nodata and only the cells of the catchment get the value. Rows and
    // columns count from 1.
    target.owned.create(services, name, fileName, writeCode, services.run.nodata, OwnedGrid::Extent::Catchment);
    target.grid = target.owned.get();
    for (int r = 1; r <= services.run.nrows; ++r)
        for (int c = 1; c <= services.run.ncols; ++c)
            if (zoneGrid[r][c] > services.run.nodata) target.grid[r][c] = value;
}

namespace {

// Created grids: value in the catchment, nodata elsewhere. The snow slide
// sets its grids over the whole rectangle.
void createCatchmentGrid(PartServices& services, Grid zoneGrid, OwnedGrid& grid, const std::string& name,
                         const std::string& fileName, int writeCode,
                         OwnedGrid::Extent extent = OwnedGrid::Extent::Catchment) {
    // The extent decides which cells the grid holds; the loop below sets zeros in the catchment
    // alone for either extent.
    grid.create(services, name, fileName, writeCode, services.run.nodata, extent);
    for (int r = 1; r <= services.run.nrows; ++r)
        for (int c = 1; c <= services.run.ncols; ++c)
            if (zoneGrid[r][c] > services.run.nodata) grid[r][c] = 0.0;
}

}  // namespace

// Creates the state first, then the grids of the energy balance and the slides where the method
// needs them, and last the outputs every method writes.
void SnowModel::createGrids(const SnowParameters& p, const SnowNames& n) {
    const auto name = [&](int i) { return n.name[static_cast<std::size_t>(i)]; };
    const auto code = [&](int i) { return n.code[static_cast<std::size_t>(i)]; };
    // Only code 1 continues from stored grids; with any other code the snow cover starts empty.
    const bool fromFile = p.storageReadCode == 1;
    SnowState& s = state_;
    bindOrCreate(s.solid, "snowstorage_solid", name(kSolidGrid), code(kSolidGrid), fromFile, 0.0, false);
    bindOrCreate(s.liquid, "snowstorage_liquid", name(kLiquidGrid), code(kLiquidGrid), fromFile, 0.0, false);
    bindOrCreate(s.total, "snow_storage_total", name(kTotalGrid), code(kTotalGrid), fromFile, 0.0, false);
    bindOrCreate(s.snowDays, "days_snow", name(kDaysGrid), code(kDaysGrid), fromFile, 0.0, false);
    bindOrCreate(s.snowAge, "snow_age", name(kAgeGrid), code(kAgeGrid), fromFile, 0.0, false);
    if (p.energyBalance()) {
        // The start value is nodata and not 0, because 0 would be a real temperature: a new run
        // has no pack whose temperature is known.
        bindOrCreate(s.snowTemperature, "snowtemp", name(kSnowTempGrid), code(kSnowTempGrid), fromFile,
                     services.run.nodata, true);
        bindOrCreate(s.surfaceTemperature, "surftemp", name(kSurfTempGrid), code(kSurfTempGrid), fromFile,
                     services.run.nodata, true);
        SnowGrid& energy = grids_.energyBalance;
        bindOrCreate(energy, "EnergyBalance", "EnergyBalance", 0, false, 0.0, false);
        // Sets zeros in all columns the grid holds, also outside the catchment where the creation
        // left nodata. For a shared grid owned is empty and the loop does not run, so the values
        // of the part that owns it stay.
        for (int r = 1; r <= services.run.nrows && energy.owned.get(); ++r) {
            const RowRange held = GridMemory::storedColumns(energy.owned.get(), r, services.run.ncols);
            for (int c = held.first; c <= held.last; ++c) energy[r][c] = 0.0;
        }
    }
    SnowGrids& g = grids_;
    if (p.slides()) {
        // Reads the slope angle, which lookUpMethodInputs has bound for the slide methods.
        buildSlideGrids(p);
        createCatchmentGrid(services, zoneGrid, g.slides.inputMass, "input_mass", name(kInputGrid), code(kInputGrid),
                            OwnedGrid::Extent::Rectangle);
        createCatchmentGrid(services, zoneGrid, g.slides.mobileMass, "mobile_mass", name(kMobileGrid),
                            code(kMobileGrid), OwnedGrid::Extent::Rectangle);
        createCatchmentGrid(services, zoneGrid, g.slides.deposition, "deposition", name(kDepositionGrid),
                            code(kDepositionGrid), OwnedGrid::Extent::Rectangle);
    }
    createCatchmentGrid(services, zoneGrid, g.snowfall, "snow_fraction", name(kSnowGrid), code(kSnowGrid));
    createCatchmentGrid(services, zoneGrid, g.rainfall, "rain_fraction", name(kRainGrid), code(kRainGrid));
    createCatchmentGrid(services, zoneGrid, g.outflow, "snowcover_outflow", name(kOutflowGrid), code(kOutflowGrid));
    createCatchmentGrid(services, zoneGrid, g.meltOutflow, "melt_from_snowcover", name(kMeltGrid), code(kMeltGrid));
}

// Prepares what the slides need but what does not change during the run: the snow each cell can
// hold and the order in which the cells are visited.
void SnowModel::buildSlideGrids(const SnowParameters& p) {
    OwnedGrid& maxDeposition = grids_.slides.maxDeposition;
    maxDeposition.create(services, "max_deposition", "", 0, services.run.nodata);
    for (int r = 1; r <= services.run.nrows; ++r)
        for (int c = 1; c <= services.run.ncols; ++c) {
            // Cells outside the catchment keep nodata.
            if (!(zoneGrid[r][c] > services.run.nodata)) continue;
            const double s = grids_.slides.slopeAngle[r][c];
            // The limit falls linearly with the slope, from the full factor on level ground to 0
            // at maxDepositionSlope. With a slope limit of 60, a factor of 200 and a slope of 15
            // it is (1 - 0.25) x 200 = 150 mm. The comparison comes first, so a slope limit of 0
            // gives 0 on level or rising ground without a division.
            const double value =
                p.maxDepositionSlope <= s ? 0.0 : (1.0 - s / p.maxDepositionSlope) * p.maxDepositionFactor;
            // A negative factor would turn the limit negative; it counts as 0.
            maxDeposition[r][c] = std::max(value, 0.0);
        }
    // The two grids belong together: the same position in both gives the row and the column of one
    // cell.
    grids_.slides.elevationOrderRow.create(services, "elev_order_row", "", 0, services.run.nodata);
    grids_.slides.elevationOrderColumn.create(services, "elev_order_col", "", 0, services.run.nodata);
    fillElevationOrder(zoneGrid, elevationModel, services.run.nrows, services.run.ncols, services.run.nodata,
                       grids_.slides.elevationOrderRow.get(), grids_.slides.elevationOrderColumn.get());
}

// Returns the rank of the cell's subbasin, or 0 where the cell has none: nodata, a negative code,
// or a code beyond the table.
int SnowModel::subbasinAt(int row, int column) const {
    const double value = grids_.subbasinCodes[row][column];
    if (!(value > services.run.nodata)) return 0;
    // The codes are stored as floating-point numbers; rounding keeps a value such as 2.9999 at
    // code 3.
    const long code = std::lround(value);
    // The table is indexed by the code itself, so with 13 entries the highest valid code is 12.
    if (code < 0 || code >= static_cast<long>(subbasins_.codeToSubbasin.size())) return 0;
    return subbasins_.codeToSubbasin[static_cast<std::size_t>(code)];
}

// Flattens the grid into lists with one entry per cell. They run in parallel in the order of
// cells_.forEach, so entry n of each list belongs to the n-th cell visited, and a loop that uses
// them has to keep this order. Clearing them first allows the tables to be built again.
void SnowModel::buildCellTables() {
    const int regions = services.findGrid("MPIRegions", false);
    // The region grid is optional; without it the build gets null.
    cells_.build(services.run, regions ? services.run.gridRegistry->entry(regions).grid : nullptr);
    cellZone_.clear();
    cellSubbasin_.clear();
    cellWeight_.clear();
    cellGlacier_.clear();
    const Grid glacier = grids_.glaciers.glacier;
    cells_.forEach([&](int r, int c) {
        const double code = zoneGrid[r][c];
        // The bounds are checked before the code is used as an index. A cell with a negative code
        // or one above the highest zone code, or a run without a zone table, gets zone 0.
        const int zone =
            code >= 0.0 && code <= services.run.zoneTables.maxZoneCode && services.run.zoneTables.codeToZone
                ? services.run.zoneTables.codeToZone[static_cast<int>(code)]
                : 0;
        cellZone_.push_back(zone);
        cellSubbasin_.push_back(subbasinAt(r, c));
        cellWeight_.push_back(relativeCellArea(r, c));
        // The flag asks whether the glacier grid has a value in the cell, not how large that value
        // is.
        cellGlacier_.push_back(glacier && glacier[r][c] > services.run.nodata ? 1 : 0);
    });
    // Work values per cell, sized like the lists above and starting at 0.
    glacierSnowMelt_.assign(cellZone_.size(), 0.0);
    sublimated_.assign(cellZone_.size(), 0.0);
}

// The statistics are dropped here, before the members of the model are destroyed.
SnowModel::~SnowModel() {
    for (SubmodelStatistic& statistic : statistics_) statistic.reset();
}

// The base class sets up the tracer records first; only then can each record receive its input
// grid.
void SnowModel::initTracers(int count, TracerSpec* tracers, StatisticFileRecord* records, int recordCount) {
    if (!isOn()) return;
    Submodel::initTracers(count, tracers, records, recordCount);
    // Tracers count from 1, both in the records and in the grid names: tracer 2 reads
    // "concflux_tracer_2_irrigation" if it is registered, else "concflux_tracer_2_input". The
    // third name is a filler.
    for (int i = 1; i <= tracerSet.count; ++i) {
        const std::string n = std::to_string(i);
        const int index = services.requireGridOf3("concflux_tracer_" + n + "_irrigation",
                                                  "concflux_tracer_" + n + "_input", "!!_no_entry_!!");
        tracerSet.records[static_cast<std::size_t>(i)].inputGrid = services.run.gridRegistry->entry(index).grid;
    }
}

void SnowModel::freeTracers() {
    if (isOn()) Submodel::freeTracers();
}

void SnowModel::flushStatistics() {
    if (!isOn()) return;
    for (SubmodelStatistic& statistic : statistics_) statistic.flush();
}

void SnowModel::setRadiationCorrectionGrid(Grid grid) {
    if (isOn()) grids_.radiationCorrection = grid;
}

Grid SnowModel::getSolidSnowStorageGrid() { return isOn() ? state_.solid.grid : nullptr; }

// The last step before the model can run: the glacier outflow is written to this array, so the
// model becomes active only once it is known.
void SnowModel::setSubbasinRunoff(Grid array) {
    if (!isOn()) return;
    grids_.runoff = array;
    setActive(1);
}

namespace {

// Day number of the seasonal factors: day + (month - 1) x the length of that
// month, so that it is not the day of the year (1 March gives 63).
double seasonDay(const int* monthLength, int day, int month) {
    // monthLength is indexed by the month from 1, so 1 April gives 1 + 3 x 30 = 91.
    return month == 1 ? day : day + (month - 1) * monthLength[month];
}

// A sine curve over the year around the mean. With a mean of 2.0 and an amplitude of 0.5 the
// factor moves between 1.5 and 2.5; the offset shifts the day on which it peaks.
double seasonalValue(const SeasonalFactor& factor, const int* monthLength, int day, int month) {
    return factor.mean + factor.amplitude * std::sin((seasonDay(monthLength, day, month) + SnowModel::kSeasonalOffset) *
                                                     SnowModel::kSeasonalAngle);
}

}  // namespace

// Reads parameters_ without asking isOn(), as do the two functions below, so these may be called
// only for a model that is switched on and set up.
double SnowModel::seasonalMeltFactor(int day, int month) {
    return seasonalValue(parameters_->meltFactor, kMonthLengthWithoutLeapDay, day, month);
}

// The same curve with the mean and amplitude of the ice; snow on glaciers has a pair of its own.
double SnowModel::seasonalIceRadiationFactor(int day, int month) {
    return seasonalValue(parameters_->glacier.iceRadiation, kMonthLengthWithoutLeapDay, day, month);
}

double SnowModel::seasonalSnowRadiationFactor(int day, int month) {
    return seasonalValue(parameters_->glacier.snowRadiation, kMonthLengthWithoutLeapDay, day, month);
}

// Reads the lake switch from the given section. With switch 0 no lake grid is looked up, so a run
// without lakes does not need them.
void SnowModel::initLakeModel(const std::string& section) {
    if (!isOn()) return;
    LakeModelSection lake = LakeModelSection::read(cursor, services.run.gridRegistry, section, 0);
    lakeSwitch_ = lake.lakeSwitch;
    if (lakeSwitch_ == 0) return;
    // A lake's state depends on its ponding, so lakes without a ponding grid end the run here and
    // not in the first step.
    if (!grids_.lookUpLakes(services))
        failWithEntry(diagnostics, exit_code::kNoPondGrid,
                      "FATAL: \n\n=======================================\n!!!! ERROR !!!! \n\n"
                      "\nLAKE-grid was found, but no POND-Grid. For using lakes,"
                      "\nboth grids as well as the MAXPOND grid must be present.\n\n"
                      "=======================================\n");
}

// 0 tells the caller that the snow model is off.
int SnowModel::getSnowMethod() { return isOn() ? parameters_->method() : 0; }

// Called once the parts exist, so that grids registered by interception can be found. The flag
// passed on decides whether throughfall or precipitation feeds the snow.
void SnowModel::connect(const PartConnections& connections) {
    setRadiationCorrectionGrid(connections.radiationCorrection);
    bindInputGrids(connections.interceptionFirst);
    grids_.interceptionStores = connections.interceptionStores;
}

// Lists the input grids of the step. The list can hold null handles, for inputs the method does
// not use and for the unused entry 0 of the land-use layers. The forcing is in it only after
// bindInputGrids has run.
std::vector<Grid> SnowModel::gridsUsedInSteps() {
    if (!isOn()) return {};
    const SnowGrids& g = grids_;
    std::vector<Grid> used = {g.precipitation,   g.temperature,     g.temperatureNight,  g.wind,
                              g.humidity,        g.globalRadiation, g.cloudiness,        g.surfaceTemperatureInput,
                              g.vapourPressure,  g.canopyUnload,    g.canopyLongwave,    g.albedo,
                              g.snowEvaporation, g.depositionIndex, g.glaciers.radiation};
    used.insert(used.end(), g.landuseLayers.begin(), g.landuseLayers.end());
    return used;
}

// Binds the forcing once; a second call changes nothing, even with another flag. The check of
// isOn() also protects the access to parameters_, which is null in a model that is off.
void SnowModel::bindInputGrids(bool interceptionFirst) {
    if (!isOn() || inputsBound_) return;
    grids_.lookUpStepInputs(services, parameters_->method(), interceptionFirst);
    inputsBound_ = true;
}
