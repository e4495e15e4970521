// Statistic-file records: the application owns a table of 201 records
// (indices 0..200) and hands it with the number 200 to every part that writes
// zone statistics. Each statistic registers its latest row in the first free
// record when it writes its header, so that others (the external coupling)
// can read the latest zone means without opening the file. A statistic frees
// its records when it is deleted, so the table must outlive the statistics.
#ifndef KORVO_FRAMEWORK_STATISTIC_FILE_RECORD_H
#define KORVO_FRAMEWORK_STATISTIC_FILE_RECORD_H

#include <string>

#include "framework/run/calendar.h"

struct StatisticFileRecord {
    StepDate date;                          // of the latest row
    int columnCount = 0;                    // value columns of a row
    const double* latestValues = nullptr;   // the latest row's values; null while the record is free
    double* secondValues = nullptr;         // a second value array per column, 0 from the header on
    const double* areaFractions = nullptr;  // per column; 1.0 for the catchment column
    const std::string* title = nullptr;     // "<variable>_submodel:<module>"
    const double* zoneCodes = nullptr;      // per column
    bool lastColumnIsTotal = false;         // the last column is the catchment's, not a zone's

    bool isFree() const { return latestValues == nullptr; }
    void setDate(StepDate rowDate) { date = rowDate; }
};

// The number handed to the parts; the table holds this many records plus one.
constexpr int kStatisticFileRecordNumber = 200;
constexpr int kStatisticFileRecordTableSize = kStatisticFileRecordNumber + 1;

// Index of the first free record among 0..number-1, or -1 when none is free.
inline int firstFreeStatisticFileRecord(const StatisticFileRecord* records, int number) {
    for (int i = 0; records && i < number; ++i)
        if (records[i].isFree()) return i;
    return -1;
}

#endif
