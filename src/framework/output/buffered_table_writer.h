// A text table whose rows are buffered in memory (a budget of two megabytes)
// and appended to its file in blocks: the zone statistics, and the reservoir,
// abstraction and point-output tables. A row is a date (year, month, day,
// hour) and a fixed number of values.
//
// The writer also owns the file while it is open, so that its owner can write
// header or summary lines through file() between openFile and closeFile with
// the same failure handling:
//   cannot open   "FATAL: error opening \n<file>", throws 15
//   cannot close  "FATAL: cannot close <file>", throws 16
//   write failed  "FATAL: error writing <file>", throws 18
// After a failure failed() is true and the destructor of the owner does not
// try again.
#ifndef KORVO_FRAMEWORK_BUFFERED_TABLE_WRITER_H
#define KORVO_FRAMEWORK_BUFFERED_TABLE_WRITER_H

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "framework/run/calendar.h"

class DiagnosticsStream;

class BufferedTableWriter {
public:
    static constexpr int kBufferBytes = 2097152;  // row buffer [bytes]

    // Writes one buffered row: its date (four values) and its values.
    using RowFormat = std::function<void(std::FILE* file, const int* date, const double* values, int count)>;

    BufferedTableWriter();
    // Closes a file left open (without a check: failures were reported).
    ~BufferedTableWriter();
    BufferedTableWriter(const BufferedTableWriter&) = delete;
    BufferedTableWriter& operator=(const BufferedTableWriter&) = delete;

    // The table: its file, `valueColumns` values per row, and the row layout
    // of the budget: a row takes layoutValues x 8 + 16 bytes, so the buffer
    // holds kBufferBytes / that many rows (at least one). entryValues is the
    // number of values per row the flush entry counts. Without a format the
    // rows are "%2ld" dates and "\t%.*f" values with `precision` decimals
    // ("\t%.6g" above 98), tab separated.
    void configure(DiagnosticsStream* diagnostics, const std::string& fileName, int valueColumns, int layoutValues,
                   int entryValues, int precision, RowFormat format = nullptr);

    // Buffers a row of valueColumns values.
    void addRow(StepDate date, const double* values);
    int bufferedRows() const { return static_cast<int>(dates_.size() / 4); }
    int rowCapacity() const { return rowCapacity_; }
    bool full() const { return bufferedRows() >= rowCapacity_; }
    // Bytes of the buffer in use as the flush entry counts them: (entry
    // values + 2) x rows x 8.
    long long bufferedBytes() const { return static_cast<long long>(entryValues_ + 2) * bufferedRows() * 8; }

    // Writes "write <file>(<bytes> of 2097152 buffer-bytes)" and appends the
    // buffered rows with SIGINT ignored meanwhile; nothing without rows.
    void flush();
    // Appends the buffered rows ("a+") and empties the buffer, without an
    // entry and without touching SIGINT. Rows that reached the file, or
    // failed to, are not buffered again.
    void appendRows();

    // The file in the mode given ("wt" replaces, "a+" appends); an open file
    // stays as it is.
    void openFile(const char* mode);
    void closeFile();
    // Throws 18 when the open file has a write error.
    void checkWritten();
    std::FILE* file() const { return file_; }
    bool failed() const { return failed_; }
    const std::string& fileName() const { return fileName_; }
    // What the table is, for the messages about its file ("reservoir
    // table"; "table" unless set), and the output it is among the run's
    // files: two tables never share a file (run_files.h).
    void setRole(const std::string& role) { role_ = role; }
    const std::string& role() const { return role_; }
    const std::string& owner() const { return owner_; }

private:
    [[noreturn]] void fail(const std::string& text, int code);

    DiagnosticsStream* diagnostics_ = nullptr;
    std::string fileName_;
    std::string role_ = "table";
    std::string owner_;  // unique to this writer
    std::FILE* file_ = nullptr;
    bool failed_ = false;
    int valueColumns_ = 0;
    int entryValues_ = 0;
    int precision_ = 0;
    int rowCapacity_ = 1;
    RowFormat format_;
    std::vector<int> dates_;      // year, month, day, hour per buffered row
    std::vector<double> values_;  // valueColumns_ per buffered row
};

#endif
