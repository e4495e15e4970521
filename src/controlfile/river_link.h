// River links of the parallel-region set-up: a river link is a chain of river
// cells (cells of the grid "river_links" with the same link number) that one
// instance must compute as a whole, because the water runs from cell to cell
// down the chain within a time step.
#ifndef KORVO_CONTROLFILE_RIVER_LINK_H
#define KORVO_CONTROLFILE_RIVER_LINK_H

#include <vector>

// One river cell.
struct RiverLinkCell {
    RiverLinkCell(int row, int column, double elevation, int link)
        : row(row), column(column), link(link), elevation(elevation) {}

    // Cells run by link number, and within a link from the highest to the
    // lowest elevation (downstream).
    static bool isBefore(const RiverLinkCell& a, const RiverLinkCell& b) {
        return a.link < b.link || (a.link == b.link && a.elevation > b.elevation);
    }

    int row = 0;  // 1-based grid position
    int column = 0;
    int link = 0;            // link number: integer part of the "river_links" value
    int regionInstance = 0;  // instance whose region ("MPIRegions") holds the cell
    int ownerInstance = 0;   // instance that computes the cell's link
    double elevation = 0.0;  // elevation model at the cell [m]
    int position = 0;        // 0-based position within the link, downstream
};

class RiverLink {
public:
    RiverLink(int linkNumber, int ownerInstance) : linkNumber(linkNumber), ownerInstance(ownerInstance) {}
    virtual ~RiverLink() = default;

    // Replaces the cells; the count follows the new cells.
    virtual void setCells(const std::vector<RiverLinkCell>& newCells);
    virtual std::vector<RiverLinkCell>& getCells();
    // The last (lowest) cell, or none while the link has no cell.
    virtual const RiverLinkCell* getLastCell() const;
    // Appends a copy of the cell and counts it.
    virtual void appendCell(const RiverLinkCell& cell);

    int linkNumber = 0;
    int ownerInstance = 0;
    int cellCount = 0;

private:
    std::vector<RiverLinkCell> cells_;
};

#endif
