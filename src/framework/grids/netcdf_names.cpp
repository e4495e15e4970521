/*
 * Derives netCDF file and variable names from a grid's file name by plain text editing, without
 * touching the disk.
 */
#include "framework/grids/netcdf_names.h"

#include <algorithm>

std::string deriveNetcdfFileName(const std::string& gridFileName) { return gridFileName + ".nc"; }

std::string deriveNetcdfVariableName(const std::string& gridFileName) {
    const std::size_t slash = gridFileName.find_last_of("/\\");
    std::string name = slash == std::string::npos ? gridFileName : gridFileName.substr(slash + 1);
    // Follows the directory cut, so dots in directories don't matter.
    name = name.substr(0, name.find('.'));
    name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == '_' || c == '-'; }), name.end());
    return name;
}
