// The irrigation set-up of the control-file reader (model variant 2).
#include "controlfile/control_file_reader.h"
#include "landuse/irrigation_entry.h"

// Replaces the irrigation table at each read and checks grid codes against it, through free
// functions.
void ControlFileReader::reportIrrigationRuleError(int row) { ::reportIrrigationRuleError(*diagnostics, row); }

void ControlFileReader::readIrrigation(int variant) {
    deleteIrrigationTable(tables_.irrigation);
    // If the read throws, the member is null and not a pointer to the deleted table.
    tables_.irrigation = nullptr;
    tables_.irrigation = readIrrigationTable(cursor, variant, irrigationSwitch_);
}

void ControlFileReader::check_irrig_Codes(int gridIndex) {
    checkIrrigationCodes(services, gridIndex, tables_.irrigation);
}
