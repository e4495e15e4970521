// A list of river cells exchanged between parallel instances: the cells of one
// instance's region that lie on links another instance computes, or the
// reverse. The control-file reader keeps two such lists (parallel_regions.h);
// a run of one instance exchanges nothing, so they stay empty.
#ifndef KORVO_CONTROLFILE_CELL_LIST_H
#define KORVO_CONTROLFILE_CELL_LIST_H

#include <vector>

#include "controlfile/river_link.h"

class CellList {
public:
    std::vector<RiverLinkCell> cells;
};

#endif
