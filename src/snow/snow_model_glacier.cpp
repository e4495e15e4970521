// Static glaciers ("[ice_firn]") and permafrost ("[permafrost]") of the snow
// model set-up.
#include <algorithm>
#include <cmath>
#include <functional>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/hydrology/glacier_subbasins.h"
#include "framework/text/section_rows.h"
#include "framework/text/stream_scan.h"
#include "snow/snow_definitions.h"
#include "snow/snow_model.h"

namespace {

// The static glacier lines; kFirnMeltStat is not the class's kFirnStat of the
// dynamic glaciers, which would hide a namesake here.
enum GlacierName { kFirnGrid, kFirnMeltStat, kIceGrid, kIceStat, kGlacierStat };

}  // namespace

// The steps build on each other. The method decides which glacier grids are looked up, how they
// are checked and how many lines of the section are read. The statistics then need the names and
// codes from those lines, and the subbasin areas at the end need the grids that passed their
// check.
void SnowModel::setUpGlaciers(GlacierParameters& p, StatisticFileRecord* records, int recordCount) {
    cursor.open(controlFileName);
    cursor.findSection("[ice_firn]", true);
    readSectionRows(cursor, {{iceFirnSection(), "Glacier-Method", &p.method}});
    // The returned name only serves the error texts of the two checks; the grids themselves land
    // in grids_.glaciers.
    const std::string codesFile = grids_.lookUpGlaciers(services, p.method);
    if (p.dynamic())
        checkDynamicGlacierGrids(codesFile);
    else
        checkIceFirnCodes(codesFile);
    // Subbasin indices run from 1 to count, so the arrays get one slot more and slot 0 belongs to
    // no subbasin. With 3 subbasins n is 4 and the valid indices are 1, 2 and 3.
    const std::size_t n = static_cast<std::size_t>(subbasins_.count) + 1;
    for (std::vector<double>* array :
         {&state_.Qice, &state_.Qfirn, &state_.Qsnow, &inIce_, &inFirn_, &inSnow_, &subbasinWeight_})
        array->assign(n, 0.0);
    // Has to come before the loop below, which copies the start outflows Qice_els, Qfirn_els and
    // Qsnow_els out of p.
    readGlacierLines(p);
    // Each subbasin starts with the same three values. Slot 0 keeps the 0.0 from assign.
    for (std::size_t i = 1; i < n; ++i) {
        state_.Qice[i] = p.Qice_els;
        state_.Qfirn[i] = p.Qfirn_els;
        state_.Qsnow[i] = p.Qsnow_els;
    }
    // The dynamic lines are read inside readGlacierLines, so by now nothing more is needed from
    // the control file; the steps below work on p and on the stored names and codes.
    cursor.close();
    createGlacierStatistics(p.dynamic(), records, recordCount);
    // Both factors are derived from the pairs of limits just read. If a limit in p is changed
    // after this point, the factor has to be built again.
    p.iceRadiation = SeasonalFactor::between(p.Aice_min, p.Aice_max);
    p.snowRadiation = SeasonalFactor::between(p.Asnow_min, p.Asnow_max);
    grids_.lookUpGlacierRadiation(services, p.method);
    // Comes last because the static branch reads the glacier grid that was looked up and checked
    // above.
    setUpGlacierSubbasins(p.dynamic());
}

// Lines 2 to 22 of "[ice_firn]" and, for the dynamic methods, lines 23 to 53.
void SnowModel::readGlacierLines(GlacierParameters& p) {
    const SectionDefinition& rows = iceFirnSection();
    auto& f = glacierNames_;
    auto& c = glacierCodes_;
    readSectionRows(cursor, {
                                {rows, "DDFice", &p.DDFice},
                                {rows, "DDFfirn", &p.DDFfirn},
                                {rows, "DDFsnow", &p.DDFsnow},
                                {rows, "MF", &p.MF},
                                {rows, "Aice_min", &p.Aice_min},
                                {rows, "Aice_max", &p.Aice_max},
                                {rows, "Asnow_min", &p.Asnow_min},
                                {rows, "Asnow_max", &p.Asnow_max},
                                {rows, "kice_els", &p.kice_els},
                                {rows, "kfirn_els", &p.kfirn_els},
                                {rows, "ksnow_els", &p.ksnow_els},
                                {rows, "Qice_els", &p.Qice_els},
                                {rows, "Qfirn_els", &p.Qfirn_els},
                                {rows, "Qsnow_els", &p.Qsnow_els},
                                {rows, "firn grid", &f[kFirnGrid]},
                                {rows, "firn code", &c[kFirnGrid]},
                                {rows, "firn statistic", &f[kFirnMeltStat], &c[kFirnMeltStat]},
                                {rows, "ice grid", &f[kIceGrid]},
                                {rows, "ice code", &c[kIceGrid]},
                                {rows, "ice statistic", &f[kIceStat], &c[kIceStat]},
                                {rows, "glacier statistic", &f[kGlacierStat], &c[kGlacierStat]},
                            });
    if (p.dynamic()) readDynamicGlacierLines(p);
}

// The melt statistics per subbasin and, for dynamic glaciers, the snow
// without the glaciers, the firn and the mass balances.
void SnowModel::createGlacierStatistics(bool dynamic, StatisticFileRecord* records, int recordCount) {
    const auto& f = glacierNames_;
    const auto& c = glacierCodes_;
    // The snow melt on the glacier goes to "<stem>_qsgl_<extension>" of the
    // total glacier melt file.
    const std::string& glacierFile = f[kGlacierStat];
    // The last dot counts, and the part from the dot onward keeps it: "qglac.stat" gives
    // "qglac_qsgl_.stat", and "a.b.stat" gives "a.b_qsgl_.stat".
    const std::size_t dot = glacierFile.rfind('.');
    // The dot is required for every method, before the choice of the snow melt file below. The
    // test also protects the substr calls: with npos the second one would throw.
    if (dot == std::string::npos)
        failWithEntry(diagnostics, exit_code::kBadStatisticName, "FATAL: the name of the qglac-statistic-file ",
                      glacierFile, " in [ice_firn] of ", controlFileName,
                      " has no extension (\".\"): the statistic of snow melt on glaciers is named after it");
    // Dynamic glaciers have a line of their own for this statistic, so its name is taken as read.
    // The string must live as long as the table below, which only refers to it.
    const std::string snowMeltFile =
        dynamic ? dynamicNames_[kSnowOnGlacierStat] : glacierFile.substr(0, dot) + "_qsgl_" + glacierFile.substr(dot);
    const struct {
        Statistic statistic;
        // A reference, so each entry must name a string that outlives the loop: here members of
        // the model or the local snowMeltFile, not a temporary.
        const std::string& file;
        // Static glaciers have no separate code for the snow melt, which therefore shares the code
        // of the total glacier melt.
        int code;
        const char* title;
    } meltStatistics[] = {
        {kFirnMelt, f[kFirnMeltStat], c[kFirnMeltStat], "glacier_melt_from_firn_areas__"},
        {kIceMelt, f[kIceStat], c[kIceStat], "glacier_melt_from_ice_areas__"},
        {kGlacierSnowMelt, snowMeltFile, dynamic ? dynamicCodes_[kSnowOnGlacierStat] : c[kGlacierStat],
         "snow_melt_from_ice_areas__"},
        {kGlacierTotal, glacierFile, c[kGlacierStat], "glacier_melt_total(firn+ice)__"},
    };
    const std::vector<ZoneRecord>& subbasinZones = subbasins_.records;
    // These four statistics exist for static and dynamic glaciers alike, and all of them are kept
    // per subbasin.
    for (const auto& m : meltStatistics)
        statistics_[m.statistic].create(services.gridFiles(), subbasinZones, m.file, m.code, 5, m.title, records,
                                        recordCount);
    // The remaining statistics take their names and codes from lines that are read for the dynamic
    // methods only.
    if (!dynamic) return;
    // Copies zoneCount + 1 records, as the table has an entry 0 ahead of the zones: with 3 zones
    // these are the entries 0 to 3. Without the + 1 the last zone would be lost.
    std::vector<ZoneRecord> zones(services.run.zoneTables.zoneTable,
                                  services.run.zoneTables.zoneTable + services.run.zoneTables.zoneCount + 1);
    const auto& df = dynamicNames_;
    const auto& dc = dynamicCodes_;
    // The only one of the dynamic statistics that is kept per zone; the firn water and both mass
    // balances use the subbasin records.
    statistics_[kSnowWithoutGlaciers].create(services.gridFiles(), zones, df[kSnowWithoutGlacierStat],
                                             dc[kSnowWithoutGlacierStat], 3, "snow_storage_in_mm_WITHOUT_GLACIERS_",
                                             records, recordCount);
    statistics_[kFirnWater].create(services.gridFiles(), subbasinZones, df[kFirnStat], dc[kFirnStat], 4,
                                   "WE_in_firn_[mm_per_subbasin]", records, recordCount);
    statistics_[kMassBalanceSubbasin].create(services.gridFiles(), subbasinZones, df[kMassBalanceStat1],
                                             dc[kMassBalanceStat1], 5, "glacier_mass_balance_[mm_per_subbasin]",
                                             records, recordCount);
    statistics_[kMassBalanceGlacier].create(services.gridFiles(), subbasinZones, df[kMassBalanceStat2],
                                            dc[kMassBalanceStat2], 5, "glacier_mass_balance_[mm_GlacierPartOfSubbasin]",
                                            records, recordCount);
}

// Glacier subbasins with their glacierized and glacier-free areas (relative
// cell areas): of static glaciers by the test the soil model uses too, all
// of a glacier cell glacierized.
void SnowModel::setUpGlacierSubbasins(bool dynamic) {
    // The flags are cleared here and not in sumGlacierAreas, which only sets them. This must
    // happen before the areas are summed, since the summing writes into this array.
    state_.glacierSubbasin.assign(static_cast<std::size_t>(subbasins_.count) + 1, 0);
    if (dynamic) {
        countGlacierAreas();
        return;
    }
    const Grid glacier = grids_.glaciers.glacier;
    // The share is all or nothing for a static glacier cell. The lambda refers to the local grid,
    // which works because sumGlacierAreas calls it only while this method is still running.
    sumGlacierAreas([&](int r, int c) { return isGlacierCell(glacier, r, c, services.run.nodata) ? 1.0 : 0.0; });
}

// Every cell of the catchment in a subbasin adds its relative area times its
// glacierized share (0..1) to its subbasin's glacier area and times the rest
// to its glacier-free area; a subbasin with glacier area is a glacier
// subbasin from then on.
void SnowModel::sumGlacierAreas(const std::function<double(int, int)>& glacierizedShare) {
    // Both area arrays are built anew on each call, so a repeated call does not count cells twice.
    // The glacierSubbasin flags are left as they are: a subbasin whose glacier area falls to zero
    // stays marked.
    const std::size_t n = static_cast<std::size_t>(subbasins_.count) + 1;
    SnowState& s = state_;
    s.glacierArea.assign(n, 0.0);
    s.glacierFreeArea.assign(n, 0.0);
    ModelCells(services.run, nullptr).forEach([&](int r, int c) {
        const int z = subbasinAt(r, c);
        // Cells outside the subbasins carry no positive index. They must be left out before the
        // cast, which would turn a negative number into a huge array index.
        if (z <= 0) return;
        const std::size_t i = static_cast<std::size_t>(z);
        const double w = relativeCellArea(r, c);
        const double g = glacierizedShare(r, c);
        // The two parts add up to the cell's whole relative area. With w = 0.8 and g = 0.25 the
        // glacier area grows by 0.2 and the glacier-free area by 0.6.
        s.glacierArea[i] += w * g;
        s.glacierFreeArea[i] += w * (1.0 - g);
        // Any share above zero is enough, so a single cell glacierized to 1 percent makes its
        // subbasin a glacier subbasin.
        if (g > 0.0) s.glacierSubbasin[i] = 1;
    });
}

// Gives the cell's entry in the relative area grid, or 1.0 (a full cell) where there is no such
// grid or the grid holds nodata. The grid is tested first, so that a missing one is not indexed.
// The comparison with ">" expects nodata to lie below all valid areas: with nodata -9999 an entry
// of 0.8 is returned as it is, and -9999 becomes 1.0.
double SnowModel::relativeCellArea(int r, int c) const {
    const Grid area = services.run.zoneTables.relCellArea;
    return area && area[r][c] > services.run.nodata ? area[r][c] : 1.0;
}

// The static glacier grid holds 1 (ice), 2 (firn) or nodata in the
// subbasins: another code would make the cell a glacier cell that never
// melts.
void SnowModel::checkIceFirnCodes(const std::string& fileName) {
    // Either grid may hold only the catchment's columns.
    for (int r = 1; r <= services.run.nrows; ++r) {
        // Rows and columns count from 1 here. A row is wrapped anew for each r, which lets the
        // column loop use the same c for both grids whatever columns they hold.
        const HeldRow subbasins(grids_.subbasinCodes, r, services.run.ncols, services.run.nodata);
        const HeldRow glacier(grids_.glaciers.glacier, r, services.run.ncols, services.run.nodata);
        for (int c = 1; c <= services.run.ncols; ++c) {
            const double code = glacier[c];
            // Only cells inside a subbasin are judged; a stray code elsewhere is ignored. The
            // comparison is exact, so 0, 3 and 1.5 all end the run, while 1, 2 and nodata pass.
            if (subbasins[c] > services.run.nodata && code != services.run.nodata && code != 1.0 && code != 2.0)
                failWithEntry(diagnostics, exit_code::kGlacierError, "FATAL: the ice_firn grid ", fileName,
                              " holds the code ", code, " at row ", r, " and col ", c, " (1 ice, 2 firn, ",
                              services.run.nodata, " no glacier)");
        }
    }
}

// The glacier grids of the dynamic methods agree: every glacierized cell
// has a glacier code, some cell is glacierized, and some glacier lies in the
// subbasins.
void SnowModel::checkDynamicGlacierGrids(const std::string& codesFile) {
    SnowGlacierGrids& glaciers = grids_.glaciers;
    // Both flags gather evidence over the whole grid and can be judged only after the last row,
    // unlike the errors of a single cell, which are reported at once with their row and column.
    bool glacierized = false, coded = false;
    // Any of the three grids may hold only the catchment's columns.
    for (int r = 1; r <= services.run.nrows; ++r) {
        const HeldRow subbasins(grids_.subbasinCodes, r, services.run.ncols, services.run.nodata);
        const HeldRow glacier(glaciers.glacier, r, services.run.ncols, services.run.nodata);
        const HeldRow codes(glaciers.codes, r, services.run.ncols, services.run.nodata);
        for (int c = 1; c <= services.run.ncols; ++c) {
            const double fraction = glacier[c];
            // The range is tested as a negated "inside", so NaN, for which both comparisons are
            // false, is refused too. A share given in percent, such as 25, fails, and 0.25 passes.
            if (subbasins[c] > services.run.nodata && fraction != services.run.nodata &&
                !(fraction >= 0.0 && fraction <= 1.0))
                failWithEntry(diagnostics, exit_code::kGlacierError, "FATAL: the GlacierizedCells grid holds ",
                              fraction, " at row ", r, " and col ", c,
                              " (a glacierized fraction of the cell: 0..1, or ", services.run.nodata, ")");
            const double code = codes[c];
            // A code must be whole and fit a 32-bit integer. 12.5 fails the floor test, as does
            // NaN, and infinity fails the limit. Negative whole numbers pass here but do not count
            // as a glacier code further down.
            if (subbasins[c] > services.run.nodata && code != services.run.nodata &&
                !(code == std::floor(code) && std::fabs(code) <= 2147483647.0))
                failWithEntry(diagnostics, exit_code::kGlacierError, "FATAL: the GlacierCodes grid (", codesFile,
                              ") holds ", code, " at row ", r, " and col ", c,
                              " (a glacier code is a whole number of at most 10 digits, or ", services.run.nodata, ")");
            // This test does not ask for a subbasin: a glacierized cell outside the subbasins
            // needs a code as well, and it also counts for the flag glacierized.
            if (fraction > 0.0) {
                if (code == services.run.nodata)
                    failWithEntry(diagnostics, exit_code::kGlacierError,
                                  "FATAL: \n-----------Fatal Error:----------\nThere is a cell in the "
                                  "GlacierizedCells-grid having no valid value in \nGlacierCodes (must be an integer "
                                  "ID for each separate glacier) at row ",
                                  r, " and col ", c);
                glacierized = true;
            }
            // Stricter than the flag above: the code must be positive and the cell must lie in a
            // subbasin. A grid with codes only outside the subbasins, or only 0 and below, leaves
            // the flag false and ends the run after the loops.
            if (subbasins[c] > services.run.nodata && code > 0.0) coded = true;
        }
    }
    if (!glacierized)
        failWithEntry(diagnostics, exit_code::kGlacierError,
                      "FATAL: \n-----------Fatal Error:----------\nThere are no glacierized cells in "
                      "GlacierizedCells-grid (all nodata or equal to 0)!");
    if (!coded)
        failWithEntry(diagnostics, exit_code::kGlacierError,
                      "FATAL: \n----------- Fatal Error: ----------\nThe GlacierCodes grid (", codesFile,
                      ")contains nodata values only. \nDynamic glacier modelling will not be possible without "
                      "\ndistinct glacier codes for each glacier");
}

// Lines 23 to 53 of "[ice_firn]" for the dynamic methods: firn, mass-balance
// evaluation, volume-area scaling, the on-glacier grids and statistics.
void SnowModel::readDynamicGlacierLines(GlacierParameters& p) {
    auto& f = dynamicNames_;
    auto& c = dynamicCodes_;
    const SectionDefinition& rows = dynamicGlacierLinesSection();
    readSectionRows(cursor, {
                                {rows, "snow on glacier statistic", &f[kSnowOnGlacierStat], &c[kSnowOnGlacierStat]},
                                {rows, "glacier readgrid", &p.readCode},
                            });
    readGlacierEvolutionLines(p);
    readSectionRows(
        cursor, {
                    {rows, "firn stack", &f[kFirnStack]},
                    {rows, "firn stack code", &c[kFirnStack]},
                    {rows, "firn water statistic", &f[kFirnStat], &c[kFirnStat]},
                    {rows, "mass balance grid", &f[kMassBalanceGrid]},
                    {rows, "mass balance code", &c[kMassBalanceGrid]},
                    {rows, "old mass balance grid", &f[kOldMassBalanceGrid]},
                    {rows, "old mass balance code", &c[kOldMassBalanceGrid]},
                    {rows, "mass balance statistic 1", &f[kMassBalanceStat1], &c[kMassBalanceStat1]},
                    {rows, "mass balance statistic 2", &f[kMassBalanceStat2], &c[kMassBalanceStat2]},
                    {rows, "debris factor", &p.debrisFactor},
                    {rows, "snow without glaciers statistic", &f[kSnowWithoutGlacierStat], &c[kSnowWithoutGlacierStat]},
                    {rows, "solid on glacier grid", &f[kSolidOnGlacier]},
                    {rows, "solid on glacier code", &c[kSolidOnGlacier]},
                    {rows, "liquid on glacier grid", &f[kLiquidOnGlacier]},
                    {rows, "liquid on glacier code", &c[kLiquidOnGlacier]},
                    {rows, "total on glacier grid", &f[kTotalOnGlacier]},
                    {rows, "total on glacier code", &c[kTotalOnGlacier]},
                    {rows, "melt on glacier grid", &f[kMeltOnGlacier]},
                    {rows, "melt on glacier code", &c[kMeltOnGlacier]},
                    {rows, "surftemp on glacier grid", &f[kSurfTempOnGlacier]},
                    {rows, "surftemp on glacier code", &c[kSurfTempOnGlacier]},
                    {rows, "snowtemp on glacier grid", &f[kSnowTempOnGlacier]},
                    {rows, "snowtemp on glacier code", &c[kSnowTempOnGlacier]},
                    {rows, "evaporation on glacier grid", &f[kEvaporationOnGlacier]},
                    {rows, "evaporation on glacier code", &c[kEvaporationOnGlacier]},
                });
    // Must stay the last read, as the optional line ends the section's values.
    readNewGlacierLine(p);
}

// Free values: blanks and line ends before them are skipped, the rest of
// their line is a comment. Values missing: the FATAL entry `text` (exit 80),
// or false without a text.
bool SnowModel::readFreeValues(const char* format, std::initializer_list<ScanTarget> targets, const char* text) {
    const int wanted = static_cast<int>(targets.size());
    // Success means that each target got a value; a line with only some of them counts as not
    // read.
    const bool read = scanStream(cursor.stream, format, targets) == wanted;
    // A failed scan can leave the stream in an error state in which it reads nothing more.
    // Clearing it lets the rest of the line be consumed below, and the next read then starts on a
    // new line.
    cursor.stream.clear();
    std::string rest;
    readLine(cursor.stream, rest);
    // Comes after the rest of the line is consumed, so a caller without a text gets false with the
    // cursor already past that line.
    if (!read && text) failWithEntry(diagnostics, exit_code::kGlacierError, text);
    return read;
}

// The values of a line of several against their declarations.
void SnowModel::checkLineValues(const char* lineName, std::initializer_list<std::pair<const char*, double>> read) {
    const SectionDefinition& rows = dynamicGlacierLinesSection();
    const SectionDefinition& values = dynamicGlacierValues();
    // Each value is checked against its own declaration, while the line number for the message
    // comes from the name of the whole line. Both names must match the declarations letter by
    // letter. Integers are passed as double, which holds them exactly.
    for (const auto& [name, value] : read)
        checkDefinedValue(diagnostics, rows.section, rows.lineOf(lineName), values.at(name), value);
}

// Lines 25 to 27: the firn layers, the day of the mass-balance evaluation
// and the volume-area relation.
void SnowModel::readGlacierEvolutionLines(GlacierParameters& p) {
    // The conversions and the targets must agree in order and type: an integer first, then two
    // doubles. The scan only shows that numbers are there; their ranges are checked in the next
    // step, when p already holds them.
    readFreeValues(" %d %lf %lf", {&p.firnLevels, &p.firnBase, &p.deltaFirnPer100m},
                   "FATAL: \n------------- Fatal Error: -------------\nCould not read the three parameters "
                   "firn_levels (int),\nfirn_base (double), and deltafirnper100m (double)  \nfor dynamic glacier "
                   "modelling ");
    checkLineValues(
        "firn_levels firn_base deltafirnper100m",
        {{"firn_levels", p.firnLevels}, {"firn_base", p.firnBase}, {"deltafirnper100m", p.deltaFirnPer100m}});
    readFreeValues(" %d %d", {&p.GMBEvalDay, &p.GMBEvalMonth},
                   "FATAL: \n------------- Fatal Error: -------------\nCould not read the two parameters GMBEvalDay "
                   "(int 1...31)\nand GMBEvalMonth (int 1..12) for dynamic glacier modelling ");
    checkLineValues("GMBEvalDay GMBEvalMonth", {{"GMBEvalDay", p.GMBEvalDay}, {"GMBEvalMonth", p.GMBEvalMonth}});
    // Two doubles are followed by two integers, so a change in the order of the targets needs the
    // same change in the format and in the line's name below.
    readFreeValues(" %lf %lf %d %d", {&p.VAscaling, &p.VAexponent, &p.numElevBands, &p.extraWeightFactorBand0},
                   "FATAL: \n------------- Fatal Error: -------------\nCould not read the four parameters "
                   "VAscaling, VAexponent, numElevBands and extraWeightFactorBand0\nfor Volume-Area-Relation in "
                   "dynamic glacier modelling ");
    checkLineValues("VAscaling VAexponent numElevBands extraWeightFactorBand0",
                    {{"VAscaling", p.VAscaling},
                     {"VAexponent", p.VAexponent},
                     {"numElevBands", p.numElevBands},
                     {"extraWeightFactorBand0", p.extraWeightFactorBand0}});
}

// Line 53, optional: the snow that stays on a glacier cell and the size of a
// new glacier.
void SnowModel::readNewGlacierLine(GlacierParameters& p) {
    // The values go into locals first, so that a line with only one number does not leave p half
    // changed. p takes them over together, once both are read and checked.
    double maxSnowPack = 0.0, relSize = 0.0;
    if (readFreeValues(" %lf %lf", {&maxSnowPack, &relSize}, nullptr)) {
        checkLineValues("maxSnowPackToCreateGlacier relSizeNewGlacier",
                        {{"maxSnowPackToCreateGlacier", maxSnowPack}, {"relSizeNewGlacier", relSize}});
        p.maxSnowPackToCreateGlacier = maxSnowPack;
        p.relSizeNewGlacier = relSize;
    } else {
        // The line is optional, so this is a warning and the run goes on. Nothing is assigned in
        // this branch: p keeps the values it came with, and the numbers in the text are fixed
        // words that must be kept in step with those defaults.
        writeEntry(diagnostics,
                   "WARNING: \n------------- warning: -------------\nCould not read the two optional parameters "
                   "maxSnowPackToCreateGlacier (double),\nand relSizeNewGlacier (double) for dynamic glacier modelling "
                   "that will be used for creating new glaciers\nSetting default values of 1000 and 0.25, i.e. 1000 "
                   "mm SWE will rmain on a cell that is partly glacierized already, the rest is put into the "
                   "glacier.\nFor cells with no existing glacier, the amount > 1000 will be used to create a glacier "
                   "that encompasses 25% of the cell");
    }
}

// Needs the names and codes that readGlacierLines stored, and the method in p.glacier, so
// setUpGlaciers has to run first. Dynamic glaciers get their additional grids, and the two melt
// grids are created for every method.
void SnowModel::createGlacierGrids(SnowParameters& p) {
    SnowGlacierGrids& glaciers = grids_.glaciers;
    if (p.glacier.dynamic()) createDynamicGlacierGrids(p);
    auto& f = glacierNames_;
    auto& c = glacierCodes_;
    // The grids are carried by address, so the call below works on the members of grids_.glaciers
    // themselves, while names and codes are plain copies.
    for (auto [grid, name, file, code] :
         {std::tuple{&glaciers.meltFromFirn, "melt_from_firn", f[kFirnGrid], c[kFirnGrid]},
          std::tuple{&glaciers.meltFromIce, "melt_from_ice", f[kIceGrid], c[kIceGrid]}}) {
        createInSubbasins(*grid, name, file, code);
    }
}

// Prepares the day counters and the permafrost grids, reads the section and creates the thaw depth
// statistic. It opens and closes the cursor itself and so does not depend on where an earlier
// section left it.
void SnowModel::setUpPermafrost(PermafrostParameters& p, StatisticFileRecord* records, int recordCount) {
    // The two day counters are known by fixed names; the section has no lines for them.
    bindOrCreate(state_.snowFreeDays, "SnowFreeDaysGrid", "", 0, false, 0.0, false);
    bindOrCreate(state_.snowCoverDays, "SnowCoverDaysGrid", "", 0, false, 0.0, false);
    grids_.lookUpPermafrost(services);
    cursor.open(controlFileName);
    cursor.findSection("[permafrost]", true);
    const SectionDefinition& rows = permafrostSection();
    readSectionRows(cursor, {{rows, "Permafrost-Method", &p.method}});
    // The name and the code are needed only to create the statistic below, so they stay local
    // instead of going into p.
    std::string file;
    int code = 0;
    // Continues directly after the method line, so these four entries must keep the order of the
    // section.
    readSectionRows(cursor, {
                                {rows, "Min_Snow_Age_Refreeze", &p.minSnowAgeRefreeze},
                                {rows, "Max_SWE_SnowFree", &p.maxSweSnowFree},
                                {rows, "thaw depth statistic", &file, &code},
                                {rows, "reduced k_sat", &p.reducedKsat},
                            });
    // The same copy with entry 0 as in createGlacierStatistics, since the thaw depth is kept per
    // zone and not per subbasin.
    std::vector<ZoneRecord> zones(services.run.zoneTables.zoneTable,
                                  services.run.zoneTables.zoneTable + services.run.zoneTables.zoneCount + 1);
    statistics_[kThawDepth].create(services.gridFiles(), zones, file, code, 4, "thaw_depth_in_m_", records,
                                   recordCount);
    cursor.close();
    // Set last, so that the flag stands for a completed set-up: parameters read, grids looked up
    // and the statistic created.
    p.on = true;
}
