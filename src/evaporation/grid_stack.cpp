/*
 * Keeps the newest grids in a ring of flat arrays and averages a cell over those held. Each push
 * moves the newest slot on and overwrites it, so a full ring loses its oldest grid. Pushing and
 * averaging turn 1-based rows and columns into the same row-major index.
 */
#include "evaporation/grid_stack.h"

#include <algorithm>
#include <cstddef>

#include "framework/grids/model_cells.h"

GridStack::GridStack(int capacity, int rows, int columns)
    : capacity_(std::max(1, capacity)),
      columns_(columns),
      grids_(static_cast<std::size_t>(capacity_),
             std::vector<double>(static_cast<std::size_t>(std::max(0, rows)) * static_cast<std::size_t>(columns))) {}

int GridStack::capacityOfStep(double stepMinutes) {
    if (!(stepMinutes > 0.0) || stepMinutes >= 1440.0) return 1;
    return std::max(1, static_cast<int>(1440.0 / stepMinutes));
}

void GridStack::push(Grid grid, const ModelCells& cells) {
    newest_ = (newest_ + 1) % capacity_;
    std::vector<double>& target = grids_[static_cast<std::size_t>(newest_)];
    std::fill(target.begin(), target.end(), 0.0);
    cells.forEach([&](int row, int col) {
        target[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns_) +
               static_cast<std::size_t>(col - 1)] = grid[row][col];
    });
    count_ = std::min(count_ + 1, capacity_);
}

double GridStack::averageCell(int row, int col) const {
    if (count_ == 0) return 0.0;
    const std::size_t cell =
        static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(col - 1);
    double sum = 0.0;
    for (int i = 0; i < count_; ++i) {
        // Walks back from the newest slot. With a capacity of 4, slot 1 and i = 3 give (1 - 3 + 4)
        // % 4 = 2.
        const int slot = (newest_ - i + capacity_) % capacity_;
        sum += grids_[static_cast<std::size_t>(slot)][cell];
    }
    return sum / count_;
}
