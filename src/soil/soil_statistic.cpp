/*
 * Builds a statistics table over a private copy of the subbasin records and writes its header, or
 * leaves no table when it is inactive.
 */
#include "soil/soil_statistic.h"

#include "framework/modelobject.h"

void SoilStatistic::create(modelobject& part, const std::vector<ZoneRecord>& zones, std::string fileName, int code,
                           const std::string& title, const std::string& module, StatisticFileRecord* records,
                           int recordCount) {
    // Copied before the table is built, because the table receives a pointer into this vector.
    zones_ = zones;
    zoneTable_ = zones_.data();
    int error = 0;
    table_ = std::make_unique<zonalstatistic>(error, part.diagnostics, part.relCellArea, part.nrows, part.ncols,
                                              zoneTable_, static_cast<int>(zones_.size()) - 1, code, 3, fileName,
                                              part.DefaultOutputDirectory, part.outputListCount, part.outputList);
    if (error != 0) throw error;
    // With the pointer empty, the later add, step and flush calls do nothing.
    if (!table_->isActive()) {
        table_.reset();
        return;
    }
    table_->writeHeader(title, module, records, recordCount);
}
