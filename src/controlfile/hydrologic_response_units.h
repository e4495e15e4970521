// Spin-up settings and hydrologic response units (HRUs): groups of catchment
// cells with equal properties, each represented by one master cell, so that a
// spin-up can run once per group instead of once per cell. The optional
// section "[SpinUp]":
//
//   [SpinUp]
//   1      spin-up switch (0: nothing more is read)
//   0      temperature pre-spin-up
//   3      repeat count
//   2      number of classification grids (0: the grid "HydrologicResponseUnits" gives the HRUs)
//   elevation   100   linear   grid name, class width, spacing ("sqrt": classes of the square root)
//   slope_angle 5     linear
//
// Without classification grids the standard grid "HydrologicResponseUnits"
// is renumbered 1, 2, ... in the order in which its values first appear and
// "MasterHydrologicResponseUnits" marks the master cells. With them every
// cell's class floor(value / width) of each grid, in order, forms its key;
// "All_HydrologicResponseUnits" holds the HRU number of every cell and
// "Master_HydrologicResponseUnits" marks the master cells. Master grids hold
// the HRU number at master cells and nodata elsewhere. The created grids are
// written once, next to their source (".intern.hru", ".intern.hruall",
// ".intern.hrumaster"), and counted among the reader's grids.
#ifndef KORVO_CONTROLFILE_HYDROLOGIC_RESPONSE_UNITS_H
#define KORVO_CONTROLFILE_HYDROLOGIC_RESPONSE_UNITS_H

#include <string>
#include <vector>

class ControlFileCursor;
class PartServices;

constexpr double kHighestHruClass = 9999.0;  // per classification grid

struct HruRecord {
    int number = 0;   // 1, 2, ... in the order of first appearance
    std::string key;  // the value ("%0.lf") or the classes ("%04.0lf'" per grid)
    int row = 0;      // master cell: the HRU's first own cell in row order
    int column = 0;
};

struct SpinUpSettings {
    int spinUpSwitch = 0;
    int preSpinUp = 0;  // temperature pre-spin-up flag
    int repeatCount = 0;
    std::vector<HruRecord> hrus;
};

// Reopens the reader's intern file (cursor.fileName()) and reads
// "[SpinUp]"; without it, or with switch 0, everything stays 0 and no HRU is
// made. Otherwise builds the HRUs of the reader's own cells (rows
// firstRow..lastRow, cells of the zone grid and, when "MPIRegions" exists, of
// this instance) and, in instance 0, writes the result grids. The intern
// file is closed again.
// Failures: 28 the file cannot be opened, 11 closed; 17 a missing or invalid
// value; 33 a classification grid that does not exist; 1030 no grid
// "HydrologicResponseUnits"; 1031 a class above 9999; 12 no free grid-table
// entry.
void readSpinUpSettings(PartServices& services, ControlFileCursor& cursor, SpinUpSettings& settings,
                        int& readerGridCount);

#endif
