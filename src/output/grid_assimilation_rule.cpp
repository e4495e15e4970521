/*
 * Replaces a state grid by the observed grid file of each due record, cell by cell. The
 * constructor resolves the grids and options first, then opens the list and reserves the buffer;
 * applyRecord later relies on the pointers found there, so liquid_ and solid_ are set whenever
 * split_ is true, and the glacier grids whenever weighing_ is. Cells without a usable observation
 * keep the model's values in every grid.
 */
#include "output/grid_assimilation_rule.h"

#include <cctype>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/grids/grid_table_entry.h"
#include "framework/run/part_services.h"
#include "framework/run/run_files.h"
#include "framework/text/block_text.h"
#include "framework/text/text_format.h"
#include "framework/text/value_range.h"
#include "output/output_definitions.h"
#include "output/rule_items.h"

namespace at = assimilation_text;

namespace {

// Splits the new storage T [mm] into liquid and solid like the storages it
// replaces; where there was no solid storage, by the default liquid share.
void split(double total, double& liquid, double& solid, double liquidPercentage) {
    // The share is taken before liquid is overwritten. Example: liquid 10 and solid 30 give a
    // share of 0.25, so a total of 80 becomes 20 liquid and 60 solid. The positive solid also
    // keeps the divisor from being 0 as long as liquid is not negative.
    if (solid > 0.0) {
        const double liquidShare = liquid / (liquid + solid);
        liquid = total * liquidShare;
        solid = total * (1.0 - liquidShare);
    } else {
        // Also taken when only liquid was stored: with 5 percent, a total of 50 becomes 2.5 liquid
        // and 47.5 solid, whatever liquid held before.
        liquid = total * liquidPercentage / 100.0;
        solid = total * (100.0 - liquidPercentage) / 100.0;
    }
}

std::string lowerCase(std::string text) {
    // tolower is undefined for negative values other than EOF, which a plain char can hold, hence
    // the cast to unsigned char.
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

// "true" switches an option on; any other value leaves it off.
bool readSwitch(const RuleItems& items, const std::string& options, const char* key) {
    // The comparison is exact, so "True" or "1" leaves the option off.
    std::string value = "false";
    items.requireString(options, key, value);
    return value == "true";
}

}  // namespace

GridAssimilationRule::GridAssimilationRule(const std::string& text, const RuleItems& items, PartServices& services,
                                           const ModelCells& cells, long long startTime)
    : AssimilationRule(services.diagnostics()), services_(services), cells_(cells) {
    std::string rest = text;
    const std::string block = items.requireBraceBlock(rest, "the rule");
    const SectionDefinition& keys = assimilationRuleKeys();
    items.requireString(block, keys.at("grid-ID").label, gridId_);
    target_ = requireStateGrid(gridId_.c_str(), at::kNotAGrid, exit_code::kAssimilationGrid);
    // Checked before anything is opened: overwriting a grid of codes with measured amounts would
    // destroy the classes other code looks up. A null result means the grid holds no codes.
    if (const char* holds = codesHeldBy(target_->gridName))
        failWithEntry(diagnostics_, exit_code::kAssimilationGrid, at::kHead, "entity ", gridId_, ": the grid holds ",
                      holds,
                      ", no values data assimilation can set; accepted: a grid of states or values (a storage, a "
                      "flux)",
                      at::kTail);
    std::string listFile;
    items.requireString(block, keys.at("listfilename").label, listFile);
    // Without an options block both switches stay false and only the target grid is set.
    const std::size_t options = findWholeWord(block, "options");
    if (options != std::string::npos) {
        std::string optionText = block.substr(options);
        const std::string optionBlock = items.requireBraceBlock(optionText, "the options");
        split_ = readSwitch(items, optionBlock, keys.at("split-into-liquid-and-solid").label);
        weighing_ = readSwitch(items, optionBlock, keys.at("weighing-by-glacierized-fraction").label);
        // The percentage is asked for only with the split on, as nothing else uses it.
        if (split_) {
            items.requireDouble(optionBlock, keys.at("default-liquid-percentage"), liquidPercentage_);
            liquid_ = requireStateGrid("snowstorage_liquid", at::kNotAGrid, exit_code::kLiquidSnowMissing);
            solid_ = requireStateGrid("snowstorage_solid", at::kNotAGrid, exit_code::kSolidSnowMissing);
        }
        // A missing glacier grid ends with the text that points to this option, since the grids
        // may be absent just because the glacier model is off.
        if (weighing_) {
            glacierTotal_ =
                requireStateGrid("TotalSnowStorage_onGlacier", at::kNoGlacierGrid, exit_code::kGlacierSnowMissing);
            glacierSolid_ =
                requireStateGrid("SolidSnowStorage_onGlacier", at::kNoGlacierGrid, exit_code::kGlacierSolidMissing);
            glacierLiquid_ =
                requireStateGrid("LiquidSnowStorage_onGlacier", at::kNoGlacierGrid, exit_code::kGlacierLiquidMissing);
            glacierized_ = requireStateGrid("GlacierizedCells", at::kNoGlacierGrid, exit_code::kGlacierSnowMissing);
        }
    }
    // The name is compared in lower case, so "snow_storage_total" and "TotalSnowStorage_onGlacier"
    // both count as storages. The flag decides whether applyRecord refuses negative values.
    amount_ = split_ || weighing_ || lowerCase(gridId_).find("storage") != std::string::npos;
    // Has to precede noteRunListedInputs, which needs the header length that startList finds out:
    // the records begin on the line behind the header.
    if (!startList(listFile, AssimilationList::Layout::KorvoGrids, services.run.nodata, startTime))
        failWithEntry(diagnostics_, exit_code::kAssimilationList, at::kHead, "error opening input list file ", listFile,
                      " for grid-type data assimilation in entity ", gridId_, at::kTail);
    // The surveys of later dates are inputs from the start: no output may
    // replace one before it is applied.
    noteRunListedInputs(listFile, list_->headerLines() + 1, 4, "grid of the assimilation list " + listFile,
                        [&](const std::string& name) { return services_.gridFileOf(name); });
    // One buffer of a single layer serves all records of the rule; each record's file is read into
    // it anew.
    file_ =
        std::make_unique<ScopedGrid>(services.memory, 1, services.run.nrows, services.run.ncols, services.run.nrows);
}

// Grid indices count from 1, so anything below means not found. The address returned is kept for
// the whole run, so the registry must not move its entries after the rules are built.
GridTableEntry* GridAssimilationRule::requireStateGrid(const char* name, const char* ending, int code) const {
    const int index = services_.findGrid(name, false);
    if (index < 1) failWithEntry(diagnostics_, code, at::kHead, "entity ", std::string(name), ending);
    return &services_.run.gridRegistry->entry(index);
}

void GridAssimilationRule::applyRecord(const AssimilationRecord& record) {
    Grid values = file_->get();
    GridReadOptions options;
    options.verbose = true;
    services_.readGrid(record.gridFile, values, options);
    const double nodata = services_.run.nodata;
    Grid target = target_->grid;
    // A storage takes no value below 0; no grid takes one beyond any
    // physical amount (1e308 would run to inf). Such a cell counts as
    // unobserved, with one WARNING for the grid.
    long long refused = 0;
    std::string first;
    cells_.forEach([&](int r, int c) {
        const double total = values[r][c];
        // Written as a negated comparison so that NaN, which compares false with everything, also
        // counts as no observation.
        if (!(total > nodata)) return;  // no observation here: the model keeps its state
        // With nodata at -9999, a value of -5 is refused for a storage but set for a flux.
        if ((amount_ && total < 0.0) || !isUsableValue(total)) {
            // Only the first refused cell is put into words; the others are just counted, so a bad
            // file gives one message and not one per cell.
            if (refused++ == 0) {
                first = "row " + std::to_string(r) + ", column " + std::to_string(c) + ": ";
                appendGeneral(first, total);
            }
            return;
        }
        target[r][c] = total;
        // The target already holds the total; the steps below only spread it over the partial
        // storages.
        if (!split_) return;
        // Uses the model's liquid and solid of this cell from before the record, so the cell keeps
        // its own ratio between them.
        split(total, liquid_->grid[r][c], solid_->grid[r][c], liquidPercentage_);
        if (!weighing_) return;
        // The glacier storages are split by their own previous ratio, which may differ from that
        // of the glacier-free snow.
        split(total, glacierLiquid_->grid[r][c], glacierSolid_->grid[r][c], liquidPercentage_);
        glacierTotal_->grid[r][c] = total;
        // The observation holds for the whole cell: a cell wholly on the
        // glacier keeps no glacier-free snow, a cell without glacier no snow on it.
        const double fraction = glacierized_->grid[r][c];
        // A cell with fraction 0.4 takes neither branch: both the glacier-free and the glacier
        // storages keep the full total, as amounts in mm that are not scaled by area.
        if (fraction >= 1.0) {
            liquid_->grid[r][c] = 0.0;
            solid_->grid[r][c] = 0.0;
        } else if (fraction <= 0.0) {
            glacierTotal_->grid[r][c] = 0.0;
            glacierSolid_->grid[r][c] = 0.0;
            glacierLiquid_->grid[r][c] = 0.0;
        }
    });
    if (refused > 0)
        writeEntry(diagnostics_, "WARNING: ", record.gridFile, ": ", refused, " cell(s) hold no usable value of ",
                   gridId_, " (", amount_ ? "an amount from 0" : "a number from -1e18", " to 1e18), first ", first,
                   "; taken as missing (the model keeps its state there)");
}
