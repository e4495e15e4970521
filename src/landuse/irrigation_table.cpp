// Reading the irrigation table and checking the grid of irrigation types.
#include <string>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/run/calendar.h"
#include "framework/run/part_services.h"
#include "framework/run/table_code_grid.h"
#include "framework/text/control_file_cursor.h"
#include "framework/text/table_definitions.h"
#include "landuse/irrigation_entry.h"

namespace {

// One row i of the table from the current position of the intern file.
void readIrrigationRow(ControlFileCursor& cursor, int i, IrrigationEntry& entry) {
    DiagnosticsStream* diag = cursor.diagnostics();
    std::istream& in = cursor.stream;
    // Errors name the row position i rather than entry.code, so the message is usable even when
    // the code itself could not be read.
    auto fail = [&](const auto&... what) {
        failWithEntry(diag, exit_code::kTableEntryError, "FATAL: for irrigation code ", i, what...);
    };
    // A number outside the range its value declares.
    auto check = [&](const char* name, double value) {
        checkDefinedValue(diag, "[irrigation_table] irrigation type " + std::to_string(i), 0,
                          irrigationTableValues().at(name), value);
    };

    if (scanStream(in, "%d%s%d%d", {&entry.code, &entry.name, &entry.method, &entry.origin}) != 4)
        fail(": code, name, method, or origin could not be read correctly\n");
    if (entry.name.size() > static_cast<std::size_t>(kIrrigationNameLength))
        fail(": the name ", entry.name, " is longer than ", kIrrigationNameLength, " characters\n");
    if (entry.method < 1 || entry.method > 4)
        fail(": the method ", entry.method,
             " is none of 1 (schedule table), 2 (schedule rules), 3 (suction) and 4 "
             "(ETR/ETP)\n");

    // A method 4 row holds only the ratio, so both suctions get fixed values here. The range
    // checks below treat them like suctions read from the row.
    if (entry.method == 4) {
        if (scanStream(in, "%lf", {&entry.minEtrEtp}) != 1) fail(": min(ETR/ETP) could not be read correctly\n");
        check("min(ETR/ETP)", entry.minEtrEtp);
        entry.psiDry = 20.0;
        entry.psiWet = 3.45;
    } else if (scanStream(in, "%lf%lf", {&entry.psiDry, &entry.psiWet}) != 2) {
        fail(": psi_dry or psi_wet could not be read correctly\n");
    }
    check("psi_dry", entry.psiDry);
    check("psi_wet", entry.psiWet);

    // Methods 3 and 4 have nothing left to read: scheduleCount stays 0 and the amount loop at the
    // end makes no pass.
    if (entry.method == 1) {
        int count = 0;
        if (scanStream(in, "%d", {&count}) != 1 || count < 0) fail(": tabcnt could not be read correctly\n");
        for (int k = 1; k <= count; ++k) {
            int month = 0;
            int day = 0;
            double amount = 0.0;
            if (scanStream(in, "%d%d%lf", {&month, &day, &amount}) != 3)
                failWithEntry(diag, exit_code::kTableEntryError, "FATAL: for irrigation code ", i, " month[", k,
                              "] or day[", k, "] or amount[", k, "] could not be read\n");
            // The events are dates of the year: a month or day beyond it would
            // never irrigate.
            if (month < 1 || month > 12 || day < 1 || day > kMonthLengthWithoutLeapDay[month])
                fail(": month[", k, "] = ", month, " and day[", k, "] = ", day, " give no day of the year\n");
            // Reached only by dates of a 365-day year: 02 29 has already ended the run, whereas
            // the same date in a method 2 rule is clamped to 02 28.
            entry.addEvent(month, day, amount);
        }
    } else if (entry.method == 2) {
        // The rules contain blanks, so the rest of the line is taken whole. For example, "starting
        // from 05 01 with 20 mm 3 times every 10 days" appends 05 01, 05 11 and 05 21 with 20 mm
        // each.
        std::string rules;
        readLine(in, rules);
        expandIrrigationSchedule(*diag, rules, i, kMonthLengthWithoutLeapDay, entry);
    }
    // Waits until the schedule is complete, so that it covers amounts read from the row as well as
    // those interpolated from the rules.
    for (int k = 1; k <= entry.scheduleCount; ++k) check("amount", entry.amounts[static_cast<std::size_t>(k)]);
}

}  // namespace

IrrigationEntry* readIrrigationTable(ControlFileCursor& cursor, int modelVariant, int& irrigationSwitch) {
    // Cleared first so that the switch is defined on the early return too.
    irrigationSwitch = 0;
    if (modelVariant < 2) return nullptr;
    std::string rest;
    cursor.findSection("[irrigation]", true);
    cursor.readValue(cursor.stream, "%d", &irrigationSwitch, "irrigation switch", rest);
    if (irrigationSwitch == 0) return nullptr;

    cursor.findSection("[irrigation_table]", true);
    int count = 0;
    cursor.readValue(cursor.stream, "%d", &count, "number of irrigation types", rest);
    if (count < 0)
        failWithEntry(cursor.diagnostics(), exit_code::kTableEntryError,
                      "FATAL: error in control file, [irrigation_table]: ", "the number of irrigation types is ", count,
                      "; it must not be negative");
    // One entry more than there are rows, for the count in entry 0. A count of 0 therefore gives a
    // table of that single entry, not null.
    IrrigationEntry* table = new IrrigationEntry[static_cast<std::size_t>(count) + 1];
    table[0].code = count;
    try {
        for (int i = 1; i <= count; ++i) table[i].code = i;
        for (int i = 1; i <= count; ++i) readIrrigationRow(cursor, i, table[i]);
    } catch (...) {
        // A failing row throws while the table is still owned here; the caller never receives the
        // pointer, so it has to be freed before the exception goes on.
        delete[] table;
        throw;
    }
    return table;
}

void deleteIrrigationTable(IrrigationEntry* table) { delete[] table; }

void checkIrrigationCodes(PartServices& services, int gridIndex, const IrrigationEntry* table) {
    if (gridIndex == 0 || services.run.instances.rank != 0) return;
    const CodeCheckTexts texts{"1.: checking codes in irrigation grid", "2.:replacing codes in irrigation grid ",
                               "irrigation type", "is not present in the irrigation table in the control file \n",
                               exit_code::kLanduseCode};
    // Positions overwrite the codes in the grid, so a second call on the same grid would look up
    // positions as if they were codes.
    replaceCodesByPositions(services, gridIndex, tableCodes(table), texts, true);
}
