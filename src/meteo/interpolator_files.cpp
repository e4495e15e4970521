// The input files of an interpolator: station data files, the regression
// file and the input list of method 9.
//
// Station data file (text; tokens separated by blanks or tabs; a = the
// additional columns of the file, n = the number of stations):
//   line 1      free text
//   line 2      4 + a leading columns, then the n station elevations [m]
//   line 3      4 + a leading columns, then the n station x coordinates [m]
//   line 4      4 + a leading columns, then the n station y coordinates [m]
//   line 5      free text (station names)
//   line 6...   year month day hour, a further columns, then n values
// n is the number of consecutive numbers on line 2 after its leading
// columns; lines 3 and 4 list as many. Every row is one line and holds
// exactly n values (a row with more or fewer is refused: the values would
// shift to other stations); a value that is no number ("1,5", "x") is
// refused, values outside [-N, N] (-9999) are missing without a message,
// text after the n values is a comment. A year below 100 gets 1900 added; a row with year, month and day
// 0 ends the data; blank lines are skipped.
//
// Regression file: one row per date with year, month, day, hour and the
// eleven coefficients a1 b1 h_low a2 b2 h_up a3 b3 c0 cx cy. Text when its
// first five bytes read "jr?mo" (a header line, then one row per line),
// otherwise binary: records of 104 bytes, four little-endian int32 and
// eleven little-endian doubles. A year below 1000 gets 1900 added.
//
// Input list (method 9): lines 1 to 5 as in a station file (the first value
// of lines 2, 3 and 4 gives the cell size and the lower-left corner of the
// input grids), then rows of year, month, day, hour, a further columns and
// the name of the grid file of that date ("-9999": none, the last grid is
// used again).
//
// Each file is read from its start row on in blocks (station and regression
// files; the file is closed between blocks and reopened at the saved
// offset) or row by row (the input list). The dates of the rows taken must
// increase; a file that ends before the end of the model period ends the
// input of the interpolator.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/run/calendar.h"
#include "framework/run/run_files.h"
#include "framework/text/string_helpers.h"
#include "framework/text/value_range.h"
#include "meteo/interpolator.h"
#include "meteo/text_fields.h"

namespace {

constexpr int kStationYearLimit = 100;      // two-digit years of station and list files
constexpr int kStationHeaderLines = 5;      // lines before the first row of station and list files
constexpr int kRegressionYearLimit = 1000;  // years of regression files
constexpr int kRegressionRecordBytes = 104;
constexpr int kRegressionCoefficients = 11;

std::int32_t littleEndianInt32(const unsigned char* bytes) {
    const std::uint32_t value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                                static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    std::int32_t result;
    std::memcpy(&result, &value, sizeof result);
    return result;
}

double littleEndianDouble(const unsigned char* bytes) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = value << 8 | bytes[i];
    double result;
    std::memcpy(&result, &value, sizeof result);
    return result;
}

// Date fields beyond this cannot be dates (and would overflow the time key).
constexpr int kDateFieldLimit = 9999;

bool plausibleDate(const MeteoRowBlock::Row& row) {
    for (int field : {row.year, row.month, row.day, row.hour})
        if (field < -kDateFieldLimit || field > kDateFieldLimit) return false;
    return true;
}

// A shortened copy of a line for messages.
std::string excerpt(const std::string& line) { return line.size() <= 80 ? line : line.substr(0, 80) + "..."; }

// A row of year, month and day 0 ends the data; a year below `yearLimit`
// gets 1900 added.
void completeRowDate(MeteoRowBlock::Row& row, int yearLimit) {
    if (row.year == 0 && row.month == 0 && row.day == 0)
        row.endMarker = true;
    else if (row.year >= 0 && row.year < yearLimit)
        row.year += 1900;
}

bool isRegressionText(const unsigned char* bytes, std::streamsize count) {
    return count >= 5 && bytes[0] == 'j' && bytes[1] == 'r' && bytes[3] == 'm' && bytes[4] == 'o';
}

}  // namespace

void MeteoRowBlock::allocate(int rowsPerBlock, int valuesPerRow) {
    capacity = rowsPerBlock;
    width = valuesPerRow;
    rows.assign(static_cast<std::size_t>(rowsPerBlock) + 1, Row());
    values.assign((static_cast<std::size_t>(rowsPerBlock) + 1) * static_cast<std::size_t>(valuesPerRow), 0.0);
    count = 0;
    position = 1;
    fileEnded = false;
}

// ---- Rows ---------------------------------------------------------------

bool Interpolator::parseRowDate(const std::string& fileName, const std::string& line, int lineNumber, int yearLimit,
                                MeteoRowBlock::Row& row, TextFields& fields) {
    fields.split(line);
    if (fields.count() == 0) return false;
    row = MeteoRowBlock::Row();
    row.line = lineNumber;
    if (!fields.integer(0, row.year) || !fields.integer(1, row.month) || !fields.integer(2, row.day) ||
        !fields.integer(3, row.hour) || !plausibleDate(row)) {
        endProgressEntry();
        failWithEntry(diagnostics, exit_code::kDataDate, "FATAL: \nerror in date columns of ", fileName, ", line ",
                      lineNumber, ": no date (year, month, day, hour) in \"", excerpt(line), "\"");
    }
    completeRowDate(row, yearLimit);
    if (!row.endMarker) requireCalendarDate(fileName, row, "line ");
    return true;
}

void Interpolator::requireCalendarDate(const std::string& fileName, const MeteoRowBlock::Row& row,
                                       const char* lineWord) {
    if (isCalendarDate(row.date())) return;
    endProgressEntry();
    failWithEntry(diagnostics, exit_code::kDataDate, "FATAL: \nerror in date columns of ", fileName, ", ", lineWord,
                  row.line, ": ", row.day, ".", row.month, ".", row.year, " ", row.hour,
                  " h is no calendar date (year 1..9999, month 1..12, a day of the month, hour 0..24)");
}

void Interpolator::parseStationValues(const TextFields& fields, int file, double* values, MeteoRowBlock::Row& row) {
    const int lead = 4 + parameters_->additionalColumns[file];
    const int n = state_.stations[file].count;
    // The values stand in the columns of their stations: a row with a value
    // too few or too many would give every value after the gap to another
    // station. Text after the n values is a comment, a further number is not.
    int held = std::max(0, fields.count() - lead);
    if (held > n) {
        double extra = 0.0;
        held = n;
        while (fields.number(lead + held, extra)) ++held;
    }
    if (held != n) {
        endProgressEntry();
        failWithEntry(diagnostics, exit_code::kDataDate, "FATAL: \nerror in the station values of ",
                      parameters_->stationFileNames[file], ", line ", row.line, ": the row holds ", held,
                      " values, the header has ", n, " stations (lines 2 to 4); a missing value is written as -9999");
    }
    // A missing value is a number outside [-N, N] (-9999); a word is refused
    // as in every other table: "1,5" written with a decimal comma would
    // otherwise lose the station's value, and a file of them all its data.
    const double marker = missingMarker();
    values[0] = marker;
    for (int i = 1; i <= n; ++i) {
        double value = 0.0;
        if (!fields.number(lead + i - 1, value)) {
            endProgressEntry();
            failWithEntry(diagnostics, exit_code::kDataDate, "FATAL: \nerror in the station values of ",
                          parameters_->stationFileNames[file], ", line ", row.line, ": the value of station ", i,
                          " is \"", fields.text(lead + i - 1),
                          "\", no number; accepted: a number (decimals with a point), a missing value written as "
                          "-9999 (any number outside [-",
                          parameters_->nodataBound, ", ", parameters_->nodataBound, "])");
        }
        values[i] = value < -parameters_->nodataBound || value > parameters_->nodataBound ? marker : value;
    }
}

void Interpolator::takeStationRow(int file, const MeteoRowBlock::Row& row, const double* values) {
    state_.rowDate[file] = stepDateOf(row);
    std::vector<double>& current = state_.stations[file].values;
    for (int i = 1; i <= state_.stations[file].count; ++i) current[static_cast<std::size_t>(i)] = values[i];
    updateAllValuesEqual(file);
}

void Interpolator::updateAllValuesEqual(int file) {
    bool found = false;
    double lowest = 0.0;
    double highest = 0.0;
    for (int i = 1; i <= state_.stations[file].count; ++i) {
        const double value = state_.stations[file].values[static_cast<std::size_t>(i)];
        if (value < -parameters_->nodataBound) continue;
        widenRange(!found, value, lowest, highest);
        found = true;
    }
    state_.stations[file].allValuesEqual = lowest == highest ? 1 : 0;
}

void Interpolator::checkRowOrder(const std::string& fileName, const MeteoRowBlock::Row& row, RowTrack& last) {
    checkStepEnd(fileName, row);
    const StepDate date = row.date();
    if (last.taken) {
        // A gap would merge the outputs of two periods, a repeated date
        // would count one twice: rows follow each other by the data's step.
        const long long hours = hoursSinceYearOne(date) - hoursSinceYearOne(last.date);
        if (date <= last.date || hours <= 0 || (last.step != 0 && hours != last.step)) {
            *diagnostics << "FATAL: \nerror in date columns of " << fileName << ", line " << row.line << ": the date "
                         << row.day << "." << row.month << "." << row.year << " " << row.hour
                         << " h does not follow the date " << last.date.day << "." << last.date.month << "."
                         << last.date.year << " " << last.date.hour << " h of the row before";
            if (date <= last.date || hours <= 0)
                *diagnostics << " (not later)";
            else
                *diagnostics << " by the time step of the data (" << last.step << " h; a gap of " << hours << " h)";
            failWithEntry(diagnostics, exit_code::kDataDate);
        }
        if (last.step == 0) last.step = hours;
    }
    last.taken = true;
    last.date = date;
}

void Interpolator::checkStepEnd(const std::string& fileName, const MeteoRowBlock::Row& row) const {
    // A day's steps end by its hour 24. A step that would end later lies in
    // the next day: the sun of the row's day never shines on it, and the
    // radiation of every such step would be 0. Daily rows stamped 24 mark
    // the end of their day (min_to_int_end 0), rows stamped 0 its start
    // (min_to_int_end 1440).
    const double stepEnd = row.hour + services.period.hourShift;
    if (stepEnd <= 24.0 + 0.00001) return;
    failWithEntry(diagnostics, exit_code::kDataDate, "FATAL: error in control file, [output_interval]: min_to_int_end ",
                  services.period.minToIntEnd, " min contradicts the time stamp of ", fileName, ", line ", row.line,
                  " (", row.day, ".", row.month, ".", row.year, " ", row.hour, " h): its step would end at hour ",
                  stepEnd,
                  ", after the end of its day; accepted: a step end at hour 24 at the latest (min_to_int_end 0 when "
                  "the hour marks the end of the step, the step length when it marks its start)");
}

void Interpolator::trackStartRow(RowTrack& track) const {
    track.taken = true;
    track.date = start_;
}

// The row at the block's position, the block refilled by `refill` first
// when it is used up, checked to come after the row before; none when the
// input ends here (end of file or end marker).
const MeteoRowBlock::Row* Interpolator::nextBlockRow(MeteoRowBlock& block, const std::string& fileName,
                                                     const char* lineWord, void (Interpolator::*refill)(int), int file,
                                                     RowTrack& last) {
    if (block.position > block.count) {
        (this->*refill)(file);
        if (block.count == 0) {
            reportEndOfInput(fileName, "end of file");
            return nullptr;
        }
    }
    const MeteoRowBlock::Row& row = block.rows[static_cast<std::size_t>(block.position)];
    if (row.endMarker) {
        reportEndOfInput(fileName, "end marker in " + std::string(lineWord) + std::to_string(row.line));
        return nullptr;
    }
    checkRowOrder(fileName, row, last);
    return &row;
}

void Interpolator::fillTextBlock(const std::string& fileName, InputFilePosition& input, int yearLimit,
                                 const RowValueParser& parseValues) {
    MeteoRowBlock& block = input.rows;
    LineReader reader;
    if (!reader.open(fileName, input.nextOffset, input.nextLine)) {
        failWithEntry(diagnostics, exit_code::kStationFileOpen, "FATAL: \nerror opening file ", fileName);
    }
    std::string line;
    TextFields fields;
    while (block.count < block.capacity && !block.fileEnded) {
        if (!reader.next(line)) {
            block.fileEnded = true;
            break;
        }
        MeteoRowBlock::Row& row = block.rows[static_cast<std::size_t>(block.count) + 1];
        if (!parseRowDate(fileName, line, reader.lineNumber(), yearLimit, row, fields)) continue;
        if (!row.endMarker) parseValues(fields, block.valuesOf(block.count + 1), row);
        ++block.count;
        if (row.endMarker) block.fileEnded = true;
    }
    input.nextOffset = reader.offset();
    input.nextLine = reader.nextLineNumber();
    closeOrFail(reader, fileName);
}

void Interpolator::reportEndOfInput(const std::string& fileName, const std::string& reason) {
    state_.endOfData = 1;
    announceEndOfInput(fileName, reason);
}

void Interpolator::announceEndOfInput(const std::string& fileName, const std::string& reason) {
    if (endOfInputAnnounced_) return;
    endOfInputAnnounced_ = true;
    writeEntry(diagnostics, "WARNING: the input of ", moduleName, " ends in ", fileName, " (", reason,
               "): the last date read is ", services.currentDate.day, ".", services.currentDate.month, ".",
               services.currentDate.year, " ", services.currentDate.hour, " h, before the model end ",
               services.period.end.day, ".", services.period.end.month, ".", services.period.end.year, " ",
               services.period.end.hour, " h; the run ends with this step");
}

std::string Interpolator::blockEndReason(MeteoRowBlock& block, const char* lineWord, void (Interpolator::*refill)(int),
                                         int file) {
    // Refilling now is what the next advance would do first anyway.
    if (block.position > block.count) {
        (this->*refill)(file);
        if (block.count == 0) return "end of file";
    }
    const MeteoRowBlock::Row& row = block.rows[static_cast<std::size_t>(block.position)];
    return row.endMarker ? "end marker in " + std::string(lineWord) + std::to_string(row.line) : std::string();
}

std::string Interpolator::inputListEndReason() {
    // A second reader looks at the lines after the current row; the list
    // itself stays where it is.
    const std::string& fileName = parameters_->stationFileNames[0];
    const bool open = inputList_.isOpen();
    LineReader ahead;
    if (!ahead.open(fileName, open ? inputList_.offset() : state_.stationInput[0].nextOffset,
                    open ? inputList_.nextLineNumber() : state_.stationInput[0].nextLine))
        return std::string();  // the next advance reports the failure
    std::string line;
    MeteoRowBlock::Row row;
    TextFields fields;
    for (;;) {
        if (!ahead.next(line)) return "end of file";
        if (parseRowDate(fileName, line, ahead.lineNumber(), kStationYearLimit, row, fields)) break;
    }
    return row.endMarker ? "end marker in line " + std::to_string(row.line) : std::string();
}

bool Interpolator::inputEndsAfterThisStep() {
    if (endOfInputAnnounced_) return true;
    // At the end date the run ends by itself, and with it every output of the end of the run.
    if (state_.endOfData || reaches(services.currentDate, services.period.end)) return false;
    if (usesStationFiles()) {
        for (int file = 0; file < parameters_->stationFileCount; ++file) {
            const std::string reason =
                blockEndReason(state_.stationInput[file].rows, "line ", &Interpolator::fillStationBuffer, file);
            if (!reason.empty()) {
                announceEndOfInput(parameters_->stationFileNames[file], reason);
                return true;
            }
        }
    }
    if (usesRegressionFile()) {
        const std::string reason =
            blockEndReason(state_.regressionInput[1].rows, state_.regressionInput[1].textMode ? "line " : "record ",
                           &Interpolator::fillRegressionBuffer, 1);
        if (!reason.empty()) {
            announceEndOfInput(parameters_->regressionFileNames[1], reason);
            return true;
        }
    }
    if (parameters_->method == 9) {
        const std::string reason = inputListEndReason();
        if (!reason.empty()) {
            announceEndOfInput(parameters_->stationFileNames[0], reason);
            return true;
        }
    }
    return false;
}

void Interpolator::closeOrFail(LineReader& reader, const std::string& fileName) {
    if (!reader.close()) {
        endProgressEntry();
        failWithEntry(diagnostics, exit_code::kStationFileClose, "FATAL: error closing ", fileName);
    }
}

void Interpolator::closeOrFail(std::ifstream& in, const std::string& fileName) {
    in.clear();
    in.close();
    if (in.fail()) {
        endProgressEntry();
        failWithEntry(diagnostics, exit_code::kStationFileClose, "FATAL: error closing ", fileName);
    }
}

void Interpolator::startProgressEntry(const std::string& fileName) {
    *diagnostics << "looking for starting date " << start_.day << "." << start_.month << "." << start_.year << " for "
                 << moduleName << " in " << fileName;
    progressEntryOpen_ = true;
}

void Interpolator::endProgressEntry() {
    if (!progressEntryOpen_) return;
    writeEntry(diagnostics);
    progressEntryOpen_ = false;
}

bool Interpolator::isStartRow(const MeteoRowBlock::Row& row) {
    if ((row.hour == 0 || row.hour > 23) && row.day == 1) *diagnostics << ".";
    return sameInstant(row.date(), start_);
}

// Reads rows of `reader` until the one of the model start date; false when
// the file (or its data, at an end marker) ends first. A progress dot marks
// every first day of a month passed on the way.
bool Interpolator::searchStartRow(LineReader& reader, const std::string& fileName, int yearLimit,
                                  MeteoRowBlock::Row& row, TextFields& fields, std::streamoff& rowOffset) {
    std::string line;
    for (;;) {
        rowOffset = reader.offset();
        if (!reader.next(line)) return false;
        if (!parseRowDate(fileName, line, reader.lineNumber(), yearLimit, row, fields)) continue;
        if (row.endMarker) return false;
        if (isStartRow(row)) return true;
    }
}

// ---- Station data files -------------------------------------------------

void Interpolator::readStationHeader(int file) {
    const std::string& fileName = parameters_->stationFileNames[file];
    writeEntry(diagnostics, "reading station description for ", moduleName, " from ", fileName, " ...");
    LineReader reader;
    if (!reader.open(fileName)) {
        const int reason = errno;
        failWithEntry(diagnostics, exit_code::kStationFileOpen, "FATAL: \nerror opening ", fileName,
                      " (the station file of [", moduleName, "])", openFailureReason(reason));
    }
    std::string lines[5];
    for (int i = 1; i <= 4; ++i) {
        if (!reader.next(lines[i])) {
            failWithEntry(diagnostics, exit_code::kStationFileOpen,
                          "FATAL: \nerror reading the station description of ", fileName,
                          ": the file ends before line ", i);
        }
    }
    const int lead = 4 + parameters_->additionalColumns[file];
    const TextFields elevations(lines[2]);
    int n = 0;
    double value = 0.0;
    while (elevations.number(lead + n, value)) ++n;
    if (n == 0) {
        failWithEntry(diagnostics, exit_code::kStationFileOpen, "FATAL: \nno station in ", fileName,
                      ": line 2 holds no number after its first ", lead, " columns");
    }
    writeEntry(diagnostics, " (", n, ") Stationen ");

    const std::size_t size = static_cast<std::size_t>(n) + 1;
    state_.stations[file].count = n;
    state_.stations[file].elevation.assign(size, 0.0);
    state_.stations[file].x.assign(size, 0.0);
    state_.stations[file].y.assign(size, 0.0);
    state_.stations[file].aux.assign(size, 0.0);
    state_.stations[file].values.assign(size, missingMarker());
    std::vector<double>* targets[5] = {nullptr, nullptr, &state_.stations[file].elevation, &state_.stations[file].x,
                                       &state_.stations[file].y};
    // Elevation, x and y of a station share its column: lines that list
    // different numbers of stations would pair one station's elevation with
    // another's place, or drop a station.
    for (int lineIndex = 2; lineIndex <= 4; ++lineIndex) {
        const TextFields fields(lines[lineIndex]);
        int listed = 0;
        while (fields.number(lead + listed, value)) {
            if (listed < n) (*targets[lineIndex])[static_cast<std::size_t>(listed) + 1] = value;
            ++listed;
        }
        if (listed != n) {
            failWithEntry(diagnostics, exit_code::kStationFileOpen,
                          "FATAL: \nerror reading the station description of ", fileName, ": line ", lineIndex,
                          " holds ", listed, " numbers after its first ", lead, " columns, line 2 holds ", n,
                          " station elevations");
        }
    }
    closeOrFail(reader, fileName);
}

// Finds the row of the model start date in station file or input list
// `file` and notes where it and the row after it begin; `fields` then hold
// the start row.
void Interpolator::findStartRow(int file, MeteoRowBlock::Row& row, TextFields& fields) {
    const std::string& fileName = parameters_->stationFileNames[file];
    startProgressEntry(fileName);
    LineReader reader;
    if (!reader.open(fileName)) {
        endProgressEntry();
        failWithEntry(diagnostics, exit_code::kStationFileOpen, "FATAL: \nerror opening file ", fileName);
    }
    std::string line;
    for (int i = 1; i <= kStationHeaderLines; ++i) reader.next(line);
    std::streamoff rowOffset = 0;
    const bool found = searchStartRow(reader, fileName, kStationYearLimit, row, fields, rowOffset);
    endProgressEntry();
    if (!found) {
        failWithEntry(diagnostics, exit_code::kStationFileEnd, "FATAL: \nfile ", fileName, " dosnt contain date ",
                      start_.day, ".", start_.month, ".", start_.year, ", hour ", start_.hour, "(feof)!");
    }
    checkStepEnd(fileName, row);
    trackStartRow(lastRow_[file]);
    state_.stationInput[file].startOffset = rowOffset;
    state_.stationInput[file].startLine = row.line;
    state_.stationInput[file].nextOffset = reader.offset();
    state_.stationInput[file].nextLine = reader.nextLineNumber();
    if (dataStepMinutes_ == 0) dataStepMinutes_ = peekStepMinutes(reader, row);
    closeOrFail(reader, fileName);
}

long long Interpolator::peekStepMinutes(LineReader& reader, const MeteoRowBlock::Row& startRow) {
    // Only looks: a row that is no date is reported when the run reaches it.
    std::string line;
    TextFields fields;
    while (reader.next(line)) {
        fields.split(line);
        if (fields.count() == 0) continue;
        MeteoRowBlock::Row next;
        if (!fields.integer(0, next.year) || !fields.integer(1, next.month) || !fields.integer(2, next.day) ||
            !fields.integer(3, next.hour) || !plausibleDate(next))
            return 0;
        completeRowDate(next, kStationYearLimit);
        if (next.endMarker || !isCalendarDate(next.date())) return 0;
        const long long hours = hoursSinceYearOne(next.date()) - hoursSinceYearOne(startRow.date());
        return hours > 0 ? 60 * hours : 0;
    }
    return 0;
}

long long Interpolator::dataStepMinutes() const { return dataStepMinutes_; }

void Interpolator::findStartInStationFile(int file) {
    std::fill(state_.stations[file].values.begin(), state_.stations[file].values.end(), missingMarker());
    MeteoRowBlock::Row row;
    TextFields fields;
    findStartRow(file, row, fields);
    std::vector<double> values(static_cast<std::size_t>(state_.stations[file].count) + 1);
    parseStationValues(fields, file, values.data(), row);
    takeStationRow(file, row, values.data());
}

void Interpolator::fillStationBuffer(int file) {
    const std::string& fileName = parameters_->stationFileNames[file];
    MeteoRowBlock& block = state_.stationInput[file].rows;
    block.count = 0;
    block.position = 1;
    if (block.fileEnded) return;
    fillTextBlock(fileName, state_.stationInput[file], kStationYearLimit,
                  [&](const TextFields& fields, double* values, MeteoRowBlock::Row& row) {
                      parseStationValues(fields, file, values, row);
                  });
}

void Interpolator::nextStationRow(int file) {
    if (state_.endOfData) return;
    if (reaches(state_.rowDate[file], services.period.end)) {
        state_.endOfData = 1;
        return;
    }
    MeteoRowBlock& block = state_.stationInput[file].rows;
    const MeteoRowBlock::Row* row = nextBlockRow(block, parameters_->stationFileNames[file], "line ",
                                                 &Interpolator::fillStationBuffer, file, lastRow_[file]);
    if (!row) return;
    takeStationRow(file, *row, block.valuesOf(block.position));
    ++block.position;
}

// ---- Input list (method 9) ----------------------------------------------

void Interpolator::findStartInInputList() {
    // The grids of later rows are inputs from the start: no output may
    // replace one before it is read.
    const std::string& list = parameters_->stationFileNames[0];
    noteRunListedInputs(list, kStationHeaderLines + 1, 4 + static_cast<std::size_t>(parameters_->additionalColumns[0]),
                        "grid of the input list " + list,
                        [this](const std::string& name) { return services.gridFileOf(name); });
    MeteoRowBlock::Row row;
    TextFields fields;
    findStartRow(0, row, fields);
    takeListRow(row, fields);
}

void Interpolator::takeListRow(const MeteoRowBlock::Row& row, const TextFields& fields) {
    state_.rowDate[0] = stepDateOf(row);
    const int nameField = 4 + parameters_->additionalColumns[0];
    if (nameField < fields.count()) {
        state_.currentGridFile = fields.text(nameField);
    } else {
        state_.currentGridFile = "-9999";
        writeEntry(diagnostics, "WARNING: file ", parameters_->stationFileNames[0], ", line ", row.line,
                   ": no grid file name, taken as -9999 (the last grid read is used again)");
    }
}

void Interpolator::takeRowDate() { services.currentDate = state_.rowDate[0]; }

void Interpolator::nextInputListRow() {
    const std::string& fileName = parameters_->stationFileNames[0];
    if (reaches(state_.rowDate[0], services.period.end)) {
        state_.endOfData = 1;
        inputList_.close();
        return;
    }
    if (state_.endOfData) return;
    if (!inputList_.isOpen() &&
        !inputList_.open(fileName, state_.stationInput[0].nextOffset, state_.stationInput[0].nextLine)) {
        failWithEntry(diagnostics, exit_code::kStationFileOpen, "FATAL: \nerror opening file ", fileName);
    }
    std::string line;
    MeteoRowBlock::Row row;
    TextFields fields;
    for (;;) {
        if (!inputList_.next(line)) {
            inputList_.close();
            reportEndOfInput(fileName, "end of file");
            return;
        }
        if (parseRowDate(fileName, line, inputList_.lineNumber(), kStationYearLimit, row, fields)) break;
    }
    if (row.endMarker) {
        inputList_.close();
        reportEndOfInput(fileName, "end marker in line " + std::to_string(row.line));
        return;
    }
    checkRowOrder(fileName, row, lastRow_[0]);
    takeListRow(row, fields);
}

// ---- Regression files ---------------------------------------------------

void Interpolator::checkRegressionGaps(const bool* missing, double* coefficients, MeteoRowBlock::Row& row) {
    const double marker = missingMarker();
    row.badFields = 0;
    row.gaps = 0;
    for (int i = 1; i <= kRegressionCoefficients; ++i) {
        if (!missing[i]) continue;
        coefficients[i] = marker;
        ++row.badFields;
        // Without every band coefficient the bands are unknown: a1 marks the
        // row as one without regression. Without cx or cy the trend plane is
        // unknown: c0 switches it off.
        if (i <= 8) row.gaps |= MeteoRowBlock::kNoRegression;
        if (i >= 10) row.gaps |= MeteoRowBlock::kNoTrend;
    }
    if (row.gaps & MeteoRowBlock::kNoRegression) coefficients[1] = marker;
    if (row.gaps & MeteoRowBlock::kNoTrend) coefficients[9] = marker;
}

void Interpolator::parseRegressionText(const TextFields& fields, double* coefficients, MeteoRowBlock::Row& row) {
    bool missing[kRegressionCoefficients + 1] = {};
    coefficients[0] = 0.0;
    for (int i = 1; i <= kRegressionCoefficients; ++i) missing[i] = !fields.number(3 + i, coefficients[i]);
    checkRegressionGaps(missing, coefficients, row);
}

// Reads the record `recordNumber` (from 1) at the position of `in`; false at
// the end of the file. An incomplete last record is ignored with a WARNING.
bool Interpolator::readRegressionRecord(std::istream& in, MeteoRowBlock::Row& row, double* coefficients,
                                        int recordNumber, const std::string& fileName) {
    unsigned char bytes[kRegressionRecordBytes];
    in.read(reinterpret_cast<char*>(bytes), kRegressionRecordBytes);
    const std::streamsize got = in.gcount();
    if (got == 0) return false;
    if (got < kRegressionRecordBytes) {
        endProgressEntry();
        writeEntry(diagnostics, "WARNING: file ", fileName, " ends with an incomplete record of ", got,
                   " bytes after record ", recordNumber - 1, "; it is ignored");
        return false;
    }
    row = MeteoRowBlock::Row();
    row.line = recordNumber;
    row.year = littleEndianInt32(bytes);
    row.month = littleEndianInt32(bytes + 4);
    row.day = littleEndianInt32(bytes + 8);
    row.hour = littleEndianInt32(bytes + 12);
    if (!plausibleDate(row)) {
        endProgressEntry();
        failWithEntry(diagnostics, exit_code::kDataDate, "FATAL: \nerror in date columns of ", fileName, ", record ",
                      recordNumber, ": ", row.year, " ", row.month, " ", row.day, " ", row.hour, " is no date");
    }
    completeRowDate(row, kRegressionYearLimit);
    if (row.endMarker) return true;
    requireCalendarDate(fileName, row, "record ");
    bool missing[kRegressionCoefficients + 1] = {};
    coefficients[0] = 0.0;
    for (int i = 1; i <= kRegressionCoefficients; ++i) {
        coefficients[i] = littleEndianDouble(bytes + 16 + 8 * (i - 1));
        missing[i] = !std::isfinite(coefficients[i]);
    }
    checkRegressionGaps(missing, coefficients, row);
    return true;
}

void Interpolator::takeRegressionRow(int file, const MeteoRowBlock::Row& row, const double* c) {
    services.currentDate = stepDateOf(row);
    state_.regression[file].intercepts[1] = c[1];
    state_.regression[file].slopes[1] = c[2];
    state_.regression[file].bandLow = c[3];
    state_.regression[file].intercepts[2] = c[4];
    state_.regression[file].slopes[2] = c[5];
    state_.regression[file].bandHigh = c[6];
    state_.regression[file].intercepts[3] = c[7];
    state_.regression[file].slopes[3] = c[8];
    state_.regression[file].c0 = c[9];
    state_.regression[file].cx = c[10];
    state_.regression[file].cy = c[11];
    if (row.badFields > 0) {
        *diagnostics << "WARNING: file " << parameters_->regressionFileNames[file]
                     << (state_.regressionInput[file].textMode ? ", line " : ", record ") << row.line << ": "
                     << row.badFields << " of " << kRegressionCoefficients
                     << " regression coefficients absent or not numbers, taken as missing";
        if (row.gaps & MeteoRowBlock::kNoRegression) *diagnostics << "; the row gives no regression";
        if (row.gaps & MeteoRowBlock::kNoTrend) *diagnostics << "; no trend plane";
        writeEntry(diagnostics);
    }
}

void Interpolator::findStartInRegressionFile(int file) {
    const std::string& fileName = parameters_->regressionFileNames[file];
    startProgressEntry(fileName);
    state_.regressionInput[file].textMode = 0;
    noteRunInput(fileName, "regression file");
    std::ifstream probe(fileName, std::ios::in | std::ios::binary);
    if (!probe.is_open()) {
        endProgressEntry();
        failWithEntry(diagnostics, exit_code::kStationFileOpen, "FATAL: \nerror opening file ", fileName);
    }
    unsigned char head[5] = {};
    probe.read(reinterpret_cast<char*>(head), 5);
    if (isRegressionText(head, probe.gcount())) state_.regressionInput[file].textMode = 1;

    MeteoRowBlock::Row row;
    double coefficients[12] = {};
    std::streamoff rowOffset = 0;
    bool found = false;
    std::streamoff nextOffset = 0;
    int nextLine = 0;
    if (state_.regressionInput[file].textMode) {
        probe.close();
        LineReader reader;
        if (!reader.open(fileName)) {
            writeEntry(diagnostics);
            failWithEntry(diagnostics, exit_code::kStationFileOpen, "FATAL: \nerror opening file ", fileName);
        }
        std::string line;
        reader.next(line);  // header
        TextFields fields;
        found = searchStartRow(reader, fileName, kRegressionYearLimit, row, fields, rowOffset);
        if (found) parseRegressionText(fields, coefficients, row);
        nextOffset = reader.offset();
        nextLine = reader.nextLineNumber();
        closeOrFail(reader, fileName);
    } else {
        probe.clear();
        probe.seekg(0, std::ios::beg);
        for (int record = 1;; ++record) {
            rowOffset = probe.tellg();
            if (!readRegressionRecord(probe, row, coefficients, record, fileName) || row.endMarker) break;
            if (isStartRow(row)) {
                found = true;
                nextOffset = rowOffset + kRegressionRecordBytes;
                nextLine = record + 1;
                break;
            }
        }
        closeOrFail(probe, fileName);
    }
    endProgressEntry();
    if (!found) {
        failWithEntry(diagnostics, exit_code::kStationFileEnd, "FATAL: \nEOF reached: ", fileName, ", date ",
                      start_.day, ".", start_.month, ".", start_.year, ", ", start_.hour, ". h not found!");
    }
    takeRegressionRow(file, row, coefficients);
    state_.stations[file].allValuesEqual = 0;
    trackStartRow(lastRegression_[file]);
    state_.regressionInput[file].startOffset = rowOffset;
    state_.regressionInput[file].startLine = row.line;
    state_.regressionInput[file].nextOffset = nextOffset;
    state_.regressionInput[file].nextLine = nextLine;
}

void Interpolator::fillRegressionBuffer(int file) {
    const std::string& fileName = parameters_->regressionFileNames[file];
    MeteoRowBlock& block = state_.regressionInput[file].rows;
    block.count = 0;
    block.position = 1;
    if (block.fileEnded) return;
    if (state_.regressionInput[file].textMode) {
        fillTextBlock(fileName, state_.regressionInput[file], kRegressionYearLimit,
                      [&](const TextFields& fields, double* coefficients, MeteoRowBlock::Row& row) {
                          parseRegressionText(fields, coefficients, row);
                      });
        return;
    }
    std::ifstream in(fileName, std::ios::in | std::ios::binary);
    if (in.is_open()) in.seekg(state_.regressionInput[file].nextOffset, std::ios::beg);
    if (!in.is_open() || !in) {
        failWithEntry(diagnostics, exit_code::kStationFileOpen, "FATAL: error opening regression file ", fileName,
                      " in binary mode");
    }
    while (block.count < block.capacity && !block.fileEnded) {
        MeteoRowBlock::Row& row = block.rows[static_cast<std::size_t>(block.count) + 1];
        if (!readRegressionRecord(in, row, block.valuesOf(block.count + 1), state_.regressionInput[file].nextLine,
                                  fileName)) {
            block.fileEnded = true;
            break;
        }
        state_.regressionInput[file].nextOffset += kRegressionRecordBytes;
        ++state_.regressionInput[file].nextLine;
        ++block.count;
        if (row.endMarker) block.fileEnded = true;
    }
    closeOrFail(in, fileName);
}

void Interpolator::nextRegressionRow(int file) {
    // The end date is judged by the row taken last (method 2: the data
    // date); after rewindToStart there is none, so the start row is read
    // again even when the data had reached the end date. Method 3 leaves the
    // end to its station file.
    const RowTrack& last = lastRegression_[file];
    if (file == 1 && parameters_->method != 3 && last.taken && reaches(last.date, services.period.end))
        state_.endOfData = 1;
    if (state_.endOfData) return;
    MeteoRowBlock& block = state_.regressionInput[file].rows;
    const MeteoRowBlock::Row* row = nextBlockRow(block, parameters_->regressionFileNames[file],
                                                 state_.regressionInput[file].textMode ? "line " : "record ",
                                                 &Interpolator::fillRegressionBuffer, file, lastRegression_[file]);
    if (!row) return;
    takeRegressionRow(file, *row, block.valuesOf(block.position));
    ++block.position;
}

// ---- Advancing ----------------------------------------------------------

void Interpolator::advanceStep() {
    if (state_.endOfData) return;
    const StepDate lastDate = services.currentDate;

    if (usesStationFiles()) {
        for (int file = 0; file < parameters_->stationFileCount && !state_.endOfData; ++file) nextStationRow(file);
        if (!state_.endOfData) {
            for (int file = 1; file < parameters_->stationFileCount; ++file) {
                if (state_.rowDate[file] == state_.rowDate[0]) continue;
                writeEntry(diagnostics, "FATAL: error reading date from stationfiles:");
                for (int i = 0; i < parameters_->stationFileCount; ++i)
                    failWithEntry(diagnostics, exit_code::kStationFilesDisagree, "file ",
                                  parameters_->stationFileNames[i], ": YYYY=", state_.rowDate[i].year,
                                  ", MM=", state_.rowDate[i].month, ", DD=", state_.rowDate[i].day,
                                  ", HH=", state_.rowDate[i].hour);
                writeEntry(diagnostics);
            }
            // Method 3 takes the date from the regression row and compares.
            if (!usesRegressionFile()) {
                takeRowDate();
            }
        }
    }
    if (usesRegressionFile() && !state_.endOfData) {
        const StepDate stationDate = state_.rowDate[0];
        nextRegressionRow(1);
        if (parameters_->method == 3 && !state_.endOfData && services.currentDate != stationDate) {
            writeEntry(diagnostics,
                       "FATAL: -----------------------------------------------------------------------------\n"
                       "error in date column of ",
                       moduleName, " for IDW*Regress \n\nDate from station/regress file ",
                       parameters_->stationFileNames[0], ":\n", stationDate.day, ".", stationDate.month, ".",
                       stationDate.year, " ", stationDate.hour, " h\n\nbut date from regres file ",
                       parameters_->regressionFileNames[1], ":\n", services.currentDate.day, ".",
                       services.currentDate.month, ".", services.currentDate.year, " ", services.currentDate.hour,
                       " h\n\n-----------------------------------------------------------------------------\n");
            throw exit_code::kDataDate;
        }
    }
    if (parameters_->method == 9) {
        nextInputListRow();
        if (!state_.endOfData) {
            takeRowDate();
        }
    }
    // The data of the last step stay current when the input has ended.
    if (state_.endOfData) {
        services.currentDate = lastDate;
    }
}

void Interpolator::rewindToStart() {
    state_.endOfData = 0;
    endOfInputAnnounced_ = false;
    auto resetBlock = [](MeteoRowBlock& block) {
        block.count = 0;
        block.position = 1;
        block.fileEnded = false;
    };
    auto startRowDate = [&](int file) {
        state_.rowDate[file] = stepOfItsDay(start_, services.period.hourShift);
        lastRow_[file].taken = false;
        state_.stationInput[file].nextOffset = state_.stationInput[file].rewindOffset;
        state_.stationInput[file].nextLine = state_.stationInput[file].startLine;
    };
    if (usesStationFiles()) {
        for (int file = 0; file < parameters_->stationFileCount; ++file) {
            startRowDate(file);
            resetBlock(state_.stationInput[file].rows);
        }
    }
    if (usesRegressionFile()) {
        state_.regressionInput[1].nextOffset = state_.regressionInput[1].rewindOffset;
        state_.regressionInput[1].nextLine = state_.regressionInput[1].startLine;
        lastRegression_[1].taken = false;
        resetBlock(state_.regressionInput[1].rows);
    }
    if (parameters_->method == 9) {
        startRowDate(0);
        // Reopened at the start row by the next advance.
        inputList_.close();
    }
}
