// Appending the buffered rows of an abstraction or reservoir table to its
// file, with Ctrl-C deferred meanwhile.
#ifndef KORVO_ROUTING_TABLE_FLUSH_H
#define KORVO_ROUTING_TABLE_FLUSH_H

class BufferedTableWriter;
class DiagnosticsStream;

// "flushing to disk: <file> (2097152 buffersize)", then the rows. A file
// that cannot be opened to append: "FATAL: error opening reservoir file
// <file>", throws 65. Nothing without buffered rows or after a failure.
void flushTableRows(BufferedTableWriter& writer, DiagnosticsStream* diagnostics);

#endif
