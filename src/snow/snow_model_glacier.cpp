// Static glaciers ("[ice_firn]") and permafrost ("[permafrost]") of the snow
// model set-up.
#include <algorithm>
#include <cmath>

#include "framework/diagnostics_entry.h"
#include "framework/glacier_subbasins.h"
#include "framework/section_rows.h"
#include "snow/snow_model.h"
#include "snow/snow_definitions.h"

namespace {

// The static glacier lines; kFirnMeltStat is not the class's kFirnStat of the
// dynamic glaciers, which would hide a namesake here.
enum GlacierName { kFirnGrid, kFirnMeltStat, kIceGrid, kIceStat, kGlacierStat };

}  // namespace

void SnowModel::setUpGlaciers(StatisticFileRecord* records, int recordCount) {
    openControlFile(controlFileName);
    findSection("[ice_firn]", true);
    const SectionDefinition& rows = iceFirnSection();
    readSectionRows(*this, {{rows, "Glacier-Method", &glacierMethod}});
    if (int i = findGrid("debris_on_glaciers", false)) debrisGrid = gridTable[i].grid;
    if (glacierMethod > 10) {
        glacierGrid = gridTable[requireGrid("GlacierizedCells")].grid;
        const int codes = requireGrid("GlacierCodes");
        glacierCodes = gridTable[codes].grid;
        checkDynamicGlacierGrids(gridTable[codes].fileName);
    } else {
        const int iceFirn = requireGrid("ice_firn");
        glacierGrid = gridTable[iceFirn].grid;
        checkIceFirnCodes(gridTable[iceFirn].fileName);
    }
    const std::size_t n = static_cast<std::size_t>(subbasinCount) + 1;
    for (std::vector<double>* array :
         {&Qice, &Qfirn, &Qsnow, &inIce, &inFirn, &inSnow, &glacierOutflow, &subbasinWeight})
        array->assign(n, 0.0);
    auto& f = glacierNames_;
    auto& c = glacierCodes_;
    readSectionRows(*this, {
        {rows, "DDFice", &DDFice},
        {rows, "DDFfirn", &DDFfirn},
        {rows, "DDFsnow", &DDFsnow},
        {rows, "MF", &MF},
        {rows, "Aice_min", &Aice_min},
        {rows, "Aice_max", &Aice_max},
        {rows, "Asnow_min", &Asnow_min},
        {rows, "Asnow_max", &Asnow_max},
        {rows, "kice_els", &kice_els},
        {rows, "kfirn_els", &kfirn_els},
        {rows, "ksnow_els", &ksnow_els},
        {rows, "Qice_els", &Qice_els},
        {rows, "Qfirn_els", &Qfirn_els},
        {rows, "Qsnow_els", &Qsnow_els},
        {rows, "firn grid", &f[kFirnGrid]},
        {rows, "firn code", &c[kFirnGrid]},
        {rows, "firn statistic", &f[kFirnMeltStat], &c[kFirnMeltStat]},
        {rows, "ice grid", &f[kIceGrid]},
        {rows, "ice code", &c[kIceGrid]},
        {rows, "ice statistic", &f[kIceStat], &c[kIceStat]},
        {rows, "glacier statistic", &f[kGlacierStat], &c[kGlacierStat]},
    });
    if (glacierMethod > 10) readDynamicGlacierLines();
    for (std::size_t i = 1; i < n; ++i) {
        Qice[i] = Qice_els;
        Qfirn[i] = Qfirn_els;
        Qsnow[i] = Qsnow_els;
    }
    closeControlFile();
    dynamicGlaciers = glacierMethod > 10;
    // The snow melt on the glacier goes to "<stem>_qsgl_<extension>" of the
    // total glacier melt file.
    const std::string& glacierFile = f[kGlacierStat];
    const std::size_t dot = glacierFile.rfind('.');
    if (dot == std::string::npos)
        failWithEntry(diagnostics, kBadStatisticName, "FATAL: the name of the qglac-statistic-file ", glacierFile,
                      " in [ice_firn] of ", controlFileName,
                      " has no extension (\".\"): the statistic of snow melt on glaciers is named after it");
    const std::string snowMeltFile = dynamicGlaciers ? dynamicNames_[kSnowOnGlacierStat]
                                                     : glacierFile.substr(0, dot) + "_qsgl_" + glacierFile.substr(dot);
    const struct {
        Statistic statistic;
        const std::string& file;
        int code;
        const char* title;
    } meltStatistics[] = {
        {kFirnMelt, f[kFirnMeltStat], c[kFirnMeltStat], "glacier_melt_from_firn_areas__"},
        {kIceMelt, f[kIceStat], c[kIceStat], "glacier_melt_from_ice_areas__"},
        {kGlacierSnowMelt, snowMeltFile, dynamicGlaciers ? dynamicCodes_[kSnowOnGlacierStat] : c[kGlacierStat],
         "snow_melt_from_ice_areas__"},
        {kGlacierTotal, glacierFile, c[kGlacierStat], "glacier_melt_total(firn+ice)__"},
    };
    for (const auto& m : meltStatistics)
        statistics[m.statistic].create(*this, subbasinZones, m.file, m.code, 5, m.title, records, recordCount);
    if (dynamicGlaciers) {
        std::vector<ZoneRecord> zones(zoneTable, zoneTable + zoneCount + 1);
        const auto& df = dynamicNames_;
        const auto& dc = dynamicCodes_;
        statistics[kSnowWithoutGlaciers].create(*this, zones, df[kSnowWithoutGlacierStat],
                                                dc[kSnowWithoutGlacierStat], 3, "snow_storage_in_mm_WITHOUT_GLACIERS_",
                                                records, recordCount);
        statistics[kFirnWater].create(*this, subbasinZones, df[kFirnStat], dc[kFirnStat], 4,
                                      "WE_in_firn_[mm_per_subbasin]", records, recordCount);
        statistics[kMassBalanceSubbasin].create(*this, subbasinZones, df[kMassBalanceStat1], dc[kMassBalanceStat1], 5,
                                                "glacier_mass_balance_[mm_per_subbasin]", records, recordCount);
        statistics[kMassBalanceGlacier].create(*this, subbasinZones, df[kMassBalanceStat2], dc[kMassBalanceStat2], 5,
                                               "glacier_mass_balance_[mm_GlacierPartOfSubbasin]", records,
                                               recordCount);
    }
    iceMean = Aice_min + (Aice_max - Aice_min) * 0.5;
    iceAmplitude = (Aice_max - Aice_min) * 0.5;
    snowRadMean = Asnow_min + (Asnow_max - Asnow_min) * 0.5;
    snowRadAmplitude = (Asnow_max - Asnow_min) * 0.5;
    if (glacierMethod == 2 || glacierMethod > 11)
        glacierRadiation = gridTable[requireGridOf3("global_radiation", "Ieff_max", "")].grid;

    if (dynamicGlaciers) {
        glacierSubbasin.assign(n, 0);
        countGlacierAreas();
        return;
    }
    // Glacier subbasins by the test the soil model uses too, with their
    // glacierized and glacier-free areas (relative cell areas).
    ModelCells all(*this, nullptr);
    glacierSubbasin = findGlacierSubbasins(
        all, [&](int r, int col) { return subbasinAt(r, col); }, subbasinCount, glacierGrid, nodata);
    glacierArea.assign(n, 0.0);
    glacierFreeArea.assign(n, 0.0);
    all.forEach([&](int r, int col) {
        const int z = subbasinAt(r, col);
        if (z <= 0) return;
        const double w = relCellArea && relCellArea[r][col] > nodata ? relCellArea[r][col] : 1.0;
        (isGlacierCell(glacierGrid, r, col, nodata) ? glacierArea : glacierFreeArea)[static_cast<std::size_t>(z)] += w;
    });
}

// The static glacier grid holds 1 (ice), 2 (firn) or nodata in the
// subbasins: another code would make the cell a glacier cell that never
// melts.
void SnowModel::checkIceFirnCodes(const std::string& fileName) {
    for (int r = 1; r <= nrows; ++r)
        for (int c = 1; c <= ncols; ++c) {
            const double code = glacierGrid[r][c];
            if (subbasinGrid[r][c] > nodata && code != nodata && code != 1.0 && code != 2.0)
                failWithEntry(diagnostics, kGlacierError, "FATAL: the ice_firn grid ", fileName, " holds the code ",
                              code, " at row ", r, " and col ", c, " (1 ice, 2 firn, ", nodata, " no glacier)");
        }
}

// The glacier grids of the dynamic methods agree: every glacierized cell
// has a glacier code, some cell is glacierized, and some glacier lies in the
// subbasins.
void SnowModel::checkDynamicGlacierGrids(const std::string& codesFile) {
    bool glacierized = false, coded = false;
    for (int r = 1; r <= nrows; ++r)
        for (int c = 1; c <= ncols; ++c) {
            const double fraction = glacierGrid[r][c];
            if (subbasinGrid[r][c] > nodata && fraction != nodata && !(fraction >= 0.0 && fraction <= 1.0))
                failWithEntry(diagnostics, kGlacierError, "FATAL: the GlacierizedCells grid holds ", fraction,
                              " at row ", r, " and col ", c, " (a glacierized fraction of the cell: 0..1, or ",
                              nodata, ")");
            const double code = glacierCodes[r][c];
            if (subbasinGrid[r][c] > nodata && code != nodata &&
                !(code == std::floor(code) && std::fabs(code) <= 2147483647.0))
                failWithEntry(diagnostics, kGlacierError, "FATAL: the GlacierCodes grid (", codesFile, ") holds ",
                              code, " at row ", r, " and col ", c,
                              " (a glacier code is a whole number of at most 10 digits, or ", nodata, ")");
            if (glacierGrid[r][c] > 0.0) {
                if (glacierCodes[r][c] == nodata)
                    failWithEntry(diagnostics, kGlacierError,
                                  "FATAL: \n-----------Fatal Error:----------\nThere is a cell in the "
                                  "GlacierizedCells-grid having no valid value in \nGlacierCodes (must be an integer "
                                  "ID for each separate glacier) at row ",
                                  r, " and col ", c);
                glacierized = true;
            }
            if (subbasinGrid[r][c] > nodata && glacierCodes[r][c] > 0.0) coded = true;
        }
    if (!glacierized)
        failWithEntry(diagnostics, kGlacierError,
                      "FATAL: \n-----------Fatal Error:----------\nThere are no glacierized cells in "
                      "GlacierizedCells-grid (all nodata or equal to 0)!");
    if (!coded)
        failWithEntry(diagnostics, kGlacierError,
                      "FATAL: \n----------- Fatal Error: ----------\nThe GlacierCodes grid (", codesFile,
                      ")contains nodata values only. \nDynamic glacier modelling will not be possible without "
                      "\ndistinct glacier codes for each glacier");
}

// Lines 23 to 53 of "[ice_firn]" for the dynamic methods: firn, mass-balance
// evaluation, volume-area scaling, the on-glacier grids and statistics.
void SnowModel::readDynamicGlacierLines() {
    auto& f = dynamicNames_;
    auto& c = dynamicCodes_;
    const SectionDefinition& rows = dynamicGlacierLinesSection();
    readSectionRows(*this, {
        {rows, "snow on glacier statistic", &f[kSnowOnGlacierStat], &c[kSnowOnGlacierStat]},
        {rows, "glacier readgrid", &glacierReadCode},
    });
    // Free values: blanks and line ends before them are skipped, the rest of
    // their line is a comment.
    const auto freeValues = [&](const char* format, std::initializer_list<ScanTarget> targets, const char* text) {
        const int wanted = static_cast<int>(targets.size());
        const bool read = scanStream(controlFile, format, targets) == wanted;
        controlFile.clear();
        std::string rest;
        readLine(controlFile, rest);
        if (!read && text) failWithEntry(diagnostics, kGlacierError, text);
        return read;
    };
    // The values of a line of several against their declarations.
    const SectionDefinition& values = dynamicGlacierValues();
    const auto checkValues = [&](const char* lineName, std::initializer_list<std::pair<const char*, double>> read) {
        for (const auto& [name, value] : read)
            checkDefinedValue(diagnostics, rows.section, rows.lineOf(lineName), values.at(name), value);
    };
    freeValues(" %d %lf %lf", {&firnLevels, &firnBase, &deltaFirnPer100m},
               "FATAL: \n------------- Fatal Error: -------------\nCould not read the three parameters firn_levels "
               "(int),\nfirn_base (double), and deltafirnper100m (double)  \nfor dynamic glacier modelling ");
    checkValues("firn_levels firn_base deltafirnper100m", {{"firn_levels", firnLevels},
                                                            {"firn_base", firnBase},
                                                            {"deltafirnper100m", deltaFirnPer100m}});
    freeValues(" %d %d", {&GMBEvalDay, &GMBEvalMonth},
               "FATAL: \n------------- Fatal Error: -------------\nCould not read the two parameters GMBEvalDay (int "
               "1...31)\nand GMBEvalMonth (int 1..12) for dynamic glacier modelling ");
    checkValues("GMBEvalDay GMBEvalMonth", {{"GMBEvalDay", GMBEvalDay}, {"GMBEvalMonth", GMBEvalMonth}});
    freeValues(" %lf %lf %d %d", {&VAscaling, &VAexponent, &numElevBands, &extraWeightFactorBand0},
               "FATAL: \n------------- Fatal Error: -------------\nCould not read the four parameters VAscaling, "
               "VAexponent, numElevBands and extraWeightFactorBand0\nfor Volume-Area-Relation in dynamic glacier "
               "modelling ");
    checkValues("VAscaling VAexponent numElevBands extraWeightFactorBand0",
                {{"VAscaling", VAscaling},
                 {"VAexponent", VAexponent},
                 {"numElevBands", numElevBands},
                 {"extraWeightFactorBand0", extraWeightFactorBand0}});
    readSectionRows(*this, {
        {rows, "firn stack", &f[kFirnStack]},
        {rows, "firn stack code", &c[kFirnStack]},
        {rows, "firn water statistic", &f[kFirnStat], &c[kFirnStat]},
        {rows, "mass balance grid", &f[kMassBalanceGrid]},
        {rows, "mass balance code", &c[kMassBalanceGrid]},
        {rows, "old mass balance grid", &f[kOldMassBalanceGrid]},
        {rows, "old mass balance code", &c[kOldMassBalanceGrid]},
        {rows, "mass balance statistic 1", &f[kMassBalanceStat1], &c[kMassBalanceStat1]},
        {rows, "mass balance statistic 2", &f[kMassBalanceStat2], &c[kMassBalanceStat2]},
        {rows, "debris factor", &debrisFactor},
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
    double maxSnowPack = 0.0, relSize = 0.0;
    if (freeValues(" %lf %lf", {&maxSnowPack, &relSize}, nullptr)) {
        checkValues("maxSnowPackToCreateGlacier relSizeNewGlacier",
                    {{"maxSnowPackToCreateGlacier", maxSnowPack}, {"relSizeNewGlacier", relSize}});
        maxSnowPackToCreateGlacier = maxSnowPack;
        relSizeNewGlacier = relSize;
    } else {
        writeEntry(diagnostics,
                   "WARNING: \n------------- warning: -------------\nCould not read the two optional parameters "
                   "maxSnowPackToCreateGlacier (double),\nand relSizeNewGlacier (double) for dynamic glacier modelling "
                   "that will be used for creating new glaciers\nSetting default values of 1000 and 0.25, i.e. 1000 "
                   "mm SWE will rmain on a cell that is partly glacierized already, the rest is put into the "
                   "glacier.\nFor cells with no existing glacier, the amount > 1000 will be used to create a glacier "
                   "that encompasses 25% of the cell");
    }
}

void SnowModel::createGlacierGrids() {
    if (dynamicGlaciers) createDynamicGlacierGrids();
    auto& f = glacierNames_;
    auto& c = glacierCodes_;
    for (auto [grid, name, file, code] :
         {std::tuple{&meltFromFirn, "melt_from_firn", f[kFirnGrid], c[kFirnGrid]},
          std::tuple{&meltFromIce, "melt_from_ice", f[kIceGrid], c[kIceGrid]}}) {
        grid->create(*this, name, file, code, nodata);
        for (int r = 1; r <= nrows; ++r)
            for (int col = 1; col <= ncols; ++col)
                if (subbasinGrid[r][col] > nodata) (*grid)[r][col] = 0.0;
    }
}

void SnowModel::setUpPermafrost(StatisticFileRecord* records, int recordCount) {
    bindOrCreate(snowFreeDays, "SnowFreeDaysGrid", "", 0, false, 0.0, 0.0);
    bindOrCreate(snowCoverDays, "SnowCoverDaysGrid", "", 0, false, 0.0, 0.0);
    thawCoefficient = gridTable[requireGrid("ThawCoeffPermaFrost")].grid;
    thawDepth = gridTable[requireGrid("PermafrostThawDepth")].grid;
    rootDepth1 = gridTable[requireGrid("root_depth1")].grid;
    openControlFile(controlFileName);
    findSection("[permafrost]", true);
    const SectionDefinition& rows = permafrostSection();
    readSectionRows(*this, {{rows, "Permafrost-Method", &permafrostMethod}});
    std::string file;
    int code = 0;
    readSectionRows(*this, {
        {rows, "Min_Snow_Age_Refreeze", &minSnowAgeRefreeze},
        {rows, "Max_SWE_SnowFree", &maxSweSnowFree},
        {rows, "thaw depth statistic", &file, &code},
        {rows, "reduced k_sat", &reducedKsat},
    });
    std::vector<ZoneRecord> zones(zoneTable, zoneTable + zoneCount + 1);
    statistics[kThawDepth].create(*this, zones, file, code, 4, "thaw_depth_in_m_", records, recordCount);
    closeControlFile();
    permafrost = true;
}
