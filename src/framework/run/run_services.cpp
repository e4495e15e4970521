/*
 * Fills the shared run record from the control file's hand-over and answers geometry and catchment
 * questions from it. takeHandOver copies settings, registry, zone tables and model grid in one go;
 * gridGeometry then repacks the fields on each call, so the catchment functions follow the
 * record's present values. The rank comes from instances, which neither take function sets.
 */
#include "framework/run/run_services.h"

#include "framework/grids/grid_registry.h"

ModelGridGeometry RunServices::gridGeometry() const {
    ModelGridGeometry model;
    model.ncols = ncols;
    model.nrows = nrows;
    model.firstRow = firstRow;
    model.lastRow = lastRow;
    model.xll = xll;
    model.yll = yll;
    model.cellsize = cellsize;
    model.nodata = nodata;
    model.rowRange = zoneTables.rowRange;
    model.relCellArea = zoneTables.relCellArea;
    model.rank = instances.rank;
    return model;
}

void RunServices::takeConstructionSettings(const HandOverSettings& settings) {
    output.WriteAsciiGrids = settings.WriteAsciiGrids;
    output.WriteDoubleGrids = settings.WriteDoubleGrids;
    output.WriteNetcdfGrids = settings.WriteNetcdfGrids;
    output.InitialStateDirectory = settings.InitialStateDirectory;
    output.DefaultOutputDirectory = settings.DefaultOutputDirectory;
}

void RunServices::takeHandOver(const HandOverSettings& settings) {
    takeConstructionSettings(settings);
    output.listCount = settings.outputListCount;
    output.list = settings.outputList;
    // The count goes into the handed-over list itself, since the record shares that list instead
    // of copying it.
    if (output.list) output.list[0] = output.listCount;
    gridRegistry = settings.gridRegistry;
    zoneTables = settings.zoneTables;
    ncols = settings.ncols;
    nrows = settings.nrows;
    firstRow = settings.firstRow;
    lastRow = settings.lastRow;
    xll = settings.xll;
    yll = settings.yll;
    cellsize = settings.cellsize;
    nodata = settings.nodata;
    // Has to follow the copy of zoneTables above, which would overwrite it; null without a
    // registry.
    zoneTables.relCellArea = gridRegistry ? gridRegistry->optional("RelCellArea") : nullptr;
}

ColumnRange catchmentColumns(const RunServices& run, int row) { return catchmentColumns(run.gridGeometry(), row); }

ZoneGridRow zoneGridRow(const RunServices& run, int row) { return zoneGridRow(run.gridRegistry, row, run.nodata); }

bool insideZoneGrid(const RunServices& run, int row, int column) { return zoneGridRow(run, row).inside(column); }
