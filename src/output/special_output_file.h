// One point-output table: a block of "[special_output]" with its header text,
// its file name and its entities,
//   file { header = temperature at the stations; filename = stations_T.txt;
//          entity { ID = temperature; Symbol = T; Xcoords = ...; Ycoords = ...; } }
// written as three header lines and one row per step with the date and one
// column per point of every entity, in block order.
#ifndef KORVO_OUTPUT_SPECIAL_OUTPUT_FILE_H
#define KORVO_OUTPUT_SPECIAL_OUTPUT_FILE_H

#include <string>
#include <vector>

#include "framework/grids/grid.h"
#include "framework/output/buffered_table_writer.h"
#include "framework/run/calendar.h"
#include "output/special_output_entity.h"

class PartServices;
class RuleItems;

class SpecialOutputFile {
public:
    // Reads "header" and "filename" (required; a relative name goes behind
    // DefaultOutputDirectory) and every "entity" block of the file block
    // text, then creates the file with its header lines (failure: exit 1007).
    SpecialOutputFile(const std::string& text, const RuleItems& items, const PartServices& services, Grid mpiRegions);
    // Writes the rows still buffered; a failure has its FATAL entry and is not thrown.
    ~SpecialOutputFile();
    SpecialOutputFile(const SpecialOutputFile&) = delete;
    SpecialOutputFile& operator=(const SpecialOutputFile&) = delete;

    // Buffers the row of this step; a full buffer is written.
    void appendRow(StepDate date);
    // Appends the buffered rows to the file. Failures: the file cannot be
    // opened, exit 65; not written completely, exit 18.
    void flush();

    const std::string& fileName() const { return fileName_; }
    int pointCount() const { return total_; }
    int capacity() const { return rows_.rowCapacity(); }

private:
    void writeHeader() const;

    const PartServices& services_;
    std::string header_;
    std::string fileName_;
    std::vector<SpecialOutputEntity> entities_;
    int total_ = 0;
    std::vector<double> row_;  // the values of the step's row
    BufferedTableWriter rows_;
};

#endif
