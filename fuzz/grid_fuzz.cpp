// The grid and stack reader: format recognition, text, binary double and
// float grids, resampling of a grid of another geometry and the filling of
// nodata holes. The first byte chooses how the file is read, the rest is the
// file:
//   bits 0-1  fill mode (0 none, 1 nearest data, 2 fill value; 3 counts as 0)
//   bit 2     report every filled cell (a hole without data nearby is fatal)
//   bit 3     read it as a stack instead of a grid
//   bit 4     read only the rows 2 to 4 of this instance into a given grid
//   bit 5     with bit 4: one row more on each side (halo)
//   bit 6     into a new grid (otherwise into a given grid of every row)
// The model grid is the toy catchment's: 6 x 5 cells of 100 m at (1000, 2000).
#include <cstddef>
#include <cstdint>

#include "framework/ctrl_c_handler.h"
#include "framework/grid_reader.h"
#include "framework/grid_table_entry.h"
#include "framework/modelobject.h"
#include "fuzz_support.h"

namespace {

constexpr int kRows = 5;
constexpr int kColumns = 6;

// Subbasins 7 and 12 of the toy catchment; 0 marks cells outside it.
constexpr double kZones[kRows][kColumns] = {{0, 12, 12, 12, 0, 0},
                                            {12, 12, 12, 7, 7, 0},
                                            {0, 12, 7, 7, 7, 7},
                                            {0, 0, 7, 7, 7, 0},
                                            {0, 0, 0, 0, 0, 0}};

// A model part of the toy geometry with its zone grid; frees what it holds.
struct GridReadingPart {
    explicit GridReadingPart(DiagnosticsStream* diagnostics) : part(diagnostics, "") {
        part.moduleName = "fuzz";
        part.ncols = kColumns;
        part.nrows = kRows;
        part.firstRow = 1;
        part.lastRow = kRows;
        part.xll = 1000;
        part.yll = 2000;
        part.cellsize = 100;
        part.nodata = -9999;
        part.InitialStateDirectory = "";
        part.gridTable = table.entries();
        zone = part.matrix(1, kRows, 1, kColumns, kRows);
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kColumns; ++c) zone[r][c] = kZones[r - 1][c - 1] > 0 ? kZones[r - 1][c - 1] : -9999;
        table[1].grid = zone;
        table[1].gridName = "zone";
        table[1].fileName = "zones.asc";
    }
    ~GridReadingPart() {
        if (grid) part.freeMatrix(grid, 1, kRows, 1, kColumns);
        if (stack) part.freeMatrix3d(stack, 1, kRows);
        table[1].grid = nullptr;
        part.freeMatrix(zone, 1, kRows, 1, kColumns);
    }

    GridTable table;
    modelobject part;
    Grid zone = nullptr;
    Grid grid = nullptr;
    Stack stack = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned options = data[0];
    korvo_fuzz::FreshDirectory directory("grid");
    korvo_fuzz::writeBytes("grid.bin", korvo_fuzz::asText(data + 1, size - 1));
    setGridOpenRetryPause(0);
    korvo_fuzz::QuietDiagnostics diag;
    {
        GridReadingPart reading(diag.get());
        const int fillMode = (options & 3) == 3 ? 0 : static_cast<int>(options & 3);
        const bool reportFill = (options & 4) != 0;
        const bool ownRows = (options & 16) != 0;
        const bool allocate = !ownRows && (options & 64) != 0;
        int code = 0;
        try {
            if (options & 8) {
                reading.part.readStack("grid.bin", reading.stack, true);
            } else {
                if (ownRows) {
                    reading.part.firstRow = 2;
                    reading.part.lastRow = 4;
                }
                if (!allocate) reading.grid = reading.part.matrix(1, kRows, 1, kColumns, kRows);
                reading.part.readGrid("grid.bin", reading.grid, fillMode, allocate, true, 0.5, reportFill, !ownRows,
                                      false, (options & 32) != 0);
            }
        } catch (int thrown) {
            code = thrown;  // a file that the reader refuses: its FATAL entry and exit code
        }
        korvo_fuzz::noteOutcome(code);
    }
    restoreDefaultCtrlC();
    return 0;
}
