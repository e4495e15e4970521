// One statistics table of the soil model over its subbasins: its own copy of
// the subbasin records (the statistic sums into them) and the table.
#ifndef KORVO_SOIL_SOIL_STATISTIC_H
#define KORVO_SOIL_SOIL_STATISTIC_H

#include <memory>
#include <string>
#include <vector>

#include "framework/zonalstatistic.h"

class modelobject;
struct StatisticFileRecord;

class SoilStatistic {
public:
    // The table `fileName` with `code` over the subbasin records `zones`
    // (0..n), its header written with `title` and `module`. A code of 1000
    // or less leaves it off. A failure of the table is thrown (its code).
    void create(modelobject& part, const std::vector<ZoneRecord>& zones, std::string fileName, int code,
                const std::string& title, const std::string& module, StatisticFileRecord* records,
                int recordCount);
    bool exists() const { return table_ != nullptr; }
    void resetStep() {
        if (table_) table_->resetStep();
    }
    // A per-subbasin value: weight 1 in subbasin z.
    void addSubbasin(int z, double value) {
        if (!table_) return;
        ZoneRecord& record = zones_[static_cast<std::size_t>(z)];
        record.area += 1.0;
        record.cellCount += value;
        record.zoneArea += 1.0;
    }
    // A cell of subbasin z (weighted by its relative area in the table, and
    // by `weight`, e.g. the share of the cell a value stands for).
    void addCell(int row, int column, int z, double value, double weight = 1.0) {
        if (table_) table_->addCell(row, column, z, value, weight);
    }
    void endStep(int year, int month, int day, int hour) {
        if (table_) table_->endStep(year, month, day, hour);
    }
    void flush() {
        if (table_) table_->flushRows();
    }
    // Deletes the table (its pending rows are written).
    void reset() { table_.reset(); }
    const zonalstatistic* table() const { return table_.get(); }

private:
    std::vector<ZoneRecord> zones_;
    ZoneRecord* zoneTable_ = nullptr;
    std::unique_ptr<zonalstatistic> table_;
};

#endif
