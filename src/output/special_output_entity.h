// One entity of a point-output file: the values of one grid (or one level of
// a layered grid) at a list of points, each point a column of the table.
//   entity { ID = temperature; Symbol = T; Xcoords = 602873 601615;
//            Ycoords = 5200509 5202468; Level = 1 1; }
#ifndef KORVO_OUTPUT_SPECIAL_OUTPUT_ENTITY_H
#define KORVO_OUTPUT_SPECIAL_OUTPUT_ENTITY_H

#include <string>
#include <vector>

#include "framework/grids/grid.h"

class PartServices;
class RuleItems;
struct GridTableEntry;

class SpecialOutputEntity {
public:
    // Reads the entity's items from its block text: "ID" (the grid name) and
    // "Symbol" (its label in the header) are required, "Xcoords" and
    // "Ycoords" [m] list the points, "Level" (optional) one level per point.
    // The point lies in the cell of column ceil((x - xll) / cellsize) and row
    // nrows - floor((y - yll) / cellsize) of the part's grid. A grid name
    // without grid-table entry gets a WARNING: its columns hold -9999.
    // Failures: 1006 X and Y counts differ, 1007 levels count differs, 1008
    // a point outside the grid, 1009 a level below 1 or above the layers of
    // the grid; a missing item: the exit code of `items`.
    SpecialOutputEntity(const std::string& text, const RuleItems& items, const PartServices& services, Grid mpiRegions);

    int pointCount() const { return static_cast<int>(points_.size()); }
    // "\t<Symbol>/<column>/<row>[/<level>]" per point.
    std::string cellHeader() const;
    // "\t<Symbol>/<x>/<y>[/<level>]" per point.
    std::string coordinateHeader() const;
    // The current values at the points into values[0..pointCount-1]: -9999
    // for a point without grid or outside the part's own cells.
    void collectValues(double* values) const;

    const std::string& gridName() const { return id_; }

private:
    struct Point {
        double x = 0.0, y = 0.0;
        int column = 0, row = 0;
        int level = 0;     // 0: the entity has no levels
        bool own = false;  // the cell is one of the part's own cells
    };
    [[noreturn]] void fail(int code, const std::string& message) const;

    std::string id_;
    std::string symbol_;
    bool hasLevels_ = false;
    std::vector<Point> points_;
    const GridTableEntry* entry_ = nullptr;  // the grid's entry; none when not registered
    const PartServices& services_;
};

#endif
