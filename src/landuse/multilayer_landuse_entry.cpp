/*
 * Turns the control file's multilayer land-use section into an array of entries that the layer
 * grids are later filled from. The table reader checks the announced count, collects the text of
 * one block at a time and hands it to the entry's own parser, which takes the layer list and the
 * two optional numbers from it. Blocks are read in order, because each type is compared with the
 * ones before it. A failure ends the reading with a FATAL entry and an exit code, so a caller
 * never receives a partly filled table.
 */
#include "landuse/multilayer_landuse_entry.h"

#include <memory>
#include <sstream>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/text/block_items.h"
#include "framework/text/control_file_cursor.h"
#include "framework/text/stream_scan.h"
#include "framework/text/table_definitions.h"

namespace {

// An optional number item: absent keeps the default; an item that holds no
// number, nan, inf or a value outside the key's declared range, or that has no
// closing ";", gives the reason in `problem`.
bool readOptionalNumber(const std::string& block, const char* key, double& field, std::string& problem) {
    std::string text;
    switch (findBlockItem(block, key, text)) {
        case BlockItem::Absent:
            return true;
        case BlockItem::Found:
            break;
        case BlockItem::Unterminated:
            return false;
    }
    const ValueDefinition& definition = multilayerLanduseKeys().at(key);
    double value = 0.0;
    std::ostringstream reason;
    if (!parseNumber(text, value)) {
        reason << "parameter \"" << key << "\" holds \"" << trimBlanks(text) << "\", which is not a number; accepted: ";
    } else if (!definition.accepted.admits(value)) {
        reason << "parameter \"" << key << "\": " << value << " is outside the accepted range ";
    } else {
        // Written only after both checks, so a refused value leaves the default in the field.
        field = value;
        return true;
    }
    problem = reason.str() + acceptedText(definition) + "\n";
    return false;
}

}  // namespace

bool parseIntList(const std::string& text, const std::string& key, std::vector<int>& values, int& count) {
    std::string list;
    if (findBlockItem(text, key, list) != BlockItem::Found) return false;
    // Slot 0 is held back for the count, so codes start at index 1: "7, 3" gives {0, 7, 3} here
    // and {2, 7, 3} at the end.
    std::vector<int> codes(1, 0);
    for (const std::string& item : splitList(list)) {
        int value = 0;
        if (parseWholeNumber(item, value)) {
            codes.push_back(value);
        } else if (looksNumeric(item)) {
            return false;  // "3.5" or "7x": meant as a code, but no land-use code
        }
    }
    count = static_cast<int>(codes.size()) - 1;
    codes[0] = count;
    values = codes;
    return true;
}

void MultilayerLanduseEntry::parseBlock(DiagnosticsStream& log, const std::string& blockText) {
    std::string ignored;
    // Only a wholly absent item gets its own exit code; one without its closing ";" passes here
    // and fails below as an unreadable entry.
    if (findBlockItem(blockText, "Landuse_Layers", ignored) == BlockItem::Absent) {
        failWithEntry(&log, exit_code::kLanduseLayersMissing,
                      "FATAL: multiple landuse table: parameter Landuse_Layers not found ", blockText);
    }
    readEntryCodeAndName(log, blockText, "multilayer_landuse_table", code, exit_code::kLayerTableEntry, code, name);
    const std::string place = "[multilayer_landuse] type " + std::to_string(code) + " (" + name + ")";
    warnUnknownKeys(&log, place, blockText, multilayerLanduseKeys());
    refuseRepeatedKeys(&log, exit_code::kLayerTableEntry, place, blockText);
    codeAsRead = code;
    std::vector<int> codes;
    int count = 0;
    std::string problem;
    // The chain stops at the first failure, so at most one reason is reported. A list holding only
    // words parses with count 0 and is refused by the count test.
    const bool complete = parseIntList(blockText, "Landuse_Layers", codes, count) && count > 0 &&
                          readOptionalNumber(blockText, "k_extinct", k_extinct, problem) &&
                          readOptionalNumber(blockText, "LAI_scale", LAI_scale, problem);
    if (!complete) {
        failWithEntry(&log, exit_code::kLayerTableEntry, "FATAL: multilayer_landuse_table code ", code,
                      ": some parameters could not be read\n", problem, blockText);
    }
    // Two copies, because setLayerCode later overwrites layerCodes while the codes as read must
    // remain available.
    layerCodes = codes;
    originalLayerCodes = codes;
    layerCount = count;
}

MultilayerLanduseEntry* readMultilayerLanduseTable(ControlFileCursor& cursor) {
    if (!cursor.findSection("[multilayer_landuse]", false)) return nullptr;
    DiagnosticsStream& log = *cursor.diagnostics();
    std::istream& in = cursor.stream;
    int count = 0;
    std::string line;
    cursor.readValue(in, "%d", &count, "number of multilayer-landuse types in [multilayer_landuse]", line);
    if (count < 1) {
        // Every consumer takes the layer count from type 1.
        writeEntry(&log,
                   "FATAL: multilayer_landuse_table: at least one multilayer-landuse type is needed, the count is ",
                   count);
        throw exit_code::kLayerTableEntry;
    }
    // Each type takes at least one line, so a mistyped huge count is refused before memory is
    // allocated for it.
    if (const long long lines = linesLeft(in); count > lines) {
        failWithEntry(&log, exit_code::kLayerTableEntry, "FATAL: multilayer_landuse_table: ", count,
                      " multilayer-landuse types announced, but only ", lines, " lines follow in the control file");
    }
    // One element more than the count, since entry 0 holds the number of types. The smart pointer
    // frees the table when a later check throws.
    std::unique_ptr<MultilayerLanduseEntry[]> table(new MultilayerLanduseEntry[static_cast<std::size_t>(count) + 1]);
    table[0].code = count;
    for (int i = 1; i <= count; ++i) {
        MultilayerLanduseEntry& entry = table[i];
        entry.code = i;
        if (!readEntryLine(in, line)) {
            failWithEntry(&log, exit_code::kLayerTableEntry, "FATAL: multilayer_landuse_table: only ", i - 1, " of ",
                          count, " multilayer-landuse types found before the end of the file");
        }
        std::string block = line + "\n";
        // A line with neither mark is parsed alone and fails for its missing layer list, instead
        // of drawing the following lines into its block.
        const bool opensBlock = line.find('{') != std::string::npos || line.find("Landuse_Layers") != std::string::npos;
        if (opensBlock && !completeBlock(in, block)) {
            failWithEntry(&log, exit_code::kLayerTableEntry, "FATAL: multilayer_landuse_table entry ", i,
                          ": the block is not closed by \"}\" before the ", "end of the file\n", block);
        }
        entry.parseBlock(log, block);
        const MultilayerLanduseEntry& previous = table[i - 1];
        // Starts at type 2 because entry 0 keeps the default layer count of 1, against which a
        // first type with two layers would be refused. Comparing neighbours is enough to make all
        // counts equal.
        if (i >= 2 && entry.layerCount != previous.layerCount) {
            failWithEntry(&log, exit_code::kLayerCounts,
                          "FATAL: \nThe numbers of landuse layers has to be equal for all multilayer-landuse types\n",
                          "(here: multilayer-landuse type ", entry.code, ": ", entry.layerCount,
                          " layers, but multilayer-landuse type ", previous.code, ": ", previous.layerCount,
                          " layers)\n\n");
        }
        rejectRepeatedCode(log, table.get(), i, "multilayer_landuse_table", "multilayer-landuse type",
                           exit_code::kLayerTableEntry);
    }
    // Ownership passes to the caller here, after every type has passed its checks.
    return table.release();
}

// The array form must match the new[] in the reader; a plain delete would be undefined behaviour.
void deleteMultilayerLanduseTable(MultilayerLanduseEntry* table) { delete[] table; }
