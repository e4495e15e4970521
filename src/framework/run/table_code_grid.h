// Grids of table codes ("landuse", "soil_types"): the control file writes them
// with the codes of a parameter table; after start-up every consumer indexes
// the table directly with the cell value, so each code is checked against the
// table and replaced by the 1-based position of its entry.
#ifndef KORVO_FRAMEWORK_TABLE_CODE_GRID_H
#define KORVO_FRAMEWORK_TABLE_CODE_GRID_H

#include <vector>

class PartServices;

// The rule line that frames the failure entries of the code checks.
extern const char kCodeCheckRule[];

// The codes of a parameter table in the order of its entries, as
// replaceCodesByPositions takes them: element 0 unused, then the codes of
// entries 1..table[0].code (none without a table).
template <typename Entry>
std::vector<int> tableCodes(const Entry* table) {
    std::vector<int> codes(1, 0);
    const int count = table ? table[0].getCode() : 0;
    for (int i = 1; i <= count; ++i) codes.push_back(table[i].getCode());
    return codes;
}

// The texts of one code check.
struct CodeCheckTexts {
    const char* checking;   // entry written before the check
    const char* replacing;  // entry written before the replacement, followed by the grid's file name
    const char* subject;    // what a cell holds, e.g. "land use"
    const char* missing;    // line of the failure entry for a code without an entry
    int exitCode;           // of a failure
};

// Checks and replaces the codes of the grid at gridIndex. codes[1..n] are the
// codes of the table entries in their order (codes[0] is not used).
// Every cell inside the zone grid (grid-table entry 1) must hold a whole number
// that is one of the codes; otherwise one FATAL entry naming the value, the
// grid's file and grid name, and texts.exitCode is thrown before any cell is
// changed. Then, for each entry i whose code differs from i, an entry
// "<code> replaced by <i> ..." is written and every cell of the grid (inside
// the catchment or not) that held exactly that code before the replacement
// gets i; a value written by the replacement is never replaced again. With
// positiveCodesOnly cells of 0 or less hold no code: they are neither checked
// nor replaced. The entry keeps the codes (positionCodes), so that the
// grid's output writes them in place of the positions.
void replaceCodesByPositions(PartServices& services, int gridIndex, const std::vector<int>& codes,
                             const CodeCheckTexts& texts, bool positiveCodesOnly = false);

#endif
