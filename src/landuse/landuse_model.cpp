#include "landuse/landuse_model.h"

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/run/part_services.h"
#include "landuse/landuse_code_check.h"

LanduseModel::LanduseModel(PartServices& services, const ControlFileCursor& cursor, StepDate start,
                           const ParameterTables& tables)
    : services_(services), start_(start), tables_(tables), vegetation_(services, cursor) {}

LanduseModel::~LanduseModel() {
    // The fix points of the phenology for a later start, unless the run broke off.
    try {
        if (active_) vegetation_.writeFinalStartTimes();
    } catch (int) {
        // The writer has written its FATAL entry; the release goes on.
    }
}

void LanduseModel::setUp(int& gridsMade) {
    // Without a grid "landuse" there are no layers and nothing is done.
    checkLanduseCodes(services_, services_.findGrid("landuse", false), tables_.landuse, tables_.multilayerLanduse);
    layers_ = setUpLanduseLayers(services_, tables_.multilayerLanduse);
    // The layer grids made for a multilayer table join the reader's own.
    gridsMade += static_cast<int>(layers_.createdIndices.size());
    if (layers_.layerCount < 1) return;
    writeEntry(services_.diagnostics(), "generateMultiLayerParameterGrids...");
    vegetation_.generate(layers_, tables_.landuse, start_.day, start_.month, start_.year, gridsMade);
    writeEntry(services_.diagnostics(), "...ok");
}

void LanduseModel::gridReadAgain(int gridIndex) {
    refreshLanduseGrid(services_, gridIndex, layers_, tables_.landuse, tables_.multilayerLanduse);
}

void LanduseModel::connect(bool permafrostCutsLayerOne) {
    vegetation_.followLayerOne(permafrostCutsLayerOne);
    vegetation_.connect();
}

void LanduseModel::timeStep(StepDate date, int stepMinutes, bool soilModelOn) {
    stepMinutes_ = stepMinutes;
    vegetation_.update(date, stepMinutes, soilModelOn);
}
