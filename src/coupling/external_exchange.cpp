// The file exchange with the other model of the external coupling: names
// resolved once, accumulation per step, writing for the other model and
// reading what it wrote.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <thread>

#include "coupling/external_coupling.h"
#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/grids/catchment_cells.h"
#include "framework/grids/grid_reader.h"
#include "framework/output/statistic_file_record.h"
#include "framework/run/part_services.h"
#include "framework/run/run_files.h"

namespace {

constexpr const char* kErrorHead = "FATAL: -----------------error------------\n";
constexpr int kTitleLength = 150;  // characters of a statistic's name in its file

// A name as the reader's input or output files are found.
std::string inputPath(const PartServices& services, std::string name) {
    // The name is taken by value and prefixed in place, so the entry keeps its external name as
    // configured and repeated calls cannot stack prefixes.
    prefixPath(services.run.output.InitialStateDirectory, name);
    return name;
}
std::string outputPath(const PartServices& services, std::string name) {
    prefixPath(services.run.output.DefaultOutputDirectory, name);
    return name;
}

// "<directory of name><middle><file part of name>": the end-of-period copies
// stand beside the file they copy.
std::string periodCopyName(const std::string& name, const std::string& middle) {
    // Both slash kinds count as separators. "out/se.asc" with the middle
    // "SumTotal_EndOf_Day_2024_03_01_" becomes "out/SumTotal_EndOf_Day_2024_03_01_se.asc"; a name
    // without a separator just gets the middle in front.
    const std::size_t slash = name.find_last_of("/\\");
    const std::size_t file = slash == std::string::npos ? 0 : slash + 1;
    return name.substr(0, file) + middle + name.substr(file);
}

// A format may use fewer than three numbers, since printf ignores surplus arguments; the year copy
// passes only one. The text is cut at 63 characters, and the longest one built here, the day form
// with a four-digit year, has 30.
std::string formatted(const char* format, int a, int b = 0, int c = 0) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// The overload with an error code does not throw. A failed query, for instance on an unreachable
// directory, counts as "not there", so the waiting loop simply asks again.
bool fileExists(const std::string& name) {
    std::error_code error;
    return std::filesystem::exists(name, error);
}

void sleepMilliseconds(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// Searches only behind the nine characters of "SumTotal_", so several letters can be combined:
// "SumTotal_DM" gives day and month copies, while "SumTotal" and a bare "SumTotal_" give none.
bool hasPeriodLetter(const std::string& writeCode, char letter) {
    return writeCode.size() > 9 && writeCode.compare(0, 9, "SumTotal_") == 0 &&
           writeCode.find(letter, 9) != std::string::npos;
}

}  // namespace

// Has to run after readSettings and before the exchange methods: they work with the grid, index
// and record stored here and do no lookup of their own.
void ExternalCoupling::resolveExternalNames(PartServices& services, StatisticFileRecord* statistics,
                                            int statisticCount) {
    // The grid an entry exchanges: its internal name must be registered.
    auto resolve = [&](auto& entry, int code, const char* what, const char* separator) {
        // Index 0 means that no such grid is registered. The lambda is generic because read and
        // write entries are unrelated types that share the fields used here.
        entry.index = services.findGrid(entry.internalName, false);
        if (entry.index == 0)
            failWithEntry(services.diagnostics(), code, kErrorHead, what, entry.externalName, separator,
                          "with internal name \"", entry.internalName,
                          "\"\npossible reason: internal name of the grid is wrong (case sensitive!)");
        entry.grid = services.run.gridRegistry->entry(entry.index).grid;
    };
    for (ExternalReadEntry& entry : readEntries)
        resolve(entry, exit_code::kReadGridName, "error looking for internal grid to read from ", ", ");
    for (ExternalWriteEntry& entry : writeEntries)
        resolve(entry, exit_code::kWriteGridName, "error looking for internal grid to write to ", " ");
    // Null when the grid is absent; accumulateExternalGrids then treats every cell inside the zone
    // grid as its own.
    regions_ = services.optionalGrid("MPIRegions");
    // In the other instances the records stay null, which makes the accumulation and the writing
    // pass over the statistic entries there.
    if (services.run.instances.rank != 0) return;
    for (ExternalStatisticEntry& entry : statisticEntries) {
        entry.record = nullptr;
        // Stops at the first match, so the order of the records decides when several titles
        // contain the name. A null table leaves the record null and leads to the error below.
        for (int i = 0; i < statisticCount && statistics && !entry.record; ++i) {
            if (statistics[i].isFree() || !statistics[i].title) continue;
            std::string title = *statistics[i].title;
            // Names in the control file are separated by blanks and cannot contain one. The title
            // "soil storage top" is therefore compared as "soil_storage_top" and is found by
            // "soil_storage". Only this copy is changed.
            std::replace(title.begin(), title.end(), ' ', '_');
            if (title.find(entry.statisticName) != std::string::npos) entry.record = &statistics[i];
        }
        if (!entry.record)
            failWithEntry(services.diagnostics(), exit_code::kStatisticName, kErrorHead,
                          "error looking for zonal statistic with internal name \"", entry.statisticName,
                          "\"\npossible reason: name of the statistic entity is wrong (case sensitive!)");
    }
}

// Call it once per model step, after the grids and the latest values of the statistics have been
// computed, because it adds whatever they hold at that moment.
void ExternalCoupling::accumulateExternalGrids(PartServices& services) {
    const double nodata = services.run.nodata;
    for (ExternalWriteEntry& entry : writeEntries) {
        if (!entry.accumulation || !entry.grid) continue;
        const GridTableEntry& source = services.run.gridRegistry->entry(entry.index);
        // The rows of the source grid are clipped to 1..rows_, the bounds the accumulation was
        // allocated with. Rows without storage and columns beyond columns_ are left out in the
        // same way below.
        for (int r = std::max(source.firstRow, 1); r <= std::min(source.lastRow, rows_); ++r) {
            if (!entry.grid[r]) continue;
            const ColumnRange columns = catchmentColumns(services.run, r);
            for (int c = columns.first; c <= std::min(columns.last, columns_); ++c) {
                double& sum = entry.accumulation[r][c];
                const double value = entry.grid[r][c];
                // With a region grid, a cell belongs to the instance whose rank it holds. Foreign
                // cells become nodata at each step, which also undoes the 0 that the reset in
                // writeGridEntry puts into them.
                const bool own =
                    insideZoneGrid(services.run, r, c) && (!regions_ || regions_[r][c] == services.run.instances.rank);
                // A step without data leaves the sum of the period unknown.
                if (!own || !hasData(value, nodata) || !hasData(sum, nodata))
                    sum = nodata;
                else
                    sum += value;
            }
        }
    }
    // The second values serve as the period sum here. They grow whatever the write code is;
    // writeStatisticFile decides whether they or the latest values are written.
    for (ExternalStatisticEntry& entry : statisticEntries) {
        const StatisticFileRecord* record = entry.record;
        if (!record || record->isFree() || !record->secondValues) continue;
        for (int i = 0; i < record->columnCount; ++i) record->secondValues[i] += record->latestValues[i];
    }
    // Counted once per call and not per entry: a single divisor serves the means of all grids and
    // statistics.
    ++stepCounter;
}

// Writes first and resets last, since the reset destroys the sums. It puts 0 only into cells
// inside the zone grid, so cells outside keep nodata, while cells that lost their sum to a step
// without data take part again in the next period.
void ExternalCoupling::writeGridEntry(PartServices& services, ExternalWriteEntry& entry, int day, int month, int year,
                                      bool endOfDay, bool endOfMonth, bool endOfYear) {
    const double nodata = services.run.nodata;
    const GridWriteFormat format = GridWriteFormat::of(services.run.output);
    const std::string& code = entry.writeCode;
    // Only codes accepted by needsAccumulation got a grid in readSettings, so a missing
    // accumulation stands for "write the current state".
    if (!entry.accumulation) {
        services.writeGrid(entry.externalName, entry.grid, format);
        return;
    }
    if (code == "Mean" && stepCounter > 0) {
        // The quotient goes into a temporary grid that is released at the end of the block. A sum
        // of 6 after 3 steps gives 2; a nodata sum must not be divided, or it would turn into an
        // ordinary number.
        ScopedGrid mean(services.memory, 1, rows_, columns_, rows_);
        for (int r = 1; r <= rows_; ++r)
            for (int c = 1; c <= columns_; ++c) {
                const double sum = entry.accumulation[r][c];
                mean.get()[r][c] = hasData(sum, nodata) ? sum / stepCounter : nodata;
            }
        services.writeGrid(entry.externalName, mean.get(), format);
    } else if (code == "Mean") {
        // No step accumulated yet: the mean of the current step alone.
        services.writeGrid(entry.externalName, entry.grid, format);
    } else {
        services.writeGrid(entry.externalName, entry.accumulation, format);
    }
    // Returning from this branch skips the reset below, which is what keeps the total running over
    // all periods. A cell that once became nodata therefore stays nodata in it.
    if (isSumTotal(code)) {
        if (endOfDay && hasPeriodLetter(code, 'D'))
            services.writeGrid(periodCopyName(entry.externalName,
                                              formatted("SumTotal_EndOf_Day_%.04d_%.02d_%.02d_", year, month, day)),
                               entry.accumulation, format);
        if (endOfMonth && hasPeriodLetter(code, 'M'))
            services.writeGrid(
                periodCopyName(entry.externalName, formatted("SumTotal_EndOf_Month_%.04d_%.02d_", year, month)),
                entry.accumulation, format);
        if (endOfYear && hasPeriodLetter(code, 'Y'))
            services.writeGrid(periodCopyName(entry.externalName, formatted("SumTotal_EndOf_Year_%.04d_", year)),
                               entry.accumulation, format);
        return;
    }
    // "Mean" and "Sum" start a new period.
    for (int r = 1; r <= rows_; ++r)
        for (int c = 1; c <= columns_; ++c)
            if (insideZoneGrid(services.run, r, c)) entry.accumulation[r][c] = 0.0;
}

namespace {

// One statistic for the other model as a new text file: the date, the title,
// the value of every zone and the catchment's; "Mean" and "Sum" start their
// next period. stepCounter: the steps accumulated for "Mean".
void writeStatisticFile(PartServices& services, ExternalStatisticEntry& entry, int stepCounter, StepDate date) {
    // The caller passes only entries with a record in use, so the record is not tested again here.
    StatisticFileRecord* record = entry.record;
    const std::string name = outputPath(services, entry.fileName);
    std::FILE* file = std::fopen(outputTarget(name, "coupling file").c_str(), "w");
    if (!file)
        failWithEntry(services.diagnostics(), exit_code::kExchangeWrite, "FATAL: cannot create statistic file ", name);
    const bool mean = entry.writeCode == "Mean";
    const bool accumulated = mean || entry.writeCode == "Sum" || isSumTotal(entry.writeCode);
    // As for the grids: without an accumulated step the mean is the current value.
    auto value = [&](int i) {
        // The same rule for zones and total column: with "Mean", a second value of 6 after 3 steps
        // gives 2. It reads the record directly, so it must not be called after the reset at the
        // end.
        if (mean) return stepCounter > 0 ? record->secondValues[i] / stepCounter : record->latestValues[i];
        return accumulated ? record->secondValues[i] : record->latestValues[i];
    };
    std::string title = record->title ? *record->title : entry.statisticName;
    if (title.size() > static_cast<std::size_t>(kTitleLength)) title = title.substr(0, kTitleLength) + "...";
    // A total in the last column is not a zone. With 5 columns and a total, the loop runs over
    // 0..3 and value(4) is the catchment's value.
    const int zones = record->columnCount - (record->lastColumnIsTotal ? 1 : 0);
    std::fprintf(file, "date: %04d-%02d-%02d hour: %02dh\n%s; %d zones\n", date.year, date.month, date.day, date.hour,
                 title.c_str(), zones);
    double weighted = 0.0;
    double weights = 0.0;
    for (int i = 0; i < zones; ++i) {
        std::fprintf(file, "%.0lf\t%.6lf\n", record->zoneCodes ? record->zoneCodes[i] : 0.0, value(i));
        // Without area fractions each zone weighs 1, which gives the plain mean. With fractions
        // 0.25 and 0.75 and values 4 and 8 the average is 1 + 6 = 7. Dividing by the summed
        // weights also covers fractions that do not add up to 1.
        const double weight = record->areaFractions ? record->areaFractions[i] : 1.0;
        weighted += weight * value(i);
        weights += weight;
    }
    // The catchment column where the statistic has one, else the
    // area-weighted mean of its zones.
    const double average =
        record->lastColumnIsTotal ? value(zones) : (weights > 0.0 ? weighted / weights : services.run.nodata);
    std::fprintf(file, "average\t%.6lf\n", average);
    // The error state has to be fetched before fclose, which invalidates the stream. The result of
    // fclose counts too, because buffered text may reach the disk only then.
    const bool written = !std::ferror(file);
    if (std::fclose(file) != 0 || !written)
        failWithEntry(services.diagnostics(), exit_code::kExchangeWrite, "FATAL: error writing statistic file ", name);
    // Comes after the file has been closed without error. "SumTotal" codes keep their values as
    // the grids do, and codes without accumulation leave the second values alone.
    if (accumulated && !isSumTotal(entry.writeCode))
        std::fill(record->secondValues, record->secondValues + record->columnCount, 0.0);
}

}  // namespace

void ExternalCoupling::writeExternalGrids(PartServices& services, StepDate date, bool endOfDay, bool endOfMonth,
                                          bool endOfYear) {
    for (ExternalWriteEntry& entry : writeEntries)
        if (entry.grid)
            writeGridEntry(services, entry, date.day, date.month, date.year, endOfDay, endOfMonth, endOfYear);
    for (ExternalStatisticEntry& entry : statisticEntries)
        if (entry.record && !entry.record->isFree()) writeStatisticFile(services, entry, stepCounter, date);
    // Only now, because the grids and the statistics above both divide by it.
    stepCounter = 0;

    // Last: the other model may take every file once it sees the semaphore.
    const std::string semaphore = outputPath(services, informSemaphoreFileName);
    std::FILE* file = std::fopen(outputTarget(semaphore, "coupling semaphore").c_str(), "w");
    // A file that did not open short-circuits the print here and the fclose in the next condition,
    // so neither sees a null pointer; an opened file is closed even when the print failed.
    const bool written = file && std::fprintf(file, "%s\n", informSemaphoreContent.c_str()) >= 0;
    if (!file || std::fclose(file) != 0 || !written)
        failWithEntry(services.diagnostics(), exit_code::kExchangeWrite, "FATAL: cannot write semaphore file ",
                      semaphore);
}

void ExternalCoupling::readExternalGrids(PartServices& services, StepDate date) {
    const std::string semaphore = inputPath(services, semaphoreFileName);
    // One deadline covers the whole call, not each file: if the semaphore appears after 50 of 60
    // minutes, 10 remain for all grids together. The steady clock keeps changes of the system time
    // out of it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(waitLimit, 0));
    const int interval = std::max(waitInterval, 1);
    // Waits until ready() holds; past the deadline the run ends naming the
    // semaphore file and what is missing.
    auto waitFor = [&](auto ready, const std::string& missing) {
        // The condition is tested before the deadline, so it is checked at least once even with a
        // limit of 0, and something already present is accepted after the time has run out.
        while (!ready()) {
            if (std::chrono::steady_clock::now() >= deadline)
                failWithEntry(services.diagnostics(), exit_code::kExchangeTimeout,
                              "FATAL: external coupling: ", missing, " after waiting ", waitLimit,
                              " ms for the semaphore file ", semaphore,
                              "\npossible reason: the external model has stopped or writes elsewhere");
            sleepMilliseconds(interval);
        }
    };
    waitFor([&] { return fileExists(semaphore); }, "no semaphore file");

    for (ExternalReadEntry& entry : readEntries) {
        if (!entry.grid)
            failWithEntry(services.diagnostics(), exit_code::kReadGridName, kErrorHead,
                          "error looking for internal grid to read from ", entry.externalName,
                          ", with internal name \"", entry.internalName,
                          "\"\npossible reason: the names have not been resolved");
        const std::string name = inputPath(services, entry.externalName);
        // A file that is still being written is waited for, not read.
        waitFor([&] { return gridFileComplete(name); }, "the external grid " + name + " is missing or incomplete");
        GridReadOptions options;
        options.fill = GridReadOptions::fillOfCode(entry.fillCode);
        // Default value and name come from the grid-table entry found by resolveExternalNames, so
        // the index must be valid along with the grid.
        options.fillValue = services.run.gridRegistry->entry(entry.index).defaultValue;
        options.gridName = services.run.gridRegistry->entry(entry.index).gridName;
        services.readGrid(entry.externalName, entry.grid, options);
        // Just one instance may rename or delete the file; a second attempt would find it gone and
        // end the run.
        if (services.run.instances.rank != 0) continue;
        if (entry.renameCode == 1) {
            char suffix[96];
            // Gives for example "_2024_03_01_06_15000". The processor time at the end helps to
            // tell apart files read within the same model hour.
            std::snprintf(suffix, sizeof suffix, "_%.4d_%.2d_%.2d_%.2d_%ld", date.year, date.month, date.day, date.hour,
                          static_cast<long>(std::clock()));
            const std::string renamed = name + suffix;
            if (std::rename(name.c_str(), renamed.c_str()) != 0)
                failWithEntry(services.diagnostics(), exit_code::kExchangedFile, "FATAL: error renaming external grid ",
                              name, " nach ", renamed);
        } else if (entry.renameCode == 0 && std::remove(name.c_str()) != 0) {
            failWithEntry(services.diagnostics(), exit_code::kExchangedFile, "FATAL: error deleting external grid ",
                          name);
        }
    }
    // Reached after the last grid has been read, so a semaphore file found by the next call is a
    // new announcement and not this one again.
    if (services.run.instances.rank != 0) return;
    if (std::remove(semaphore.c_str()) == 0) return;
    sleepMilliseconds(100);
    if (std::remove(semaphore.c_str()) != 0)
        failWithEntry(services.diagnostics(), exit_code::kSemaphoreDelete, "FATAL: error deleting semaphore file ",
                      semaphore);
}
