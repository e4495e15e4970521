/*
 * Collects table rows in two flat arrays, one for dates and one for values, and appends them to a
 * text file in one go. The caller starts a row, fills its values through the returned pointer and
 * calls appendTo once the buffer is full, before starting another row. Writing resets the row
 * count but keeps the arrays for the next batch.
 */
#include "output/table_row_buffer.h"

#include <algorithm>
#include <cstdio>

#include "framework/ctrl_c_handler.h"
#include "framework/diagnostics_entry.h"

// The capacity uses the already clamped valueCount_: 9 values take 10 x 8 + 16 = 96 bytes, which
// gives 2097152 / 96 = 21845 rows. A row wider than the whole budget still gets a capacity of one.
TableRowBuffer::TableRowBuffer(int valueCount)
    : valueCount_(std::max(valueCount, 0)),
      capacity_(std::max(1L, kBufferBytes / ((static_cast<long>(valueCount_) + 1) * 8 + 16))) {}

double* TableRowBuffer::startRow(int year, int month, int day, int hour) {
    if (dates_.empty()) {
        // The whole budget at the first row: no reallocation while the run goes on.
        dates_.resize(static_cast<std::size_t>(capacity_) * 4);
        values_.resize(static_cast<std::size_t>(capacity_) * static_cast<std::size_t>(valueCount_));
    }
    int* date = &dates_[static_cast<std::size_t>(rows_) * 4];
    date[0] = year;
    date[1] = month;
    date[2] = day;
    date[3] = hour;
    // After a flush this place still holds numbers of the previous batch, so the caller has to set
    // every value of the row.
    double* values = values_.data() + static_cast<std::size_t>(rows_) * static_cast<std::size_t>(valueCount_);
    ++rows_;
    return values;
}

void TableRowBuffer::appendTo(const std::string& fileName, DiagnosticsStream* diagnostics) {
    if (rows_ == 0) return;
    CtrlCIgnored ctrlC(installCtrlCHandler);
    const int rows = rows_;
    rows_ = 0;  // written or failed: these rows are not written again
    writeEntry(diagnostics, "write ", fileName);
    std::FILE* file = std::fopen(fileName.c_str(), "a+");
    if (!file) failWithEntry(diagnostics, 65, "FATAL: \nerror opening file ", fileName);
    for (int r = 0; r < rows; ++r) {
        const int* date = &dates_[static_cast<std::size_t>(r) * 4];
        std::fprintf(file, "%ld\t%ld\t%ld\t%ld", static_cast<long>(date[0]), static_cast<long>(date[1]),
                     static_cast<long>(date[2]), static_cast<long>(date[3]));
        const double* values = values_.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(valueCount_);
        for (int v = 0; v < valueCount_; ++v) std::fprintf(file, "\t%g", values[v]);
        std::fputs("\n", file);
    }
    // The error flag must be read while the stream is still open; the close is checked too, as it
    // writes out what stdio still holds.
    const bool failed = std::ferror(file) != 0;
    if (std::fclose(file) != 0 || failed) failWithEntry(diagnostics, 18, "FATAL: error writing ", fileName);
    writeEntry(diagnostics, "(", static_cast<long>(valueCount_ + 2) * rows * 8, " of ", kBufferBytes,
               " buffer-bytes)");
}
