/*
 * Holds the state that one owner's grid file operations share, and takes the diagnostics stream
 * and owner name from its GridMemory at each call, so a later change there is seen here.
 */
#include "framework/grids/grid_files.h"

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/grids/grid_memory.h"
#include "framework/grids/netcdf_grid_reader.h"
#include "framework/grids/netcdf_grid_writer.h"

GridFiles::GridFiles(GridMemory& memory, const ModelGridGeometry& geometry, const OutputSettings& output)
    : memory_(memory), geometry_(geometry), output_(output) {}

// Defined here because the unique_ptr members need the complete netCDF reader and writer types,
// which the header only declares forward.
GridFiles::~GridFiles() = default;

DiagnosticsStream* GridFiles::diagnostics() const { return memory_.diagnostics; }

const std::string& GridFiles::ownerName() const { return memory_.moduleName; }

void GridFiles::writeError(const std::string& fileName, int code) const {
    failWithEntry(diagnostics(), exit_code::kWriteError, "FATAL: write error ", fileName, " ! (", code, ")");
}

void GridFiles::setRasterGeoreference(double x, double y, double cellsize, Grid mask) {
    rasterInput.x = x;
    rasterInput.y = y;
    rasterInput.cellsize = cellsize;
    rasterInput.mask = mask;
}

// Later calls return the same object, which was given the diagnostics stream the owner had at the
// first call.
NetcdfGridWriter& GridFiles::netcdfWriter() {
    if (!netcdfWriter_) netcdfWriter_ = std::make_unique<NetcdfGridWriter>(diagnostics());
    return *netcdfWriter_;
}

NetcdfGridReader& GridFiles::netcdfReader() {
    if (!netcdfReader_) netcdfReader_ = std::make_unique<NetcdfGridReader>(diagnostics());
    return *netcdfReader_;
}
