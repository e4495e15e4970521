/*
 * Collects table rows in two flat arrays, one of dates and one of values, and appends them to the
 * text file in blocks. Adding a row never writes: the owner watches full() and calls flush, which
 * logs the block and hands it to appendRows. That opens the file, formats the rows, empties the
 * arrays and closes the file again. Errors of opening, writing and closing all pass through fail,
 * which marks the writer and throws.
 */
#include "framework/output/buffered_table_writer.h"

#include <algorithm>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/run/ctrl_c_handler.h"
#include "framework/run/run_files.h"

// The counter gives each writer its own owner name, "table 1", "table 2" and so on, even where
// file names agree.
BufferedTableWriter::BufferedTableWriter() {
    static unsigned long long writers = 0;
    owner_ = "table " + std::to_string(++writers);
}

BufferedTableWriter::~BufferedTableWriter() {
    if (file_) std::fclose(file_);
}

void BufferedTableWriter::configure(DiagnosticsStream* diagnostics, const std::string& fileName, int valueColumns,
                                    int layoutValues, int entryValues, int precision, RowFormat format) {
    diagnostics_ = diagnostics;
    fileName_ = fileName;
    valueColumns_ = std::max(valueColumns, 0);
    entryValues_ = entryValues;
    precision_ = precision;
    // Ten layout values make 96 bytes a row and room for 21845 rows. The lower bound of 1 keeps an
    // empty buffer from counting as full when one row exceeds the budget.
    rowCapacity_ = std::max(kBufferBytes / (layoutValues * 8 + 16), 1);
    format_ = std::move(format);
}

void BufferedTableWriter::addRow(StepDate date, const double* values) {
    // Four numbers per row, from which bufferedRows derives its count; a table without value
    // columns thus still counts its rows.
    dates_.insert(dates_.end(), {date.year, date.month, date.day, date.hour});
    values_.insert(values_.end(), values, values + valueColumns_);
}

void BufferedTableWriter::fail(const std::string& text, int code) {
    // Set first, because the next call does not return.
    failed_ = true;
    // Inserted as plain text, so that the console shows it without its level word.
    failWithEntry(diagnostics_, code, text.c_str());
}

void BufferedTableWriter::openFile(const char* mode) {
    if (file_) return;
    // Any mode not starting with w is announced to outputTarget as appending.
    file_ = std::fopen(outputTarget(fileName_, role_, RunFileKind::Other, mode[0] != 'w', owner_).c_str(), mode);
    if (!file_) fail("FATAL: error opening \n" + fileName_, exit_code::kStatisticCreate);
}

void BufferedTableWriter::checkWritten() {
    if (!file_) return;
    // Written text still in the stream's buffer fails only when it is flushed.
    if (std::fflush(file_) != 0 || std::ferror(file_)) {
        // Closed and cleared before the throw, so that the destructor does not close the stream a
        // second time.
        std::fclose(file_);
        file_ = nullptr;
        fail("FATAL: error writing " + fileName_, exit_code::kWriteError);
    }
}

void BufferedTableWriter::closeFile() {
    if (!file_) return;
    checkWritten();
    const int closed = std::fclose(file_);
    // Cleared before the result is tested, as the stream is gone even when fclose fails.
    file_ = nullptr;
    if (closed != 0) fail("FATAL: cannot close " + fileName_, exit_code::kStatisticClose);
}

void BufferedTableWriter::flush() {
    if (bufferedRows() == 0) return;
    // Lives to the end of the function, so the whole block is written while SIGINT is ignored.
    CtrlCIgnored ctrlC(installCtrlCHandler);
    // Logged before appending, which empties the buffer and would bring the byte count to 0.
    writeEntry(diagnostics_, "write ", fileName_, "(", bufferedBytes(), " of ", kBufferBytes, " buffer-bytes)");
    appendRows();
}

void BufferedTableWriter::appendRows() {
    const int rows = bufferedRows();
    if (rows == 0) return;
    // A file the owner has already opened is used as it is, but closed below all the same.
    openFile("a+");
    for (int r = 0; r < rows; ++r) {
        const int* date = &dates_[static_cast<std::size_t>(r) * 4];
        // data(), not element access: a table without value columns (a
        // point-output file without entities) holds no values at all.
        const double* values = values_.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(valueColumns_);
        if (format_) {
            format_(file_, date, values, valueColumns_);
            continue;
        }
        std::fprintf(file_, "%2ld\t%2ld\t%2ld\t%2ld", static_cast<long>(date[0]), static_cast<long>(date[1]),
                     static_cast<long>(date[2]), static_cast<long>(date[3]));
        for (int v = 0; v < valueColumns_; ++v) {
            if (precision_ > 98)
                std::fprintf(file_, "\t%.6g", values[v]);
            else
                std::fprintf(file_, "\t%.*f", precision_, values[v]);
        }
        std::fputs("\n", file_);
    }
    // Emptied before closing, so that a failed close leaves no rows to be appended twice.
    dates_.clear();
    values_.clear();
    closeFile();
}
