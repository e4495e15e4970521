// The grid files without a header of their own, through the grid reader: a
// record of a netCDF variable and a GIF radar image, each copied or
// resampled onto the model grid by the part's raster georeference. The first
// byte chooses how the file is read, the rest is the file ("raster.bin"):
//   bit 0     name it as the netCDF variable "raster.bin<precipitation>t"
//             (otherwise as it stands; the format is recognised by content)
//   bits 1-2  the record t (0 to 3)
//   bit 3     georeference of another raster: cells of 50 m whose
//             lower-left corner (GIF) or south-western cell centre (netCDF)
//             lies at (1000, 2000); otherwise the model's own geometry (GIF:
//             cells of 100 m from the model's corner)
//   bit 4     the zone grid masks the cells outside the catchment
//   bit 5     fill nodata holes from the nearest data
//   bit 6     a grid of codes (read as the land use): a resampled record
//             takes the code under each model cell's centre
// The model grid is the toy catchment's: 6 x 5 cells of 100 m at (1000, 2000).
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/grids/grid_reader.h"
#include "framework/run/ctrl_c_handler.h"
#include "fuzz_support.h"
#include "toy_grid_part.h"

namespace {

constexpr double kModelGeometryMark = 9999.0;  // netCDF: the record has the model's geometry

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned options = data[0];
    korvo_fuzz::FreshDirectory directory("grid_raster");
    korvo_fuzz::writeBytes("raster.bin", korvo_fuzz::asText(data + 1, size - 1));
    setGridOpenRetryPause(0);
    korvo_fuzz::QuietDiagnostics diag;
    {
        korvo_fuzz::GridReadingPart reading(diag.get());
        const bool netcdf = (options & 1) != 0;
        const bool other = (options & 8) != 0;
        const std::string name =
            netcdf ? "raster.bin<precipitation>" + std::to_string((options >> 1) & 3) : std::string("raster.bin");
        const Grid mask = (options & 16) ? reading.zone : nullptr;
        if (other)
            reading.part.services.setRasterGeoreference(netcdf ? 1025 : 1000, netcdf ? 2025 : 2000, 50, mask);
        else if (netcdf)
            reading.part.services.setRasterGeoreference(kModelGeometryMark, kModelGeometryMark, kModelGeometryMark,
                                                        mask);
        else
            reading.part.services.setRasterGeoreference(1000, 2000, 100, mask);
        int code = 0;
        try {
            GridReadOptions read = GridReadOptions::newGrid();
            read.fill = (options & 32) ? HoleFill::Nearest : HoleFill::None;
            read.verbose = true;
            if (options & 64) read.gridName = "landuse";
            reading.part.services.readGrid(name, reading.grid, read);
        } catch (int thrown) {
            code = thrown;  // a file that the reader refuses: its FATAL entry and exit code
        }
        korvo_fuzz::noteOutcome(code);
    }
    restoreDefaultCtrlC();
    return 0;
}
