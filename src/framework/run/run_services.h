// What every part of a run shares: the model grid (geometry and zone
// tables), the grid registry, the output settings and the instances of the
// run. The application builds one record from the control file's hand-over
// and hands it to every part it creates (HandOverSettings::runServices);
// the control-file reader fills a record of its own while it reads, and a
// part built without the application's record (in a test) gets one of its
// own from the hand-over it is given. Only the record's owner writes it:
// the parts read it.
#ifndef KORVO_FRAMEWORK_RUN_SERVICES_H
#define KORVO_FRAMEWORK_RUN_SERVICES_H

#include "framework/grids/catchment_cells.h"
#include "framework/grids/model_grid_geometry.h"
#include "framework/output/zone_tables.h"
#include "framework/run/hand_over_settings.h"
#include "framework/run/part_settings.h"

class GridRegistry;

struct RunServices {
    // The write flags and the two directories of the hand-over.
    void takeConstructionSettings(const HandOverSettings& settings);
    // The construction settings and the output list (its element 0
    // receives the count), the grid registry, the zone and region tables,
    // the geometry and zoneTables.relCellArea (the grid "RelCellArea" when
    // registered).
    void takeHandOver(const HandOverSettings& settings);

    // The model grid as the record holds it.
    ModelGridGeometry gridGeometry() const;

    // The model grid.
    int ncols = 0;
    int nrows = 0;
    int firstRow = 0;  // own rows (the whole grid in a single instance)
    int lastRow = 0;
    double xll = 0.0;
    double yll = 0.0;
    double cellsize = 0.0;
    double nodata = 0.0;
    ZoneTables zoneTables;
    // The settings handed over.
    OutputSettings output;
    Instances instances;
    GridRegistry* gridRegistry = nullptr;  // the application's grid table
};

// The catchment cells (catchment_cells.h) of the record's model grid and
// zone grid.
ColumnRange catchmentColumns(const RunServices& run, int row);
ZoneGridRow zoneGridRow(const RunServices& run, int row);
bool insideZoneGrid(const RunServices& run, int row, int column);

#endif
