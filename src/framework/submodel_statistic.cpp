/*
 * Sets up a zone statistic for a model part: copies the zone records, clears their sums, builds
 * the table over that copy and writes its header if the table is active.
 */
#include "framework/submodel_statistic.h"

#include "framework/model_object.h"

void SubmodelStatistic::create(ModelObject& part, const std::vector<ZoneRecord>& zones, std::string fileName,
                               int code, int decimals, const std::string& title, StatisticFileRecord* records,
                               int recordCount) {
    zones_ = zones;
    for (ZoneRecord& record : zones_) record.area = record.cellCount = record.zoneArea = 0.0;
    // Points into the storage of zones_, so resizing zones_ later would leave this pointer
    // dangling.
    zoneTable_ = zones_.data();
    int error = 0;
    table_ = std::make_unique<ZoneStatistic>(error, part.diagnostics, part.zoneTables.relCellArea, part.nrows, part.ncols,
                                              zoneTable_, static_cast<int>(zones_.size()) - 1, code, decimals,
                                              fileName, part.output.DefaultOutputDirectory, part.output.listCount,
                                              part.output.list);
    if (error != 0) throw error;
    // An inactive table is dropped before any header is written, which leaves table_ null.
    if (!table_->isActive()) {
        table_.reset();
        return;
    }
    table_->writeHeader(title, part.moduleName, records, recordCount);
}
