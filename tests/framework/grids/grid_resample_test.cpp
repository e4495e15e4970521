#include "framework/grids/grid_resample.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

// A grid in one vector, rows and columns from 1, filled row by row from the north.
class TestGrid {
public:
    TestGrid(int nrows, int ncols, const std::vector<double>& values = {})
        : ncols_(ncols),
          values_(static_cast<std::size_t>((nrows + 1) * (ncols + 1)), 0.0),
          rows_(static_cast<std::size_t>(nrows + 1)) {
        for (int r = 0; r <= nrows; ++r)
            rows_[static_cast<std::size_t>(r)] = &values_[static_cast<std::size_t>(r * (ncols + 1))];
        for (std::size_t i = 0; i < values.size(); ++i)
            rows_[i / static_cast<std::size_t>(ncols) + 1][i % static_cast<std::size_t>(ncols) + 1] = values[i];
    }
    Grid rows() { return rows_.data(); }
    std::vector<double> cells() const {
        std::vector<double> result;
        for (std::size_t r = 1; r < rows_.size(); ++r)
            for (int c = 1; c <= ncols_; ++c) result.push_back(rows_[r][c]);
        return result;
    }

private:
    int ncols_;
    std::vector<double> values_;
    std::vector<double*> rows_;
};

GridGeometry geometry(int ncols, int nrows, double xll, double yll, double cellsize, double nodata = -9999) {
    return GridGeometry{ncols, nrows, xll, yll, cellsize, nodata};
}

void expectCells(const std::vector<double>& actual, const std::vector<double>& expected, const char* what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-12) << what << " cell " << i;
}

}  // namespace

// Source: 2 x 2 cells of 2 m from (0, 0), centres at x, y = 1 and 3:
//   1 2   (north)
//   3 4
// Target: 4 x 4 cells of 1 m from (0, 0), centres at 0.5, 1.5, 2.5, 3.5.
TEST(ResampleBilinear, SamplesEveryTargetCellAtItsCentre) {
    TestGrid source(2, 2, {1, 2, 3, 4});
    TestGrid target(4, 4);
    resampleBilinear(source.rows(), geometry(2, 2, 0, 0, 2), target.rows(), geometry(4, 4, 0, 0, 1), nullptr);
    // Along x between the centres 1 and 3: t = 0.25 at 1.5, 0.75 at 2.5; held beyond.
    // South row: 3 + t, north row: 1 + t; along y likewise from the south row.
    expectCells(target.cells(),
                {1, 1.25, 1.75, 2,      //
                 1.5, 1.75, 2.25, 2.5,  //
                 2.5, 2.75, 3.25, 3.5,  //
                 3, 3.25, 3.75, 4},
                "centres");

    // One target cell over the whole source: its centre (2, 2) is the mean.
    TestGrid single(1, 1);
    resampleBilinear(source.rows(), geometry(2, 2, 0, 0, 2), single.rows(), geometry(1, 1, 0, 0, 4), nullptr);
    EXPECT_DOUBLE_EQ(single.cells()[0], 2.5);
}

TEST(ResampleBilinear, MissingValuesAndMask) {
    struct Case {
        const char* what;
        std::vector<double> source;
        double sourceNodata;
        std::vector<double> mask;  // empty: none
        std::vector<double> expected;
    };
    const std::vector<double> hole = {1, 2, 3, -1};
    const Case cases[] = {
        // A 3 x 3 source of 1 m cells resampled onto itself: every value stays,
        // the missing one becomes the target nodata, no neighbour is lost.
        {"file nodata -1", {1, 2, 3, 4, -1, 6, 7, 8, 9}, -1, {}, {1, 2, 3, 4, -7777, 6, 7, 8, 9}},
        {"values at or below -9999 and NaN",
         {1, -9999, 3, 4, -10000, 6, 7, 8, std::numeric_limits<double>::quiet_NaN()},
         -1,
         {},
         {1, -7777, 3, 4, -7777, 6, 7, 8, -7777}},
        {"mask keeps its nodata",
         {1, 2, 3, 4, 5, 6, 7, 8, 9},
         -1,
         {1, -9999, 1, 1, 1, -10000, 1, 1, 1},
         {1, -9999, 3, 4, 5, -10000, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        TestGrid source(3, 3, c.source);
        TestGrid mask(3, 3, c.mask);
        TestGrid target(3, 3);
        const GridGeometry same = geometry(3, 3, 10, 20, 1, c.sourceNodata);
        resampleBilinear(source.rows(), same, target.rows(), geometry(3, 3, 10, 20, 1, -7777),
                         c.mask.empty() ? nullptr : mask.rows());
        const std::vector<double> values = target.cells();
        for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i], c.expected[i]) << c.what << " cell " << i;
    }

    // Between cell centres a missing neighbour spoils the cell: the 2 x 2
    // source with a missing south-eastern cell, sampled half way.
    TestGrid source(2, 2, hole);
    TestGrid target(1, 1);
    resampleBilinear(source.rows(), geometry(2, 2, 0, 0, 2, -1), target.rows(), geometry(1, 1, 1.5, 1.5, 1), nullptr);
    EXPECT_EQ(target.cells()[0], -9999);
}

// A source that covers only part of the target: cells whose centre lies
// outside its extent are nodata, never a copy of the edge values.
TEST(ResampleBilinear, CellsOutsideTheSourceAreNodata) {
    TestGrid source(2, 2, {1, 2, 3, 4});
    TestGrid target(2, 4);
    // Target cells of 2 m from (-2, 0): centres at x = -1, 1, 3, 5; the source spans x 0..4.
    const GridGeometry sourceGeometry = geometry(2, 2, 0, 0, 2);
    const GridGeometry targetGeometry = geometry(4, 2, -2, 0, 2);
    resampleBilinear(source.rows(), sourceGeometry, target.rows(), targetGeometry, nullptr);
    expectCells(target.cells(), {-9999, 1, 2, -9999, -9999, 3, 4, -9999}, "partly covered");
    EXPECT_FALSE(coversCellCentre(sourceGeometry, targetGeometry, 1, 1));
    EXPECT_TRUE(coversCellCentre(sourceGeometry, targetGeometry, 2, 3));
}
