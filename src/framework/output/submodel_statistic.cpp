/*
 * Sets up a zone statistic on a private copy of the zone records, and drops it again when it turns
 * out inactive.
 */
#include "framework/output/submodel_statistic.h"

#include "framework/grids/grid_files.h"

void SubmodelStatistic::create(const GridFiles& files, const std::vector<ZoneRecord>& zones, std::string fileName,
                               int code, int decimals, const std::string& title, StatisticFileRecord* records,
                               int recordCount) {
    const ModelGridGeometry& model = files.geometry();
    const OutputSettings& output = files.output();
    zones_ = zones;
    // Clears sums copied from the source zones, which would otherwise enter the first step.
    for (ZoneRecord& record : zones_) record.area = record.cellCount = record.zoneArea = 0.0;
    // Taken after the copy, which may reallocate; zones_ must not be resized while the table
    // exists.
    zoneTable_ = zones_.data();
    table_ = std::make_unique<ZoneStatistic>(files.diagnostics(), model.relCellArea, model.nrows, model.ncols,
                                             zoneTable_, static_cast<int>(zones_.size()) - 1, code, decimals, fileName,
                                             output.DefaultOutputDirectory, output.listCount, output.list);
    if (!table_->isActive()) {
        table_.reset();
        return;
    }
    table_->writeHeader(title, files.ownerName(), records, recordCount);
}
