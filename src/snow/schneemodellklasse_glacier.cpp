// Static glaciers ("[ice_firn]") and permafrost ("[permafrost]") of the snow
// model set-up.
#include <algorithm>

#include "framework/diagnostics_entry.h"
#include "framework/glacier_subbasins.h"
#include "framework/section_rows.h"
#include "snow/schneemodellklasse.h"

namespace {

// Reads the control file sections for glacier melt and thawing ground, checks the chosen methods,
// binds the grids they need and creates their statistics and output grids. File names and write
// codes are kept in two parallel arrays indexed by this enum. setUpGlaciers fills both arrays and
// createGlacierGrids reads them later, so the set-up has to run first. setUpPermafrost uses
// neither array and hands its single statistic file over through local variables.
enum GlacierName { kFirnGrid, kFirnStat, kIceGrid, kIceStat, kGlacierStat };

}  // namespace

// Checks the method before any grid is looked up or array sized, then reads the parameters,
// creates the four statistics and sums the glacier areas per subbasin. The control file stays open
// from the method row to the last parameter row.
void schneemodellklasse::setUpGlaciers(StatisticFileRecord* records, int recordCount) {
    openControlFile(controlFileName);
    findSection("[ice_firn]", true);
    readSectionRows(*this, {{"Glacier-Method for ", "%d", &glacierMethod}});
    if (glacierMethod != 1 && glacierMethod != 2 && glacierMethod != 11 && glacierMethod != 12 &&
        glacierMethod != 13)
        failWithEntry(diagnostics, kGlacierError,
                      "FATAL: \n-----------Fatal Error:----------\nMethod for glacier melt must be 1(resp 11 for "
                      "dynamic model; t-index)\n or 2 (resp. 12 for dynamic model; t-index with correction by "
                      "radiation) or 13 (dynamic glaciers with T-Index for ice and firn and the melt method used for "
                      "snow as in the snow model)");
    // Methods 11 to 13 pass the check above as known numbers but are refused here, so the rest of
    // this set-up deals with methods 1 and 2.
    if (glacierMethod > 10)
        failWithEntry(diagnostics, kGlacierError, "FATAL: glacier method ", glacierMethod,
                      " of [ice_firn]: dynamic glaciers (methods 11 to 13) are not available yet; use the static "
                      "glacier methods 1 or 2");
    // The debris grid is optional: index 0 means not found and leaves debrisGrid as it was. The
    // ice_firn grid below is required.
    if (int i = findGrid("debris_on_glaciers", false)) debrisGrid = gridTable[i].grid;
    glacierGrid = gridTable[requireGrid("ice_firn")].grid;
    // Subbasins count from 1, so each array gets one more element and index 0 stays unused.
    const std::size_t n = static_cast<std::size_t>(subbasinCount) + 1;
    for (std::vector<double>* array :
         {&Qice, &Qfirn, &Qsnow, &inIce, &inFirn, &inSnow, &glacierOutflow, &subbasinWeight})
        array->assign(n, 0.0);
    auto& f = glacierNames_;
    auto& c = glacierCodes_;
    readSectionRows(*this, {
        {"DDFice  for ", "%lf", &DDFice},
        {"DDFfirn for ", "%lf", &DDFfirn},
        {"DDFsnow for ", "%lf", &DDFsnow},
        {"MF  for ", "%lf", &MF},
        {"Aice_min for ", "%lf", &Aice_min},
        {"Aice_max for ", "%lf", &Aice_max},
        {"Asnow_min for ", "%lf", &Asnow_min},
        {"Asnow_max for ", "%lf", &Asnow_max},
        {"kice_els for ", "%lf", &kice_els},
        {"kfirn_els ", "%lf", &kfirn_els},
        {"ksnow_els for ", "%lf", &ksnow_els},
        {"initial Qice_els for ", "%lf", &Qice_els},
        {"initial Qfirn_els ", "%lf", &Qfirn_els},
        {"initial Qsnow_els for ", "%lf", &Qsnow_els},
        {"name of the firn grid for ", "%s", &f[kFirnGrid]},
        {"write code for firn grid for ", "%d", &c[kFirnGrid]},
        {"name of the qfirn-statistic-file for ", "%s%d", &f[kFirnStat], &c[kFirnStat]},
        {"name of the ice grid for ", "%s", &f[kIceGrid]},
        {"write code for ice grid for ", "%d", &c[kIceGrid]},
        {"name of the qice-statistic-file for ", "%s%d", &f[kIceStat], &c[kIceStat]},
        {"name of the qglac-statistic-file for ", "%s%d", &f[kGlacierStat], &c[kGlacierStat]},
    });
    // One start value per storage, read from the control file, applies to every subbasin.
    for (std::size_t i = 1; i < n; ++i) {
        Qice[i] = Qice_els;
        Qfirn[i] = Qfirn_els;
        Qsnow[i] = Qsnow_els;
    }
    closeControlFile();
    // The snow melt on the glacier goes to "<stem>_qsgl_<extension>" of the
    // total glacier melt file.
    const std::string& glacierFile = f[kGlacierStat];
    // The last dot separates the stem from the extension, so earlier dots stay in the stem. The
    // extension keeps its dot: "qglac.dat" gives "qglac_qsgl_.dat".
    const std::size_t dot = glacierFile.rfind('.');
    if (dot == std::string::npos)
        failWithEntry(diagnostics, kBadStatisticName, "FATAL: the name of the qglac-statistic-file ", glacierFile,
                      " in [ice_firn] of ", controlFileName,
                      " has no extension (\".\"): the statistic of snow melt on glaciers is named after it");
    const std::string snowMeltFile = glacierFile.substr(0, dot) + "_qsgl_" + glacierFile.substr(dot);
    // Relies on the Statistic values from kFirnMelt to kGlacierTotal being consecutive. Whatever
    // is not named in the choices below gets the file and title of the total.
    for (int k = kFirnMelt; k <= kGlacierTotal; ++k) {
        const Statistic s = static_cast<Statistic>(k);
        const std::string file = s == kFirnMelt ? f[kFirnStat] : s == kIceMelt ? f[kIceStat]
                                 : s == kGlacierSnowMelt ? snowMeltFile : glacierFile;
        // Snow melt on glaciers has no write code of its own and shares that of the total.
        const int code = s == kFirnMelt ? c[kFirnStat] : s == kIceMelt ? c[kIceStat] : c[kGlacierStat];
        const char* title = s == kFirnMelt ? "glacier_melt_from_firn_areas__"
                            : s == kIceMelt ? "glacier_melt_from_ice_areas__"
                            : s == kGlacierSnowMelt ? "snow_melt_from_ice_areas__"
                                                    : "glacier_melt_total(firn+ice)__";
        statistics[s].create(*this, subbasinZones, file, code, 5, title, records, recordCount);
    }
    // Mean and amplitude restore the limits as mean - amplitude and mean + amplitude: limits 2 and
    // 6 give mean 4 and amplitude 2.
    iceMean = Aice_min + (Aice_max - Aice_min) * 0.5;
    iceAmplitude = (Aice_max - Aice_min) * 0.5;
    snowRadMean = Asnow_min + (Asnow_max - Asnow_min) * 0.5;
    snowRadAmplitude = (Asnow_max - Asnow_min) * 0.5;
    // Only method 2 corrects melt by radiation, so only it requires a radiation grid.
    if (glacierMethod == 2) glacierRadiation = gridTable[requireGridOf3("global_radiation", "Ieff_max", "")].grid;

    // Glacier subbasins by the test the soil model uses too, with their
    // glacierized and glacier-free areas (relative cell areas).
    ModelCells all(*this, nullptr);
    glacierSubbasin = findGlacierSubbasins(
        all, [&](int r, int col) { return subbasinAt(r, col); }, subbasinCount, glacierGrid, nodata);
    glacierArea.assign(n, 0.0);
    glacierFreeArea.assign(n, 0.0);
    all.forEach([&](int r, int col) {
        const int z = subbasinAt(r, col);
        // Cells outside the subbasins have no element to add to; index 0 must not collect them.
        if (z <= 0) return;
        // A missing grid or a nodata cell counts as a full cell. Glacier cells of 1.0 and 0.5 and
        // a free nodata cell give 1.5 glacierized and 1.0 glacier-free.
        const double w = relCellArea && relCellArea[r][col] > nodata ? relCellArea[r][col] : 1.0;
        (isGlacierCell(glacierGrid, r, col, nodata) ? glacierArea : glacierFreeArea)[static_cast<std::size_t>(z)] += w;
    });
}

// Needs the names and codes read by setUpGlaciers.
void schneemodellklasse::createGlacierGrids() {
    auto& f = glacierNames_;
    auto& c = glacierCodes_;
    for (auto [grid, name, file, code] :
         {std::tuple{&meltFromFirn, "melt_from_firn", f[kFirnGrid], c[kFirnGrid]},
          std::tuple{&meltFromIce, "melt_from_ice", f[kIceGrid], c[kIceGrid]}}) {
        grid->create(*this, name, file, code, nodata);
        // Zeroes only cells within a subbasin, so that melt starts from 0 there; the other cells
        // are not touched by this loop.
        for (int r = 1; r <= nrows; ++r)
            for (int col = 1; col <= ncols; ++col)
                if (subbasinGrid[r][col] > nodata) (*grid)[r][col] = 0.0;
    }
}

// Binds the grids first, then reads the section, and sets the permafrost flag as the last step,
// after the method check and the creation of the statistic.
void schneemodellklasse::setUpPermafrost(StatisticFileRecord* records, int recordCount) {
    bindOrCreate(snowFreeDays, "SnowFreeDaysGrid", "", 0, false, 0.0, 0.0);
    bindOrCreate(snowCoverDays, "SnowCoverDaysGrid", "", 0, false, 0.0, 0.0);
    thawCoefficient = gridTable[requireGrid("ThawCoeffPermaFrost")].grid;
    thawDepth = gridTable[requireGrid("PermafrostThawDepth")].grid;
    rootDepth1 = gridTable[requireGrid("root_depth1")].grid;
    openControlFile(controlFileName);
    findSection("[permafrost]", true);
    readSectionRows(*this, {{"Permafrost-Method for ", "%d", &permafrostMethod}});
    if (permafrostMethod != 1)
        failWithEntry(diagnostics, kGlacierError, "FATAL: method for permafrost melt must be 1 (alpha*sqrt(time))");
    std::string file;
    int code = 0;
    readSectionRows(*this, {
        {"Min_Snow_Age_Refreeze for ", "%lf", &minSnowAgeRefreeze},
        {"Max_SWE_SnowFree for ", "%lf", &maxSweSnowFree},
        {"name of thaw depth statistics file ", "%s%d", &file, &code},
        {"reduced k_sat (in m/s)", "%lf", &reducedKsat},
    });
    // Copies elements 0 to zoneCount, so zoneTable must hold zoneCount + 1 records. Thaw depth is
    // summarized over these zones, while the glacier statistics use subbasinZones.
    std::vector<ZoneRecord> zones(zoneTable, zoneTable + zoneCount + 1);
    statistics[kThawDepth].create(*this, zones, file, code, 4, "thaw_depth_in_m_", records, recordCount);
    closeControlFile();
    permafrost = true;
}
