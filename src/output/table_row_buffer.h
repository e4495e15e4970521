// Rows of an output table kept in memory and appended to the table's file in
// one pass, so that a run opens its output tables only every few thousand
// steps. The budget is two megabytes per table.
#ifndef KORVO_OUTPUT_TABLE_ROW_BUFFER_H
#define KORVO_OUTPUT_TABLE_ROW_BUFFER_H

#include <string>
#include <vector>

class DiagnosticsStream;

class TableRowBuffer {
public:
    static constexpr long kBufferBytes = 2097152;

    // Rows of a date and `valueCount` values: kBufferBytes / ((valueCount + 1)
    // x 8 + 16) of them, at least one.
    explicit TableRowBuffer(int valueCount);

    int capacity() const { return capacity_; }
    int rows() const { return rows_; }
    bool full() const { return rows_ >= capacity_; }

    // Starts a row with its date; the values (0..valueCount-1) are filled by
    // the caller through the pointer.
    double* startRow(int year, int month, int day, int hour);

    // Appends the rows to `fileName` (opened "a+", SIGINT ignored meanwhile)
    // as "year\tmonth\tday\thour" and "\t%g" per value, with an entry
    // "write <file>" before and "(<bytes> of 2097152 buffer-bytes)" after.
    // The rows are gone afterwards, also when the file fails: cannot be
    // opened "FATAL: \nerror opening file <file>", throws 65; not written
    // completely "FATAL: error writing <file>", throws 18.
    void appendTo(const std::string& fileName, DiagnosticsStream* diagnostics);

private:
    int valueCount_;
    int capacity_;
    int rows_ = 0;
    std::vector<int> dates_;       // four per row
    std::vector<double> values_;   // valueCount_ per row
};

#endif
