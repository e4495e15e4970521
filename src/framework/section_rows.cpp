/*
 * Reads control-file rows in list order, two values where a row has a second target and otherwise
 * one, sharing the part's line buffer.
 */
#include "framework/section_rows.h"

#include "framework/modelobject.h"

void readSectionRows(modelobject& part, std::initializer_list<SectionRow> rows) {
    for (const SectionRow& row : rows) {
        if (row.second)
            part.readTwoValues(part.controlFile, row.format, row.first, *row.second, row.label, part.lineBuffer);
        else
            part.readValue(part.controlFile, row.format, row.first, row.label, part.lineBuffer);
    }
}
