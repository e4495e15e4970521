/*
 * Builds, for each entity of the control file, a grid that is the region-weighted sum of several
 * input grids. The set-up reads all entity blocks, binds the shared region and weight grids, and
 * lets each entity parse its block and register its output grid and zone statistic. In each step
 * timeStep fills the output grids, and writeOutput then passes them to the grid output and the
 * statistic, so it has to come second. All entities work from the same regions, weights and cell
 * list, which must be in place before the first entity is built. finish gives back an entity's
 * grid and statistic and may be called more than once.
 */
#include "meteo/regional_superposition.h"

#include <sstream>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/grids/grid_table_entry.h"
#include "framework/output/zone_statistic.h"
#include "framework/run/part_services.h"
#include "framework/text/block_items.h"
#include "framework/text/number_text.h"
#include "framework/text/stream_scan.h"
#include "meteo/interpolation_definitions.h"

namespace {

const char kSection[] = "[RegionalSuperposition]";

// Leading blanks are skipped and whatever follows the first word is dropped; a text of blanks only
// gives an empty string.
std::string firstWord(const std::string& text) {
    std::istringstream words(text);
    std::string word;
    words >> word;
    return word;
}

}  // namespace

// ---- The submodel ----------------------------------------------------------

RegionalSuperposition::RegionalSuperposition(DiagnosticsStream* diagnostics, const HandOverSettings& settings,
                                             StatisticFileRecord* statisticRecords, int statisticRecordCount)
    : Submodel(diagnostics, settings, "RegionalSuperposition", true) {
    // These fields are filled before readEntities, because an entity already uses them in its
    // constructor when it writes the statistic header.
    regions_.statisticRecords = statisticRecords;
    regions_.statisticRecordCount = statisticRecordCount;
    regions_.zoneGrid = zoneGrid;
    // A switched-off module has neither cells nor entities, which is why the step and output
    // methods test the switch again.
    if (moduleSwitch == 0) return;
    regions_.cells.build(services.run, services.optionalGrid("MPIRegions"));
    readEntities();
}

// All block texts are collected before the first entity is built, so a block that is cut short
// ends the run before any output grid has been registered.
void RegionalSuperposition::readEntities() {
    std::string line;
    std::string value;
    int count = -1;
    readEntryLine(cursor.stream, line);
    // The order of the tests matters: the value is parsed only if the key was found, and the range
    // is checked only for a count that was parsed.
    if (findBlockItem(line, "NumberOfEntities", value) != BlockItem::Found || !parseWholeNumber(value, count) ||
        !regionalSuperpositionKeys().at("NumberOfEntities").accepted.admits(count)) {
        failWithEntry(diagnostics, exit_code::kEntityCount,
                      "FATAL: could not read \"NumberOfEntities\" keyword in section [", moduleName, "]\n\n");
    }
    entityCount_ = count;
    std::vector<std::string> blocks;
    for (int i = 1; i <= entityCount_; ++i) {
        std::string block;
        // On failure i - 1 blocks are complete: with 3 announced and the third one absent, the
        // entry reports an end after 2.
        if (!readEntryLine(cursor.stream, block)) {
            failWithEntry(diagnostics, exit_code::kControlFileError, "FATAL: error in control file, section ", kSection,
                          ": ", entityCount_,
                          " entities announced by \"NumberOfEntities\", but the section ends after ", i - 1);
        }
        block += "\n";
        if (!completeBlock(cursor.stream, block)) {
            failWithEntry(diagnostics, exit_code::kControlFileError, "FATAL: error in control file, section ", kSection,
                          ": the block of entity ", i, " has no closing \"}\":\n", block);
        }
        blocks.push_back(block);
    }
    cursor.close();
    // A section with zero entities is accepted even in a run without regions. The grids are bound
    // before the loop below builds the entities.
    if (entityCount_ > 0) bindRegionGrids();
    for (const std::string& block : blocks)
        entities_.push_back(std::make_unique<SuperpositionEntity>(services, regions_, block));
}

void RegionalSuperposition::bindRegionGrids() {
    // Without regions there is nothing to weight: the region grids of the
    // control-file reader are required once an entity exists.
    if (services.run.zoneTables.regionCount < 1 || !services.run.zoneTables.regionCodeMap) {
        failWithEntry(diagnostics, exit_code::kGridMissing,
                      "FATAL: the regional superposition needs regression regions, but the run has none");
    }
    // Element 0 is unused so that the layer number is the index.
    const char* regionNames[4] = {nullptr, "regression_regions", "regression_regions2", "regression_regions3"};
    const char* weightNames[4] = {nullptr, "regression_weights1", "regression_weights2", "regression_weights3"};
    // No more layers are bound than there are regions: with two regions the third pair of grids is
    // not asked for. SuperpositionEntity::compute applies the same limit.
    for (int layer = 1; layer <= 3 && layer <= services.run.zoneTables.regionCount; ++layer) {
        regions_.regions[layer] = services.run.gridRegistry->entry(services.requireGrid(regionNames[layer])).grid;
        regions_.weights[layer] = services.run.gridRegistry->entry(services.requireGrid(weightNames[layer])).grid;
    }
}

RegionalSuperposition::~RegionalSuperposition() {
    for (auto& entity : entities_) {
        // A destructor must not let an exception out, and catching it per entity lets the
        // remaining ones still be finished.
        try {
            entity->finish();
        } catch (...) {
            // Writing the last statistic rows failed: the entry is written, go on freeing.
        }
    }
    entities_.clear();
}

void RegionalSuperposition::timeStep(StepDate date) {
    // The date is handed on even when the module is switched off.
    services.currentDate = date;
    if (moduleSwitch == 0) return;
    for (auto& entity : entities_) entity->compute(date);
}

void RegionalSuperposition::writeOutput() {
    if (moduleSwitch == 0) return;
    for (auto& entity : entities_) entity->writeOutput();
}

void RegionalSuperposition::flushStatistics() {
    if (moduleSwitch == 0) return;
    for (auto& entity : entities_) entity->flushStatistics();
}

// ---- One entity --------------------------------------------------------------

SuperpositionEntity::SuperpositionEntity(PartServices& services, const SuperpositionRegions& regions,
                                         const std::string& blockText)
    : services_(services), regions_(regions) {
    parse(blockText);
    // The destructor does not run for an object whose constructor throws, so whatever createOutput
    // had already taken is released here by hand. parse stays outside because it acquires nothing
    // that finish would have to free.
    try {
        createOutput();
    } catch (...) {
        finish();
        throw;
    }
}

SuperpositionEntity::~SuperpositionEntity() {
    try {
        // After an earlier finish the pointers are null and this call has nothing left to do.
        finish();
    } catch (...) {
        // Already reported.
    }
}

// Only the text after the position from is searched, so a key placed earlier in the block counts
// as missing. The failure entry ends the call by throwing, hence no return after it.
std::string SuperpositionEntity::requiredValue(const std::string& body, const std::string& key, std::size_t from) {
    std::string value;
    std::size_t end = 0;
    if (findBlockItemFrom(body, key, from, value, end) == BlockItem::Found) return value;
    failWithEntry(services_.diagnostics(), exit_code::kControlFileError, "FATAL: error in control file, section [",
                  services_.ownerName(), "], entity ", name_, ": the key \"", key, "\" (", key,
                  " = <value>;) is missing");
}

void SuperpositionEntity::regionError(const std::string& input, int position, int expected, int code) {
    DiagnosticsStream& log = *services_.diagnostics();
    log << "FATAL: \nerror reading regions in " << services_.ownerName() << " entity: " << name_ << ", inputgrid "
        << input << "\nregion on position " << position;
    // An expected code of 0 means that the region map has no code for this position, and the entry
    // says so instead of naming the code it wanted.
    if (expected != 0)
        log << " in the region list should have value " << expected << "\nbut was read as " << code
            << "\nAll regions must be listet in ascending order here\n";
    else
        log << " was read as " << code << "\nThere is now region with this code in the region grid\n"
            << "\nOnly the region codes from the region grid must be listet in ascending order here\n";
    failWithEntry(&log, exit_code::kBadRegions, "regardless of their actual weight for this superposition instance\n");
}

// Splits the block at its first brace: the word before it is the name, the rest is searched for
// keys. Without a brace the body is empty.
void SuperpositionEntity::parse(const std::string& blockText) {
    const std::size_t brace = blockText.find('{');
    name_ = firstWord(blockText.substr(0, brace));
    const std::string body = brace == std::string::npos ? std::string() : blockText.substr(brace + 1);
    warnUnknownKeys(services_.diagnostics(), std::string("[") + services_.ownerName() + "] entity " + name_, body,
                    regionalSuperpositionKeys());
    const int regionCount = services_.run.zoneTables.regionCount;
    // Region code -> position 1..regionCount; the codes in ascending order.
    std::vector<int> codeAt(static_cast<std::size_t>(regionCount) + 1, 0);
    // Inverts the region map. If codes 3, 7 and 12 stand at positions 1, 2 and 3, codeAt becomes
    // 0, 3, 7, 12. Positions outside 1..regionCount are ignored.
    for (int code = 0; code <= services_.run.zoneTables.maxRegionCode; ++code) {
        const int position = services_.run.zoneTables.regionCodeMap ? services_.run.zoneTables.regionCodeMap[code] : 0;
        if (position >= 1 && position <= regionCount) codeAt[static_cast<std::size_t>(position)] = code;
    }

    std::size_t at = 0;
    std::string value;
    std::size_t end = 0;
    // Each item found moves the search position behind itself, so the regions and weights read
    // next are those that follow their grid name, and the next round looks for a further input
    // grid after them.
    while (findBlockItemFrom(body, "entityinputgrid", at, value, end) == BlockItem::Found) {
        SuperpositionInput group;
        group.gridName = firstWord(value);
        group.gridIndex = services_.requireGrid(group.gridName);
        group.input = services_.run.gridRegistry->entry(group.gridIndex).grid;
        at = end;

        std::vector<std::string> regions;
        if (findBlockItemFrom(body, "regions", at, value, end) == BlockItem::Found) {
            regions = splitList(value);
            at = end;
        }
        // An absent list stays empty and ends up here too, since the run has at least one region
        // once an entity exists.
        if (static_cast<int>(regions.size()) != regionCount) {
            failWithEntry(services_.diagnostics(), exit_code::kBadRegions, "FATAL: \nerror reading regions in ",
                          services_.ownerName(), " entity: ", name_, ", inputgrid ", group.gridName,
                          "\nThe number of regions here (", regions.size(), ") does not equal the number of",
                          "\nregions in the regiongrid (", regionCount, ")\n");
        }
        for (int k = 1; k <= regionCount; ++k) {
            int code = 0;
            const std::string& item = regions[static_cast<std::size_t>(k - 1)];
            const int expected = codeAt[static_cast<std::size_t>(k)];
            // The list must repeat the map's codes in the same order. This ties the k-th weight to
            // position k, which compute relies on when it picks a weight by position.
            if (!parseWholeNumber(item, code) || code != expected) regionError(group.gridName, k, expected, code);
            group.regionCodes.push_back(code);
        }

        std::vector<std::string> weights;
        if (findBlockItemFrom(body, "weights", at, value, end) == BlockItem::Found) {
            weights = splitList(value);
            at = end;
        }
        bool numbers = weights.size() == regions.size();
        for (const std::string& item : weights) {
            double weight = 0.0;
            // After the first bad item the rest are no longer parsed and are stored as 0.0; these
            // values are never used, because the failure below ends the set-up.
            numbers = numbers && parseNumber(item, weight) &&
                      regionalSuperpositionKeys().at("weights").accepted.admits(weight);
            group.weights.push_back(weight);
        }
        if (!numbers) {
            failWithEntry(services_.diagnostics(), exit_code::kBadWeights,
                          "FATAL: \nerror reading weights for regions in ", services_.ownerName(), " entity: ", name_,
                          ", inputgrid ", group.gridName, "\nThe number of regions (", regions.size(),
                          ") does not equal the number of weights (", weights.size(), "), or a weight is no number\n");
        }
        inputs_.push_back(group);
    }

    // The search goes on from the end of the last input group, so the output keys have to follow
    // all the groups.
    outputGridFile_ = firstWord(requiredValue(body, "outputgrid", at));
    statisticFile_ = firstWord(requiredValue(body, "outputtable", at));
    for (auto [key, target] : {std::pair<const char*, int*>{"writecode", &writeCode_}, {"statcode", &statisticCode_}}) {
        if (parseWholeNumber(requiredValue(body, key, at), *target)) continue;
        failWithEntry(services_.diagnostics(), exit_code::kControlFileError, "FATAL: error in control file, section [",
                      services_.ownerName(), "], entity ", name_, ": the value of \"", key, "\" is no whole number");
    }
}

// Ownership passes step by step: the matrix belongs to this function until it is registered, then
// to the entity, and finish gives it back.
void SuperpositionEntity::createOutput() {
    PartServices& o = services_;
    const int index = o.run.gridRegistry->firstFree();
    if (index >= kGridTableLimit) {
        failWithEntry(o.diagnostics(), exit_code::kGridTableFull,
                      "FATAL: no free grid anymore, allowed number of grids is ", kGridTableLimit, "!");
    }
    Grid grid = o.catchmentMatrix(o.run.firstRow, o.run.lastRow);
    forEachHeldCell(grid, o.run.firstRow, o.run.lastRow, o.run.ncols, [&](int r, int c) {
        // Cells outside the zones are marked as nodata from the start, the others begin at 0.0;
        // without a zone grid every held cell begins at 0.0.
        grid[r][c] = regions_.zoneGrid && regions_.zoneGrid[r][c] == o.run.nodata ? o.run.nodata : 0.0;
    });
    try {
        o.registerGrid(index, outputGridFile_, grid, nullptr, 0, name_, writeCode_, o.run.firstRow, o.run.lastRow);
    } catch (...) {
        // outputGrid_ is not set yet, so finish would not find this matrix and it has to be freed
        // here.
        o.memory.freeMatrix(grid, o.run.firstRow, o.run.lastRow, 1, o.run.ncols);
        throw;
    }
    outputGrid_ = grid;
    outputIndex_ = index;

    // The statistic sums into its own copy of the zone table.
    if (o.run.zoneTables.zoneTable)
        zoneRecords_.assign(o.run.zoneTables.zoneTable, o.run.zoneTables.zoneTable + o.run.zoneTables.zoneCount + 1);
    // The statistic receives a pointer into zoneRecords_, so the vector must not be resized for as
    // long as the statistic exists.
    zoneTable_ = zoneRecords_.empty() ? nullptr : zoneRecords_.data();
    statistic_ = new ZoneStatistic(o.diagnostics(), o.run.zoneTables.relCellArea, o.run.nrows, o.run.ncols, zoneTable_,
                                   o.run.zoneTables.zoneCount, statisticCode_, 4, statisticFile_,
                                   o.run.output.DefaultOutputDirectory, o.run.output.listCount, o.run.output.list);
    statistic_->writeHeader(name_, o.ownerName(), regions_.statisticRecords, regions_.statisticRecordCount);
}

// Adds weight x input x transition over layers and inputs. Example with one input of 10: layer 1
// has a region of weight 0.4 and transition 0.75, giving 3.0; layer 2 has one of weight 0.6 and
// transition 0.25, giving 1.5; the cell becomes 4.5. The date is kept for the statistic row that
// writeOutput ends.
void SuperpositionEntity::compute(StepDate date) {
    date_ = date;
    PartServices& o = services_;
    const double nodata = o.run.nodata;
    const int layers = o.run.zoneTables.regionCount < 3 ? o.run.zoneTables.regionCount : 3;
    regions_.cells.forEach([&](int r, int c) {
        double sum = 0.0;
        // Tells a true sum of zero from a cell to which nothing contributed.
        bool entered = false;
        for (int layer = 1; layer <= layers; ++layer) {
            const Grid regions = regions_.regions[layer];
            const Grid weights = regions_.weights[layer];
            if (!regions || !weights) continue;
            const double region = regions[r][c];
            const double transition = weights[r][c];
            // No region here in this layer, or a code the map does not know.
            if (!(region >= 1.0) || !(region <= o.run.zoneTables.maxRegionCode) || !(transition > nodata)) continue;
            // The range test above must come first, as the code is used as an index here. Its
            // negated comparisons also turn away NaN.
            const int position = o.run.zoneTables.regionCodeMap[static_cast<int>(region)];
            if (position < 1 || position > o.run.zoneTables.regionCount) continue;
            for (const SuperpositionInput& group : inputs_) {
                const double input = group.input[r][c];
                // A missing input is left out and the sum is not rescaled, so the remaining inputs
                // keep their weights as given.
                if (!(input > nodata)) continue;
                sum += group.weights[static_cast<std::size_t>(position - 1)] * input * transition;
                entered = true;
            }
        }
        outputGrid_[r][c] = entered ? sum : nodata;
    });
}

void SuperpositionEntity::writeOutput() {
    PartServices& o = services_;
    o.accumulateOutputGrids(outputIndex_, 1, false);
    if (!statistic_) return;
    // Reset, add and end form one statistic row; without the reset the cells would be added to the
    // sums of the step before.
    statistic_->resetStep();
    regions_.cells.forEach([&](int r, int c) {
        const double value = outputGrid_[r][c];
        const double code = regions_.zoneGrid[r][c];
        // Cells without a value, or with a zone code outside the map, do not enter the statistic.
        // The check also keeps the index in the next statement within the map.
        if (!(value > o.run.nodata) || !o.run.zoneTables.codeToZone || code < 0.0 ||
            code > o.run.zoneTables.maxZoneCode)
            return;
        statistic_->addCell(r, c, o.run.zoneTables.codeToZone[static_cast<int>(code)], value, 1.0);
    });
    statistic_->endStep(date_);
}

void SuperpositionEntity::flushStatistics() {
    if (statistic_) statistic_->flushRows();
}

void SuperpositionEntity::finish() {
    PartServices& o = services_;
    if (outputGrid_) {
        // The table entry is compared with this grid first, so that a slot which now holds another
        // grid is not unregistered.
        const GridTableEntry& entry = o.run.gridRegistry->entry(outputIndex_);
        // The row range has to match the matrix being freed. It is copied out of the entry before
        // unregisterGrid, because entry is a reference into the table.
        const int first = entry.grid == outputGrid_ ? entry.firstRow : o.run.firstRow;
        const int last = entry.grid == outputGrid_ ? entry.lastRow : o.run.lastRow;
        if (entry.grid == outputGrid_) o.unregisterGrid(outputIndex_);
        o.memory.freeMatrix(outputGrid_, first, last, 1, o.run.ncols);
        // Set to null, like the statistic below, so that a second call skips what has been
        // released.
        outputGrid_ = nullptr;
    }
    delete statistic_;
    statistic_ = nullptr;
}
