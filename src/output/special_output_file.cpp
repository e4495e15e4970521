/*
 * Builds one table of point values from the text of a file block and writes it in batches.
 * Construction reads the header text, the file name and the entities, sizes one row for all their
 * points and creates the file with its head lines. Each step then fills that row entity by entity
 * and hands it to the buffered writer, which is flushed when it is full and again on destruction.
 * Head cells and values both follow the order of entities_, so this order must stay fixed once the
 * file exists.
 */
#include "output/special_output_file.h"

#include <cstdio>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/grids/grid_reader.h"
#include "framework/run/ctrl_c_handler.h"
#include "framework/run/part_services.h"
#include "framework/run/run_files.h"
#include "framework/text/block_text.h"
#include "output/output_definitions.h"
#include "output/rule_items.h"

namespace {

// The entities of a file block, read from the block's inside only, so that
// the file's own items are no entity's items.
std::vector<SpecialOutputEntity> readEntities(const std::string& text, const RuleItems& items,
                                              const PartServices& services, Grid mpiRegions) {
    std::vector<SpecialOutputEntity> entities;
    const std::size_t open = text.find('{');
    std::string rest = open == std::string::npos ? std::string() : text.substr(open + 1);
    for (std::size_t at = findWholeWord(rest, "entity"); at != std::string::npos; at = findWholeWord(rest, "entity")) {
        // Cutting the text through the keyword, 6 characters long, keeps the next search from
        // finding the same word again, so the loop comes to an end.
        rest.erase(0, at + 6);
        const std::string entity = items.requireBraceBlock(rest, "an entity");
        entities.emplace_back(entity, items, services, mpiRegions);
    }
    return entities;
}

// A row: the date as it is, then every value as "%g".
void writeRow(std::FILE* file, const int* date, const double* values, int count) {
    std::fprintf(file, "%ld\t%ld\t%ld\t%ld", static_cast<long>(date[0]), static_cast<long>(date[1]),
                 static_cast<long>(date[2]), static_cast<long>(date[3]));
    for (int v = 0; v < count; ++v) std::fprintf(file, "\t%g", values[v]);
    std::fputs("\n", file);
}

int pointsOf(const std::vector<SpecialOutputEntity>& entities) {
    int total = 0;
    for (const SpecialOutputEntity& entity : entities) total += entity.pointCount();
    return total;
}

}  // namespace

SpecialOutputFile::SpecialOutputFile(const std::string& text, const RuleItems& items, const PartServices& services,
                                     Grid mpiRegions)
    : services_(services) {
    items.requireString(text, specialOutputKeys().at("header").label, header_);
    items.requireString(text, specialOutputKeys().at("filename").label, fileName_);
    entities_ = readEntities(text, items, services, mpiRegions);
    // The total is the width of a row and has to be known before row_ and the writer are sized.
    total_ = pointsOf(entities_);
    row_.assign(static_cast<std::size_t>(total_), 0.0);
    prefixPath(services.run.output.DefaultOutputDirectory, fileName_);
    rows_.configure(services.diagnostics(), fileName_, total_, total_ + 1, total_, 0, writeRow);
    // writeHeader asks the writer for its role, so the role is set before that call.
    rows_.setRole("point output");
    writeHeader();
}

SpecialOutputFile::~SpecialOutputFile() {
    try {
        // A writer that has already failed is not flushed a second time.
        if (!rows_.failed()) flush();
    } catch (int) {
        // The FATAL entry is written; a destructor does not throw.
    }
}

void SpecialOutputFile::writeHeader() const {
    CtrlCIgnored ctrlC(restoreDefaultCtrlC);  // the header is written at start-up
    const auto fail = [&] {
        failWithEntry(services_.diagnostics(), exit_code::kPointLevels,
                      "FATAL: error opening file for special output of file\n", fileName_,
                      "\n-> check file name, disk space or user rights");
    };
    std::FILE* file =
        std::fopen(outputTarget(fileName_, rows_.role(), RunFileKind::Other, false, rows_.owner()).c_str(), "wt");
    // fail() has to leave by an exception, because the lines below use the file without a further
    // check.
    if (!file) fail();
    std::string cells = "YY\tMM\tDD\tHH";
    std::string coordinates = "YY\tMM\tDD\tHH";
    for (const SpecialOutputEntity& entity : entities_) {
        cells += entity.cellHeader();
        coordinates += entity.coordinateHeader();
    }
    std::fprintf(file, "%s\n%s\n%s\n", cells.c_str(), header_.c_str(), coordinates.c_str());
    // The error flag is read before fclose ends the stream; fclose can still fail by itself when
    // the last bytes do not reach the disk.
    const bool failed = std::ferror(file) != 0;
    if (std::fclose(file) != 0 || failed) fail();
}

void SpecialOutputFile::appendRow(StepDate date) {
    double* values = row_.data();
    // Each entity fills its own stretch of the row: with 3 and 2 points the first writes values 0
    // to 2 and the second 3 and 4.
    for (const SpecialOutputEntity& entity : entities_) {
        entity.collectValues(values);
        values += entity.pointCount();
    }
    rows_.addRow(date, row_.data());
    // Flushing right after the row was added leaves room for the next step.
    if (rows_.full()) flush();
}

void SpecialOutputFile::flush() {
    try {
        rows_.flush();
    } catch (int code) {
        // A point-output table that cannot be opened ends the run with 65.
        throw code == 15 ? 65 : code;
    }
}
