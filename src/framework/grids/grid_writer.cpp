// Writing grids and stacks as text, binary double or binary float files, or
// as records of a netCDF variable.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/grids/catchment_cells.h"
#include "framework/grids/grid_files.h"
#include "framework/grids/grid_memory.h"
#include "framework/grids/grid_reader.h"
#include "framework/grids/netcdf_grid_output.h"
#include "framework/grids/running_statistic.h"
#include "framework/run/ctrl_c_handler.h"
#include "framework/run/run_files.h"
#include "framework/text/text_format.h"

namespace {

// One output file: every failure ends the run with its FATAL entry, and the
// file is closed on every way out.
class OutputFile {
public:
    // Not opened: "<lead><path><tail>", exit 26. With `inPlace` an existing
    // file is overwritten in place instead of emptied first, so that a grid
    // written anew under the same name every step keeps the blocks the file
    // system gave it; close() cuts off what the new text does not cover.
    OutputFile(GridFiles& files, const std::string& path, const char* mode, const char* lead, const char* tail,
               bool inPlace = false)
        : files_(files),
          path_(path),
          target_(outputTarget(path, "grid")),
          file_(inPlace ? openRegularForUpdate(target_) : nullptr),
          cutAtEnd_(file_ != nullptr) {
        if (!file_) file_ = std::fopen(target_.c_str(), mode);
        if (!file_) failWithEntry(files_.diagnostics(), exit_code::kOutputRefused, lead, path_, tail);
    }
    ~OutputFile() {
        if (file_) std::fclose(file_);
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(const std::string& bytes) { write(bytes.data(), bytes.size()); }
    void write(const char* bytes, std::size_t count) {
        if (std::fwrite(bytes, 1, count, file_) != count) files_.writeError(path_, exit_code::kWriteError);
    }
    void seek(long offset) {
        if (std::fseek(file_, offset, SEEK_SET) != 0) files_.writeError(path_, exit_code::kWriteError);
    }
    // Buffered bytes that cannot be written show up here.
    void close() {
        std::FILE* file = file_;
        file_ = nullptr;
        const bool flushed = std::fflush(file) == 0;
        const bool cut = !flushed || !cutAtEnd_ || ftruncate(fileno(file), ftello(file)) == 0;
        const bool closed = std::fclose(file) == 0;
        if (!cut) files_.writeError(path_, exit_code::kWriteError);
        if (!closed || !flushed)
            failWithEntry(files_.diagnostics(), exit_code::kGridOutputClose, "FATAL: error closing ", path_);
    }

private:
    // The existing regular file at `path` opened for reading and writing, or
    // none.
    static std::FILE* openRegularForUpdate(const std::string& path) {
        struct stat status;
        if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return nullptr;
        return std::fopen(path.c_str(), "r+");
    }

    GridFiles& files_;
    std::string path_;
    std::string target_;  // what is opened for path_ (a stand-in at start-up)
    std::FILE* file_;
    bool cutAtEnd_;
};

// Values as little-endian IEEE doubles or singles, appended a row at a time:
// each value's bits are put into bytes least significant first, so the file
// is the same on every host.
class BinaryValues {
public:
    explicit BinaryValues(bool doublePrecision) : double_(doublePrecision) {}
    void add(double value) { addRow(&value, 1); }
    void addRow(const double* values, std::size_t count) {
        const std::size_t width = double_ ? 8 : 4;
        const std::size_t start = bytes_.size();
        bytes_.resize(start + count * width);
        unsigned char* out = reinterpret_cast<unsigned char*>(&bytes_[start]);
        if (double_) {
            for (std::size_t i = 0; i < count; ++i, out += 8) {
                std::uint64_t bits;
                std::memcpy(&bits, &values[i], sizeof bits);
                for (int b = 0; b < 8; ++b) out[b] = static_cast<unsigned char>(bits >> (8 * b));
            }
        } else {
            for (std::size_t i = 0; i < count; ++i, out += 4) {
                const float single = static_cast<float>(values[i]);
                std::uint32_t bits;
                std::memcpy(&bits, &single, sizeof bits);
                for (int b = 0; b < 4; ++b) out[b] = static_cast<unsigned char>(bits >> (8 * b));
            }
        }
    }
    // `count` times the same value (a row the grid does not hold).
    void addRepeated(double value, std::size_t count) {
        if (count == 0) return;
        const std::size_t start = bytes_.size();
        add(value);
        const std::size_t width = bytes_.size() - start;
        for (std::size_t i = 1; i < count; ++i) bytes_.append(bytes_, start, width);
    }
    const std::string& bytes() const { return bytes_; }
    void clear() { bytes_.clear(); }
    // Byte offset of the value with index `index` in a file of these values.
    long offsetOf(int index) const { return static_cast<long>(index) * (double_ ? 8 : 4); }

private:
    bool double_;
    std::string bytes_;
};

// The text of a grid, handed to emit(bytes, count) in pieces of about a
// megabyte: rows are formatted straight into one buffer; a cell takes at
// most 32 characters with its separator.
template <class Emit>
void formatTextGrid(const GridFiles& files, Grid grid, Emit emit) {
    const ModelGridGeometry& model = files.geometry();
    const std::string header =
        formatText("ncols\t%d\nnrows\t%d\nxllcorner\t%lf\nyllcorner\t%lf\ncellsize\t%lf\nnodata_value\t%lf\n",
                   model.ncols, model.nrows, model.xll, model.yll, model.cellsize, model.nodata);
    emit(header.data(), header.size());
    constexpr std::size_t kFlushBytes = 1 << 20;
    const std::size_t rowBytes = 32 * static_cast<std::size_t>(model.ncols) + 1;
    std::vector<char> buffer(kFlushBytes + rowBytes);
    char* const start = buffer.data();
    char* end = start;
    // Most cells of a grid often lie outside the catchment: their nodata
    // value is formatted once and copied (compared by its bits, so that a
    // -0 cell beside a nodata value of 0 keeps its sign).
    // The copy takes a fixed 16 bytes (no library call per cell; a cell has
    // room for 32), the end moves by the text's length (at most 13).
    char nodataText[32] = {};
    const std::size_t nodataLength = static_cast<std::size_t>(writeGeneral(nodataText, model.nodata) - nodataText);
    std::uint64_t nodataBits;
    std::memcpy(&nodataBits, &model.nodata, sizeof nodataBits);
    // A row the grid does not hold, and the columns it does not hold of a
    // row, are written as nodata.
    for (int r = 1; r <= model.nrows; ++r) {
        const double* row = grid ? grid[r] : nullptr;
        const RowRange held = GridMemory::storedColumns(grid, r, model.ncols);
        for (int c = 1; c <= model.ncols; ++c) {
            if (c > 1) *end++ = '\t';
            const double value = c >= held.first && c <= held.last ? row[c] : model.nodata;
            std::uint64_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            if (bits == nodataBits) {
                std::memcpy(end, nodataText, 16);
                end += nodataLength;
            } else {
                end = writeGeneral(end, value);
            }
        }
        *end++ = '\n';
        if (static_cast<std::size_t>(end - start) >= kFlushBytes) {
            emit(start, static_cast<std::size_t>(end - start));
            end = start;
        }
    }
    emit(start, static_cast<std::size_t>(end - start));
}

// The header a text grid leaves in fileHeader.
void setTextGridHeader(GridFiles& files) {
    const ModelGridGeometry& model = files.geometry();
    const double header[12] = {double(model.ncols), double(model.nrows), model.xll,
                               model.yll,           model.cellsize,      model.nodata};
    std::memcpy(files.fileHeader, header, sizeof header);
}

void writeTextGrid(GridFiles& files, const std::string& path, Grid grid) {
    OutputFile file(files, path, "w", "FATAL: error creating ", " for writing in text mode.", true);
    formatTextGrid(files, grid, [&file](const char* bytes, std::size_t count) { file.write(bytes, count); });
    file.close();
    setTextGridHeader(files);
}

// True when the file `path` exists and holds exactly the text of the grid.
bool textGridFileHolds(const GridFiles& files, const std::string& path, Grid grid) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bool same = true;
    std::vector<char> existing;
    formatTextGrid(files, grid, [&](const char* bytes, std::size_t count) {
        if (!same) return;
        existing.resize(count);
        in.read(existing.data(), static_cast<std::streamsize>(count));
        same = static_cast<std::size_t>(in.gcount()) == count && std::memcmp(existing.data(), bytes, count) == 0;
    });
    return same && in.peek() == std::ifstream::traits_type::eof();
}

// Adds the catchment cells with data of one row to the statistic of the
// file's header and returns how many it added.
int addRowToStatistics(GridFiles& files, Grid grid, int row, RunningStatistic& statistic) {
    const ModelGridGeometry& model = files.geometry();
    int counted = 0;
    ColumnRange columns = catchmentColumns(model, row);
    const RowRange held = GridMemory::storedColumns(grid, row, model.ncols);
    columns.first = std::max(columns.first, held.first);
    columns.last = std::min(columns.last, held.last);
    const ZoneGridRow zone = zoneGridRow(files.registry(), row, model.nodata);
    const double* weights = model.relCellArea ? model.relCellArea[row] : nullptr;
    for (int c = columns.first; c <= columns.last; ++c) {
        const double value = grid[row][c];
        if (!(value > model.nodata + 1) || !zone.inside(c)) continue;
        const double weight = weights ? weights[c] : 1.0;
        if (!(weight > 0)) continue;  // no share of the cell lies in the catchment
        statistic.add(value, weight);
        ++counted;
    }
    return counted;
}

void writeBinaryGrid(GridFiles& files, const std::string& path, Grid grid, bool doublePrecision) {
    const ModelGridGeometry& model = files.geometry();
    OutputFile file(files, path, "wb", "FATAL: error creating ", " for writing in binary mode.");
    double header[12] = {double(model.ncols), double(model.nrows), model.xll, model.yll, model.cellsize, model.nodata};
    BinaryValues values(doublePrecision);
    for (double value : header) values.add(value);
    file.write(values.bytes());

    RunningStatistic statistic(model.nodata);
    int count = 0;
    for (int r = 1; r <= model.nrows; ++r) {
        values.clear();
        const bool rowExists = grid && grid[r];
        const RowRange held = GridMemory::storedColumns(grid, r, model.ncols);
        if (held.first <= held.last) {
            values.addRepeated(model.nodata, static_cast<std::size_t>(held.first - 1));
            values.addRow(grid[r] + held.first, static_cast<std::size_t>(held.last - held.first + 1));
            values.addRepeated(model.nodata, static_cast<std::size_t>(model.ncols - held.last));
        } else {
            values.addRepeated(model.nodata, static_cast<std::size_t>(model.ncols));
        }
        file.write(values.bytes());
        if (rowExists) count += addRowToStatistics(files, grid, r, statistic);
    }

    double weight = 0.0;
    statistic.get(weight, header[7], header[8], header[9], header[10], header[11]);
    header[6] = count;
    if (count == 0) header[7] = header[8] = model.nodata;
    values.clear();
    for (int k = 6; k < 12; ++k) values.add(header[k]);
    file.seek(values.offsetOf(6));
    file.write(values.bytes());
    file.close();
    std::memcpy(files.fileHeader, header, sizeof header);
}

void writeGridFile(GridFiles& files, const std::string& name, Grid grid, GridWriteFormat format) {
    CtrlCIgnored ctrlCIgnored(installCtrlCHandler);  // no half-written grid on Ctrl-C
    std::string path = name;
    prefixPath(files.output().DefaultOutputDirectory, path);
    switch (format.file) {
        case GridFileFormat::Netcdf:
            appendNetcdfGrid(files, path, grid, format.doublePrecision);
            break;
        case GridFileFormat::Text:
            writeTextGrid(files, path, grid);
            break;
        case GridFileFormat::BinaryDouble:
            writeBinaryGrid(files, path, grid, true);
            break;
        default:
            writeBinaryGrid(files, path, grid, false);
            break;  // binary float
    }
}

// Levels 0..highestLevel of a cell; nodata for a missing row.
template <typename Emit>
void forEachStackValue(const GridFiles& files, Stack stack, int highestLevel, Emit emit) {
    const ModelGridGeometry& model = files.geometry();
    for (int r = 1; r <= model.nrows; ++r)
        for (int c = 1; c <= model.ncols; ++c)
            for (int k = 0; k <= highestLevel; ++k) emit(stack && stack[r] ? stack[r][c][k] : model.nodata);
}

}  // namespace

void GridFiles::writeGrid(const std::string& name, Grid grid, GridWriteFormat format) {
    writeGridFile(*this, name, grid, format);
}

void GridFiles::writeGridUnlessUnchanged(const std::string& name, Grid grid, GridWriteFormat format) {
    if (format.file == GridFileFormat::Text) {
        std::string path = name;
        prefixPath(output_.DefaultOutputDirectory, path);
        if (textGridFileHolds(*this, path, grid)) {
            setTextGridHeader(*this);
            return;
        }
    }
    writeGrid(name, grid, format);
}

void GridFiles::writeGridMasked(const std::string& name, Grid grid, GridWriteFormat format) {
    // The netCDF output is written as it is.
    for (int r = 1; r <= geometry_.nrows && grid && format.file != GridFileFormat::Netcdf; ++r) {
        if (!grid[r]) continue;
        const ColumnRange columns = catchmentColumns(geometry_, r);
        const RowRange held = GridMemory::storedColumns(grid, r, geometry_.ncols);
        for (int c = held.first; c <= held.last; ++c)
            if (c < columns.first || c > columns.last) grid[r][c] = geometry_.nodata;
    }
    writeGridFile(*this, name, grid, format);
}

void GridFiles::writeStack(const std::string& name, Stack stack, int highestLevel, GridWriteFormat format) {
    CtrlCIgnored ctrlCIgnored(installCtrlCHandler);  // no half-written grid on Ctrl-C
    std::string path = name;
    prefixPath(output_.DefaultOutputDirectory, path);
    if (format.file == GridFileFormat::Netcdf) {
        appendNetcdfStack(*this, path, stack, highestLevel, format.doublePrecision);
        return;
    }

    const ModelGridGeometry& model = geometry_;
    const double header[12] = {
        double(model.ncols), double(model.nrows), model.xll, model.yll, model.cellsize, model.nodata, 0, 0, 0, 0, 0,
        double(highestLevel)};
    const bool text = format.file == GridFileFormat::Text;
    OutputFile file(*this, path, text ? "w" : "wb", "FATAL: error opening ", "");
    if (text) {
        file.write(
            formatText("stack_ncols\t%lf\nnrows\t%lf\nxll\t%lf\nyll\t%lf\ncs\t%lf\nnodata\t%lf\n"
                       "cnt\t%lf\nmin\t%lf\nmax\t%lf\nsum\t%lf\naverage\t%lf\nnumlevels\t%lf\n",
                       header[0], header[1], header[2], header[3], header[4], header[5], header[6], header[7],
                       header[8], header[9], header[10], header[11]));
        std::string lines;
        forEachStackValue(*this, stack, highestLevel, [&](double value) {
            appendGeneral(lines, value);
            lines += '\n';
            if (lines.size() >= 65536) {
                file.write(lines);
                lines.clear();
            }
        });
        file.write(lines);
    } else {
        BinaryValues values(format.file == GridFileFormat::BinaryDouble);
        for (double value : header) values.add(value);
        forEachStackValue(*this, stack, highestLevel, [&](double value) {
            values.add(value);
            if (values.bytes().size() >= 65536) {
                file.write(values.bytes());
                values.clear();
            }
        });
        file.write(values.bytes());
    }
    file.close();
    std::memcpy(fileHeader, header, sizeof header);
}
