#include "framework/run/table_code_grid.h"

#include <cstddef>
#include <sstream>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/grids/catchment_cells.h"
#include "framework/grids/grid_reader.h"
#include "framework/run/part_services.h"
#include "framework/text/number_text.h"

const char kCodeCheckRule[] = "-----------------------------------------------------------------------";

namespace {

// Why a code grid holds a fraction when it was resampled from another cell
// size: each model cell then holds a mean of neighbouring codes.
std::string resampledCause(const PartServices& services, const std::string& fileName) {
    std::string path = fileName;
    prefixPath(services.run.output.InitialStateDirectory, path);
    const auto resampled = services.resampledGrids.find(path);
    if (resampled == services.resampledGrids.end()) return std::string();
    std::ostringstream text;
    text << "because the grid was resampled from its cell size " << resampled->second << " to the model's "
         << services.run.cellsize << ": a cell then holds a mean of neighbouring codes; give the grid of codes in the "
         << "cell size and extent of the zone grid\n";
    return text.str();
}

}  // namespace

void replaceCodesByPositions(PartServices& services, int gridIndex, const std::vector<int>& codes,
                             const CodeCheckTexts& texts, bool positiveCodesOnly) {
    DiagnosticsStream& diag = *services.diagnostics();
    GridTableEntry& entry = services.run.gridRegistry->entry(gridIndex);
    const Grid grid = entry.grid;
    const int count = static_cast<int>(codes.size()) - 1;
    const int nrows = services.run.nrows;
    const int ncols = services.run.ncols;

    // The codes as read: the replacement compares with these, so that a cell is
    // replaced at most once.
    std::vector<double> copy(static_cast<std::size_t>(nrows + 1) * (ncols + 1), services.run.nodata);
    auto copied = [&](int r, int c) -> double& { return copy[static_cast<std::size_t>(r) * (ncols + 1) + c]; };

    writeEntry(&diag, texts.checking);
    for (int r = 1; r <= nrows; ++r) {
        if (!grid || !grid[r]) continue;
        for (int c = 1; c <= ncols; ++c) {
            const double value = grid[r][c];
            copied(r, c) = value;
            if (!insideZoneGrid(services.run, r, c) || (positiveCodesOnly && !(value > 0.0))) continue;
            int code = 0;
            // A code with a fraction is no code: taking its integer part would
            // give the cell the parameters of another land use or soil.
            const bool whole = toWholeNumber(value, code);
            bool present = false;
            for (int j = 1; j <= count && whole && !present; ++j) present = codes[j] == code;
            if (present) continue;
            writeEntry(&diag, "FATAL: \n", kCodeCheckRule, "\n", texts.subject, " ", value, " in grid ", entry.fileName,
                       " (", entry.gridName, ")\n", (whole ? texts.missing : "is not a whole number \n"),
                       whole ? std::string() : resampledCause(services, entry.fileName), kCodeCheckRule, "\n\n");
            throw texts.exitCode;
        }
    }

    writeEntry(&diag, texts.replacing, entry.fileName);
    for (int j = 1; j <= count; ++j) {
        const int code = codes[j];
        // With positiveCodesOnly cells of 0 or less hold no code, whatever the table says.
        if (code == j || (positiveCodesOnly && code <= 0)) continue;
        writeEntry(&diag, code, " replaced by ", j, " ...");
        for (int r = 1; r <= nrows; ++r) {
            if (!grid || !grid[r]) continue;
            for (int c = 1; c <= ncols; ++c)
                if (copied(r, c) == code) grid[r][c] = j;
        }
    }
    // Written, the grid shows the codes again.
    entry.positionCodes = codes;
}
