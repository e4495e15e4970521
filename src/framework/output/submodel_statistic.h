// One statistics table of a submodel over a zone table (the zones of the
// zone grid or the submodel's subbasins): its own copy of the records, which
// the table sums into, and the table. A code of 1000 or less leaves it off
// and every operation does nothing.
#ifndef KORVO_FRAMEWORK_SUBMODEL_STATISTIC_H
#define KORVO_FRAMEWORK_SUBMODEL_STATISTIC_H

#include <memory>
#include <string>
#include <vector>

#include "framework/output/zone_statistic.h"
#include "framework/run/calendar.h"

class GridFiles;
struct StatisticFileRecord;

class SubmodelStatistic {
public:
    // The table `fileName` with `code` and `decimals` over the records
    // `zones` (0..n), its header written with `title` and the name of the
    // owner of `files` (whose geometry, cell areas, output directory and
    // output list the table takes). A failure of the table is thrown (its
    // code).
    void create(const GridFiles& files, const std::vector<ZoneRecord>& zones, std::string fileName, int code,
                int decimals, const std::string& title, StatisticFileRecord* records, int recordCount);
    bool exists() const { return table_ != nullptr; }
    void resetStep() {
        if (table_) table_->resetStep();
    }
    // A cell in zone z (weighted by its relative area in the table, and by
    // `weight`, e.g. the share of the cell a value stands for).
    void addCell(int row, int column, int z, double value, double weight = 1.0) {
        if (table_) table_->addCell(row, column, z, value, weight);
    }
    // The table's sums of `row`, for ZoneStatistic::addToRow in a cell
    // loop (a statistic that is off gives none).
    ZoneStatistic::RowSums rowSums(int row) const { return table_ ? table_->rowSums(row) : ZoneStatistic::RowSums{}; }
    // A per-zone value: adds weight 1 in zone z.
    void addSubbasin(int z, double value) {
        if (!table_) return;
        ZoneRecord& record = zones_[static_cast<std::size_t>(z)];
        record.area += 1.0;
        record.cellCount += value;
        record.zoneArea += 1.0;
    }
    // Sets the step sums of zone z so that its mean is `value`.
    void setZoneMean(int z, double value) {
        if (!table_) return;
        ZoneRecord& record = zones_[static_cast<std::size_t>(z)];
        record.area = 1.0;
        record.cellCount = value;
        record.zoneArea = 1.0;
    }
    void endStep(StepDate date) {
        if (table_) table_->endStep(date);
    }
    void flush() {
        if (table_) table_->flushRows();
    }
    // Deletes the table (its pending rows are written).
    void reset() { table_.reset(); }
    const ZoneStatistic* table() const { return table_.get(); }

private:
    std::vector<ZoneRecord> zones_;
    ZoneRecord* zoneTable_ = nullptr;  // the table keeps a reference to it
    std::unique_ptr<ZoneStatistic> table_;
};

#endif
