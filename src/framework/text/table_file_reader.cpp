#include "framework/text/table_file_reader.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <limits>

#include "framework/diagnostics/exit_codes.h"
#include "framework/run/run_files.h"
#include "framework/text/number_text.h"
#include "framework/text/stream_scan.h"

namespace {

static_assert(sizeof(std::streamoff) >= 8, "tables beyond 2 GB need 64-bit file positions");

// Blanks, tabs and the CR of a CRLF line end separate the fields of a row.
bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Walks through the fields of one line. A field must be a number as a whole:
// "1.5x" or "1,5" is not a number, nor is a value beyond the double range.
class FieldScanner {
public:
    explicit FieldScanner(const std::string& line) : pos_(line.c_str()), end_(line.c_str() + line.size()) {}

    bool nextInt(int& value) {
        if (!skipSeparators()) return false;
        char* stop = nullptr;
        errno = 0;
        const long parsed = std::strtol(pos_, &stop, 10);
        if (!fieldEndsAt(stop) || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX) return false;
        value = static_cast<int>(parsed);
        pos_ = stop;
        return true;
    }

    // A decimal number, as every reader of the project takes it: "0x10"
    // and "0x1p3" are none (the C library would read 16 and 8).
    bool nextDouble(double& value) {
        const std::string word = field();
        if (word.empty() || !parseNumber(word, value)) return false;
        pos_ += word.size();
        return true;
    }

    // True when only separators are left.
    bool atEnd() { return !skipSeparators(); }

    // The field at the position where reading stopped (empty at the line end).
    std::string field() {
        if (!skipSeparators()) return std::string();
        const char* stop = pos_;
        while (stop < end_ && !isSeparator(*stop)) ++stop;
        return std::string(pos_, stop);
    }

private:
    // False when the line holds no further field.
    bool skipSeparators() {
        while (pos_ < end_ && isSeparator(*pos_)) ++pos_;
        return pos_ < end_;
    }
    // A number must fill its field up to the next separator or the line end.
    bool fieldEndsAt(const char* stop) const { return stop != pos_ && (stop == end_ || isSeparator(*stop)); }

    const char* pos_;
    const char* end_;
};

// "1 value", "2 values".
std::string valueCount(int count) { return std::to_string(count) + (count == 1 ? " value" : " values"); }

// What is wrong with a row whose date stops at `field` (empty: the line ended).
std::string dateFault(const std::string& field) {
    return field.empty() ? std::string("fewer than 4 date fields") : "date field \"" + field + "\" is no whole number";
}

bool isDigit(int c) { return c >= '0' && c <= '9'; }

// Skips blank lines and line ends, counting the line ends into lineEnds;
// true when nothing but them is left.
bool onlySeparatorsLeft(std::ifstream& in, long long& lineEnds) {
    for (int c = in.peek(); c != std::char_traits<char>::eof(); c = in.peek()) {
        if (c != '\n' && !isSeparator(static_cast<char>(c))) return false;
        if (c == '\n') ++lineEnds;
        in.get();
    }
    return true;
}

}  // namespace

TableFileReader::TableFileReader() = default;

TableFileReader::TableFileReader(const std::string& fileName) { open(fileName, kDefaultBlockBytes); }

int TableFileReader::open(const std::string& fileName, int blockBytes) {
    if (status_ != kNotOpened) return openResult_;
    fileName_ = fileName;
    blockBytes_ = blockBytes;
    noteRunInput(fileName_, "table");
    std::ifstream in(fileName_, std::ios::in | std::ios::binary);
    if (!in.is_open()) {
        status_ = openResult_ = kCannotOpen;
        return openResult_;
    }
    // Left in place, a byte order mark would turn a first data line into a header line.
    skipByteOrderMark(in);

    // Header lines: every line up to the first one that begins with a digit.
    int headerLines = 0;
    while (!isDigit(in.peek())) {
        if (!in.good()) {
            status_ = openResult_ = kFormatError;
            return openResult_;
        }
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        ++headerLines;
    }
    nextPosition_ = in.tellg();
    if (nextPosition_ < 0) throw exit_code::kTablePosition;
    nextLine_ = headerLines + 1;

    // The first data line fixes the number of value columns.
    std::string line;
    if (!std::getline(in, line)) throw exit_code::kTableNoData;
    in.close();
    FieldScanner scanner(line);
    int dateField = 0;
    for (int i = 0; i < 4; ++i) {
        if (!scanner.nextInt(dateField)) {
            formatError_ = "line " + std::to_string(nextLine_) + ": " + dateFault(scanner.field()) +
                           " (a row holds year, month, day, hour and the values)";
            status_ = openResult_ = kFormatError;
            return openResult_;
        }
    }
    double value = 0.0;
    columns_ = 0;
    while (scanner.nextDouble(value)) ++columns_;
    if (!scanner.atEnd()) {
        formatError_ = "line " + std::to_string(nextLine_) + ": \"" + scanner.field() +
                       "\" is no finite number (a row holds year, month, day, hour and the values)";
        status_ = openResult_ = kFormatError;
        return openResult_;
    }

    // A row longer than the whole budget still gets a block of one row.
    const long long rowBytes = 8LL * columns_ + 16;
    rowsPerBlock_ = static_cast<int>(blockBytes_ > 0 ? blockBytes_ / rowBytes : 0);
    if (rowsPerBlock_ < 1) rowsPerBlock_ = 1;
    rowsInBlock_ = rowsPerBlock_;
    allocateBlock();

    status_ = kMoreBlocks;
    readBlock();
    openResult_ = headerLines;
    return openResult_;
}

void TableFileReader::allocateBlock() {
    dates_.assign(static_cast<std::size_t>(rowsPerBlock_), RowDate());
    values_.assign(static_cast<std::size_t>(rowsPerBlock_) * static_cast<std::size_t>(columns_), 0.0);
}

void TableFileReader::readBlock() {
    if (status_ != kMoreBlocks) return;
    if (dates_.empty()) allocateBlock();  // reading on after freeBuffers

    std::ifstream in(fileName_, std::ios::in | std::ios::binary);
    if (!in.is_open() || !in.seekg(nextPosition_)) {
        failAt(0);
        return;
    }
    int rows = 0;
    bool endOfFile = false;
    std::string line;
    long long lineNumber = nextLine_ - 1;
    while (rows < rowsPerBlock_) {
        if (!std::getline(in, line)) {
            if (in.bad()) {
                failAt(rows);
                return;
            }
            endOfFile = true;
            break;
        }
        ++lineNumber;
        FieldScanner blankCheck(line);
        if (blankCheck.atEnd()) continue;  // blank lines between and after the rows
        dates_[static_cast<std::size_t>(rows)].line = lineNumber;
        if (!parseRow(line, rows)) return;
        ++rows;
    }
    // Look past trailing blank lines so that a table ending exactly with a
    // full block is known to be complete now and no empty block follows.
    if (!endOfFile) {
        endOfFile = onlySeparatorsLeft(in, lineNumber);
        if (in.bad()) {
            failAt(rows);
            return;
        }
        if (!endOfFile) {
            nextLine_ = lineNumber + 1;
            nextPosition_ = in.tellg();
            if (nextPosition_ < 0) {
                failAt(rows);
                return;
            }
        }
    }
    if (rows == 0) {
        // The file lost its rows since the last block: the block in memory
        // stays as it is and the data end here.
        status_ = kEndOfData;
        return;
    }
    rowsInBlock_ = rows;
    currentRow_ = 0;
    status_ = endOfFile ? kLastBlock : kMoreBlocks;
}

bool TableFileReader::parseRow(const std::string& line, int row) {
    FieldScanner scanner(line);
    RowDate& date = dates_[static_cast<std::size_t>(row)];
    const auto fail = [&](const std::string& fault) {
        failAt(row);
        formatError_ = "line " + std::to_string(date.line) + ": " + fault +
                       " (a row holds year, month, day, hour and " + valueCount(columns_) + ")";
        return false;
    };
    if (!scanner.nextInt(date.year) || !scanner.nextInt(date.month) || !scanner.nextInt(date.day) ||
        !scanner.nextInt(date.hour))
        return fail(dateFault(scanner.field()));
    double* values = values_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_);
    for (int c = 0; c < columns_; ++c) {
        if (!scanner.nextDouble(values[c])) {
            // A short row, or a word, "nan" or "inf" where a value belongs.
            const std::string field = scanner.field();
            return fail(field.empty() ? "only " + valueCount(c) : "\"" + field + "\" is no finite number");
        }
    }
    if (!scanner.atEnd()) return fail("more than " + valueCount(columns_));  // a surplus value is no less an error
    return true;
}

void TableFileReader::failAt(int row) {
    status_ = kFormatError;
    rowsInBlock_ = row;
    currentRow_ = row;
}

long long TableFileReader::getLineNumber() const {
    return hasValidRow() ? dates_[static_cast<std::size_t>(currentRow_)].line : 0;
}

void TableFileReader::nextRow() {
    if (status_ != kMoreBlocks && status_ != kLastBlock && status_ != kEndOfData) return;
    if (currentRow_ < rowsInBlock_ - 1) {
        ++currentRow_;
    } else if (status_ == kMoreBlocks) {
        readBlock();
    } else {
        status_ = kEndOfData;
    }
}

void TableFileReader::rewind() { currentRow_ = -1; }

int TableFileReader::previousRow() {
    const int before = currentRow_;
    if (currentRow_ >= 0) --currentRow_;
    return before;
}

StepDate TableFileReader::getDate() const {
    if (!hasValidRow()) {
        const int missing = static_cast<int>(kMissing);
        return StepDate{missing, missing, missing, missing};
    }
    const RowDate& date = dates_[static_cast<std::size_t>(currentRow_)];
    return StepDate{date.year, date.month, date.day, date.hour};
}

double TableFileReader::getValue(int column) const {
    if (column < 0 || column >= columns_ || !hasValidRow()) return kMissing;
    return values_[static_cast<std::size_t>(currentRow_) * static_cast<std::size_t>(columns_) +
                   static_cast<std::size_t>(column)];
}

void TableFileReader::freeBuffers() {
    std::vector<RowDate>().swap(dates_);
    std::vector<double>().swap(values_);
    rowsInBlock_ = 0;
    currentRow_ = -1;
}
