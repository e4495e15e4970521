// How a grid file is read (GridReadOptions) and in which format grids and
// stacks are written (GridWriteFormat).
#ifndef KORVO_FRAMEWORK_GRID_FILE_OPTIONS_H
#define KORVO_FRAMEWORK_GRID_FILE_OPTIONS_H

#include <string>

#include "framework/grids/grid_reader.h"
#include "framework/run/part_settings.h"

// What the catchment cells that a grid file leaves without data get.
enum class HoleFill {
    None,     // they stay nodata
    Nearest,  // the nearest cell with data (with reportFill; otherwise fillValue)
    Value,    // fillValue
};

// The options of one grid read; the defaults read the whole file into the
// rows `grid` already holds, without filling.
struct GridReadOptions {
    HoleFill fill = HoleFill::None;
    // A new grid preset with nodata; otherwise `grid` must hold the rows read.
    bool allocate = false;
    // Entries naming the file and the module, and the filling.
    bool verbose = false;
    // What a hole gets with HoleFill::Value, or HoleFill::Nearest without reportFill.
    double fillValue = 0.0;
    // HoleFill::Nearest reports each hole in the model log; a hole without
    // data within 10 cells ends the run.
    bool reportFill = false;
    // Off: a regular binary file read without filling is read for the own
    // rows (firstRow..lastRow) only.
    bool readAll = true;
    // With the own rows only: one row more on each side.
    bool halo = false;
    // The grid's name in the grid table, or empty: a grid of codes
    // (codesHeldBy) of another geometry takes the code under each model
    // cell's centre instead of the bilinear mean, and the warning of the
    // resampling names the grid.
    std::string gridName;

    // The filling of a control-file fill code: 0 none, 1 nearest, 2 value.
    static HoleFill fillOfCode(int code) {
        return code == 1 ? HoleFill::Nearest : code == 2 ? HoleFill::Value : HoleFill::None;
    }
    // A new grid of the file, nothing filled.
    static GridReadOptions newGrid() {
        GridReadOptions options;
        options.allocate = true;
        return options;
    }
};

// The format of a written grid or stack file: text, binary (double or float
// values) or a record of a netCDF variable (double or float values).
struct GridWriteFormat {
    GridFileFormat file = GridFileFormat::BinaryFloat;  // Text, BinaryDouble, BinaryFloat or Netcdf
    bool doublePrecision = false;                       // values as 8-byte doubles

    static GridWriteFormat text() { return {GridFileFormat::Text, false}; }
    static GridWriteFormat binary(bool doublePrecision) {
        return {doublePrecision ? GridFileFormat::BinaryDouble : GridFileFormat::BinaryFloat, doublePrecision};
    }
    static GridWriteFormat netcdf(bool doublePrecision) { return {GridFileFormat::Netcdf, doublePrecision}; }
    // The run's output format: netCDF before text before binary double
    // before binary float; netCDF values are doubles with WriteDoubleGrids.
    static GridWriteFormat of(const OutputSettings& output) {
        if (output.WriteNetcdfGrids) return netcdf(output.WriteDoubleGrids);
        if (output.WriteAsciiGrids) return text();
        return binary(output.WriteDoubleGrids);
    }
};

#endif
