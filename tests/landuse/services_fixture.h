// What the land-use helpers work on, without a part: the services and intern
// file of InternFileReader (framework_test_support.h), whose diagnostics can
// be read back; grids are registered through the services.
#ifndef KORVO_TESTS_LANDUSE_SERVICES_FIXTURE_H
#define KORVO_TESTS_LANDUSE_SERVICES_FIXTURE_H

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

#include "framework/framework_test_support.h"
#include "framework/test_grid.h"

namespace korvo_test {

class ServicesFixture : public InternFileReader {
public:
    ServicesFixture() = default;
    explicit ServicesFixture(const std::string& content) : InternFileReader(content) {}
    // Frees and unregisters the grids of addGrid.
    ~ServicesFixture() {
        for (int index : gridIndices) {
            memory.freeMatrix(registry.entry(index).grid, 1, services.run.nrows, 1, services.run.ncols);
            services.unregisterGrid(index);
        }
    }

    // Registers a grid of rows 1..nrows with the given values (north first)
    // at `index`, write code 0.
    Grid addGrid(int index, const std::string& name, const std::string& fileName,
                 std::initializer_list<std::initializer_list<double>> rows) {
        Grid grid = memory.matrix(1, services.run.nrows, 1, services.run.ncols, services.run.nrows);
        services.registerGrid(index, fileName, grid, nullptr, 0, name, 0, 1, services.run.nrows);
        gridIndices.push_back(index);
        setGridRows(grid, rows);
        return grid;
    }

    std::vector<int> gridIndices;  // of addGrid
};

}  // namespace korvo_test

#endif
