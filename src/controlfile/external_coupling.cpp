/*
 * Reads the coupling section in its fixed order and owns the accumulation grids that some write
 * codes need. readSettings starts from an empty state, reads the mode and, if it is 1, the single
 * values, the three lists and the two closing texts. Only when all of that has succeeded does it
 * record the reader as owner and allocate grids. release uses the recorded owner and size to free
 * them, and runs before each new read and on destruction.
 */
#include "controlfile/external_coupling.h"

#include <climits>
#include <cstring>
#include <sstream>
#include <type_traits>

#include "controlfile/table_definitions.h"
#include "framework/catchment_cells.h"
#include "framework/diagnostics_entry.h"
#include "framework/diagnostics_stream.h"
#include "framework/model_object.h"
#include "framework/stream_scan.h"

namespace {

constexpr const char* kMissingReason =
    "\npossible reason: parameter missing or a linefeed \nbefore the end of the parameter block";

}  // namespace

// These codes need values gathered over several steps; other codes need no grid of their own. The
// comparison is exact, so "mean" does not accumulate.
bool needsAccumulation(const std::string& writeCode) {
    return writeCode == "Mean" || writeCode == "Sum" || isSumTotal(writeCode);
}

// Tests only the first eight characters: "SumTotalX" matches, while "Sum" does not, because
// compare stops at the end of a shorter text without failing.
bool isSumTotal(const std::string& writeCode) { return writeCode.compare(0, 8, "SumTotal") == 0; }

ExternalCoupling::~ExternalCoupling() { release(); }

// The reader that allocated the grids must still exist here, also when the destructor calls. The
// grids have to be freed before writeEntries is cleared, since the entries hold the only pointers
// to them. Without an owner nothing was allocated, so a second call does no harm.
void ExternalCoupling::release() {
    if (owner_)
        for (ExternalWriteEntry& entry : writeEntries)
            if (entry.accumulation) owner_->freeMatrix(entry.accumulation, 1, rows_, 1, columns_);
    readEntries.clear();
    writeEntries.clear();
    statisticEntries.clear();
    owner_ = nullptr;
    regions_ = nullptr;
    stepCounter = 0;
}

bool ExternalCoupling::hasExternalGroundwaterTable() const {
    for (const ExternalReadEntry& entry : readEntries)
        if (entry.internalName == "GWTableExtern") return true;
    return false;
}

void ExternalCoupling::readSettings(ModelObject& reader) {
    // Must come before any new value is read: the lists are appended to below, so old entries
    // would otherwise remain in front of the new ones and their grids would stay allocated.
    release();
    mode = 0;
    DiagnosticsStream& diag = *reader.diagnostics;
    reader.openControlFile(reader.controlFileName, "FATAL: error opening ", kCouplingOpenError);
    if (!reader.findSection("[ExternalCoupling]", false)) return;

    std::istream& in = reader.controlFile;
    std::string rest;
    // After the first value the entry ends with one more line end.
    bool firstValue = true;
    // Does not return: each call ends in the throw, so the code after a failed test may rely on
    // the test having passed.
    auto fail = [&](const char* text, const std::string& reason) {
        writeEntry(&diag, "FATAL: -----------------error------------\n", text, reader.moduleName, reason,
                   (firstValue ? "" : "\n"));
        throw kCouplingSettingsError;
    };
    // One positional value, then the rest of its line. A value that cannot be
    // read first gets the reader's own entries (the next token and the value's
    // label), then the coupling's entry; the run ends with exit 10, not 17.
    auto read = [&](const char* format, ScanTarget target, const char* label, const char* errorText) {
        try {
            reader.readValue(in, format, target, label, rest);
        } catch (int) {
            fail(errorText, kMissingReason);
        }
    };
    // Zero is a valid count and means an empty list. A negative one has to be refused here,
    // because the loop in readList would silently treat it as empty.
    auto readCount = [&](const char* label, const char* errorText) {
        int count = 0;
        read("%d", &count, label, errorText);
        if (count < 0) fail(errorText, "\npossible reason: the number must not be negative");
        return count;
    };
    // A value outside the range its declaration gives.
    const SectionDefinition& values = externalCouplingValues();
    // The name must be one that externalCouplingValues declares, since the range is looked up by
    // it. The same name appears in the message.
    auto check = [&](const char* name, double value, const char* errorText) {
        const ValueDefinition& definition = values.at(name);
        if (definition.accepted.admits(value)) return;
        std::ostringstream reason;
        reason << "\npossible reason: " << name << " " << value << " is outside the accepted range "
               << acceptedText(definition);
        fail(errorText, reason.str());
    };

    read("%d", &mode, "Coupling mode ", "error reading coupling mode for ");
    if (mode != 0 && mode != 1) {
        const int given = mode;
        // Put back before the exception, so that a refused value such as 5 does not stay in the
        // public member, which is to hold 0 or 1.
        mode = 0;
        fail("error reading coupling mode for ",
             "\npossible reason: the coupling mode must be 0 or 1 (read: " + std::to_string(given) + ")");
    }
    // The remaining members keep what they held, so they mean something only while isCouplingOn is
    // true. The lists are already empty through release.
    if (mode == 0) return;
    firstValue = false;

    read("%s", &semaphoreFileName, "name of the semaphore file ",
         "error reading name of the external groundwater table grid for ");
    // Read as long so that a number too large for int can be recognised before the cast. Where
    // long has 64 bits, 3000000000 is read whole and refused, as it exceeds 2147483647; a direct
    // cast would change its value.
    long wait = 0;
    const char* waitText = "error reading of wait interval for scanning for external gw table grid ";
    read("%ld", &wait, "wait interval for scanning for external grids ", waitText);
    if (wait < INT_MIN || wait > INT_MAX) fail(waitText, "\npossible reason: the number is too large");
    waitInterval = static_cast<int>(wait);
    check("wait interval", waitInterval, waitText);
    // Like every positional value the mode character may stand after blanks.
    const char* modeText = "error reading Coupling Mode (I, H, D, M or Y) for external gw table grid ";
    read(" %c", &gridMode, "Coupling mode for external grids (I, H, D, M or Y) ", modeText);
    // The null character needs its own test, because strchr also finds the end of the text "IHDMY"
    // and would accept it.
    if (gridMode == '\0' || !std::strchr("IHDMY", gridMode)) fail(modeText, kMissingReason);
    const char* stepText =
        "error reading time step of the external model (should be given in minutes after coupling mode) ";
    read("%d", &externalTimeStep, "the external model's timestep in minutes ", stepText);
    check("external time step", externalTimeStep, stepText);

    // A list: its count, then that many entries on one line or several.
    auto readList = [&](auto& entries, const char* countLabel, const char* countText, const char* entryText,
                        auto scanEntry) {
        // The entry is appended only after scanEntry has accepted it, so a list never holds a
        // half-read entry. The caller supplies the fields, while the count and the line handling
        // are the same for the three lists.
        const int count = readCount(countLabel, countText);
        for (int i = 0; i < count; ++i) {
            typename std::decay_t<decltype(entries)>::value_type entry;
            if (!scanEntry(entry)) fail(entryText, kMissingReason);
            entries.push_back(entry);
        }
        // Scanning stops behind the last field, so the rest of that line must be consumed before
        // the next value is read. With a count of 0 the line of the count has already been
        // consumed, and another read would swallow the next value.
        if (count > 0) readLine(in, rest);
    };
    // Names and write codes have their limits: a longer text is an error, not a shorter name.
    const char* readText = "error reading external (read) grid name/entity/fill code/rename code ";
    const char* writeText = "error reading external (write) grid name/entity/Writecode";
    const char* statText = "error reading external (write) Statfile name/entity/writecode";
    auto limit = [&](const char* errorText, const std::string& text, std::size_t length, const char* what) {
        if (text.size() <= length) return;
        fail(errorText, std::string("\npossible reason: the ") + what + " \"" + text + "\" is longer than " +
                            std::to_string(length) + " characters");
    };
    readList(readEntries, "number external grids (to read)", "error reading number of external grids to read in ",
             readText, [&](ExternalReadEntry& e) {
                 // The result is the number of fields filled: "gw.asc GWTableExtern 0 1" gives 4.
                 // A missing or non-numeric code gives fewer and leads to the error for the entry.
                 if (scanStream(in, "%s%s%d%d", {&e.externalName, &e.internalName, &e.fillCode, &e.renameCode}) != 4)
                     return false;
                 check("fill code", e.fillCode, readText);
                 limit(readText, e.internalName, kCouplingNameLength, "internal name");
                 return true;
             });
    readList(writeEntries, "number external grids (to write)", "error reading number of external grids to write in ",
             writeText, [&](ExternalWriteEntry& e) {
                 if (scanStream(in, "%s%s%s", {&e.externalName, &e.internalName, &e.writeCode}) != 3) return false;
                 limit(writeText, e.internalName, kCouplingNameLength, "internal name");
                 limit(writeText, e.writeCode, kCouplingWriteCodeLength, "write code");
                 return true;
             });
    readList(statisticEntries, "number external Stats (to write)", "error reading number of external Stats to write in ",
             statText, [&](ExternalStatisticEntry& e) {
                 if (scanStream(in, "%s%s%s", {&e.fileName, &e.statisticName, &e.writeCode}) != 3) return false;
                 limit(statText, e.statisticName, kCouplingNameLength, "statistic name");
                 limit(statText, e.writeCode, kCouplingWriteCodeLength, "write code");
                 return true;
             });

    read("%s", &informSemaphoreFileName, "semaphore file name for informing the external model ",
         "error reading semaphore file name for file to be written by korvo ");
    read("%s", &informSemaphoreContent, "semaphore Content for informing the external model ",
         "error reading semaphore Content for file to be written by korvo ");

    // Accumulation grids: nodata outside the zone grid, 0 inside.
    owner_ = &reader;
    rows_ = reader.nrows;
    columns_ = reader.ncols;
    for (ExternalWriteEntry& entry : writeEntries) {
        if (!needsAccumulation(entry.writeCode)) continue;
        // The loop writes only the cells outside the zone grid, so it relies on matrix delivering
        // zeros for the cells inside. Rows and columns count from 1.
        entry.accumulation = reader.matrix(1, rows_, 1, columns_, rows_);
        for (int r = 1; r <= rows_; ++r)
            for (int c = 1; c <= columns_; ++c)
                if (!insideZoneGrid(reader, r, c)) entry.accumulation[r][c] = reader.nodata;
    }
}
