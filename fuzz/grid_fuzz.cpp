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
//   bit 7     a grid of codes (read as the land use): another geometry
//             takes the code under each model cell's centre
// The model grid is the toy catchment's: 6 x 5 cells of 100 m at (1000, 2000).
#include <cstddef>
#include <cstdint>

#include "framework/grids/grid_reader.h"
#include "framework/run/ctrl_c_handler.h"
#include "fuzz_support.h"
#include "toy_grid_part.h"

using korvo_fuzz::GridReadingPart;
using korvo_fuzz::kColumns;
using korvo_fuzz::kRows;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned options = data[0];
    korvo_fuzz::FreshDirectory directory("grid");
    korvo_fuzz::writeBytes("grid.bin", korvo_fuzz::asText(data + 1, size - 1));
    setGridOpenRetryPause(0);
    korvo_fuzz::QuietDiagnostics diag;
    {
        GridReadingPart reading(diag.get());
        const HoleFill fill = GridReadOptions::fillOfCode(static_cast<int>(options & 3));  // 3: none
        const bool reportFill = (options & 4) != 0;
        const bool ownRows = (options & 16) != 0;
        const bool allocate = !ownRows && (options & 64) != 0;
        int code = 0;
        try {
            if (options & 8) {
                reading.part.services.readStack("grid.bin", reading.stack);
            } else {
                if (ownRows) {
                    reading.part.services.run.firstRow = 2;
                    reading.part.services.run.lastRow = 4;
                }
                if (!allocate) reading.grid = reading.part.matrix(1, kRows, 1, kColumns, kRows);
                GridReadOptions read;
                read.fill = fill;
                read.allocate = allocate;
                read.verbose = true;
                read.fillValue = 0.5;
                read.reportFill = reportFill;
                read.readAll = !ownRows;
                read.halo = (options & 32) != 0;
                if (options & 128) read.gridName = "landuse";
                reading.part.services.readGrid("grid.bin", reading.grid, read);
            }
        } catch (int thrown) {
            code = thrown;  // a file that the reader refuses: its FATAL entry and exit code
        }
        korvo_fuzz::noteOutcome(code);
    }
    restoreDefaultCtrlC();
    return 0;
}
