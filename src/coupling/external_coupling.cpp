#include "coupling/external_coupling.h"

#include <climits>
#include <cstring>
#include <sstream>
#include <type_traits>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/grids/catchment_cells.h"
#include "framework/run/part_services.h"
#include "framework/text/control_file_cursor.h"
#include "framework/text/stream_scan.h"
#include "framework/text/table_definitions.h"

namespace {

constexpr const char* kMissingReason =
    "\npossible reason: parameter missing or a linefeed \nbefore the end of the parameter block";

}  // namespace

bool needsAccumulation(const std::string& writeCode) {
    return writeCode == "Mean" || writeCode == "Sum" || isSumTotal(writeCode);
}

bool isSumTotal(const std::string& writeCode) { return writeCode.compare(0, 8, "SumTotal") == 0; }

ExternalCoupling::~ExternalCoupling() { release(); }

void ExternalCoupling::release() {
    if (memory_)
        for (ExternalWriteEntry& entry : writeEntries)
            if (entry.accumulation) memory_->freeMatrix(entry.accumulation, 1, rows_, 1, columns_);
    readEntries.clear();
    writeEntries.clear();
    statisticEntries.clear();
    memory_ = nullptr;
    regions_ = nullptr;
    stepCounter = 0;
}

bool ExternalCoupling::hasExternalGroundwaterTable() const {
    for (const ExternalReadEntry& entry : readEntries)
        if (entry.internalName == "GWTableExtern") return true;
    return false;
}

namespace {

// The positional values of "[ExternalCoupling]" from the open intern file. A
// value that cannot be read or is invalid ends the run with the coupling's
// entry naming the reading part (exit 10).
class CouplingSectionScan {
public:
    explicit CouplingSectionScan(ControlFileCursor& cursor) : cursor_(cursor), in_(cursor.stream) {}

    std::istream& in() { return in_; }
    // After the first value an entry ends with one more line end.
    void pastFirstValue() { firstValue_ = false; }

    [[noreturn]] void fail(const char* text, const std::string& reason) const {
        failWithEntry(cursor_.diagnostics(), exit_code::kSectionValueError,
                      "FATAL: -----------------error------------\n", text, cursor_.moduleName(), reason,
                      (firstValue_ ? "" : "\n"));
    }
    // One value, then the rest of its line. A value that cannot be read first
    // gets the reader's own entries (the next token and the value's label),
    // then the coupling's entry; the run ends with exit 10, not 17.
    void read(const char* format, ScanTarget target, const char* label, const char* errorText) {
        try {
            cursor_.readValue(in_, format, target, label, rest_);
        } catch (int) {
            fail(errorText, kMissingReason);
        }
    }
    int readCount(const char* label, const char* errorText) {
        int count = 0;
        read("%d", &count, label, errorText);
        if (count < 0) fail(errorText, "\npossible reason: the number must not be negative");
        return count;
    }
    // A value outside the range its declaration gives.
    void check(const char* name, double value, const char* errorText) const {
        const ValueDefinition& definition = externalCouplingValues().at(name);
        if (definition.accepted.admits(value)) return;
        std::ostringstream reason;
        reason << "\npossible reason: " << name << " " << value << " is outside the accepted range "
               << acceptedText(definition);
        fail(errorText, reason.str());
    }
    // Names and write codes have their limits: a longer text is an error, not a shorter name.
    void limit(const char* errorText, const std::string& text, std::size_t length, const char* what) const {
        if (text.size() <= length) return;
        fail(errorText, std::string("\npossible reason: the ") + what + " \"" + text + "\" is longer than " +
                            std::to_string(length) + " characters");
    }
    // A list: its count, then that many entries on one line or several.
    template <typename Entry, typename ScanEntry>
    void readList(std::vector<Entry>& entries, const char* countLabel, const char* countText, const char* entryText,
                  ScanEntry scanEntry) {
        const int count = readCount(countLabel, countText);
        for (int i = 0; i < count; ++i) {
            Entry entry;
            if (!scanEntry(entry)) fail(entryText, kMissingReason);
            entries.push_back(entry);
        }
        if (count > 0) readLine(in_, rest_);
    }

private:
    ControlFileCursor& cursor_;
    std::istream& in_;
    std::string rest_;
    bool firstValue_ = true;
};

// The coupling mode, 0 or 1; false when the coupling is off.
bool readCouplingMode(CouplingSectionScan& scan, ExternalCoupling& coupling) {
    scan.read("%d", &coupling.mode, "Coupling mode ", "error reading coupling mode for ");
    if (coupling.mode != 0 && coupling.mode != 1) {
        const int given = coupling.mode;
        coupling.mode = 0;
        scan.fail("error reading coupling mode for ",
                  "\npossible reason: the coupling mode must be 0 or 1 (read: " + std::to_string(given) + ")");
    }
    return coupling.mode == 1;
}

// The other model's semaphore file, how often to look for it [ms], when its
// grids come (I, H, D, M or Y) and its time step [min].
void readExchangeTiming(CouplingSectionScan& scan, ExternalCoupling& coupling) {
    scan.read("%s", &coupling.semaphoreFileName, "name of the semaphore file ",
              "error reading name of the external groundwater table grid for ");
    long wait = 0;
    const char* waitText = "error reading of wait interval for scanning for external gw table grid ";
    scan.read("%ld", &wait, "wait interval for scanning for external grids ", waitText);
    if (wait < INT_MIN || wait > INT_MAX) scan.fail(waitText, "\npossible reason: the number is too large");
    coupling.waitInterval = static_cast<int>(wait);
    scan.check("wait interval", coupling.waitInterval, waitText);
    // Like every positional value the mode character may stand after blanks.
    const char* modeText = "error reading Coupling Mode (I, H, D, M or Y) for external gw table grid ";
    scan.read(" %c", &coupling.gridMode, "Coupling mode for external grids (I, H, D, M or Y) ", modeText);
    if (coupling.gridMode == '\0' || !std::strchr("IHDMY", coupling.gridMode)) scan.fail(modeText, kMissingReason);
    const char* stepText =
        "error reading time step of the external model (should be given in minutes after coupling mode) ";
    scan.read("%d", &coupling.externalTimeStep, "the external model's timestep in minutes ", stepText);
    scan.check("external time step", coupling.externalTimeStep, stepText);
}

// The grids to read from the other model, the grids and the statistics to write for it.
void readExchangeLists(CouplingSectionScan& scan, ExternalCoupling& coupling) {
    std::istream& in = scan.in();
    const char* readText = "error reading external (read) grid name/entity/fill code/rename code ";
    const char* writeText = "error reading external (write) grid name/entity/Writecode";
    const char* statText = "error reading external (write) Statfile name/entity/writecode";
    scan.readList(coupling.readEntries, "number external grids (to read)",
                  "error reading number of external grids to read in ", readText, [&](ExternalReadEntry& e) {
                      const int scanned =
                          scanStream(in, "%s%s%d%d", {&e.externalName, &e.internalName, &e.fillCode, &e.renameCode});
                      if (scanned != 4) return false;
                      scan.check("fill code", e.fillCode, readText);
                      scan.limit(readText, e.internalName, kCouplingNameLength, "internal name");
                      return true;
                  });
    scan.readList(coupling.writeEntries, "number external grids (to write)",
                  "error reading number of external grids to write in ", writeText, [&](ExternalWriteEntry& e) {
                      if (scanStream(in, "%s%s%s", {&e.externalName, &e.internalName, &e.writeCode}) != 3) return false;
                      scan.limit(writeText, e.internalName, kCouplingNameLength, "internal name");
                      scan.limit(writeText, e.writeCode, kCouplingWriteCodeLength, "write code");
                      return true;
                  });
    scan.readList(coupling.statisticEntries, "number external Stats (to write)",
                  "error reading number of external Stats to write in ", statText, [&](ExternalStatisticEntry& e) {
                      if (scanStream(in, "%s%s%s", {&e.fileName, &e.statisticName, &e.writeCode}) != 3) return false;
                      scan.limit(statText, e.statisticName, kCouplingNameLength, "statistic name");
                      scan.limit(statText, e.writeCode, kCouplingWriteCodeLength, "write code");
                      return true;
                  });
}

}  // namespace

void ExternalCoupling::readSettings(PartServices& services, ControlFileCursor& cursor) {
    release();
    mode = 0;
    cursor.open(cursor.fileName(), "FATAL: error opening ", exit_code::kInternReopen);
    if (!cursor.findSection("[ExternalCoupling]", false)) return;

    CouplingSectionScan scan(cursor);
    if (!readCouplingMode(scan, *this)) return;
    scan.pastFirstValue();
    readExchangeTiming(scan, *this);
    readExchangeLists(scan, *this);
    scan.read("%s", &informSemaphoreFileName, "semaphore file name for informing the external model ",
              "error reading semaphore file name for file to be written by korvo ");
    scan.read("%s", &informSemaphoreContent, "semaphore Content for informing the external model ",
              "error reading semaphore Content for file to be written by korvo ");

    // Accumulation grids: nodata outside the zone grid, 0 inside.
    memory_ = &services.memory;
    rows_ = services.run.nrows;
    columns_ = services.run.ncols;
    for (ExternalWriteEntry& entry : writeEntries) {
        if (!needsAccumulation(entry.writeCode)) continue;
        entry.accumulation = services.memory.matrix(1, rows_, 1, columns_, rows_);
        for (int r = 1; r <= rows_; ++r)
            for (int c = 1; c <= columns_; ++c)
                if (!insideZoneGrid(services.run, r, c)) entry.accumulation[r][c] = services.run.nodata;
    }
}
