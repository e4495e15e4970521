/*
 * Builds the point-output files from their section of the control file and passes each step's row
 * and each flush on to them. Construction reads the file count and then one block per file, in
 * order, from the shared cursor. The files are owned here and handle their own rows and buffers.
 */
#include "output/special_output_class.h"

#include <exception>
#include <string>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/diagnostics/failure_code.h"
#include "output/output_definitions.h"
#include "output/rule_items.h"

namespace {
const char kSpecialOutputHeading[] = "[special_output]";
}

SpecialOutputClass::SpecialOutputClass(DiagnosticsStream* diagnostics, const HandOverSettings& settings)
    : Submodel(diagnostics, settings, "special_output", false) {
    // Switched off, the file list stays empty, so appending and flushing loop over nothing.
    if (moduleSwitch == 0) return;
    const auto construct = [&] {
        readFiles();
        cursor.close();
    };
    constructOrRelease(
        diagnostics, construct, [&] { files_.clear(); }, "FATAL: point output: ", exit_code::kSpecialOutputSection);
}

SpecialOutputClass::~SpecialOutputClass() {
    // Each file writes what it still holds when it is deleted.
    files_.clear();
}

void SpecialOutputClass::readFiles() {
    // Looked up before the loop because every file receives this pointer; an index of 0 or less
    // means there is no such grid.
    const int index = services.findGrid("MPIRegions", true);
    mpiRegions_ = index > 0 ? services.run.gridRegistry->entry(index).grid : nullptr;
    std::string line;
    // The count is looked for in this one line only; the blocks are read from the line after it.
    readLine(cursor.stream, line);
    const RuleItems section(diagnostics, kSpecialOutputHeading, exit_code::kSpecialOutputSection);
    section.requireInt(line, specialOutputKeys().at("numfiles"), numfiles_);
    for (int i = 1; i <= numfiles_; ++i) {
        const std::string text = RuleItems::readBlock(diagnostics, cursor.stream, kSpecialOutputHeading, i, numfiles_,
                                                      exit_code::kSpecialOutputSection);
        const RuleItems items(diagnostics, std::string(kSpecialOutputHeading) + ", file " + std::to_string(i),
                              exit_code::kSpecialOutputSection);
        items.warnUnknownKeys(text, specialOutputKeys());
        // Done before the file object is made, so a repeated key ends the run before this file is
        // created.
        items.refuseRepeatedKeys(text);
        files_.push_back(std::make_unique<SpecialOutputFile>(text, items, services, mpiRegions_));
    }
}

void SpecialOutputClass::appendRows(StepDate date) {
    for (auto& file : files_) file->appendRow(date);
}

void SpecialOutputClass::flushAll() {
    for (auto& file : files_) file->flush();
}
