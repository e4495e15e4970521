// Which cells of the model grid belong to the catchment: the per-row column
// ranges of the zone grid and the zone grid's own nodata holes. Grid output
// uses them for masking, header statistics and the output aggregation.
#ifndef KORVO_FRAMEWORK_CATCHMENT_CELLS_H
#define KORVO_FRAMEWORK_CATCHMENT_CELLS_H

class GridRegistry;
struct ModelGridGeometry;

// Columns first..last of one row; empty when last < first.
struct ColumnRange {
    int first = 1;
    int last = 0;
};

// Columns of `row` inside the catchment: the row's range of valid columns,
// limited to 1..ncols; every column when the part has no row ranges yet;
// none for a row outside 1..nrows.
ColumnRange catchmentColumns(const ModelGridGeometry& model, int row);

// True when the zone grid (grid-table entry 1) holds a value greater than the
// model nodata value at the cell, or when no zone grid is registered.
bool insideZoneGrid(const GridRegistry* registry, int row, int column, double nodata);

// The zone grid's row, looked up once for testing the cells of one row:
// inside(column) is insideZoneGrid(part, row, column).
struct ZoneGridRow {
    bool all = true;                 // no zone grid: every cell
    const double* values = nullptr;  // the row, or none (no cell)
    double nodata = 0.0;
    bool inside(int column) const { return all || (values && values[column] > nodata); }
};
// The same from the grid registry (entry 1 the zone grid; no registry or no
// zone grid: every cell).
ZoneGridRow zoneGridRow(const GridRegistry* registry, int row, double nodata);

// A value counts as data when it is greater than the nodata value (NaN does not).
inline bool hasData(double value, double nodata) { return value > nodata; }

#endif
