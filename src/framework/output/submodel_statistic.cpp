#include "framework/output/submodel_statistic.h"

#include "framework/run/model_object.h"

void SubmodelStatistic::create(ModelObject& part, const std::vector<ZoneRecord>& zones, std::string fileName, int code,
                               int decimals, const std::string& title, StatisticFileRecord* records, int recordCount) {
    zones_ = zones;
    for (ZoneRecord& record : zones_) record.area = record.cellCount = record.zoneArea = 0.0;
    zoneTable_ = zones_.data();
    table_ =
        std::make_unique<ZoneStatistic>(part.diagnostics, part.zoneTables.relCellArea, part.nrows, part.ncols,
                                        zoneTable_, static_cast<int>(zones_.size()) - 1, code, decimals, fileName,
                                        part.output.DefaultOutputDirectory, part.output.listCount, part.output.list);
    if (!table_->isActive()) {
        table_.reset();
        return;
    }
    table_->writeHeader(title, part.moduleName, records, recordCount);
}
