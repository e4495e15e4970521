/*
 * Appends the buffered rows of a table writer to their file and checks rows read from dated
 * tables. The flush tries the target first and ends in a fatal entry if it cannot be opened,
 * before any row is handed over. The row checks keep no state and look only at where the reader
 * stands, so the error check has to come before a row's values are used.
 */
#include "routing/table_flush.h"

#include <cstdio>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/output/buffered_table_writer.h"
#include "framework/run/ctrl_c_handler.h"
#include "framework/run/run_files.h"
#include "framework/text/table_file_reader.h"

StepDate rowDate(const TableFileReader& reader) {
    StepDate date = reader.getDate();
    // Year 98 becomes 1998 and year 105 becomes 2005.
    if (date.year < 1000) date.year += 1900;
    return date;
}

void flushTableRows(BufferedTableWriter& writer, DiagnosticsStream* diagnostics) {
    if (writer.failed() || writer.bufferedRows() == 0) return;
    CtrlCIgnored ctrlC(installCtrlCHandler);
    writeEntry(diagnostics, "flushing to disk: ", writer.fileName(), " (", BufferedTableWriter::kBufferBytes,
               " buffersize)");
    // Opened only to learn whether appending works, and closed again before the writer appends.
    std::FILE* file = std::fopen(
        outputTarget(writer.fileName(), writer.role(), RunFileKind::Other, true, writer.owner()).c_str(), "a+");
    if (!file)
        failWithEntry(diagnostics, exit_code::kTableAppend, "FATAL: error opening reservoir file ", writer.fileName());
    std::fclose(file);
    writer.appendRows();
}

void failOnUnreadableRow(const TableFileReader& reader, DiagnosticsStream* diagnostics, int code, const char* what,
                         int number) {
    if (reader.getStatus() == TableFileReader::kFormatError)
        failWithEntry(diagnostics, code, "FATAL: cannot read ", reader.getFileName(), " for ", what, " ", number, ": ",
                      reader.describeFormatError());
}

double dischargeOfRow(const TableFileReader& reader, DiagnosticsStream* diagnostics, const char* what, int number,
                      double value) {
    // A NaN fails this comparison as well and is taken as 0.
    if (value >= 0.0) return value;
    writeEntry(diagnostics, "WARNING: ", reader.getFileName(), ", line ", reader.getLineNumber(), ": ", what, " ",
               number, " of ", value, " m3/s is below 0 (a discharge is 0 or more, -9999 missing); taken as 0");
    return 0.0;
}
