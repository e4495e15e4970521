// Appending the buffered rows of an abstraction or reservoir table to its
// file, with Ctrl-C deferred meanwhile; and the checks of the rows that the
// inflows, abstractions and observed discharges read from their dated tables.
#ifndef KORVO_ROUTING_TABLE_FLUSH_H
#define KORVO_ROUTING_TABLE_FLUSH_H

#include "framework/run/calendar.h"

class BufferedTableWriter;
class DiagnosticsStream;
class TableFileReader;

// "flushing to disk: <file> (2097152 buffersize)", then the rows. A file
// that cannot be opened to append: "FATAL: error opening reservoir file
// <file>", throws 65. Nothing without buffered rows or after a failure.
void flushTableRows(BufferedTableWriter& writer, DiagnosticsStream* diagnostics);

// When the reader stopped at a row it cannot read: "FATAL: cannot read
// <file> for <what> <number>: line <l>: ..." naming the line and the value,
// throws code. Nothing otherwise.
void failOnUnreadableRow(const TableFileReader& reader, DiagnosticsStream* diagnostics, int code, const char* what,
                         int number);

// The date of the reader's current row; a year below 1000 counts from 1900.
StepDate rowDate(const TableFileReader& reader);

// A discharge [m3/s] of the reader's current row as the routing takes it: a
// negative value (other than the missing marker, which the caller handles
// first) would take water that no balance accounts for, so it counts as 0
// with "WARNING: <file>, line <l>: <what> <number> of <value> m3/s is below 0 ...".
double dischargeOfRow(const TableFileReader& reader, DiagnosticsStream* diagnostics, const char* what, int number,
                      double value);

#endif
