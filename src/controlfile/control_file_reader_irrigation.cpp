// The irrigation set-up of the control-file reader (model variant 2).
#include "controlfile/control_file_reader.h"
#include "landuse/irrigation_entry.h"

void ControlFileReader::reportIrrigationRuleError(int row) { ::reportIrrigationRuleError(*diagnostics, row); }

void ControlFileReader::readIrrigation(int variant) {
    deleteIrrigationTable(services.run.tables.irrigation);
    services.run.tables.irrigation = nullptr;
    services.run.tables.irrigation = readIrrigationTable(cursor, variant, irrigationSwitch_);
}

void ControlFileReader::check_irrig_Codes(int gridIndex) {
    checkIrrigationCodes(services, gridIndex, services.run.tables.irrigation);
}
