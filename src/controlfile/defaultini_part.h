// The control-file reader in its place in the run. The reader's operations
// for the periodic and variable grids, the vegetation parameter update and
// the statistics of control-file grids join here as the reader gains them;
// until then their places do nothing.
#ifndef KORVO_CONTROLFILE_DEFAULTINI_PART_H
#define KORVO_CONTROLFILE_DEFAULTINI_PART_H

#include "controlfile/defaultini.h"
#include "framework/application_parts.h"
#include "framework/model_object_part.h"

class DefaultiniPart final : public ModelObjectPart<ControlFileReaderPart, defaultini> {
public:
    using ModelObjectPart::ModelObjectPart;

    int readNextStage(bool& done) override { return object_->readNextStage(done); }
    // Returns N + 2, the last entry that may carry a statistic.
    int createGridStatistics() override { return object_->standardGridCount + 2; }
    int handOverSettings(HandOverSettings& settings) override { return object_->handOverSettings(settings); }
    double getMaximumElevation() override { return object_->getMaximumElevation(); }
    void updatePeriodicGrids(int, int, int, int, int) override {}
    void updateLanduseParameters(int, int, int, int, int, Grid, Grid, Grid, Grid) override {}
    void writeStandardGrids(int, int, int, int) override {}
    void writeVariableGrids(int, int, int, int) override {}
    void writeGridStatistics() override {}
};

#endif
