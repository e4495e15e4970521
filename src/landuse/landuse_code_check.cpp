/*
 * Turns land-use codes into 1-based table positions, first in the grid and then in the layer codes
 * of the multilayer table. The start-up path checks and replaces both; the refresh path repeats
 * only the grid part and refills the layer grids, because the layer codes already hold positions
 * by then. A grid may pass through the replacement only while it holds codes, that is once after
 * each reading. Codes are replaced only by the instance of rank 0.
 */
#include "landuse/landuse_code_check.h"

#include <vector>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/run/part_services.h"
#include "framework/run/table_code_grid.h"
#include "landuse/landuse_entry.h"
#include "landuse/landuse_layer_grids.h"
#include "landuse/multilayer_landuse_entry.h"

namespace {

bool isLanduseCode(const LanduseEntry* table, int code) {
    // Entry 0 holds the number of entries; a null table has none, so no code is found in it.
    const int count = table ? table[0].code : 0;
    for (int i = 1; i <= count; ++i)
        if (table[i].getCode() == code) return true;
    return false;
}

// Every layer code above nodata must be a land-use code, and every type needs
// a first layer.
void checkLayerCodes(const PartServices& services, const LanduseEntry* landuseTable,
                     const MultilayerLanduseEntry* multilayerTable) {
    DiagnosticsStream& diag = *services.diagnostics();
    for (int j = 1; j <= multilayerTable[0].code; ++j) {
        const MultilayerLanduseEntry& type = multilayerTable[j];
        for (int k = 1; k <= type.getLayerCount(); ++k) {
            const int c = type.getLayerCode(k);
            if (c > services.run.nodata) {
                if (isLanduseCode(landuseTable, c)) continue;
                failWithEntry(&diag, exit_code::kLayerCode, "FATAL: \n", kCodeCheckRule,
                              "\nError: not all layer codes from landuse ", type.getCode(),
                              " from MultiLayer_Landuse-Table\n",
                              "are present in the landuse-table in the control file: ", "Here, code ", c,
                              " is missing.\n", kCodeCheckRule, "\n\n");
            }
            // Reached only when c is not above nodata, since a known code has continued and an
            // unknown one has ended the run. Such an empty layer is accepted from the second layer
            // on, but not as the first.
            if (k == 1) {
                failWithEntry(&diag, exit_code::kLayerCode, "FATAL: \n\n", kCodeCheckRule,
                              "\nError: the first Layer code of each ",
                              "MultiLayer-Landuse Entry \nmust be a valid entry (not 9999 or larger):\nHere, line ", j,
                              " contains ", c, " as first layer code.\n", kCodeCheckRule, "\n\n");
            }
        }
    }
}

// Layer codes as read become land-use positions; comparing with the codes as
// read replaces each layer code at most once.
void replaceLayerCodes(DiagnosticsStream* diagnostics, const LanduseEntry* landuseTable,
                       MultilayerLanduseEntry* multilayerTable) {
    const int count = landuseTable ? landuseTable[0].code : 0;
    for (int i = 1; i <= count; ++i) {
        const int code = landuseTable[i].getCode();
        if (code == i) continue;
        for (int j = 1; j <= multilayerTable[0].code; ++j) {
            MultilayerLanduseEntry& type = multilayerTable[j];
            for (int k = 1; k <= type.getLayerCount(); ++k) {
                // With land-use codes 2 and 1 in rows 1 and 2, a layer code 2 becomes 1 in the
                // first pass. The second pass looks for code 1 but still compares with the
                // original 2, so the new 1 is not turned back into 2. This holds as long as
                // setLayerCode leaves the original code alone.
                if (type.getOriginalLayerCode(k) != code) continue;
                type.setLayerCode(k, i);
                writeEntry(diagnostics, "Code replacement in MultiLayer-Landuse ", j, ": changed Layer-Code #", k,
                           " from ", code, " to ", i);
            }
        }
    }
}

}  // namespace

void replaceLanduseGridCodes(PartServices& services, int landuseGridIndex, const LanduseEntry* landuseTable,
                             const MultilayerLanduseEntry* multilayerTable) {
    if (landuseGridIndex == 0 || services.run.instances.rank != 0) return;
    // This one test selects the table searched, the wording and the exit code together, so that an
    // error points to the table the grid is written in.
    const bool multilayer = multilayerTable != nullptr;
    const CodeCheckTexts texts{"1.: checking codes in land use grid", "2.:replacing codes in land use grid ",
                               "land use",
                               multilayer ? "is not present in the multilayer-landuse-table in the control file \n"
                                          : "is not present in the land use table in the control file \n",
                               multilayer ? exit_code::kLayerLanduseCode : exit_code::kLanduseCode};
    replaceCodesByPositions(services, landuseGridIndex,
                            multilayer ? tableCodes(multilayerTable) : tableCodes(landuseTable), texts);
}

void checkLanduseCodes(PartServices& services, int landuseGridIndex, const LanduseEntry* landuseTable,
                       MultilayerLanduseEntry* multilayerTable) {
    // The callee has the same guard, but its early return would not stop the layer steps below.
    if (landuseGridIndex == 0 || services.run.instances.rank != 0) return;
    replaceLanduseGridCodes(services, landuseGridIndex, landuseTable, multilayerTable);
    if (!multilayerTable) return;
    // All layer codes are checked before the first is replaced: afterwards they hold positions,
    // which isLanduseCode would wrongly compare with codes.
    checkLayerCodes(services, landuseTable, multilayerTable);
    replaceLayerCodes(services.diagnostics(), landuseTable, multilayerTable);
}

void refreshLanduseGrid(PartServices& services, int gridIndex, const LanduseLayers& layers,
                        const LanduseEntry* landuseTable, const MultilayerLanduseEntry* multilayerTable) {
    // The test for an empty vector has to come before indices[0] is read.
    if (layers.layerCount < 1 || layers.indices.empty() || gridIndex != layers.indices[0]) return;
    replaceLanduseGridCodes(services, gridIndex, landuseTable, multilayerTable);
    // Runs after the replacement so that the grid already holds positions. It is also called when
    // the replacement returned early for a rank other than 0.
    refillLanduseLayers(services, layers, multilayerTable);
}
