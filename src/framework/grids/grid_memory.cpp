#include "framework/grids/grid_memory.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "framework/diagnostics/diagnostics_entry.h"

namespace {

// No single chunk (and no row) may exceed this many bytes.
constexpr std::int64_t kMaxChunkBytes = 2147480000;
// Allocator overhead assumed per block when chunk sizes are chosen.
constexpr std::int64_t kBlockOverhead = 24;

// Entries of a top pointer array: pointerCount + 1 when positive, but never
// fewer than lastIndex + 1, so that no allocated row is left without a slot.
int pointerSlots(int pointerCount, int lastIndex) {
    return std::max(pointerCount > 0 ? std::max(pointerCount, lastIndex) : lastIndex, 0) + 1;
}

// A huge page of the processor [bytes].
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// A block that falls short of whole huge pages by less than this is
// rounded up to them: the chunks of a grid are sized a hair below powers of
// two [bytes].
constexpr std::size_t kHugePageSlack = std::size_t{64} << 10;

// Whole huge pages of a block of `bytes`, rounded up within the slack.
std::size_t hugePagesOf(std::size_t bytes) { return (bytes + kHugePageSlack) / kHugePage; }

#if defined(__linux__)
// Bytes mapped for `bytes` from a huge-page boundary: its whole pages of the
// system, at least its huge pages.
std::size_t mappedLength(std::size_t bytes) {
    static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return std::max((bytes + page - 1) / page * page, hugePagesOf(bytes) * kHugePage);
}

// Blocks start this far into their first huge page, by turns 0, 1, ... 15
// times: grids all aligned alike would put the same cell of every grid into
// the same cache sets, and a cell loop over twenty grids would evict its own
// lines. A page and a cache line per turn spread them [bytes].
constexpr std::size_t kColourStep = 4096 + 64;
constexpr std::size_t kColours = 16;
std::atomic<std::size_t> nextColour{0};
#endif

// A zeroed block for the rows of a grid chunk. A block of about a huge page
// or more is mapped from the system near a huge-page boundary and offered
// for huge pages: the first touch of the rows then faults 2 MB in at once
// instead of 4 kB, and the cell loops need fewer address translations. The
// system's pages are zero; nothing is written here.
void* allocateBlock(std::size_t bytes) {
#if defined(__linux__)
    if (hugePagesOf(bytes) > 0) {
        const std::size_t colour = nextColour.fetch_add(1, std::memory_order_relaxed) % kColours * kColourStep;
        const std::size_t length = mappedLength(colour + bytes);
        const std::size_t mapped = length + kHugePage;
        void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) return nullptr;
        const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t start = (at + kHugePage - 1) / kHugePage * kHugePage;
        const std::size_t head = start - at;
        if (head > 0) munmap(raw, head);
        if (mapped - head > length) munmap(reinterpret_cast<char*>(start) + length, mapped - head - length);
        // Advice only: without transparent huge pages the block has small pages.
        madvise(reinterpret_cast<void*>(start), hugePagesOf(colour + bytes) * kHugePage, MADV_HUGEPAGE);
        return reinterpret_cast<char*>(start) + colour;
    }
#endif
    return std::calloc(bytes, 1);
}

// Returns a block of allocateBlock of the same size.
void releaseBlock(void* block, std::size_t bytes) {
    if (!block) return;
#if defined(__linux__)
    if (hugePagesOf(bytes) > 0) {
        const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(block);
        const std::uintptr_t start = at / kHugePage * kHugePage;
        munmap(reinterpret_cast<void*>(start), mappedLength(at - start + bytes));
        return;
    }
#endif
    std::free(block);
}

#if defined(__SANITIZE_ADDRESS__)
#define KORVO_ROWS_APART 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVO_ROWS_APART 1
#endif
#endif

// A grid of spanMatrix: which columns its rows hold and where its memory is.
struct SpanGrid {
    const RowRange* ranges = nullptr;
    int rows = 0;
    int lastColumn = 0;
    double* block = nullptr;  // the rows one after another (none when rows lie apart)
    std::size_t bytes = 0;
    std::vector<double*> apart;  // the blocks of rows that lie apart
};

// The grids of spanMatrix by their row-pointer arrays. Looked up per grid
// or per row by the writers, readers and copies, never per cell of a step.
std::mutex spanGridsMutex;
std::unordered_map<const void*, SpanGrid>& spanGrids() {
    static std::unordered_map<const void*, SpanGrid> grids;
    return grids;
}

// Row r's stored columns of a span grid, limited to 1..lastColumn (at most
// the grid's own last column).
RowRange spanColumns(const SpanGrid& span, int r, int lastColumn) {
    RowRange columns;
    if (r < 1 || r > span.rows) return columns;
    columns.first = std::max(span.ranges[r].first, 1);
    columns.last = std::min({span.ranges[r].last, span.lastColumn, lastColumn});
    if (columns.last < columns.first) columns = RowRange{};
    return columns;
}

// Frees the rows of a span grid.
void releaseSpanGrid(const SpanGrid& span) {
    for (double* row : span.apart) std::free(row);
    releaseBlock(span.block, span.bytes);
}

}  // namespace

Grid GridMemory::spanMatrix(const RowRange* ranges, int rows, int lastColumn) {
    checkMatrixBounds(1, rows, lastColumn);
    if (static_cast<std::int64_t>(lastColumn) * 8 + kBlockOverhead > kMaxChunkBytes)
        failWithEntry(diagnostics, exit_code::kNoMemory, "FATAL: too long matrix rows");
    SpanGrid span;
    span.ranges = ranges;
    span.rows = rows;
    span.lastColumn = lastColumn;
    Grid grid = new (std::nothrow) double*[pointerSlots(rows, rows)]();
    if (!grid) failWithEntry(diagnostics, exit_code::kNoMemory, "FATAL: memory allocation error 1 in matrix()");
#if defined(KORVO_ROWS_APART)
    for (int r = 1; r <= rows; ++r) {
        const RowRange columns = spanColumns(span, r, span.lastColumn);
        if (columns.last < columns.first) continue;
        void* row = std::calloc(static_cast<std::size_t>(columns.last - columns.first + 1), sizeof(double));
        if (row) {
            try {
                span.apart.push_back(static_cast<double*>(row));
            } catch (...) {
                std::free(row);
                row = nullptr;
            }
        }
        if (!row) {
            releaseSpanGrid(span);
            delete[] grid;
            failWithEntry(diagnostics, exit_code::kNoMemory, "FATAL: memory allocation error 2 in matrix()");
        }
        grid[r] = static_cast<double*>(row) - columns.first;
    }
#else
    std::size_t cells = 0;
    for (int r = 1; r <= rows; ++r) {
        const RowRange columns = spanColumns(span, r, span.lastColumn);
        cells += static_cast<std::size_t>(columns.last - columns.first + 1);
    }
    span.bytes = cells * sizeof(double);
    if (cells > 0) {
        span.block = static_cast<double*>(allocateBlock(span.bytes));
        if (!span.block) {
            delete[] grid;
            failWithEntry(diagnostics, exit_code::kNoMemory, "FATAL: memory allocation error 2 in matrix()");
        }
    }
    std::size_t offset = 0;
    for (int r = 1; r <= rows; ++r) {
        const RowRange columns = spanColumns(span, r, span.lastColumn);
        if (columns.last < columns.first) continue;
        // Column c of the row is element c of the pointer: the pointer itself
        // lies before the row's first stored value.
        grid[r] = span.block + offset - columns.first;
        offset += static_cast<std::size_t>(columns.last - columns.first + 1);
    }
#endif
    try {
        const std::lock_guard<std::mutex> lock(spanGridsMutex);
        spanGrids().emplace(grid, span);
    } catch (...) {
        releaseSpanGrid(span);
        delete[] grid;
        failWithEntry(diagnostics, exit_code::kNoMemory, "FATAL: memory allocation error 1 in matrix()");
    }
    return grid;
}

Grid GridMemory::matrixLike(const double* const* grid, int firstRow, int lastRow, int lastColumn, int pointerCount) {
    if (const RowRange* ranges = storedRanges(grid)) return spanMatrix(ranges, lastRow, lastColumn);
    return matrix(firstRow, lastRow, 1, lastColumn, pointerCount);
}

void GridMemory::copyHeldCells(const double* const* from, Grid to, int firstRow, int lastRow, int lastColumn) {
    for (int r = firstRow; r <= lastRow; ++r) {
        const RowRange source = storedColumns(from, r, lastColumn);
        const RowRange target = storedColumns(to, r, lastColumn);
        const int first = std::max(source.first, target.first);
        const int last = std::min(source.last, target.last);
        if (first <= last) std::copy(from[r] + first, from[r] + last + 1, to[r] + first);
    }
}

const RowRange* GridMemory::storedRanges(const double* const* grid) {
    if (!grid) return nullptr;
    const std::lock_guard<std::mutex> lock(spanGridsMutex);
    const auto found = spanGrids().find(grid);
    return found == spanGrids().end() ? nullptr : found->second.ranges;
}

RowRange GridMemory::storedColumns(const double* const* grid, int row, int lastColumn) {
    RowRange columns;
    if (!grid || !grid[row]) return columns;
    {
        const std::lock_guard<std::mutex> lock(spanGridsMutex);
        const auto found = spanGrids().find(grid);
        if (found != spanGrids().end()) return spanColumns(found->second, row, lastColumn);
    }
    columns.first = 1;
    columns.last = lastColumn;
    return columns;
}

void GridMemory::checkMatrixBounds(int firstRow, int lastRow, int lastColumn) {
    if (firstRow >= 0 && lastColumn >= 0) return;
    failWithEntry(diagnostics, exit_code::kNoMemory, "FATAL: invalid matrix bounds: rows ", firstRow, " to ", lastRow,
                  ", last column ", lastColumn);
}

// Chunked placement of the rows firstRow..lastRow of (lastColumn + 1) doubles.
// R is one row in bytes, T the bytes to place counted with one row more than
// requested, S a tenth of T. The first chunk is the largest power of two (less
// the allocator overhead) below what is still to place, later chunks halve;
// the remainder is placed at once when it is at most S, or when a row does
// not fit into half a chunk. For rows 1..1000 of 1001 columns the chunks hold
// 523, 261, 130 and 86 rows.
std::vector<std::pair<int, int>> GridMemory::matrixChunks(int firstRow, int lastRow, int lastColumn) {
    const std::int64_t rowBytes = (static_cast<std::int64_t>(lastColumn) + 1) * 8;
    if (rowBytes + kBlockOverhead > kMaxChunkBytes)
        failWithEntry(diagnostics, exit_code::kNoMemory, "FATAL: too long matrix rows");
    std::vector<std::pair<int, int>> chunks;
    if (lastRow < firstRow) return chunks;

    const std::int64_t total = rowBytes * (static_cast<std::int64_t>(lastRow) - firstRow + 2);
    const std::int64_t threshold = total / 10;
    int row = firstRow;
    std::int64_t remaining = total;
    while (remaining > 0 && row <= lastRow) {
        const double m = log2Ceil(static_cast<double>(remaining + kBlockOverhead));
        const double whole = std::ldexp(1.0, static_cast<int>(m));
        const double half = std::ldexp(1.0, static_cast<int>(m) - 1);
        const int rowsLeft = lastRow - row + 1;
        if ((remaining <= threshold && whole < static_cast<double>(kMaxChunkBytes)) ||
            static_cast<double>(rowBytes + kBlockOverhead) > half) {
            chunks.emplace_back(row, rowsLeft);
            break;
        }
        const std::int64_t chunkBytes = std::min(static_cast<std::int64_t>(half) - kBlockOverhead, kMaxChunkBytes);
        const int rows = static_cast<int>(std::clamp<std::int64_t>(chunkBytes / rowBytes, 1, rowsLeft));
        chunks.emplace_back(row, rows);
        row += rows;
        remaining = (static_cast<std::int64_t>(lastRow) + 1 - row) * rowBytes;
    }
    return chunks;
}

Grid GridMemory::matrix(int firstRow, int lastRow, int /*firstColumn*/, int lastColumn, int pointerCount) {
    checkMatrixBounds(firstRow, lastRow, lastColumn);
    const std::vector<std::pair<int, int>> chunks = matrixChunks(firstRow, lastRow, lastColumn);
    Grid rows = new (std::nothrow) double*[pointerSlots(pointerCount, lastRow)]();
    if (!rows) failWithEntry(diagnostics, exit_code::kNoMemory, "FATAL: memory allocation error 1 in matrix()");

    const std::size_t columns = static_cast<std::size_t>(lastColumn) + 1;
    for (const auto& [start, count] : chunks) {
        // Fresh pages of the system, zero already, are not written: the first
        // write is then the caller's own.
        double* block = static_cast<double*>(allocateBlock(columns * static_cast<std::size_t>(count) * sizeof(double)));
        if (!block) {
            for (const auto& placed : chunks) {
                if (placed.first == start) break;
                releaseBlock(rows[placed.first], columns * static_cast<std::size_t>(placed.second) * sizeof(double));
            }
            delete[] rows;
            failWithEntry(diagnostics, exit_code::kNoMemory, "FATAL: memory allocation error 2 in matrix()");
        }
        for (int k = 0; k < count; ++k) rows[start + k] = block + columns * static_cast<std::size_t>(k);
    }
    return rows;
}

void GridMemory::freeMatrix(Grid matrix, int firstRow, int lastRow, int /*firstColumn*/, int lastColumn) {
    if (!matrix) return;
    {
        std::unique_lock<std::mutex> lock(spanGridsMutex);
        const auto found = spanGrids().find(matrix);
        if (found != spanGrids().end()) {
            const SpanGrid span = found->second;
            spanGrids().erase(found);
            lock.unlock();
            releaseSpanGrid(span);
            delete[] matrix;
            return;
        }
    }
    const std::size_t columns = static_cast<std::size_t>(lastColumn) + 1;
    for (const auto& [start, count] : matrixChunks(firstRow, lastRow, lastColumn)) {
        releaseBlock(matrix[start], columns * static_cast<std::size_t>(count) * sizeof(double));
        std::fill(matrix + start, matrix + start + count, nullptr);
    }
    delete[] matrix;
}

Stack GridMemory::matrix3d(int firstIndex, int lastIndex, int firstSecond, int lastSecond, int lastThird,
                           int pointerCount) {
    checkMatrixBounds(firstIndex, lastIndex, lastThird);
    checkMatrixBounds(firstSecond, lastSecond, lastSecond);
    Stack top = new (std::nothrow) double**[pointerSlots(pointerCount, lastIndex)]();
    if (!top) failWithEntry(diagnostics, exit_code::kNoMemory, "FATAL: memory allocation error (1) in 3_d_matrix()");

    const std::size_t third = static_cast<std::size_t>(lastThird) + 1;
    const std::size_t second = static_cast<std::size_t>(lastSecond) + 1;
    for (int i = firstIndex; i <= lastIndex; ++i) {
        top[i] = new (std::nothrow) double*[second]();
        if (!top[i]) {
            freeMatrix3d(top, firstIndex, i - 1);
            failWithEntry(diagnostics, exit_code::kNoMemory, "FATAL: memory allocation error (2) in 3_d_matrix()");
        }
        double* block = new (std::nothrow) double[second * third]();
        if (!block) {
            delete[] top[i];
            top[i] = nullptr;
            freeMatrix3d(top, firstIndex, i - 1);
            failWithEntry(diagnostics, exit_code::kNoMemory, "FATAL: memory allocation error (3) in 3_d_matrix()");
        }
        top[i][0] = block;
        for (int j = firstSecond; j <= lastSecond; ++j) top[i][j] = block + third * static_cast<std::size_t>(j);
    }
    return top;
}

void GridMemory::freeMatrix3d(Stack matrix, int firstIndex, int lastIndex) {
    if (!matrix) return;
    for (int i = firstIndex; i <= lastIndex; ++i) {
        if (!matrix[i]) continue;
        delete[] matrix[i][0];
        delete[] matrix[i];
        matrix[i] = nullptr;
    }
    delete[] matrix;
}

void* GridMemory::allocZeroed(std::size_t bytes, int code) {
    void* block = std::calloc(1, bytes > 0 ? bytes : 1);
    if (!block) allocationError(code);
    return block;
}

void GridMemory::allocationError(int code) {
    // The entry stands without a closing parenthesis.
    failWithEntry(diagnostics, exit_code::kAllocation, "FATAL: memory allocation error in ", moduleName, " (", code);
}

double GridMemory::log2Ceil(double x) {
    int halvings = 0;
    while (x > 1.0 && halvings < 4096) {  // the bound stops an infinite x
        x /= 2.0;
        ++halvings;
    }
    return halvings;
}
