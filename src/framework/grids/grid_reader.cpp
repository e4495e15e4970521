// Reading grid and stack files: format recognition, the text and binary
// formats, resampling of grids of another geometry, and the filling of
// nodata holes inside the catchment.
#include "framework/grids/grid_reader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/grids/catchment_cells.h"
#include "framework/grids/grid_files.h"
#include "framework/grids/grid_memory.h"
#include "framework/grids/grid_raster_input.h"
#include "framework/grids/grid_registry.h"
#include "framework/grids/grid_resample.h"
#include "framework/grids/grid_table_entry.h"
#include "framework/run/ctrl_c_handler.h"
#include "framework/run/run_files.h"
#include "framework/text/number_text.h"
#include "framework/text/stream_scan.h"
#include "framework/text/text_format.h"

// The binary formats are IEEE values; their byte order is decoded explicitly
// below, so the host's own byte order does not matter.
static_assert(std::numeric_limits<double>::is_iec559 && sizeof(double) == 8, "binary grids need IEEE doubles");
static_assert(std::numeric_limits<float>::is_iec559 && sizeof(float) == 4, "binary grids need IEEE floats");

namespace {

constexpr double kBinaryNodata = -9999.0;  // the sixth header value of every binary file
// The nodata of a text grid without a NODATA_value line: the format's
// default, the model's own nodata.
constexpr double kAbsentNodataValue = -9999.0;
constexpr int kHeaderValues = 12;
constexpr int kTextGridHeaderValues = 6;
constexpr int kOpenAttempts = 6;
int retryPauseMilliseconds = 200;
constexpr int kHoleSearchRings = 10;
// Where the grid file being read is named (GridFileSource).
std::string gridFileSource;

// --- little-endian values ---------------------------------------------------

// An IEEE value of sizeof(Bits) bytes, least significant byte first.
template <typename Bits, typename Value>
double decodeLittleEndian(const unsigned char* bytes) {
    static_assert(sizeof(Bits) == sizeof(Value), "bits and value of one width");
    Bits bits = 0;
    for (int i = static_cast<int>(sizeof(Bits)) - 1; i >= 0; --i) bits = static_cast<Bits>(bits << 8 | bytes[i]);
    Value value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double decodeDouble(const unsigned char* bytes) { return decodeLittleEndian<std::uint64_t, double>(bytes); }
double decodeFloat(const unsigned char* bytes) { return decodeLittleEndian<std::uint32_t, float>(bytes); }

int valueWidth(GridFileFormat format) { return format == GridFileFormat::BinaryDouble ? 8 : 4; }

double decodeValue(const unsigned char* bytes, int width) {
    return width == 8 ? decodeDouble(bytes) : decodeFloat(bytes);
}

bool isBinary(GridFileFormat format) {
    return format == GridFileFormat::BinaryDouble || format == GridFileFormat::BinaryFloat;
}

GridFileFormat detectBinary(const unsigned char* bytes, std::size_t count) {
    if (count >= 6 * 8 && decodeDouble(bytes + 5 * 8) == kBinaryNodata) return GridFileFormat::BinaryDouble;
    if (count >= 6 * 4 && decodeFloat(bytes + 5 * 4) == kBinaryNodata) return GridFileFormat::BinaryFloat;
    return GridFileFormat::Unknown;
}

// --- the open file ----------------------------------------------------------

struct InputFile {
    std::string name;  // as opened, used in the messages
    std::ifstream stream;
    std::uint64_t size = 0;  // [bytes]
    unsigned char probe[kFormatProbeBytes] = {};
    std::size_t probed = 0;  // bytes of probe that the file holds

    // Opens for binary reading and takes the first bytes; the stream is left
    // at the start of the file. A failed open leaves the system's reason in errno.
    bool open() {
        noteRunInput(name, "grid");
        errno = 0;
        stream.open(name, std::ios::in | std::ios::binary);
        if (!stream) return false;
        stream.seekg(0, std::ios::end);
        const std::streamoff end = stream.tellg();
        size = end > 0 ? static_cast<std::uint64_t>(end) : 0;
        stream.clear();
        stream.seekg(0, std::ios::beg);
        stream.read(reinterpret_cast<char*>(probe), sizeof probe);
        probed = static_cast<std::size_t>(std::max<std::streamsize>(stream.gcount(), 0));
        stream.clear();
        stream.seekg(0, std::ios::beg);
        return true;
    }
    // Closes the stream; false when that failed.
    bool close() {
        stream.clear();
        stream.close();
        return !stream.fail();
    }
};

// Header values of a binary file from its first bytes: how many of the
// twelve the file holds.
int decodeBinaryHeader(const InputFile& file, int width, double* header) {
    const int available = std::min(kHeaderValues, static_cast<int>(file.probed) / width);
    for (int i = 0; i < available; ++i) header[i] = decodeValue(file.probe + i * width, width);
    return available;
}

// Keyword-value pairs of a text header from the start of the file (text
// grid or stack); the number read (readTextGridHeader).
int readTextHeader(InputFile& file, int count, double* header, std::string* fault = nullptr) {
    return readTextGridHeader(file.stream, count, header, fault);
}

// One value of a text grid or stack: the whole field between blanks must be
// the number.
bool readTextValue(std::istream& stream, double& value) { return scanWholeNumber(stream, value); }

// The field at which the reading of a value stopped (the stream stood at
// `at`), as the failure names it: ": the value "2,5" is no finite number
// (decimals with a point)"; nothing where the values end.
std::string unreadableField(std::istream& stream, std::streampos at) {
    stream.clear();
    stream.seekg(at);
    std::string field;
    if (scanStream(stream, "%s", {&field}) != 1) return std::string();
    return ": the value \"" + field + "\" is no finite number (decimals with a point)";
}

// `count` binary values from the current position into values[0..count-1].
bool readBinaryValues(std::istream& stream, int width, std::size_t count, std::vector<unsigned char>& bytes,
                      std::vector<double>& values) {
    bytes.resize(count * static_cast<std::size_t>(width));
    stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (static_cast<std::size_t>(stream.gcount()) != bytes.size()) return false;
    values.resize(count);
    for (std::size_t i = 0; i < count; ++i) values[i] = decodeValue(bytes.data() + i * width, width);
    return true;
}

// Index (from 0) of the first of `count` values that the file cannot hold, or
// -1 when it may hold them all: a binary value takes `width` bytes after the
// header, a text value at least one character and one separator. A text file
// too short for its values is read on from the end of its header (where the
// stream stands) up to the first value that is missing or not a number, so
// that the message names the cell where reading really stops.
std::int64_t firstValueBeyondFile(InputFile& file, GridFileFormat format, std::uint64_t count,
                                  std::string* field = nullptr) {
    if (isBinary(format)) {
        const std::uint64_t header = static_cast<std::uint64_t>(kHeaderValues) * valueWidth(format);
        const std::uint64_t fits = file.size > header ? (file.size - header) / valueWidth(format) : 0;
        return count > fits ? static_cast<std::int64_t>(fits) : -1;
    }
    if (count <= (file.size + 1) / 2) return -1;
    std::uint64_t present = 0;
    double value = 0.0;
    std::streampos at = file.stream.tellg();
    while (present < count && readTextValue(file.stream, value)) {
        ++present;
        at = file.stream.tellg();
    }
    if (field && present < count) *field = unreadableField(file.stream, at);
    return static_cast<std::int64_t>(present);
}

// A grid of doubles in one vector, with row pointers as the model's grids
// have them (rows and columns from 1). Freed with its owner.
class ScratchGrid {
public:
    ScratchGrid(int nrows, int ncols)
        : columns_(static_cast<std::size_t>(ncols) + 1),
          values_((static_cast<std::size_t>(nrows) + 1) * columns_),
          rows_(static_cast<std::size_t>(nrows) + 1) {
        for (std::size_t r = 0; r < rows_.size(); ++r) rows_[r] = values_.data() + r * columns_;
    }
    Grid rows() { return rows_.data(); }

private:
    std::size_t columns_;
    std::vector<double> values_;
    std::vector<double*> rows_;
};

// --- header checks ----------------------------------------------------------

// A count of columns or rows: a whole number (60.5 is none).
bool validCount(double value) {
    return std::isfinite(value) && value >= 1 && value < static_cast<double>(INT_MAX) && value == std::floor(value);
}

// The file's ncols, nrows, corner and cell size can describe a grid.
bool plausibleGeometry(const double* header) {
    return validCount(header[0]) && validCount(header[1]) && std::isfinite(header[2]) && std::isfinite(header[3]) &&
           std::isfinite(header[4]) && header[4] > 0;
}

// The header of a text, double or float grid into header[0..11] (a text
// grid has six values).
void readGridHeader(InputFile& file, GridFileFormat format, double* header, DiagnosticsStream* diagnostics) {
    if (format == GridFileFormat::Text) {
        std::string fault;
        const int read = readTextHeader(file, kTextGridHeaderValues, header, &fault);
        if (read < kTextGridHeaderValues)
            failWithEntry(diagnostics, exit_code::kGridRead, "FATAL: error reading ascii value #", read + 1, " from ",
                          file.name, fault);
        return;
    }
    const int read = decodeBinaryHeader(file, valueWidth(format), header);
    if (read == kHeaderValues) return;
    if (format == GridFileFormat::BinaryDouble)
        failWithEntry(diagnostics, exit_code::kGridRead, "FATAL: error reading double value from the header of ",
                      file.name);
    failWithEntry(diagnostics, exit_code::kGridRead, "FATAL: error reading double value #", read + 1,
                  " from the header of ", file.name);
}

// --- cells of one format each ----------------------------------------------

struct CellRange {
    int firstRow;
    int lastRow;
    int ncols;
};

// A field "[-]digits[.digits]" of at most 15 digits without exponent, the
// form of nearly every grid cell: its digits as an integer and the power of
// ten below it are both exact, so one division gives the correctly rounded
// value, the one strtod and from_chars give. Returns the end of the field,
// or null when the field has another form (then from_chars reads it).
const char* readPlainDecimal(const char* p, const char* end, double& value) {
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    std::uint64_t digits = 0;
    int count = 0;
    int decimals = 0;
    bool point = false;
    for (; p < end; ++p) {
        if (*p >= '0' && *p <= '9') {
            digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
            ++count;
            decimals += point ? 1 : 0;
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (count == 0 || count > 15 || (p < end && (*p == 'e' || *p == 'E'))) return nullptr;
    const double magnitude = static_cast<double>(digits) / kExactPowersOfTen[decimals];
    value = negative ? -magnitude : magnitude;
    return p;
}

// The values of one text row, as "%lf" reads them, into row[1..ncols]: each
// field between blanks is converted with std::from_chars. False when a field
// is no plain decimal number that from_chars takes whole (a sign "+", an
// exponent without digits, "inf", a value beyond the range of a double, a
// missing or an extra field): the caller then reads the row the slow way,
// which gives the same values and the exact error message.
bool readTextRowFast(const char* begin, const char* end, double* row, int ncols) {
    const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\v' || ch == '\f' || ch == '\r'; };
    const char* p = begin;
    for (int c = 1; c <= ncols; ++c) {
        while (p < end && blank(*p)) ++p;
        if (p == end) return false;
        // from_chars would also take "-inf" and "-nan": only digits or a point after the sign.
        const char* digits = *p == '-' ? p + 1 : p;
        if (digits == end || !((*digits >= '0' && *digits <= '9') || *digits == '.')) return false;
        double value = 0.0;
        const char* next = readPlainDecimal(p, end, value);
        if (!next) {
            const std::from_chars_result done = std::from_chars(p, end, value);
            if (done.ec != std::errc() || !std::isfinite(value)) return false;
            next = done.ptr;
        }
        if (next < end && !blank(*next)) return false;
        row[c] = value;
        p = next;
    }
    while (p < end && blank(*p)) ++p;
    return p == end;
}

// The slow way through a row, field by field: the error names the row and
// the column where reading stops.
void readTextRowSlow(const std::string& line, double* row, int r, int ncols, const std::string& fileName,
                     DiagnosticsStream* diagnostics) {
    std::istringstream values(line);
    for (int c = 1; c <= ncols; ++c) {
        const std::streampos at = values.tellg();
        if (!readTextValue(values, row[c]))
            failWithEntry(diagnostics, exit_code::kGridRead, "FATAL: error reading ascii grid ", fileName,
                          " in ASCII-Format in row ", r, ", col ", c, unreadableField(values, at));
    }
    std::string rest;
    if (scanStream(values, "%s", {&rest}) == 1)
        failWithEntry(diagnostics, exit_code::kGridRead, "FATAL: error reading ascii grid ", fileName,
                      " in ASCII-Format: row ", r, " holds more than ", ncols, " values");
}

// Text cells ("%lf" each), the stream standing after the header: one line
// (blank lines skipped) per row with exactly ncols values, so that a row with
// a value too many or too few cannot shift the rest of the grid. The rest of
// the file is read at once and taken apart in memory.
void readTextGridCells(InputFile& file, Grid grid, const CellRange& cells, DiagnosticsStream* diagnostics) {
    std::string text;
    {
        const std::streampos start = file.stream.tellg();
        const std::uint64_t offset = start == std::streampos(-1) ? 0 : static_cast<std::uint64_t>(start);
        text.resize(file.size > offset ? static_cast<std::size_t>(file.size - offset) : 0);
        file.stream.read(&text[0], static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.stream.gcount(), 0)));
    }
    const char* p = text.data();
    const char* const end = p + text.size();
    std::string line;
    for (int r = cells.firstRow; r <= cells.lastRow; ++r) {
        // The next line with a field; a line end is LF, a CR before it is dropped.
        const char* lineBegin = end;
        const char* lineEnd = end;
        while (p < end) {
            const char* next = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            const char* stop = next ? next : end;
            const char* trimmed = stop > p && stop[-1] == '\r' ? stop - 1 : stop;
            const char* q = p;
            while (q < trimmed && (*q == ' ' || *q == '\t' || *q == '\v' || *q == '\f')) ++q;
            const char* current = p;
            p = next ? next + 1 : end;
            if (q < trimmed) {
                lineBegin = current;
                lineEnd = trimmed;
                break;
            }
        }
        if (readTextRowFast(lineBegin, lineEnd, grid[r], cells.ncols)) continue;
        line.assign(lineBegin, lineEnd);
        readTextRowSlow(line, grid[r], r, cells.ncols, file.name, diagnostics);
    }
    // Rows beyond the header's count: a header that undercounts its rows
    // would otherwise shift every cell against the model grid unnoticed.
    long long extraRows = 0;
    for (const char* q = p; q < end;) {
        const char* next = static_cast<const char*>(std::memchr(q, '\n', static_cast<std::size_t>(end - q)));
        const char* stop = next ? next : end;
        if (std::any_of(q, stop, [](char ch) { return !std::isspace(static_cast<unsigned char>(ch)); })) ++extraRows;
        q = next ? next + 1 : end;
    }
    if (extraRows > 0)
        failWithEntry(diagnostics, exit_code::kGridRead, "FATAL: error reading ascii grid ", file.name,
                      ": its header gives nrows ", cells.lastRow, " and ncols ", cells.ncols, ", the file holds ",
                      cells.lastRow + extraRows, " rows of values");
}

// Binary cells, one read per row, starting at the file row cells.firstRow.
void readBinaryGridCells(InputFile& file, GridFileFormat format, Grid grid, const CellRange& cells, bool irregular,
                         DiagnosticsStream* diagnostics) {
    const int width = valueWidth(format);
    const std::uint64_t offset = static_cast<std::uint64_t>(kHeaderValues) * width +
                                 static_cast<std::uint64_t>(cells.firstRow - 1) * cells.ncols * width;
    file.stream.clear();
    file.stream.seekg(static_cast<std::streamoff>(offset), std::ios::beg);
    std::vector<unsigned char> bytes;
    std::vector<double> values;
    for (int r = cells.firstRow; r <= cells.lastRow; ++r) {
        if (!file.stream ||
            !readBinaryValues(file.stream, width, static_cast<std::size_t>(cells.ncols), bytes, values)) {
            if (irregular)
                failWithEntry(diagnostics, exit_code::kGridRead, "FATAL: error reading (irregular) float  grid ",
                              file.name);
            failWithEntry(diagnostics, exit_code::kGridRead, "FATAL: error reading double grid ", file.name);
        }
        for (int c = 1; c <= cells.ncols; ++c)
            if (!std::isfinite(values[static_cast<std::size_t>(c - 1)]))
                failWithEntry(diagnostics, exit_code::kGridRead, "FATAL: error reading grid ", file.name,
                              ": no finite number in row ", r, ", col ", c);
        std::copy(values.begin(), values.end(), grid[r] + 1);
    }
}

// --- nodata filling ---------------------------------------------------------

// The first cell with data on the square rings 1..kHoleSearchRings around
// (row, col), each ring from north to south and each of its rows from west
// to east.
bool nearestData(const double* const* grid, int nrows, int ncols, double nodata, int row, int col, double& value) {
    for (int k = 1; k <= kHoleSearchRings; ++k)
        for (int r = row - k; r <= row + k; ++r) {
            if (r < 1 || r > nrows) continue;
            const bool edgeRow = r == row - k || r == row + k;
            for (int c = col - k; c <= col + k; c += edgeRow ? 1 : 2 * k) {
                if (c < 1 || c > ncols || !(grid[r][c] > nodata)) continue;
                value = grid[r][c];
                return true;
            }
        }
    return false;
}

void fillHoles(GridFiles& files, const std::string& name, Grid grid, const GridReadOptions& options) {
    DiagnosticsStream* diagnostics = files.diagnostics();
    const ModelGridGeometry& model = files.geometry();
    const GridRegistry* registry = files.registry();
    const int nrows = model.nrows;
    const int ncols = model.ncols;
    const double nodata = model.nodata;
    if (options.verbose) writeEntry(diagnostics, "... ", name, " checking nodata values and replace");
    const Grid zone = registry ? registry->entry(1).grid : nullptr;
    bool zoneComplete = zone != nullptr;
    for (int r = 1; zoneComplete && r <= nrows; ++r) zoneComplete = zone[r] != nullptr;
    if (!zoneComplete)
        failWithEntry(diagnostics, exit_code::kGridMissing, "FATAL: cannot fill the nodata values of ", name, " in ",
                      files.ownerName(), ": no zone grid in memory");

    const std::string logName = "modell_" + std::to_string(model.rank) + ".log";
    std::ofstream log(outputTarget(logName, "model log", RunFileKind::Other, true), std::ios::out | std::ios::app);
    if (!log) failWithEntry(diagnostics, exit_code::kLogFileOpen, "FATAL: error opening log file ", logName);

    ScratchGrid copy(nrows, ncols);
    Grid filled = copy.rows();
    for (int r = 1; r <= nrows; ++r) std::copy(grid[r] + 1, grid[r] + 1 + ncols, filled[r] + 1);

    long holes = 0;
    for (int r = 1; r <= nrows; ++r)
        for (int c = 1; c <= ncols; ++c) {
            const double value = grid[r][c];
            if (!(zone[r][c] > nodata)) {  // outside the catchment
                filled[r][c] = nodata;
                continue;
            }
            if (value > nodata) continue;
            ++holes;
            if (options.fill == HoleFill::Value || !options.reportFill) {
                filled[r][c] = options.fillValue;
                continue;
            }
            double replacement = 0.0;
            if (!nearestData(grid, nrows, ncols, nodata, r, c, replacement)) {
                log << formatText("In %s is a too big hole at x/y = %d/%d\n!\n", name.c_str(), c, r);
                log.close();
                failWithEntry(diagnostics, exit_code::kNodataHole, "FATAL: In ", name,
                              " is a too big hole at x/y = ", c, "/", r, "!");
            }
            filled[r][c] = replacement;
            writeEntry(diagnostics, "DEBUG: ", "y: ", r, " x: ", c, "in ", name, ": ", value, " replaced by ",
                       replacement);
            log << formatText("y: %d x: %d  in %s %lf replaced by %lf!\n", r, c, name.c_str(), value, replacement);
        }
    if (holes > 0) {
        writeEntry(diagnostics, "DEBUG: In ", name, ": ", holes, " nodata values replaced!");
        log << formatText("in %s: %ld nodata values replaced!\n\n", name.c_str(), holes);
        for (int r = 1; r <= nrows; ++r) std::copy(filled[r] + 1, filled[r] + 1 + ncols, grid[r] + 1);
    }
}

std::string lastCharacters(const std::string& text, std::size_t count) {
    return text.size() > count ? text.substr(text.size() - count) : text;
}

}  // namespace

namespace {

bool sameWord(const std::string& word, const char* lowerCase) {
    std::string lower = word;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return lower == lowerCase;
}

// The line (from 1) of position `at` of the stream.
long long headerLine(std::istream& stream, std::streampos at) {
    stream.clear();
    stream.seekg(0, std::ios::beg);
    long long line = 1;
    for (std::streamoff k = 0; k < at && stream; ++k)
        if (stream.get() == '\n') ++line;
    return line;
}

// The line (from 1) of position `at` of the stream, and the word there.
std::string headerPlace(std::istream& stream, std::streampos at, const std::string& keyword) {
    return "header line " + std::to_string(headerLine(stream, at)) + " (" + keyword + ")";
}

}  // namespace

int readTextGridHeader(std::istream& stream, int count, double* header, std::string* fault) {
    stream.clear();
    stream.seekg(0, std::ios::beg);
    // A text editor may put a UTF-8 byte-order mark in front of "ncols".
    skipByteOrderMark(stream);
    const bool grid = count == kTextGridHeaderValues;
    std::string keyword;
    bool centre[2] = {false, false};  // x, y of the lower-left cell's centre
    for (int i = 0; i < count; ++i) {
        stream.clear();
        const std::streampos lineStart = stream.tellg();
        if (scanStream(stream, "%s", {&keyword}) != 1) {
            if (fault) *fault = ": the header ends before its value #" + std::to_string(i + 1);
            return i;
        }
        // The NODATA_value line of a grid is optional: where the cells begin
        // instead, no cell is nodata but one that holds the default -9999.
        if (grid && i == 5 && looksNumeric(keyword)) {
            stream.clear();
            stream.seekg(lineStart);
            header[i] = kAbsentNodataValue;
            continue;
        }
        stream.clear();
        const std::streampos at = stream.tellg();
        std::string word;
        const bool present = scanStream(stream, "%s", {&word}) == 1;
        // Cells that are not square come as "dx" and "dy" lines in place of
        // "cellsize": the model's cells are squares of one cell size.
        if (grid && i == 4 && sameWord(keyword, "dx")) {
            std::string dyKeyword, dy;
            scanStream(stream, "%s", {&dyKeyword});
            scanStream(stream, "%s", {&dy});
            if (fault) {
                const long long line = headerLine(stream, at);
                *fault = ": header lines " + std::to_string(line) + " (" + keyword + " " + word + ") and " +
                         std::to_string(line + 1) + " (" + dyKeyword + " " + dy +
                         "): the cells of a grid must be square, of one \"cellsize\" (resample the grid to square "
                         "cells)";
            }
            return i;
        }
        std::istringstream text(word);
        int whole = 0;
        // The numbers of columns and rows are whole numbers: 60.5 is no count
        // of cells (taking 60 would shift every row). A grid writes them as
        // integers, a stack as Korvo writes it with decimals ("4.000000").
        const bool counted = i < 2;
        const bool number = present && scanWholeNumber(text, header[i]);
        if (number && (!counted || (count == kTextGridHeaderValues ? parseWholeNumber(word, whole)
                                                                   : header[i] == std::floor(header[i])))) {
            if (i == 2 || i == 3) centre[i - 2] = sameWord(keyword, i == 2 ? "xllcenter" : "yllcenter");
            continue;
        }
        if (fault)
            *fault =
                !present ? ": the header ends before its value #" + std::to_string(i + 1)
                : counted
                    ? ": " + headerPlace(stream, at, keyword) + " holds \"" + word + "\" where a whole number belongs"
                    : ": " + headerPlace(stream, at, keyword) + " holds \"" + word + "\" where a number belongs";
        return i;
    }
    // "xllcenter" and "yllcenter" give the centre of the lower-left cell:
    // its corner lies half a cell further south-west.
    for (int axis = 0; axis < 2 && count > 4; ++axis)
        if (centre[axis]) header[2 + axis] -= header[4] / 2;
    return count;
}

GridFileFormat detectGridFileFormat(const unsigned char* bytes, std::size_t count) {
    if (count >= 4) {
        const bool text = bytes[0] != 0 && bytes[1] != 0 && bytes[2] != 0;
        if (text && (std::memcmp(bytes + 1, "HDF", 3) == 0 || std::memcmp(bytes, "CDF", 3) == 0))
            return GridFileFormat::Netcdf;
        // A UTF-8 byte-order mark may stand in front of a text grid.
        const std::size_t mark = count >= 7 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
        if (std::memcmp(bytes + mark, "ncol", 4) == 0 || std::memcmp(bytes + mark, "NCOL", 4) == 0)
            return GridFileFormat::Text;
    }
    const GridFileFormat binary = detectBinary(bytes, count);
    if (binary != GridFileFormat::Unknown) return binary;
    if (count >= 4 && std::memcmp(bytes, "GIF8", 4) == 0) return GridFileFormat::Gif;
    return GridFileFormat::Unknown;
}

GridFileFormat detectStackFileFormat(const unsigned char* bytes, std::size_t count) {
    if (count >= 5 && std::memcmp(bytes, "stack", 5) == 0) return GridFileFormat::Text;
    return detectBinary(bytes, count);
}

bool gridFileComplete(const std::string& fileName) {
    InputFile file;
    file.name = fileName;
    if (!file.open()) return false;
    const GridFileFormat format = detectGridFileFormat(file.probe, file.probed);
    if (format == GridFileFormat::Unknown) return false;
    if (format == GridFileFormat::Netcdf || format == GridFileFormat::Gif) return true;
    double header[kHeaderValues] = {};
    const int headerValues = format == GridFileFormat::Text ? readTextHeader(file, kTextGridHeaderValues, header)
                                                            : decodeBinaryHeader(file, valueWidth(format), header);
    if (headerValues < (format == GridFileFormat::Text ? kTextGridHeaderValues : kHeaderValues) ||
        !plausibleGeometry(header))
        return false;
    const std::uint64_t count = static_cast<std::uint64_t>(header[0]) * static_cast<std::uint64_t>(header[1]);
    if (isBinary(format)) return firstValueBeyondFile(file, format, count) < 0;
    // Every text value counted: the length of a text file says little.
    std::uint64_t present = 0;
    double value = 0.0;
    while (present < count && readTextValue(file.stream, value)) ++present;
    return present == count;
}

GridFileSource::GridFileSource(std::string description) : previous_(std::move(gridFileSource)) {
    gridFileSource = std::move(description);
}

GridFileSource::~GridFileSource() { gridFileSource = std::move(previous_); }

void setGridOpenRetryPause(int milliseconds) { retryPauseMilliseconds = std::max(0, milliseconds); }

int gridOpenRetryPause() { return retryPauseMilliseconds; }

void prefixPath(const std::string& directory, std::string& name) {
    const bool drive = name.size() >= 3 && name[1] == ':' && (name[2] == '\\' || name[2] == '/');
    const bool network = name.compare(0, 2, "\\\\") == 0;
    const bool root = !name.empty() && name[0] == '/';
    if (drive || network || root || directory.empty()) return;
    name.insert(0, directory);
}

void requireCatchmentCovered(const GridFiles& files, const std::string& fileName, const GridGeometry& source,
                             const GridGeometry& model) {
    const GridRegistry* registry = files.registry();
    const Grid zones = registry ? registry->entry(1).grid : nullptr;
    if (!zones) return;
    for (int r = 1; r <= model.nrows; ++r) {
        if (!zones[r]) continue;
        for (int c = 1; c <= model.ncols; ++c)
            if (hasData(zones[r][c], model.nodata) && !coversCellCentre(source, model, r, c))
                failWithEntry(files.diagnostics(), exit_code::kGridRead, "FATAL: the grid ", fileName,
                              " does not cover the catchment: the centre of row ", r, ", column ", c,
                              " lies outside its extent");
    }
}

namespace {

// Opens the grid file; one that cannot be opened is tried again after a pause
// (another program may still be writing it), kOpenAttempts times in all.
void openGridFile(DiagnosticsStream* diagnostics, InputFile& file) {
    for (int attempt = 1; !file.open(); ++attempt) {
        const int reason = errno;
        const int retriesLeft = kOpenAttempts - attempt;
        if (retriesLeft == 0)
            failWithEntry(diagnostics, exit_code::kGridOpen, "FATAL: still error opening ", file.name, " - no retry.",
                          gridFileSource.empty() ? std::string() : " The file is the " + gridFileSource + ".",
                          reason != 0 ? std::string(" Reason: ") + std::strerror(reason) : std::string());
        writeEntry(diagnostics, "WARNING: error opening ", file.name, ". Will try again in ", retryPauseMilliseconds,
                   " ms... (retriesleft = ", retriesLeft, ")");
        if (retryPauseMilliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(retryPauseMilliseconds));
    }
}

// The geometry of the grid file into the grid files' fileHeader and returned.
// netCDF records and GIF images carry no header of their own: the model
// geometry stands for theirs. The corner of the file as written: the header
// keeps it floored (a difference below one unit counts as the same corner),
// the resampling takes it as it is.
GridGeometry readFileGeometry(GridFiles& files, InputFile& file, GridFileFormat format, bool raster) {
    double* header = files.fileHeader;
    std::fill(header, header + std::size(files.fileHeader), 0.0);
    if (raster) {
        const ModelGridGeometry& model = files.geometry();
        const double modelHeader[] = {static_cast<double>(model.ncols),
                                      static_cast<double>(model.nrows),
                                      model.xll,
                                      model.yll,
                                      model.cellsize,
                                      model.nodata};
        std::copy(std::begin(modelHeader), std::end(modelHeader), header);
    } else {
        readGridHeader(file, format, header, files.diagnostics());
    }
    if (!plausibleGeometry(header))
        failWithEntry(files.diagnostics(), exit_code::kGridRead, "FATAL: error reading grid ", file.name,
                      ": its header gives no grid (ncols ", header[0], ", nrows ", header[1], ", xllcorner ", header[2],
                      ", yllcorner ", header[3], ", cellsize ", header[4], ")");
    GridGeometry geometry;
    geometry.ncols = static_cast<int>(std::floor(header[0]));
    geometry.nrows = static_cast<int>(std::floor(header[1]));
    geometry.xll = header[2];
    geometry.yll = header[3];
    geometry.cellsize = header[4];
    geometry.nodata = header[5];
    header[2] = std::floor(header[2]);
    header[3] = std::floor(header[3]);
    return geometry;
}

// A text or binary file whose values do not reach the cells its header
// promises ends the run, naming the first missing cell of a text grid; so
// does a binary file longer than its header says (a header of too few rows
// or columns would read every cell from the wrong place).
void requireEveryValue(DiagnosticsStream* diagnostics, InputFile& file, GridFileFormat format,
                       const GridGeometry& geometry, bool regular) {
    const std::uint64_t count = static_cast<std::uint64_t>(geometry.ncols) * static_cast<std::uint64_t>(geometry.nrows);
    std::string field;
    const std::int64_t beyond = firstValueBeyondFile(file, format, count, &field);
    if (!isBinary(format)) {
        if (beyond < 0) return;
        failWithEntry(diagnostics, exit_code::kGridRead, "FATAL: error reading ascii grid ", file.name,
                      " in ASCII-Format in row ", beyond / geometry.ncols + 1, ", col ", beyond % geometry.ncols + 1,
                      field);
    }
    const std::uint64_t width = static_cast<std::uint64_t>(valueWidth(format));
    const std::uint64_t expected = (static_cast<std::uint64_t>(kHeaderValues) + count) * width;
    if (beyond < 0 && file.size == expected) return;
    const std::string sizes = ": its header gives ncols " + std::to_string(geometry.ncols) + " and nrows " +
                              std::to_string(geometry.nrows) + " (" + std::to_string(expected) +
                              " bytes with the header), the file holds " + std::to_string(file.size) + " bytes";
    if (!regular)
        failWithEntry(diagnostics, exit_code::kGridRead, "FATAL: error reading (irregular) float  grid ", file.name,
                      sizes);
    failWithEntry(diagnostics, exit_code::kGridRead, "FATAL: error reading double grid ", file.name, sizes);
}

// A grid read by resampling is named once per part, file geometry and grid
// (a gridded forcing of another cell size is resampled every step), with
// the grid and the method, and the files of the set-up are kept with their
// cell size, for the code checks.
void noteResampled(GridFiles& files, const std::string& fileName, const GridGeometry& file, const std::string& gridName,
                   bool codes) {
    const RunFiles* run = RunFiles::current();
    const bool settingUp = !run || run->settingUp();
    if (settingUp) files.resampledGrids[fileName] = file.cellsize;
    std::ostringstream geometry;
    geometry << "cell size " << file.cellsize << ", " << file.ncols << " x " << file.nrows
             << " cells, lower left corner " << file.xll << " " << file.yll << ", nodata " << file.nodata;
    if (!files.resampledGeometries.insert(geometry.str() + "|" + gridName).second) return;
    const ModelGridGeometry& model = files.geometry();
    const std::string grid = gridName.empty() ? std::string() : "grid " + gridName + ", ";
    const char* method = codes ? "the code of the file cell under each cell centre (a grid of codes is never averaged)"
                               : "bilinear (each cell weighs the four file cells around its centre)";
    writeEntry(files.diagnostics(), "WARNING: the grid ", fileName, " (", geometry.str(),
               ") has not the geometry of the model grid (cell size ", model.cellsize, ", ", model.ncols, " x ",
               model.nrows, " cells, lower left corner ", model.xll, " ", model.yll, ", nodata ", model.nodata,
               "): it is resampled onto the model cells; ", grid, "method: ", method,
               settingUp ? "" : " (told once for the files of this geometry)");
}

// The cells of the open file into rows of target: a regular grid cell by
// cell, any other resampled onto the model grid at cell centres (a grid of
// codes by the code under each centre).
void readGridCells(GridFiles& files, InputFile& file, GridFileFormat format, const GridGeometry& fileGeometry,
                   bool regular, const CellRange& rows, Grid target, const std::string& gridName) {
    const ModelGridGeometry& model = files.geometry();
    if (regular) {
        if (format == GridFileFormat::Text)
            readTextGridCells(file, target, rows, files.diagnostics());
        else
            readBinaryGridCells(file, format, target, rows, false, files.diagnostics());
        // Cells holding the file's own nodata value are nodata of the model.
        if (fileGeometry.nodata != model.nodata)
            for (int r = rows.firstRow; r <= rows.lastRow; ++r)
                std::replace(target[r] + 1, target[r] + 1 + model.ncols, fileGeometry.nodata, model.nodata);
        return;
    }
    ScratchGrid source(fileGeometry.nrows, fileGeometry.ncols);
    const CellRange all{1, fileGeometry.nrows, fileGeometry.ncols};
    if (format == GridFileFormat::Text)
        readTextGridCells(file, source.rows(), all, files.diagnostics());
    else
        readBinaryGridCells(file, format, source.rows(), all, true, files.diagnostics());
    const GridGeometry modelCells = cellGeometry(model);
    const bool codes = codesHeldBy(gridName) != nullptr;
    if (codes)
        resampleCodes(source.rows(), fileGeometry, target, modelCells, files.rasterInput.mask);
    else
        resampleBilinear(source.rows(), fileGeometry, target, modelCells, files.rasterInput.mask);
    requireCatchmentCovered(files, file.name, fileGeometry, modelCells);
    noteResampled(files, file.name, fileGeometry, gridName, codes);
}

}  // namespace

namespace {

// "file<variable>timestep" names a netCDF variable: where the variable part
// starts, or npos.
std::size_t netcdfVariableStart(const std::string& name) {
    const std::size_t start = name.find('<');
    return start != std::string::npos && start > 0 ? start : std::string::npos;
}

}  // namespace

std::string GridFiles::gridFileOf(const std::string& name) const {
    // Of a netCDF variable the file part is opened.
    std::string file = name.substr(0, netcdfVariableStart(name));
    prefixPath(output_.InitialStateDirectory, file);
    return file;
}

void GridFiles::readGrid(const std::string& name, Grid& grid, const GridReadOptions& options) {
    CtrlCIgnored ctrlC(installCtrlCHandler);
    DiagnosticsStream* const diagnostics = this->diagnostics();
    const std::string& moduleName = ownerName();
    const int ncols = geometry_.ncols;
    const int nrows = geometry_.nrows;
    const int firstRow = geometry_.firstRow;
    const int lastRow = geometry_.lastRow;
    const double xll = geometry_.xll;
    const double yll = geometry_.yll;
    const double cellsize = geometry_.cellsize;
    const double nodata = geometry_.nodata;
    if (ncols < 1 || nrows < 1)
        failWithEntry(diagnostics, exit_code::kGridRead, "FATAL: error reading grid ", name, ": the model grid of ",
                      moduleName, " has no size (ncols ", ncols, ", nrows ", nrows, ")");

    InputFile file;
    file.name = gridFileOf(name);
    openGridFile(diagnostics, file);

    const GridFileFormat format = detectGridFileFormat(file.probe, file.probed);
    if (format == GridFileFormat::Unknown)
        failWithEntry(diagnostics, exit_code::kGridRead,
                      "FATAL: could not recognise file format (neither ascii, nor single, double, or GIF) for ",
                      file.name);
    if (options.verbose) writeEntry(diagnostics, "reading ", file.name, " for ", moduleName, "...");

    const bool raster = format == GridFileFormat::Netcdf || format == GridFileFormat::Gif;
    const GridGeometry fileGeometry = readFileGeometry(*this, file, format, raster);
    const bool regular = fileGeometry.ncols == ncols && fileGeometry.nrows == nrows &&
                         std::floor(xll) == fileHeader[2] && std::floor(yll) == fileHeader[3] &&
                         fileGeometry.cellsize == cellsize && !(fileGeometry.nodata > nodata);

    // A regular binary grid that needs no filling may be read for the own rows only.
    CellRange rows{1, nrows, ncols};
    if (isBinary(format) && regular && options.fill == HoleFill::None && !options.readAll && firstRow >= 1 &&
        firstRow <= lastRow && lastRow <= nrows) {
        rows.firstRow = options.halo ? std::max(1, firstRow - 1) : firstRow;
        rows.lastRow = options.halo ? std::min(nrows, lastRow + 1) : lastRow;
    }
    if (!raster) requireEveryValue(diagnostics, file, format, fileGeometry, regular);

    std::optional<ScopedGrid> allocated;
    Grid target = grid;
    // A grid kept only for the catchment's columns of its rows (a state grid
    // of a warm start) is read whole into a grid of its own first and takes
    // the cells it holds from there.
    const bool partialTarget = !options.allocate && GridMemory::storedRanges(grid);
    if (options.allocate || partialTarget) {
        allocated.emplace(memory_, rows.firstRow, rows.lastRow, ncols, nrows);
        target = allocated->get();
        // A regular text or binary grid writes every cell of its rows (or ends the run).
        const bool overwritten = regular && (format == GridFileFormat::Text || isBinary(format));
        for (int r = rows.firstRow; r <= rows.lastRow && !overwritten; ++r)
            std::fill(target[r] + 1, target[r] + 1 + ncols, nodata);
    } else if (!target) {
        failWithEntry(diagnostics, exit_code::kGridRead, "FATAL: error reading grid ", file.name,
                      " no memory allocated (pointer given to function is NULL)");
    }
    for (int r = rows.firstRow; r <= rows.lastRow; ++r)
        if (!target[r])
            failWithEntry(diagnostics, exit_code::kGridRead, "FATAL: error reading grid ", file.name,
                          " no memory allocated for row ", r);

    if (format == GridFileFormat::Netcdf) {
        // The record is read from the file that was recognised, directory included.
        const std::size_t variableStart = netcdfVariableStart(name);
        readNetcdfIntoGrid(*this, file.name + name.substr(std::min(variableStart, name.size())), target,
                           codesHeldBy(options.gridName) != nullptr);
    } else if (format == GridFileFormat::Gif) {
        readGifIntoGrid(*this, file.name, target);
    } else {
        readGridCells(*this, file, format, fileGeometry, regular, rows, target, options.gridName);
    }

    if (!file.close()) failWithEntry(diagnostics, exit_code::kGridClose, "FATAL: error closing grid ", file.name);
    if (options.fill != HoleFill::None) fillHoles(*this, file.name, target, options);
    if (partialTarget) {
        for (int r = rows.firstRow; r <= rows.lastRow; ++r) {
            const RowRange held = GridMemory::storedColumns(grid, r, ncols);
            if (held.first <= held.last)
                std::copy(target[r] + held.first, target[r] + held.last + 1, grid[r] + held.first);
        }
    } else if (allocated) {
        grid = allocated->release();
    }
    noteRunGridRead(grid, file.name);
}

namespace {

// The format and header of a stack file into the grid files' fileHeader; a stack
// of another geometry than the model grid's ends the run (exit 24).
GridFileFormat readStackHeader(GridFiles& files, InputFile& file) {
    DiagnosticsStream* diagnostics = files.diagnostics();
    const ModelGridGeometry& model = files.geometry();
    double* header = files.fileHeader;
    const GridFileFormat format = detectStackFileFormat(file.probe, file.probed);
    if (format == GridFileFormat::Unknown)
        failWithEntry(diagnostics, exit_code::kGridRead,
                      "FATAL: could not recognise file format (ascii, single float or double float) for stack ",
                      file.name);
    if (format == GridFileFormat::Text) {
        std::string fault;
        const int read = readTextHeader(file, kHeaderValues, header, &fault);
        if (read < kHeaderValues)
            failWithEntry(diagnostics, exit_code::kGridRead, "FATAL: error reading ascii value #", read + 1, " from ",
                          file.name, fault);
    } else if (decodeBinaryHeader(file, valueWidth(format), header) < kHeaderValues) {
        failWithEntry(diagnostics, exit_code::kGridRead, "FATAL: error reading from ", file.name);
    }

    const bool sameGeometry = std::floor(header[0]) == model.ncols && std::floor(header[1]) == model.nrows &&
                              std::floor(header[2]) == std::floor(model.xll) &&
                              std::floor(header[3]) == std::floor(model.yll) && header[4] == model.cellsize &&
                              header[5] == model.nodata;
    if (!sameGeometry) {
        const GridRegistry* registry = files.registry();
        const std::string zoneFile = registry ? registry->entry(1).fileName : std::string();
        writeEntry(diagnostics, "FATAL: ", file.name, " has not the specified grid measures (in ", files.ownerName(),
                   ")\n", lastCharacters(zoneFile, 35), " ", lastCharacters(file.name, 35), "\n", model.ncols, " ",
                   header[0], "\n", model.nrows, " ", header[1], "\n", model.xll, " ", header[2], "\n", model.yll, " ",
                   header[3], "\n", model.cellsize, " ", header[4], "\n", model.nodata, " ", header[5]);
        if (!file.close())
            failWithEntry(diagnostics, exit_code::kGridClose, "FATAL: error closing stack (1) ", file.name);
        throw exit_code::kStackGeometry;
    }
    return format;
}

// The levels 0..n of every cell, row by row; the file holds them all (checked before).
void readStackValues(DiagnosticsStream* diagnostics, InputFile& file, GridFileFormat format, Stack values, int nrows,
                     int ncols, int n) {
    const std::uint64_t perCell = static_cast<std::uint64_t>(n) + 1;
    if (format == GridFileFormat::Text) {
        for (int r = 1; r <= nrows; ++r)
            for (int c = 1; c <= ncols; ++c)
                for (int l = 0; l <= n; ++l)
                    if (!readTextValue(file.stream, values[r][c][l]))
                        failWithEntry(diagnostics, exit_code::kGridRead, "FATAL: error reading ascii stack ", file.name,
                                      "at row ", r, ", column ", c, ", level ", l);
        std::string rest;
        if (scanStream(file.stream, "%s", {&rest}) == 1)
            failWithEntry(diagnostics, exit_code::kGridRead, "FATAL: error reading ascii stack ", file.name,
                          ": its header gives ", n + 1, " levels of ", ncols, " x ", nrows,
                          " cells, the file holds more values (\"", rest.substr(0, 40), "\" follows the last)");
        return;
    }
    const int width = valueWidth(format);
    file.stream.seekg(static_cast<std::streamoff>(kHeaderValues) * width, std::ios::beg);
    std::vector<unsigned char> bytes;
    std::vector<double> row;
    for (int r = 1; r <= nrows; ++r) {
        if (!readBinaryValues(file.stream, width, static_cast<std::size_t>(perCell * ncols), bytes, row))
            failWithEntry(diagnostics, exit_code::kGridRead, "FATAL: error reading ", width == 8 ? "double" : "float",
                          " stack ", file.name, "at row ", r);
        for (int c = 1; c <= ncols; ++c)
            std::copy_n(row.begin() + static_cast<std::ptrdiff_t>((c - 1) * perCell), perCell, values[r][c]);
    }
}

}  // namespace

int GridFiles::readStack(const std::string& name, Stack& stack) {
    CtrlCIgnored ctrlC(restoreDefaultCtrlC);
    DiagnosticsStream* const diagnostics = this->diagnostics();
    const int ncols = geometry_.ncols;
    const int nrows = geometry_.nrows;
    InputFile file;
    file.name = name;
    prefixPath(output_.InitialStateDirectory, file.name);
    if (!file.open()) failWithEntry(diagnostics, exit_code::kGridOpen, "FATAL: error opening ", file.name);
    writeEntry(diagnostics, "reading ", file.name, " for ", ownerName(), "...");
    const GridFileFormat format = readStackHeader(*this, file);

    const double levels = std::floor(fileHeader[11]);
    if (!(levels >= 0 && levels < static_cast<double>(INT_MAX)))
        failWithEntry(diagnostics, exit_code::kGridRead, "FATAL: error reading stack ", file.name,
                      ": its header gives ", fileHeader[11], " as the highest level");
    const int n = static_cast<int>(levels);
    const std::uint64_t perCell = static_cast<std::uint64_t>(n) + 1;
    const std::uint64_t perRow = perCell * static_cast<std::uint64_t>(ncols);
    const std::int64_t beyond = firstValueBeyondFile(file, format, perRow * static_cast<std::uint64_t>(nrows));
    if (beyond >= 0) {
        const std::uint64_t index = static_cast<std::uint64_t>(beyond);
        const std::uint64_t row = index / perRow + 1;
        if (format == GridFileFormat::Text)
            failWithEntry(diagnostics, exit_code::kGridRead, "FATAL: error reading ascii stack ", file.name, "at row ",
                          row, ", column ", index % perRow / perCell + 1, ", level ", index % perCell);
        failWithEntry(diagnostics, exit_code::kGridRead, "FATAL: error reading ",
                      format == GridFileFormat::BinaryDouble ? "double" : "float", " stack ", file.name, "at row ",
                      row);
    }

    if (format != GridFileFormat::Text) {
        const std::uint64_t width = static_cast<std::uint64_t>(valueWidth(format));
        const std::uint64_t expected = (static_cast<std::uint64_t>(kHeaderValues) + perRow * nrows) * width;
        if (file.size != expected)
            failWithEntry(diagnostics, exit_code::kGridRead, "FATAL: error reading ", width == 8 ? "double" : "float",
                          " stack ", file.name, ": its header gives ", n + 1, " levels of ", ncols, " x ", nrows,
                          " cells (", expected, " bytes with the header), the file holds ", file.size, " bytes");
    }

    Stack values = memory_.matrix3d(1, nrows, 1, ncols, n, nrows);
    struct Release {
        GridMemory& owner;
        Stack& values;
        int nrows;
        ~Release() {
            if (values) owner.freeMatrix3d(values, 1, nrows);
        }
    } release{memory_, values, nrows};
    readStackValues(diagnostics, file, format, values, nrows, ncols, n);
    if (!file.close()) failWithEntry(diagnostics, exit_code::kGridClose, "FATAL: error closing stack (3) ", file.name);
    stack = std::exchange(values, nullptr);
    return n;
}
