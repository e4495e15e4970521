// The land-use grid "landuse" is written with the codes of the land-use table,
// or with the codes of the multilayer table when "[multilayer_landuse]" exists.
// After the check its cells hold 1-based table positions (land-use positions
// without a multilayer table, multilayer positions with one), and the layer
// codes of every multilayer type hold land-use positions, so that every
// consumer indexes the tables directly.
#ifndef KORVO_CONTROLFILE_LANDUSE_CODE_CHECK_H
#define KORVO_CONTROLFILE_LANDUSE_CODE_CHECK_H

class LanduseEntry;
class MultilayerLanduseEntry;
class PartServices;
struct LanduseLayers;

// Start-up check of the land-use grid at landuseGridIndex (the index findGrid
// gives for "landuse"; 0: nothing is done, nor by services whose instance
// number is not 0). Every cell inside the zone grid must hold a whole number
// that is a code of the table the grid is written in; otherwise FATAL, exit 31
// (311 with a multilayer table), before any cell is changed. Then the grid's
// codes are replaced by positions. With a multilayer table every layer code
// above nodata must be a land-use code and every first layer must have one
// (FATAL, exit 312); the layer codes are then replaced by land-use positions.
// The tables may be null (no entries).
void checkLanduseCodes(PartServices& services, int landuseGridIndex, const LanduseEntry* landuseTable,
                       MultilayerLanduseEntry* multilayerTable);

// For a land-use grid that has just been read again from a file (a periodic
// grid): replaces its codes by table positions once more, with the same check
// and exit codes, before anything uses the grid. The layer codes of the
// multilayer table were replaced at start-up and are left as they are.
void replaceLanduseGridCodes(PartServices& services, int landuseGridIndex, const LanduseEntry* landuseTable,
                             const MultilayerLanduseEntry* multilayerTable);

// For the periodic re-reading of control-file grids: after the grid at
// gridIndex was read again (or returned to its first contents), and when it is
// the land-use grid of the layers (layers.indices[0]), replaces its codes by
// table positions and, with a multilayer table, writes the layer grids again.
// Other grids are left alone. Fatal: 31, 311 as above.
void refreshLanduseGrid(PartServices& services, int gridIndex, const LanduseLayers& layers,
                        const LanduseEntry* landuseTable, const MultilayerLanduseEntry* multilayerTable);

#endif
