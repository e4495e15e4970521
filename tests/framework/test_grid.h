// A small grid for tests, built from rows of values: rows and columns counted
// from 1 as in the model (row and column 0 exist but are not used).
#ifndef KORVO_TESTS_FRAMEWORK_TEST_GRID_H
#define KORVO_TESTS_FRAMEWORK_TEST_GRID_H

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "framework/grids/grid.h"

// Fills grid from rows of values (north first) into rows and columns from 1.
inline void setGridRows(Grid grid, std::initializer_list<std::initializer_list<double>> rows) {
    int r = 0;
    for (const auto& row : rows) {
        int c = 0;
        ++r;
        for (double value : row) grid[r][++c] = value;
    }
}

class TestGrid {
public:
    TestGrid(std::initializer_list<std::vector<double>> rows) {
        nrows_ = static_cast<int>(rows.size());
        for (const auto& row : rows) ncols_ = std::max(ncols_, static_cast<int>(row.size()));
        values_.assign(static_cast<std::size_t>(nrows_) + 1,
                       std::vector<double>(static_cast<std::size_t>(ncols_) + 1, 0.0));
        int r = 1;
        for (const auto& row : rows) {
            for (std::size_t c = 0; c < row.size(); ++c) values_[static_cast<std::size_t>(r)][c + 1] = row[c];
            ++r;
        }
        for (auto& row : values_) pointers_.push_back(row.data());
    }
    Grid grid() { return pointers_.data(); }
    int nrows() const { return nrows_; }
    int ncols() const { return ncols_; }

private:
    int nrows_ = 0;
    int ncols_ = 0;
    std::vector<std::vector<double>> values_;
    std::vector<double*> pointers_;
};

#endif
