// A list of river cells exchanged between parallel instances: the cells of one
// instance's region that lie on links another instance computes, or the
// reverse. The application hands two such lists to every model part; a run of
// one instance exchanges nothing, so they stay empty.
#ifndef KORVO_CONTROLFILE_CELL_LIST_H
#define KORVO_CONTROLFILE_CELL_LIST_H

#include <vector>

#include "controlfile/river_link.h"

class CellList {
public:
    std::vector<RiverLinkCell> cells;
};

#endif
