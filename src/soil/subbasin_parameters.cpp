/*
 * Reads the parameter columns of the soil section into one vector per parameter, indexed by
 * subbasin 1..n and converted to the units of the step. The codes line comes first and decides
 * which subbasins have a column of their own; the rows after it are then read value by value, and
 * a subbasin without a column copies its predecessor. Row names lead to vectors through
 * parameterValues, and the conversion recognises a row by the address of its vector. The stream is
 * read strictly forward, so the rows must stand in the order of soilParameterRows().
 */
#include "soil/subbasin_parameters.h"

#include <cmath>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/grids/grid_memory.h"
#include "framework/grids/grid_table_entry.h"
#include "framework/run/part_services.h"
#include "framework/text/control_file_cursor.h"
#include "framework/text/section_rows.h"
#include "framework/text/stream_scan.h"
#include "soil/soil_definitions.h"

namespace {

const char kHelpText[] =
    "\npossible error by using the same parameters\nfor groups of subbasins:\nat least the first AND the last "
    "subbasin code have\nto be specified with all their parameters like this:\n(if the smallest code is 1 and the "
    "largest code is 8)\n1\t8\n3\t3\n8\t8\n14\t14\n0.4\t0.4\n0.01\t0.01\n0.1\t0.1\n..\t..\nThen, to all "
    "subcatchments with zone-codes ranging from 1 to 7 the \nparameters of subbasin 1 will be assigned!";

// k_ELS values are given in hours; 0 (below 0.001) stands for one hour [min].
double minutesOf(double hours) { return hours < 0.001 ? 60.0 : hours * 60.0; }

// The value read for a parameter row in the units of the soil step.
double convertedToStep(SubbasinParameters& p, const std::vector<double>* row, double v, double dt) {
    if (row == &p.m) return v * 1000.0;
    // These two stay storage constants in minutes, whereas k_ELS_QI below is turned into a
    // recession factor for one step.
    if (row == &p.k_ELS_QD || row == &p.k_ELS_QBB) return minutesOf(v);
    // With dt = 60 minutes and 1 hour the factor is exp(-1), about 0.37. An input of 0 gives the
    // same, as it stands for one hour.
    if (row == &p.k_ELS_QI) return std::exp(-dt / minutesOf(v));
    if (row == &p.alpha) return v * dt / 60.0;
    // The threshold grows less than linearly with the step: 10 stays 10 at 60 minutes and becomes
    // about 6.6 at 30 minutes.
    if (row == &p.Pgrenz) return v * std::pow(dt / 60.0, 0.6);
    return v;
}

// The subbasin grid's smallest code above `listed` (the last code of the
// codes line read so far), with its file and first cell: what the codes line
// of the section lacks. Empty when the grid holds no such code.
std::string unlistedCode(PartServices& services, const ZoneRanking& ranking, int listed) {
    int code = 0;
    // Stops at the first larger code, which is the smallest one only because the records are in
    // ascending order of code.
    for (int i = 1; i <= ranking.zoneCount && code == 0; ++i)
        if (ranking.zones[static_cast<std::size_t>(i)].code > listed)
            code = static_cast<int>(ranking.zones[static_cast<std::size_t>(i)].code);
    const int index = services.findGrid("zonegrid_soilmodel", false);
    if (code == 0 || index < 1) return std::string();
    const GridTableEntry& entry = services.run.gridRegistry->entry(index);
    // A null grid ends the loop at once, and only the columns the grid holds in a row are visited.
    for (int r = 1; entry.grid && r <= services.run.nrows; ++r) {
        const RowRange held = GridMemory::storedColumns(entry.grid, r, services.run.ncols);
        for (int c = held.first; c <= held.last; ++c)
            if (entry.grid[r][c] > services.run.nodata && std::lround(entry.grid[r][c]) == code)
                return "\nthe subbasin grid " + entry.fileName + " holds the code " + std::to_string(code) +
                       " (first at row " + std::to_string(r) + ", column " + std::to_string(c) +
                       "), which the codes line of " + services.ownerName() + " does not give";
    }
    return std::string();
}

}  // namespace

SubbasinParameters readSubbasinParameters(PartServices& services, ControlFileCursor& cursor, const ZoneRanking& ranking,
                                          double dt) {
    const int n = ranking.zoneCount;
    const std::size_t size = static_cast<std::size_t>(n) + 1;
    // Needs at least one subbasin, since record 1 is read without a test.
    const int smallest = static_cast<int>(ranking.zones[1].code);
    const int largest = ranking.maxZoneCode;
    std::istream& in = cursor.stream;
    std::string rest;  // the rest of a line: a comment

    // Which subbasins have a column of their own; `marker` is the code that
    // names the column in the read-error entries.
    std::vector<char> reads(size, 0);
    std::vector<int> marker(size, 0);
    const SectionDefinition& rows = soilParameterRows();
    const ValueDefinition& codeRow = rows.at("codes");
    bool first = true;
    int x = 0;
    // The line carries no count of its codes: reading goes on until the largest code of the grid
    // has come, which is why the last subbasin must always be listed.
    while (x < largest) {
        const int previous = x;
        // A code is its whole word: "3abc" or "3.5" is none, and the entry
        // names it (none at the end of the file).
        std::string found;
        if (!scanValueOrWord(in, "%d", &x, found))
            failWithEntry(services.diagnostics(), exit_code::kSectionValueError,
                          "FATAL: \n-----------------error------------\nerror reading code[", first ? n + 1 : previous,
                          "] for ", services.ownerName(), kHelpText, unlistedCode(services, ranking, previous),
                          found.empty()
                              ? std::string()
                              : "\n" + definedPlace(rows.section, rows.firstLine, codeRow) + " holds \"" + found +
                                    "\" where a whole number belongs; accepted: " + acceptedText(codeRow));
        // The range is tested first because x is an index into codeToZone, where 0 means that no
        // subbasin has the code.
        const bool known = x >= 0 && x <= largest && ranking.codeToZone[static_cast<std::size_t>(x)] > 0;
        if (x < 1 || !known)
            failWithEntry(services.diagnostics(), exit_code::kSectionValueError,
                          "FATAL: \n-----------------error------------\nerror! there is no code ", x, " (from ",
                          cursor.fileName(), ") for a subbasin in ", services.ownerName(), kHelpText,
                          x <= previous ? unlistedCode(services, ranking, previous) : std::string());
        const int ix = ranking.codeToZone[static_cast<std::size_t>(x)];
        reads[static_cast<std::size_t>(ix)] = 1;
        marker[static_cast<std::size_t>(ix)] = x;
        // For subbasin codes 1, 3 and 8 and a codes line "3 8", x = 3 gives ix = 2: subbasin 1
        // takes the first column, subbasin 2 loses its mark and copies it, and code 8 takes the
        // second.
        if (first && x != smallest) {
            // The first column belongs to the smallest code and is copied up to x.
            reads[1] = 1;
            marker[1] = smallest;
            for (int i = 2; i <= ix; ++i) reads[static_cast<std::size_t>(i)] = 0;
        }
        // Subbasins not listed keep no column: they copy the one before them.
        first = false;
    }
    // Drops what follows the last code, so that the first parameter row starts on its own line.
    readLine(in, rest);

    SubbasinParameters p;
    p.code.assign(size, 0.0);
    int line = rows.firstLine;
    for (const ValueDefinition& row : rows.rows) {
        std::vector<double>* const target = parameterValues(p, row.name);
        // The line of this row is already consumed, so only the line counter for the error entries
        // moves on.
        if (!target) {  // the code row, read above
            ++line;
            continue;
        }
        std::vector<double>& values = *target;
        values.assign(size, 0.0);
        for (int i = 1; i <= n; ++i) {
            const std::size_t at = static_cast<std::size_t>(i);
            // Subbasin 1 is marked once the codes line has been read, so the copy never reaches
            // the unused index 0. With columns for codes 1 and 8 only, the subbasins between them
            // all take the value of code 1.
            if (!reads[at]) {
                values[at] = values[at - 1];  // copies the converted value
                continue;
            }
            double v = 0.0;
            std::string found;
            if (!scanValueOrWord(in, "%lf", &v, found)) {
                failWithEntry(services.diagnostics(), exit_code::kSectionValueError,
                              "FATAL: \n-----------------error------------\nerror reading ", row.name, "[", marker[at],
                              "] for ", services.ownerName(), kHelpText, target == &p.m ? "\n" : "", "\n",
                              definedPlace(rows.section, line, row), " of subbasin ", marker[at], " holds \"", found,
                              "\" where a number belongs; accepted: ", acceptedText(row));
            }
            // Checked before the conversion, so the accepted range applies to the number as
            // written in the control file.
            checkDefinedColumnValue(services.diagnostics(), rows.section, line, row,
                                    static_cast<int>(ranking.zones[at].code), v);
            values[at] = convertedToStep(p, target, v, dt);
        }
        readLine(in, rest);
        ++line;
    }
    // Taken from the ranking and not from the codes line, so a subbasin that copies its parameters
    // still carries its own code.
    for (int i = 1; i <= n; ++i) p.code[static_cast<std::size_t>(i)] = ranking.zones[static_cast<std::size_t>(i)].code;
    return p;
}

// Returns null for a name without an entry, and readSubbasinParameters then takes the row for the
// codes row and reads nothing. A new parameter row therefore needs an entry here, or its line
// would be read as the values of the next row.
std::vector<double>* parameterValues(SubbasinParameters& p, const std::string& name) {
    const std::pair<const char*, std::vector<double> SubbasinParameters::*> members[] = {
        {"m", &SubbasinParameters::m},
        {"Tkorr", &SubbasinParameters::Tkorr},
        {"Kkorr", &SubbasinParameters::Kkorr},
        {"k_ELS_QD", &SubbasinParameters::k_ELS_QD},
        {"SHmax", &SubbasinParameters::SHmax},
        {"k_ELS_QI", &SubbasinParameters::k_ELS_QI},
        {"k_ELS_QBB", &SubbasinParameters::k_ELS_QBB},
        {"alpha", &SubbasinParameters::alpha},
        {"QBBini", &SubbasinParameters::QBBini},
        {"SUZini", &SubbasinParameters::SUZini},
        {"SDini", &SubbasinParameters::SDini},
        {"Pgrenz", &SubbasinParameters::Pgrenz},
        {"Rrueck", &SubbasinParameters::Rrueck},
        {"QDsnow", &SubbasinParameters::QDsnow}};
    for (const auto& [label, member] : members)
        if (name == label) return &(p.*member);
    return nullptr;
}

const std::vector<double>* parameterValues(const SubbasinParameters& p, const std::string& name) {
    // Casting const away is harmless here: the other overload only forms an address, and the
    // result is const again for the caller.
    return parameterValues(const_cast<SubbasinParameters&>(p), name);
}
