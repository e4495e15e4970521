// The flow-travel-time zones of the soil model and its lakes.
#include <cmath>
#include <cstdio>
#include <memory>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/hydrology/lake_model_section.h"
#include "framework/run/run_files.h"
#include "soil/soil_model.h"

namespace {

// "modell.log" in the working directory, opened for appending.
std::unique_ptr<std::FILE, int (*)(std::FILE*)> openModelLog(DiagnosticsStream* diagnostics) {
    // The deleter closes the file on each way out of the caller, including the early return taken
    // without a flow-time grid. Mode "a" adds to what the log already holds.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> log(
        std::fopen(outputTarget("modell.log", "soil log", RunFileKind::Other, true).c_str(), "a"), &std::fclose);
    if (!log) failWithEntry(diagnostics, exit_code::kLogFileOpen, "FATAL: logdatei laesst sich nicht oeffnen");
    return log;
}

}  // namespace

// Works in passes over the same cells: seconds become zone numbers and give the longest time per
// subbasin, the zones are allocated to that length, the cell weights are summed into them, and the
// sums become shares. The flow-time grid is overwritten in place, so a second call would take zone
// numbers for seconds.
void SoilModel::setUpFlowTimeZones() {
    if (!grids_.flowTimes)
        writeEntry(diagnostics,
                   "INFO: no flow travel time grid for surface runoff was read: all surface runoff goes to the "
                   "subbasin outlet at once, apart from the effect of its linear storage");
    writeEntry(diagnostics, "looking for longest flow travel time");
    // Index 0 stays unused, as in the other per-subbasin vectors. Without a grid every subbasin
    // gets exactly one zone.
    std::vector<int> maxzeit(static_cast<std::size_t>(subbasins_.count) + 1, grids_.flowTimes ? 0 : 1);
    if (grids_.flowTimes) {
        // Travel time [s] to the zone number: the steps it takes, at least 1
        // (a cell at the outlet arrives in the step its runoff is formed).
        cells_.cells.forEach([&](int r, int c) {
            const double seconds = grids_.flowTimes[r][c];
            // The negated comparisons also catch NaN, for which a plain seconds < 0.0 would be
            // false.
            if (!(seconds >= 0.0) || !(seconds > services.run.nodata))
                failWithEntry(diagnostics, exit_code::kFlowTimeError, "FATAL: the flow travel time ", seconds,
                              " in grid ", grids_.flowTimesFile, " at row ", r, ", column ", c,
                              " is negative or nodata on a cell of the soil model");
            // With a step of 60 minutes, 5400 s are 1.5 steps and give zone 2, while 0 s gives 0
            // and is raised to zone 1.
            const double zone = std::max(std::ceil(seconds / 60.0 / timeStepMinutes), 1.0);
            // Tested while the number is still a double, because converting one too large for int
            // is undefined. The limit also bounds the number of zones a single cell can ask for.
            if (zone > 1e6)
                failWithEntry(diagnostics, exit_code::kFlowTimeError, "FATAL: the flow travel time ", seconds,
                              " in grid ", grids_.flowTimesFile, " at row ", r, ", column ", c,
                              " covers more than a million steps");
            grids_.flowTimes[r][c] = zone;
            int& longest = maxzeit[static_cast<std::size_t>(cellSubbasinAt(r, c))];
            longest = std::max(longest, static_cast<int>(zone));
        });
    }
    // A subbasin that no cell belongs to is still at 0 here. One zone keeps zone(z, 1) valid for
    // the loops below.
    for (int z = 1; z <= subbasins_.count; ++z)
        maxzeit[static_cast<std::size_t>(z)] = std::max(maxzeit[static_cast<std::size_t>(z)], 1);
    state_.zones.allocate(maxzeit);

    auto log = openModelLog(diagnostics);
    if (!grids_.flowTimes) {
        // The whole direct runoff belongs to the only zone. This branch leaves before the weights
        // are summed and before prefill.
        for (int z = 1; z <= subbasins_.count; ++z) state_.zones.zone(z, 1).rel = 1.0;
        std::fputs("Fliesszeitverteilung wird nicht berechnet (kein FZT-Grid eingelesen)\n", log.get());
        return;
    }
    writeEntry(diagnostics, std::string(static_cast<std::size_t>(std::max(services.run.nrows, 0)), '.'));
    cells_.cells.forEach([&](int r, int c) {
        // The zone number cannot exceed the allocated length, since maxzeit is the maximum of
        // these same grid values.
        FlowTimeZone& zone = state_.zones.zone(cellSubbasinAt(r, c), static_cast<int>(grids_.flowTimes[r][c]));
        zone.n += weightAt(r, c);
        zone.RelCellSum += weightAt(r, c);
    });
    std::fputs("Fliesszeitverteilung:\n", log.get());
    for (int z = 1; z <= subbasins_.count; ++z) {
        const int code = static_cast<int>(subbasins_.records[static_cast<std::size_t>(z)].code);
        std::fprintf(log.get(), "TG\t%4d\t(%3d\tZonen):", code, state_.zones.maxzeit(z));
        double S = 0.0;
        // S is the summed cell weight of the subbasin and the divisor of the shares below, hence
        // the test for zero before the division.
        for (int k = 1; k <= state_.zones.maxzeit(z); ++k) S += state_.zones.zone(z, k).n;
        if (S == 0.0)
            failWithEntry(diagnostics, exit_code::kFlowTimeError, "FATAL: all cells in flow time grid ",
                          grids_.flowTimesFile, ", sub basin ", code, " are NODATA!");
        for (int k = 1; k <= state_.zones.maxzeit(z); ++k) {
            FlowTimeZone& zone = state_.zones.zone(z, k);
            // The shares of a subbasin add up to 1: weights of 3 and 1 in two zones give S = 4 and
            // shares of 0.75 and 0.25.
            zone.rel = zone.n / S;
            zone.zonenwert = k;
            std::fprintf(log.get(), "\t%5.3f", zone.rel);
        }
        if (!(state_.zones.zone(z, 1).rel > 0.0))
            failWithEntry(diagnostics, exit_code::kFirstZoneEmpty,
                          "FATAL: Error in flow-travel-time grid: the first time zone of subbasin ", z,
                          " has no cells!");
        std::fputs("\n", log.get());
    }
    state_.zones.prefill();
}

// Switch 0 leaves before any lake grid is asked for, so a run without lakes does not need them.
// Otherwise the ponding grid is rescaled in place, which must happen only once per run.
void SoilModel::initLakeModel(const std::string& section) {
    const LakeModelSection lake =
        LakeModelSection::read(cursor, services.run.gridRegistry, section, LakeModelSection::kMethod);
    lakeSwitch_ = lake.lakeSwitch;
    if (lakeSwitch_ == 0) return;
    lakeMethod_ = lake.initializationMethod;
    grids_.lakeCodes = services.run.gridRegistry->entry(services.requireGrid("lake_codes")).grid;
    lake.checkInitializationMethod(diagnostics, section);
    Grid pondingTop = services.run.gridRegistry->entry(services.requireGrid("ponding_storage_top")).grid;
    (void)pondingTop;
    Grid maxPonding = services.run.gridRegistry->entry(services.requireGrid("max_ponding_storage")).grid;
    // [m] to [mm] on every cell with data, whatever its subbasin code; a grid
    // of the default value holds only the catchment's columns.
    forEachHeldCell(maxPonding, 1, services.run.nrows, services.run.ncols, [&](int r, int c) {
        // Nodata cells are left out because a scaled nodata value would no longer be recognised as
        // one. A depth of 0.5 m becomes 500 mm.
        if (maxPonding[r][c] > services.run.nodata) maxPonding[r][c] *= 1000.0;
    });
    // Must follow the conversion above, as the division by 1000 turns the millimetres back into
    // metres: a surface at 400 m with 2500 mm of ponding gets its bottom at 397.5 m.
    if (lakeMethod_ == 2 && elevationModel) {
        // The lake bottom lies below the water surface of the elevation model.
        // Cells of a subbasin are catchment cells (checkCells), which every grid holds.
        for (int r = 1; r <= services.run.nrows; ++r) {
            const HeldRow subbasins(grids_.subbasinCodes, r, services.run.ncols, services.run.nodata);
            // The subbasin test stands first so that the lake and ponding grids are read only at
            // cells they hold. Lake code 0 counts as a lake cell too.
            for (int c = 1; c <= services.run.ncols; ++c)
                if (subbasins[c] > services.run.nodata && grids_.lakeCodes[r][c] >= 0.0 &&
                    maxPonding[r][c] > services.run.nodata)
                    elevationModel[r][c] -= maxPonding[r][c] / 1000.0;
        }
    }
}
