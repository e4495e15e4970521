// The temperatures of the last day, one grid per time step: the snow-canopy
// model takes a cell's daily mean from it. Holds at most `capacity` grids
// (1440 / step minutes, at least one, so a step of a day or longer keeps
// its own); pushing one more drops the oldest.
#ifndef KORVO_EVAPORATION_GRID_STACK_H
#define KORVO_EVAPORATION_GRID_STACK_H

#include <vector>

#include "framework/grids/grid.h"

class ModelCells;

class GridStack {
public:
    // A stack of grids of rows 1..rows and columns 1..columns.
    GridStack(int capacity, int rows, int columns);

    // The capacity for a time step [min]: (int)(1440 / minutes), at least 1.
    static int capacityOfStep(double stepMinutes);

    // Copies the model cells of `grid` (other cells hold 0) as the newest
    // entry; the oldest is dropped beyond the capacity.
    void push(Grid grid, const ModelCells& cells);
    // Mean of the cell over the held grids; 0 while none is held.
    double averageCell(int row, int col) const;

    int count() const { return count_; }
    int capacity() const { return capacity_; }

private:
    int capacity_;
    int columns_;
    std::vector<std::vector<double>> grids_;  // ring of flat grids, row-major from row 1
    int newest_ = -1;
    int count_ = 0;
};

#endif
