#include "output/special_output_file.h"

#include <cstdio>

#include "framework/block_text.h"
#include "framework/ctrl_c_handler.h"
#include "framework/diagnostics_entry.h"
#include "framework/grid_reader.h"
#include "framework/modelobject.h"
#include "output/rule_items.h"

namespace {

// The entities of a file block, read from the block's inside only, so that
// the file's own items are no entity's items.
std::vector<SpecialOutputEntity> readEntities(const std::string& text, const RuleItems& items,
                                              const modelobject& part, Grid mpiRegions) {
    std::vector<SpecialOutputEntity> entities;
    const std::size_t open = text.find('{');
    std::string rest = open == std::string::npos ? std::string() : text.substr(open + 1);
    for (std::size_t at = findWholeWord(rest, "entity"); at != std::string::npos; at = findWholeWord(rest, "entity")) {
        rest.erase(0, at + 6);
        const std::string entity = items.requireBraceBlock(rest, "an entity");
        entities.emplace_back(entity, items, part, mpiRegions);
    }
    return entities;
}

int pointsOf(const std::vector<SpecialOutputEntity>& entities) {
    int total = 0;
    for (const SpecialOutputEntity& entity : entities) total += entity.pointCount();
    return total;
}

}  // namespace

SpecialOutputFile::SpecialOutputFile(const std::string& text, const RuleItems& items, const modelobject& part,
                                     Grid mpiRegions)
    : part_(part), rows_(0) {
    items.requireString(text, "header", header_);
    items.requireString(text, "filename", fileName_);
    entities_ = readEntities(text, items, part, mpiRegions);
    total_ = pointsOf(entities_);
    rows_ = TableRowBuffer(total_);
    prefixPath(part.DefaultOutputDirectory, fileName_);
    writeHeader();
}

SpecialOutputFile::~SpecialOutputFile() {
    try {
        flush();
    } catch (int) {
        // The FATAL entry is written; a destructor does not throw.
    }
}

void SpecialOutputFile::writeHeader() const {
    CtrlCIgnored ctrlC(restoreDefaultCtrlC);  // the header is written at start-up
    const auto fail = [&] {
        failWithEntry(part_.diagnostics, 1007, "FATAL: error opening file for special output of file\n", fileName_,
                      "\n-> check file name, disk space or user rights");
    };
    std::FILE* file = std::fopen(fileName_.c_str(), "wt");
    if (!file) fail();
    std::string cells = "YY\tMM\tDD\tHH";
    std::string coordinates = "YY\tMM\tDD\tHH";
    for (const SpecialOutputEntity& entity : entities_) {
        cells += entity.cellHeader();
        coordinates += entity.coordinateHeader();
    }
    std::fprintf(file, "%s\n%s\n%s\n", cells.c_str(), header_.c_str(), coordinates.c_str());
    const bool failed = std::ferror(file) != 0;
    if (std::fclose(file) != 0 || failed) fail();
}

void SpecialOutputFile::appendRow(int hour, int day, int month, int year) {
    double* values = rows_.startRow(year, month, day, hour);
    for (const SpecialOutputEntity& entity : entities_) {
        entity.collectValues(values);
        values += entity.pointCount();
    }
    if (rows_.full()) flush();
}

void SpecialOutputFile::flush() { rows_.appendTo(fileName_, part_.diagnostics); }
