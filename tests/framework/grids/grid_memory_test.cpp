#include "framework/grids/grid_memory.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

#include "framework/framework_test_support.h"

namespace {

// Rows of one chunk follow each other without a gap; separate chunks never do.
std::vector<int> chunkSizesByPointers(Grid grid, int firstRow, int lastRow, int lastColumn) {
    std::vector<int> sizes{1};
    for (int r = firstRow + 1; r <= lastRow; ++r) {
        if (grid[r] == grid[r - 1] + lastColumn + 1)
            ++sizes.back();
        else
            sizes.push_back(1);
    }
    return sizes;
}

bool allZero(Grid grid, int firstRow, int lastRow, int lastColumn) {
    for (int r = firstRow; r <= lastRow; ++r)
        for (int c = 0; c <= lastColumn; ++c)
            if (grid[r][c] != 0.0) return false;
    return true;
}

}  // namespace

TEST(Matrix, ThousandRowsComeInFourChunks) {
    GridMemory memory;
    Grid grid = memory.matrix(1, 1000, 1, 1000, 1000);
    EXPECT_EQ(grid[0], nullptr);
    EXPECT_EQ(chunkSizesByPointers(grid, 1, 1000, 1000), (std::vector<int>{523, 261, 130, 86}));
    EXPECT_TRUE(allZero(grid, 1, 1000, 1000));
    grid[1000][1000] = 5.0;                     // last cell exists
    memory.freeMatrix(grid, 1, 1000, 1, 1000);  // a wrong block pointer would abort under the sanitizer
}

// Chunks of about 2 MB or more (here 4.19 and 2.09 MB) start within the
// first 64 kB of a huge page, so that the system can back them with huge
// pages, and not all at the same place in it (the same cell of every grid
// would fall into the same cache sets); every chunk is zero when handed
// out, also when its memory was a grid's before, and every cell of it can be
// written.
TEST(Matrix, LargeChunksStartNearAHugePageAndComeZeroed) {
    GridMemory memory;
    std::vector<std::uintptr_t> offsets;
    for (int round = 0; round < 3; ++round) {
        Grid grid = memory.matrix(1, 1000, 1, 1000, 1000);
        EXPECT_TRUE(allZero(grid, 1, 1000, 1000)) << round;
#if defined(__linux__)
        for (int first : {1, 524}) {
            offsets.push_back(reinterpret_cast<std::uintptr_t>(grid[first]) % (std::uintptr_t{2} << 20));
            EXPECT_LT(offsets.back(), 65536u) << first;
        }
#endif
        for (int r = 1; r <= 1000; ++r)
            for (int c = 0; c <= 1000; ++c) grid[r][c] = r + c;
        memory.freeMatrix(grid, 1, 1000, 1, 1000);
    }
#if defined(__linux__)
    std::sort(offsets.begin(), offsets.end());
    EXPECT_EQ(std::unique(offsets.begin(), offsets.end()), offsets.end());
#endif
}

TEST(Matrix, ChunkPlans) {
    struct Case {
        int firstRow, lastRow, lastColumn;
        std::vector<std::pair<int, int>> chunks;
    };
    const Case cases[] = {
        {1, 1000, 1000, {{1, 523}, {524, 261}, {785, 130}, {915, 86}}},
        {1, 1, 100, {{1, 1}}},                // a single row is one block
        {1, 3, 2, {{1, 1}, {2, 1}, {3, 1}}},  // rows of 24 bytes: the halving reaches single rows
        {1, 100, 999, {{1, 65}, {66, 32}, {98, 3}}},
        {5, 4, 10, {}},  // no rows, no chunk
        {3, 3, 0, {{3, 1}}},
    };
    GridMemory memory;
    for (const Case& c : cases)
        EXPECT_EQ(memory.matrixChunks(c.firstRow, c.lastRow, c.lastColumn), c.chunks)
            << "rows " << c.firstRow << ".." << c.lastRow << " columns 0.." << c.lastColumn;
}

TEST(Matrix, PointerArrayCoversOwnRowsOnly) {
    GridMemory memory;
    Grid grid = memory.matrix(5, 8, 1, 4, 12);
    for (int r = 0; r <= 12; ++r) EXPECT_EQ(grid[r] != nullptr, r >= 5 && r <= 8) << "row " << r;
    EXPECT_TRUE(allZero(grid, 5, 8, 4));
    memory.freeMatrix(grid, 5, 8, 1, 4);
    memory.freeMatrix(nullptr, 5, 8, 1, 4);  // ignored
}

TEST(Matrix, PointerCountBelowLastRowStillHoldsEveryRow) {
    GridMemory memory;
    Grid grid = memory.matrix(1, 10, 1, 5, 3);
    for (int r = 1; r <= 10; ++r) grid[r][5] = r;  // out of bounds would be caught by the sanitizer
    EXPECT_EQ(grid[10][5], 10.0);
    memory.freeMatrix(grid, 1, 10, 1, 5);
}

TEST(Matrix, FailuresEndWithExitCodeOne) {
    CapturedDiagnostics diag;
    GridMemory memory(diag.stream());
    EXPECT_EQ(thrownCode([&] { memory.matrix(1, 2, 1, 300000000, 2); }), 1);
    EXPECT_EQ(diag.console(), "too long matrix rows\n");
    EXPECT_EQ(thrownCode([&] { memory.matrix(-1, 2, 1, 3, 2); }), 1);
    EXPECT_EQ(thrownCode([&] { memory.freeMatrix(reinterpret_cast<Grid>(&memory), 1, 2, 1, 300000000); }), 1);
}

TEST(Matrix3d, BlocksAndRowPointers) {
    GridMemory memory;
    Stack stack = memory.matrix3d(1, 3, 1, 4, 5, 6);
    EXPECT_EQ(stack[0], nullptr);
    for (int i = 4; i <= 6; ++i) EXPECT_EQ(stack[i], nullptr);
    for (int i = 1; i <= 3; ++i) {
        double* block = stack[i][0];
        for (int j = 1; j <= 4; ++j) {
            EXPECT_EQ(stack[i][j], block + j * 6);
            for (int k = 0; k <= 5; ++k) EXPECT_EQ(stack[i][j][k], 0.0);
        }
    }
    stack[3][4][5] = 1.0;
    memory.freeMatrix3d(stack, 1, 3);
    memory.freeMatrix3d(nullptr, 1, 3);
}

TEST(AllocZeroed, ZeroedBlockAndAllocationError) {
    CapturedDiagnostics diag;
    GridMemory memory(diag.stream());
    memory.moduleName = "snow_model";
    auto* block = static_cast<unsigned char*>(memory.allocZeroed(64, 3));
    for (int i = 0; i < 64; ++i) EXPECT_EQ(block[i], 0);
    std::free(block);
    std::free(memory.allocZeroed(0, 3));
    EXPECT_EQ(thrownCode([&] { memory.allocationError(7); }), 81);
    EXPECT_EQ(diag.console(), "memory allocation error in snow_model (7\n");
}

TEST(Log2Ceil, HalvingsUntilAtMostOne) {
    const std::pair<double, double> cases[] = {{-3, 0}, {0, 0}, {1, 0},     {1.5, 1},   {2, 1},       {3, 2},
                                               {4, 2},  {5, 3}, {1024, 10}, {1025, 11}, {8016032, 23}};
    GridMemory memory;
    for (const auto& [x, n] : cases) EXPECT_EQ(memory.log2Ceil(x), n) << "x = " << x;
}
