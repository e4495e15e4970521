// Reader of dated text tables (observed discharge, inflows, abstractions):
// header lines, then one row per line of year, month, day, hour and a fixed
// number of value columns, separated by blanks or tabs.
//
// A table may cover far more than the model period and several may be open at
// once, so the reader keeps only one block of rows in memory, sized by a byte
// budget (rows per block = budget / (8 * columns + 16), at least one row), and
// holds the file open only while it fills a block.
//
// Failures never throw (except 201/202 from a broken stream inside open) and
// write no diagnostics entries: they show as the status, and the callers write
// the messages.
#ifndef KORVO_FRAMEWORK_TABLE_FILE_READER_H
#define KORVO_FRAMEWORK_TABLE_FILE_READER_H

#include <ios>
#include <string>
#include <vector>

#include "framework/run/calendar.h"

class TableFileReader {
public:
    // Status values.
    static constexpr int kNotOpened = 0;    // default constructor
    static constexpr int kMoreBlocks = 1;   // block valid, more rows may follow in the file
    static constexpr int kLastBlock = 2;    // block valid, it ends at the end of the file
    static constexpr int kCannotOpen = 3;   // the file cannot be opened
    static constexpr int kEndOfData = 4;    // nextRow was asked to go past the last row
    static constexpr int kFormatError = 5;  // no data line, or a row that cannot be read

    static constexpr int kDefaultBlockBytes = 1000000;
    // Value (and date field) reported where the table has none.
    static constexpr double kMissing = -9999.0;

    // Unopened reader (status 0), for arrays of readers opened later.
    TableFileReader();
    // Opens the table with a budget of kDefaultBlockBytes.
    explicit TableFileReader(const std::string& fileName);

    // Opens the table, counts the value columns on the first data line (the
    // first line beginning with a digit) and reads the first block; the reader
    // then stands on row 0. Returns the number of lines before the first data
    // line, or 3 (cannot open) or 5 (no usable data line); check getStatus(),
    // since a count of 3 or 5 header lines looks the same. On a reader that was
    // opened before it does nothing and returns the result of that first open.
    int open(const std::string& fileName, int blockBytes);

    // Reads the next block into memory when the status is 1; otherwise nothing.
    void readBlock();
    // Next row, reading the next block when this one is used up; past the last
    // row of the table the status becomes 4 and the current row stays.
    // Does nothing in status 0, 3 and 5.
    void nextRow();
    // Current row := -1: the next nextRow shows row 0 of the block in memory
    // (the file is not read again).
    void rewind();
    // One row back, down to -1 (in front of the block); returns the row before the step.
    int previousRow();

    // Date fields of the current row as written; all four are -9999 when the
    // reader stands on no valid row.
    StepDate getDate() const;
    // Value of column `column` (from 0) of the current row; -9999 for a column
    // outside the table or when the reader stands on no valid row.
    double getValue(int column) const;

    // Current row within the block; after a format error the row of the block
    // that could not be read.
    int getRowIndex() const { return currentRow_; }
    int getColumnCount() const { return columns_; }
    // Line of the file (from 1, header lines counted) of the current row; 0
    // when the reader stands on no valid row.
    long long getLineNumber() const;
    // After a format error: the line that could not be read (from 1) and
    // what is wrong with it, e.g. "line 7: \"nan\" is no finite number (a row
    // holds year, month, day, hour and 2 numbers)"; empty before any error.
    std::string describeFormatError() const {
        return formatError_.empty() ? std::string("a line that cannot be read") : formatError_;
    }
    std::string getFileName() const { return fileName_; }
    int getStatus() const { return status_; }

    // Releases the block; the reader holds no rows afterwards.
    void freeBuffers();

private:
    struct RowDate {
        int year = 0;
        int month = 0;
        int day = 0;
        int hour = 0;
        long long line = 0;  // line of the file, from 1
    };

    bool hasValidRow() const { return currentRow_ >= 0 && currentRow_ < rowsInBlock_; }
    void allocateBlock();
    // Reads one data line into block row `row`; false when it is not a full
    // row, with status 5 and the fault kept for describeFormatError.
    bool parseRow(const std::string& line, int row);
    // Status 5 at block row `row`: rows before it stay valid.
    void failAt(int row);

    std::string fileName_;
    std::vector<RowDate> dates_;  // rowsPerBlock_ dates of the block
    std::vector<double> values_;  // rowsPerBlock_ * columns_ values, row after row
    int blockBytes_ = 0;
    int rowsPerBlock_ = 0;
    int currentRow_ = -1;
    int rowsInBlock_ = 0;
    int columns_ = 0;
    std::streamoff nextPosition_ = 0;  // byte where the next block starts (64 bit)
    long long nextLine_ = 0;           // line of the file at nextPosition_, from 1
    std::string formatError_;
    int status_ = kNotOpened;
    int openResult_ = 0;
};

#endif
