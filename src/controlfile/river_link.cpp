/*
 * Holds a link's cells in the order given, without sorting, and counts them.
 */
#include "controlfile/river_link.h"

void RiverLink::setCells(const std::vector<RiverLinkCell>& newCells) {
    cells_ = newCells;
    cellCount = static_cast<int>(cells_.size());
}

// Resizing the vector through this reference leaves cellCount unchanged.
std::vector<RiverLinkCell>& RiverLink::getCells() { return cells_; }

const RiverLinkCell* RiverLink::getLastCell() const { return cells_.empty() ? nullptr : &cells_.back(); }

void RiverLink::appendCell(const RiverLinkCell& cell) {
    cells_.push_back(cell);
    ++cellCount;
}
