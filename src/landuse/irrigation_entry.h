// The irrigation table "[irrigation_table]" of the soil set-up with irrigation
// (model variant 2), switched on by "[irrigation]":
//
//   [irrigation]
//   1      irrigation on
//   [irrigation_table]
//   3      number of irrigation types
//   1 tabulated  1 0  20 3.45  2  5 1 20  6 15 25
//   2 rules      2 0  20 3.45  starting from 05 01 with 20 mm 3 times every 10 days
//   3 suction    3 1  15 5
//   4 ratio      4 1  0.7
//
// Each row: code, name (at most 50 characters), method, origin, then by method
//   1 tabulated schedule: psi_dry, psi_wet [m], the number of events, then per
//     event month, day and amount [mm/d];
//   2 schedule rules: psi_dry, psi_wet, and the rest of the line holds one or
//     more schemes "starting from MM DD with XX mm to MM DD with YY mm every
//     ZZ days" or "starting from MM DD with XX mm AA times every ZZ days",
//     separated by ";";
//   3 demand by suction: psi_dry, psi_wet (start and end of irrigation);
//   4 demand by the ratio of real to potential evapotranspiration: that ratio
//     (psi_dry and psi_wet become 20.0 and 3.45).
// The schedules name no year: February has 28 days.
//
// The table is an array of n + 1 entries; entry 0 is not an irrigation type
// and holds n in its code. After checkIrrigationCodes the grid
// "irrigation_codes" holds table positions 1..n instead of codes.
#ifndef KORVO_CONTROLFILE_IRRIGATION_ENTRY_H
#define KORVO_CONTROLFILE_IRRIGATION_ENTRY_H

#include <string>
#include <vector>

class ControlFileCursor;
class DiagnosticsStream;
class PartServices;

constexpr int kIrrigationNameLength = 50;        // characters of a name
constexpr int kIrrigationEventsPerScheme = 366;  // at most one event per day of a year

class IrrigationEntry {
public:
    // Appends one event: month 1..12, day of the month, amount [mm/d].
    void addEvent(int month, int day, double amount);
    int getCode() const { return code; }
    const std::string& getName() const { return name; }

    int code = 0;  // irrigation-type code as written (entry 0: the number of rows)
    std::string name;
    int method = 0;          // 1 tabulated, 2 rules, 3 demand by suction, 4 demand by ETR/ETP
    int origin = 0;          // kept as read
    double psiDry = 0.0;     // suction at which irrigation starts [m]
    double psiWet = 0.0;     // suction at which it ends [m]
    double minEtrEtp = 0.0;  // method 4: ratio of real to potential evapotranspiration that starts it [-]
    int scheduleCount = 0;   // events of methods 1 and 2
    // Events 1..scheduleCount (element 0 unused): month, day, amount [mm/d].
    std::vector<int> months{0};
    std::vector<int> days{0};
    std::vector<double> amounts{0.0};
};

// The help text of a wrong schedule rule.
extern const char kIrrigationRuleHelp[];

// "FATAL: irrigation description for irrigation type <row> is wrong " and the
// help text; throws 29. row: 1-based position of the table row.
[[noreturn]] void reportIrrigationRuleError(DiagnosticsStream& diag, int row);

// Appends the events of the schemes of a method-2 rule text to entry. A month
// is clamped to 1..12 and a day to 1..its month's length (monthLength[1..12]).
// Every scheme needs its keywords and numbers, an interval of at least one
// day and, in the "times" form, 1 to 366 repetitions; otherwise
// reportIrrigationRuleError(row). The text must hold "starting from".
void expandIrrigationSchedule(DiagnosticsStream& diag, const std::string& text, int row, const int* monthLength,
                              IrrigationEntry& entry);

// With modelVariant below 2: returns at once (switch 0, no table). Otherwise
// reads "[irrigation]" (required) into irrigationSwitch and, when it is not
// 0, the required "[irrigation_table]" from the cursor's stream; returns the new
// table (free it with deleteIrrigationTable) or null.
// Failures: 17 a missing section or count; 29 a row that cannot be read.
IrrigationEntry* readIrrigationTable(ControlFileCursor& cursor, int modelVariant, int& irrigationSwitch);

// Frees a table made by readIrrigationTable; null is ignored.
void deleteIrrigationTable(IrrigationEntry* table);

// Checks the grid at gridIndex ("irrigation_codes"; 0 or an instance other
// than 0: nothing is done) against the table and replaces every code by the
// position of its entry. Cells of 0 or less carry no irrigation and are left
// as they are. A code missing from the table: FATAL, exit 31.
void checkIrrigationCodes(PartServices& services, int gridIndex, const IrrigationEntry* table);

#endif
