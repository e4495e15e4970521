// The irrigation set-up of the control-file reader (model variant 2).
#include "controlfile/defaultini.h"
#include "controlfile/irrigation_entry.h"

// Holds the irrigation table for the reader: readIrrigation replaces it, and check_irrig_Codes
// hands it on for the check of a grid.
void defaultini::reportIrrigationRuleError(int row) { ::reportIrrigationRuleError(*diagnostics, row); }

void defaultini::readIrrigation(int variant) {
    deleteIrrigationTable(irrigationTable);
    // Cleared before the new read, so that an exception in it cannot leave a pointer to the
    // deleted table, which the next call would delete again.
    irrigationTable = nullptr;
    irrigationTable = readIrrigationTable(*this, variant, irrigationSwitch);
}

void defaultini::check_irrig_Codes(int gridIndex) { checkIrrigationCodes(*this, gridIndex, irrigationTable); }
