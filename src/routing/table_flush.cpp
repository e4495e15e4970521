#include "routing/table_flush.h"

#include <cstdio>

#include "framework/buffered_table_writer.h"
#include "framework/ctrl_c_handler.h"
#include "framework/diagnostics_entry.h"

void flushTableRows(BufferedTableWriter& writer, DiagnosticsStream* diagnostics) {
    if (writer.failed() || writer.bufferedRows() == 0) return;
    CtrlCIgnored ctrlC(installCtrlCHandler);
    writeEntry(diagnostics, "flushing to disk: ", writer.fileName(), " (", BufferedTableWriter::kBufferBytes,
               " buffersize)");
    std::FILE* file = std::fopen(writer.fileName().c_str(), "a+");
    if (!file) failWithEntry(diagnostics, 65, "FATAL: error opening reservoir file ", writer.fileName());
    std::fclose(file);
    writer.appendRows();
}
