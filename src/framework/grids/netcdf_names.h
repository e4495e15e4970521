// Names of the netCDF file and variable that take a grid written under a
// grid file name, and the parts of a netCDF input name
// "filename<varname>timestep".
#ifndef KORVO_FRAMEWORK_NETCDF_NAMES_H
#define KORVO_FRAMEWORK_NETCDF_NAMES_H

#include <string>

// The grid's file name with its directory, followed by ".nc"
// (out/soil.grd gives out/soil.grd.nc).
std::string deriveNetcdfFileName(const std::string& gridFileName);

// The grid's file name without its directory (up to the last "/" or "\"),
// cut before its first ".", without any "_" or "-" (out/soil_moist-1.grd
// gives soilmoist1).
std::string deriveNetcdfVariableName(const std::string& gridFileName);

#endif
