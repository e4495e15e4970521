// One interpolated meteorological variable (temperature, precipitation,
// radiation, ...): one object per name of "[meteo_names]", in list order.
// The name is at once the control-file section "[<name>]" the interpolator
// reads and the grid-table name of its result grid.
//
// The interpolator reads its input files (station data, a regression file
// or a list of already interpolated grids), keeps one block of rows of each
// file in memory and each step interpolates the current row onto the grid
// by one of twelve methods:
//
//   1 idw             inverse distance weighting of one station file
//   2 regress         elevation regression read from a regression file
//   3 idw+regr        both, mixed by the idw fraction
//   4 thiessen        nearest station
//   5 bilinear        bilinear look-up of the four stations around a cell
//   6 BIGRES          bilinear of two station files: gradient x elevation + residual
//   7 bicubic spline  spline mesh of the stations
//   8 SPLINERES       spline mesh of two files, combined like 6
//   9 ReadGrid        grids named by an input-list file
//  10 EDR             elevation regression fitted to the stations each step
//  11 IDW + EDR       10 mixed with inverse distance weighting
//  12 Thiessen + lapse rates
//
// Values of the section's nodata bound N: a station value counts when it is
// at least -N; values outside [-N, N], and values that are absent or no
// number, are stored as the missing marker -N-1, which stays missing.
//
// Dates are four integers (hour, day, month, year); the data date (the base
// object's current date) is the date of the current input row, and the
// application takes the model date of every step from the first
// interpolator. Each step the application calls interpolateStep,
// writeResultGrid and advanceStep. All interpolators read the same sequence
// of dates, so when the input of any of them ends (end date reached, end
// marker row or end of a file) the run ends after that step: see
// anyInputEnded.
//
// The class is spread over several files: interpolator.cpp (construction,
// destruction, the small operations), interpolator_section.cpp (the
// control-file section), interpolator_files.cpp (the input files),
// interpolator_step.cpp (the per-step interpolation and the point
// methods), interpolator_mesh.cpp (station spacing, bilinear look-up,
// anisotropy), interpolator_spline.cpp (spline mesh),
// interpolator_regression_fit.cpp (elevation regression fit) and
// interpolator_point.cpp (point values for the precipitation correction).
#ifndef KORVO_METEO_INTERPOLATOR_H
#define KORVO_METEO_INTERPOLATOR_H

#include <climits>
#include <cmath>
#include <functional>
#include <ios>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "framework/grid.h"
#include "framework/hand_over_settings.h"
#include "framework/model_cells.h"
#include "framework/model_object.h"
#include "meteo/line_reader.h"

class TextFields;
class TSplines;
class ZoneStatistic;
struct StatisticFileRecord;

// Rows of one input file held in memory: a block of about two megabytes
// that is refilled from the file's saved offset when it is used up.
// A grid of rows 0..rowCount and columns 0..ncols holding nodata everywhere.
struct NodataGrid {
    int rowCount = 0, ncols = 0;
    double nodata = 0.0;
    std::vector<double> values;
    std::vector<double*> rows;
};
// The nodata grid of that size and value: the one still held by another
// interpolator when there is one, else a new one (freed with its last holder).
std::shared_ptr<NodataGrid> sharedNodataGrid(int rowCount, int ncols, double nodata);

struct MeteoRowBlock {
    struct Row {
        int year = 0;  // 1900 added below 100 (station, list) or 1000 (regression)
        int month = 0;
        int day = 0;
        int hour = 0;
        int line = 0;           // line (regression files in binary form: record) in the file
        int badFields = 0;      // values that were absent or no number
        int gaps = 0;           // regression rows: kNoRegression | kNoTrend
        bool endMarker = false; // year, month and day 0: the data end here
    };
    static constexpr int kNoRegression = 1;  // a band coefficient was missing: a1 set missing
    static constexpr int kNoTrend = 2;       // cx or cy was missing: c0 set missing

    std::vector<Row> rows;       // 1..capacity; element 0 unused
    std::vector<double> values;  // `width` values per row, row r from r * width
    int width = 0;               // stations + 1 (element 0 unused), or 12 regression coefficients
    int capacity = 0;            // rows per block
    int count = 0;               // rows held now
    int position = 1;            // next row to take; above count: refill first
    bool fileEnded = false;      // the file holds no row after this block

    void allocate(int rowsPerBlock, int valuesPerRow);
    double* valuesOf(int row) { return values.data() + static_cast<std::size_t>(row) * width; }
};

class Interpolator : public ModelObject {
public:
    static constexpr int kRegressionBlockRows = 18724;  // 2 MB / (4 int32 + 12 doubles)
    static constexpr int kStationBlockBytes = 2097152;
    // Nodata bounds N from here on cannot keep -N-1 apart from -N.
    static constexpr double kLargestNodataBound = 9007199254740992.0;  // 2^53
    static constexpr int kRegressionRowBytes = 112;     // 4 int32 + 12 doubles

    // Byte budget of one block of rows of a station or regression file,
    // kStationBlockBytes by default; a block holds at least one row. A test
    // or a fuzz harness makes it small so that short files cross the
    // refilling of blocks. Applies to interpolators constructed afterwards.
    static void setBlockBytes(int bytes);
    static int blockBytes();

    // Reads the section "[<name>]" of the control file, registers the result
    // grid at `ownIndex` (a free grid-table entry the application found),
    // creates the zone statistic and opens the input at the model start
    // date. `error` is 0 on success; on failure it receives the exit code,
    // which is thrown as well (103 for a failure without a code).
    Interpolator(int& error, DiagnosticsStream* diagnostics, const std::string& name,
                  const std::string& controlFileName, int ownIndex, const HandOverSettings& settings,
                  StatisticFileRecord* statisticRecords, int statisticRecordCount);
    // Frees and unregisters the grids the interpolator registered, writes
    // the pending statistic rows and frees the method data.
    ~Interpolator() override;

    // Virtual operations in their fixed order (after those of ModelObject).

    // The warning switch (second value of "[output_interval]").
    virtual void setWarningSwitch(int flag);
    // Hours from the data hour stamp to the end of the step.
    virtual void setHourShift(double hours);
    // The date of the current input row.
    virtual void getDataDate(int& hour, int& day, int& month, int& year);
    // Fills the result grid for the given model date (interpolator_step.cpp).
    virtual void interpolateStep(int hour, int day, int month, int year);
    // Moves every input file to its next row and checks that the files
    // agree on the date (exit 73 for two station files, 52 for a station and
    // a regression file, 52 for a date that does not follow the one before).
    // Sets the end of data at the end date, at an end-marker row or at the
    // end of a file; in the last two cases a WARNING entry names the file,
    // the last date read and the model end date, and the data date stays
    // the date of the last row used.
    virtual void advanceStep();
    // 1 once the input has ended, else 0.
    virtual int isEndOfData();
    // True when the input holds no row after the current one although the
    // end date is not reached: some file ends, or holds its end marker,
    // next. Writes the WARNING entry that names the file (once), so that the
    // application can make this step the last one and write the outputs of
    // the end of the run for it.
    bool inputEndsAfterThisStep();
    // Makes the data date the end date (interrupt: stop after this step).
    virtual void setEndToCurrentDate();
    // Appends the buffered statistic rows to their file.
    virtual void flushStatistics();
    // Positions every input file at its start row again; the next
    // advanceStep reads the start row.
    virtual void rewindToStart();
    // Reads the next block of rows of station file `file` (0 or 1).
    virtual void fillStationBuffer(int file);
    // Reads the next block of rows of regression file `file` (1).
    virtual void fillRegressionBuffer(int file);
    // Takes the next row of station file `file`.
    virtual void nextStationRow(int file);
    // Takes the next row of the input list (method 9).
    virtual void nextInputListRow();
    // Takes the next row of regression file `file` (1) into the data date
    // and the regression coefficients.
    virtual void nextRegressionRow(int file);
    // Reads the section "[<name>]" (interpolator_section.cpp).
    virtual void readControlSection();
    // Reads lines 2 to 4 of station file `file` (or of the input list):
    // station count, elevations, x and y; every value missing.
    virtual void readStationHeader(int file);
    // Finds the row of the model start date in station file `file` and
    // takes it as the current row.
    virtual void findStartInStationFile(int file);
    // The same for the input list (method 9).
    virtual void findStartInInputList();
    // The same for regression file `file` (1); its date becomes the data date.
    virtual void findStartInRegressionFile(int file);
    // Station meshes and anisotropy (interpolator_mesh.cpp).
    virtual void computeStationSpacing();
    // Spline mesh of station file `file` (interpolator_spline.cpp).
    virtual void buildStationMesh(int file);
    virtual void chooseLookupStations(int fileCount);
    virtual void estimateMeshOrientation();
    virtual void buildRotatedCoordinateGrids();
    virtual void prepareAnisotropy();
    virtual int findStationInBox(double x, double y, double dxLow, double dxHigh, double dyLow, double dyHigh);
    // Point methods of the step (interpolator_step.cpp).
    virtual bool hasNonZeroEntry(const int* values, int count);
    virtual double getScenarioValue(int row, int col, double x, double y);
    virtual double interpolateIdw(int file, double x, double y, double* scratch);
    virtual double interpolateIdwAnisotropic(int file, double x, double y, double* scratch);
    virtual double findNearestStationValue(int file, double x, double y, double* scratch);
    virtual double computeThiessenLapseRate(double x, double y, double z, double lapse, double inversionHeight,
                                            double upperLapse);
    virtual double evaluateRegression(int row, int col, double x, double y, double z);
    virtual double interpolateBilinear(int file, int row, int col, double x, double y, double* scratch);
    // Elevation regression fit (interpolator_regression_fit.cpp).
    virtual double determinant3(const double* row1, const double* row2, const double* row3);
    virtual void fitElevationRegression(int file);
    // Hands the result grid to the output of its grid-table entry.
    virtual void writeResultGrid();

    // Value at a point, post-processed like a grid cell (interpolator_point.cpp);
    // x and y both the grid nodata value: a point without location.
    double interpolateAtPoint(double x, double y, double z, double* work);

    // Accessors (first station file).
    const std::vector<double>& getStationElevations() const { return stationElevation[0]; }
    const std::vector<double>& getStationX() const { return stationX[0]; }
    const std::vector<double>& getStationY() const { return stationY[0]; }
    const std::vector<double>& getStationValues() const { return stationValues[0]; }
    int getMethod() const { return method; }
    int getStationCount() const { return stationCount[0]; }
    // Band limits and elements 0..3 of the intercepts and slopes of
    // regression set `file` (1); for methods without a regression, and for a
    // set outside 0..1, every output is the missing marker -N-1.
    void getRegressionCoefficients(int file, double& bandLow, double& bandHigh, double intercepts[4],
                                   double slopes[4]) const;
    void setRegressionCoefficients(int file, const double intercepts[4], const double slopes[4], double bandHigh);
    const std::string& getStationFileName(int file) const { return stationFileNames[file]; }
    const std::string& getRegressionFileName() const { return regressionFileNames[1]; }
    int getOwnIndex() const { return ownIndex; }
    Grid getResultGrid() const { return resultGrid; }
    ZoneStatistic* getStatistic() const { return statistic; }

    // ---- Fields ----------------------------------------------------------
    // Per station file: index 0 and 1 (1 only for methods 6 and 8; method 9
    // keeps its input list as file 0). Per regression file: index 1 (there is
    // always exactly one). Station arrays count stations from 1.

    int ownIndex = 0;  // grid-table index of the result grid
    int stationFileCount = 1;
    int rotatedXIndex = -1;  // grid-table indices of "CoordXRot_<name>", "CoordYRot_<name>"
    int rotatedYIndex = -1;
    Grid cellXGrid = nullptr;  // cell-centre x and y of inverse distance weighting:
    Grid cellYGrid = nullptr;  // "CoordX"/"CoordY", or the rotated grids with anisotropy
    Grid coordXGrid = nullptr; // "CoordX", "CoordY"
    Grid coordYGrid = nullptr;

    int startHour = 0, startDay = 0, startMonth = 0, startYear = 0;  // model start
    int rowHour[2] = {}, rowDay[2] = {}, rowMonth[2] = {}, rowYear[2] = {};  // current row of each file

    int regressionTextMode[2] = {};  // 1 text, 0 binary
    std::streamoff regressionNextOffset[2] = {};    // where the next block begins
    std::streamoff regressionRewindOffset[2] = {};  // start row, for rewindToStart
    std::streamoff regressionStartOffset[2] = {};   // row of the start date
    int regressionNextLine[2] = {};                 // line (record) number at regressionNextOffset
    int regressionStartLine[2] = {};
    std::streamoff stationNextOffset[2] = {};  // the same for station files and the input list
    std::streamoff stationRewindOffset[2] = {};
    std::streamoff stationStartOffset[2] = {};
    int stationNextLine[2] = {};
    int stationStartLine[2] = {};
    int noStationWarning = 0;

    MeteoRowBlock stationRows[2];
    MeteoRowBlock regressionRows[2];
    int additionalColumns[2] = {};       // columns between the date and the values
    std::string stationFileNames[2];     // with the input directory in front of relative names
    std::string stationFileLines[2];     // the whole section line
    std::string regressionFileNames[2];  // index 1
    std::string resultGridFile;
    std::string statisticFile;
    int statisticCode = 0;
    int resultWriteCode = 0;
    LineReader inputList;  // method 9: open from the first advance on
    ZoneStatistic* statistic = nullptr;
    int method = 0;
    int stationCount[2] = {};
    double nodataBound = 0.0;  // N; -N-1 is the missing marker
    int nodataBoundInt = 0;    // N truncated
    double lowerLimit = 0.0, upperLimit = 0.0, lowerReplacement = 0.0, upperReplacement = 0.0;
    // Methods 10 and 11; upperInversion also holds the inversion height of method 12
    double lowerInversion = 0.0, upperInversion = 0.0, tolerance = 0.0, clusterRange = 0.0;
    int overlap = 0;
    double maxDistance = 0.0;  // [m]; kept squared for weight code 2000
    double idwWeight = 0.0;
    double anisotropyRatio = 1.0;  // b/a of the anisotropy ellipse
    double anisotropySlope = 0.0;  // main axis: degrees in the section, radians after set-up
    double idwFraction = 0.0;
    double regC0[2] = {}, regCx[2] = {}, regCy[2] = {};  // trend plane c0 + cx x + cy y
    double regBandLow[2] = {}, regBandHigh[2] = {};      // band limits [m]
    double regIntercepts[2][5] = {};                     // a1..a3 at 1..3
    double regSlopes[2][5] = {};                         // b1..b3 at 1..3
    double lapseRate = 0.0;       // method 12; methods 10, 11: above the upper inversion (-9999: none)
    double upperLapseRate = 0.0;  // method 12: above the inversion (-9999: none)
    std::string lapseOption;      // method 12: fourth token of the method line
    int precipitationMode = 0;    // method 12: "P-type" given

    // Method work data of the step, the meshes and the regression fit.
    int idwWeightCode = 0;        // floor(1000 x idwWeight)
    double meanSpacingX = -9999.0;  // mean station spacing along the rotated axes [m]
    double meanSpacingY = -9999.0;
    double boxFactor = 0.25;
    // Bilinear look-up (methods 5, 6): station numbers of corners 1..4 of
    // station file f at index 4f+1..4f+4, own rows and all columns.
    std::vector<int> lookupStations[9];
    int regressionWarnings = 0;      // fallbacks of the regression fit already reported (bits)
    // Spline mesh (methods 7, 8): matrices 1..meshRows x 1..meshColumns.
    int meshRows = 0;
    int meshColumns = 0;
    Grid meshStations = nullptr;
    Grid meshX = nullptr;
    Grid meshY = nullptr;
    Grid meshValues = nullptr;
    Grid meshSecondDerivatives = nullptr;
    Grid meshValues2 = nullptr;              // method 8: the second file's node values
    Grid meshSecondDerivatives2 = nullptr;
    Grid secondResultGrid = nullptr;  // method 8, own rows
    TSplines* splines = nullptr;      // owned

    Grid resultGrid = nullptr;
    Grid elevationGrid = nullptr;  // grid-table entry 2
    Grid zoneGrid = nullptr;       // grid-table entry 1
    Grid mpiRegions = nullptr;     // "MPIRegions" (instance of each cell), or none
    ModelCells cells_;             // the cells this instance computes, built at set-up
    // The valid stations of file 0 in a step of inverse distance weighting,
    // in station order: x and y (rotated with anisotropy) and values.
    std::vector<double> idwX_, idwY_, idwValues_;
    std::vector<double> stationValues[2];     // current row, -N-1 where missing
    std::vector<double> stationElevation[2];  // [m]
    std::vector<double> stationX[2];          // [m]
    std::vector<double> stationY[2];
    std::vector<double> stationAux[2];        // distance from the rotation origin
    std::vector<double> rotatedStationX[2];   // rotated frame of the anisotropy ellipse
    std::vector<double> rotatedStationY[2];
    short allValuesEqual[2] = {};  // every valid value of the current row equal (or none valid)
    short endOfData = 0;
    double scalingFactor = 1.0;
    // Scenarios: SzenUse 1 switches them on; SzenMeth 5 and 6 use monthly
    // grids, the others a table of SzenNum points with monthly values.
    int SzenMeth = 0, SzenNum = 0, SzenUse = 0;
    // Rows 1..SzenNum, columns 1 x, 2 y, 3..14 January..December, 15 today
    std::vector<std::vector<double>> scenarioTable;
    Grid scenarioGrid = nullptr;
    std::string scenarioGridFiles[13];  // 1..12
    std::string scenarioGridName;       // "scenariogrid_<name>"
    int scenarioGridMonth = 0;
    int scenarioGridIndex = 0;
    std::string currentGridFile;   // method 9: grid of the current input-list row
    std::string previousGridFile;  // method 9: the last grid read
    Grid scalingGrid = nullptr;    // "ScalingGrid_<name>" when registered
    std::string descriptionText;   // method description, header of the statistic

protected:
    bool usesStationFiles() const;
    bool usesRegressionFile() const { return method == 2 || method == 3; }
    double missingMarker() const { return -nodataBound - 1.0; }
    int dataKey() const { return timeKey(currentYear, currentMonth, currentDay, currentHour); }
    int startKey() const { return timeKey(startYear, startMonth, startDay, startHour); }
    // The first free grid-table entry; a full table ends the run (exit 12).
    int takeFreeGridIndex();
    // (x, y) turned by -anisotropySlope [rad] about the grid's lower-left
    // corner; radius is its distance from that corner [m].
    void rotatePoint(double x, double y, double& xRotated, double& yRotated, double& radius) const;
    // Position of cell (row, col) in a look-up table of lookupStations.
    std::size_t lookupCell(int row, int col) const;

private:
    StatisticFileRecord* statisticRecords_ = nullptr;
    int statisticRecordCount_ = 0;
    // The row taken last from a file: the next one must follow it by the
    // time step of the data, the interval between the first two rows [h].
    static constexpr int kNoRowKey = INT_MIN;
    struct RowTrack {
        int key = kNoRowKey;  // time key; kNoRowKey before the first row
        int year = 0, month = 0, day = 0, hour = 0;
        long long step = 0;  // [h]; 0 before the second row
    };
    RowTrack lastRow_[2];         // per station file (0: also the input list)
    RowTrack lastRegression_[2];  // per regression file
    bool progressEntryOpen_ = false;
    bool endOfInputAnnounced_ = false;
    bool keptPreviousGrid_ = false;  // the step had no valid input: the grid is the previous one
    // Stands in for a kept grid in the outputs of its step: one nodata grid,
    // only read, shared by every interpolator of the same grid size.
    std::shared_ptr<NodataGrid> noDataGrid_;
    std::vector<ZoneRecord> statisticZones_;    // the statistic's own copy of the zone table
    ZoneRecord* statisticZoneTable_ = nullptr;  // statisticZones_.data()

    void construct(const HandOverSettings& settings);
    void releaseAll();
    // Frees `grid` (and sets it to none): over the rows of its grid-table
    // entry `index`, which is released, when the grid is registered there,
    // else over first..last.
    void releaseGrid(Grid& grid, int index, int first, int last);
    void buildDescription();
    void createStatistic();
    void openStationFiles();
    void openRegressionFile();
    void openInputList();
    void setUpScenarioGrid();

    // Section helpers (interpolator_section.cpp).
    void readStationLine(int file, bool required);
    void readMethodLine();
    void readScenarios();
    std::string inputFileName(const std::string& name) const;

    // File helpers (interpolator_files.cpp).
    bool parseRowDate(const std::string& fileName, const std::string& line, int lineNumber, int yearLimit,
                      MeteoRowBlock::Row& row, TextFields& fields);
    void parseStationValues(const TextFields& fields, int file, double* values, int& badFields);
    void parseRegressionText(const TextFields& fields, double* coefficients, MeteoRowBlock::Row& row);
    void checkRegressionGaps(const bool* missing, double* coefficients, MeteoRowBlock::Row& row);
    void findStartRow(int file, MeteoRowBlock::Row& row, TextFields& fields);
    // Whether `row` is the row of the model start date; a row of the first
    // day of a month adds a progress dot to the search entry.
    bool isStartRow(const MeteoRowBlock::Row& row);
    bool searchStartRow(LineReader& reader, const std::string& fileName, int yearLimit, MeteoRowBlock::Row& row,
                        TextFields& fields, std::streamoff& rowOffset);
    void takeStationRow(int file, const MeteoRowBlock::Row& row, const double* values);
    void takeListRow(const MeteoRowBlock::Row& row, const TextFields& fields);
    // The model date becomes the date of the current row of file 0.
    void takeRowDate();
    void takeRegressionRow(int file, const MeteoRowBlock::Row& row, const double* coefficients);
    void checkRowOrder(const std::string& fileName, const MeteoRowBlock::Row& row, RowTrack& last);
    // The row of the model start date is the row taken last.
    void trackStartRow(RowTrack& track) const;
    // A date of a file that is no calendar date ends the run (exit 52).
    void requireCalendarDate(const std::string& fileName, const MeteoRowBlock::Row& row, const char* lineWord);
    void updateAllValuesEqual(int file);
    void reportEndOfInput(const std::string& fileName, const std::string& reason);
    void announceEndOfInput(const std::string& fileName, const std::string& reason);
    // Why the next row of `block` is none ("end of file", "end marker in
    // line n"), refilling the block when it is used up; empty when a row follows.
    std::string blockEndReason(MeteoRowBlock& block, const char* lineWord, void (Interpolator::*refill)(int),
                               int file);
    std::string inputListEndReason();
    const MeteoRowBlock::Row* nextBlockRow(MeteoRowBlock& block, const std::string& fileName, const char* lineWord,
                                           void (Interpolator::*refill)(int), int file, RowTrack& last);
    void closeOrFail(LineReader& reader, const std::string& fileName);
    void closeOrFail(std::ifstream& in, const std::string& fileName);
    // Fills the values of a dated row of a text file (station values or
    // regression coefficients).
    using RowValueParser = std::function<void(const TextFields&, double*, MeteoRowBlock::Row&)>;
    // Reads the next rows of a text file (station file or text regression
    // file) into the block, from nextOffset (line nextLine) up to the block's
    // capacity; both move on past what was read. The end of the file or an
    // end marker row ends the file's input.
    void fillTextBlock(const std::string& fileName, MeteoRowBlock& block, int yearLimit, std::streamoff& nextOffset,
                       int& nextLine, const RowValueParser& parseValues);
    // The entry of a start search, which collects a dot per month passed;
    // any other entry first ends it.
    void startProgressEntry(const std::string& fileName);
    void endProgressEntry();
    bool readRegressionRecord(std::istream& in, MeteoRowBlock::Row& row, double* coefficients, int recordNumber,
                              const std::string& fileName);

    // Step helpers (interpolator_step.cpp).
    void checkStepDate(int hour, int day, int month, int year);
    void writeProgressLine(int hour, int day, int month, int year);
    void loadScenarioGrid(int month);
    void updateScenarioDayValues();
    void readStepGrid();
    bool stepHasData();
    bool hasValidStation(int file) const;
    double firstValidStationValue(int file) const;
    void computeCells();
    // Every model cell of the own rows from rowValue(row)(col) (the row's
    // grids looked up once per row), post-processed and scaled, added to the
    // zone statistic in the same pass; the other cells of the rows' column
    // ranges get nodata.
    template <class RowValue>
    void computeRuns(RowValue rowValue, bool constant, double constantValue);
    void gatherIdwStations();
    template <int WeightCode>
    double idwOfStations(double x, double y);
    double idwOfStationsAt(double x, double y);
    // Method 1: some valid station lies within the maximum distance of every cell.
    bool everyCellInReach() const;
    double cellValue(int row, int col, double* scratch);
    double idwAt(double x, double y, double* scratch);
    // Spline mesh of methods 7 and 8 (interpolator_spline.cpp): node values
    // of station file `file` and their column splines; the resampled grids;
    // the cell value from the resampled values (nodata: not covered); the
    // value of the cell (row, col) alone, at elevation z.
    void fitSplineMesh(int file);
    void resampleSplines();
    double splineValue(double first, double second, double x, double y, double z, double* scratch);
    double splinePointValue(int row, int col, double z, double* scratch);
    double idwOfFile(int file, double x, double y, double* scratch);
    // Method 12 at (x, y, z): the nearest station with the section's lapse
    // rates and, when an upper lapse rate is given, its inversion.
    double nearestStationWithLapseRates(double x, double y, double z);
    double idwCore(int file, const std::vector<double>& xs, const std::vector<double>& ys, double x, double y,
                   double ratio, double* scratch);
    double mixRegressionAndIdw(double regression, double idw) const;
    double combineWithGradient(double value, double gradient, double z) const;
    double postProcess(double value, int row, int col, double x, double y);
    // The scenario change of a scaled and limited value at the cell.
    double applyScenario(double value, int row, int col, double x, double y);
    // Scaling and limits of every value, copied once per step.
    struct ValueLimits {
        double bound, factor, lower, lowerReplacement, upper, upperReplacement;
        // value scaled and limited; false (value untouched) when it is missing.
        bool apply(double& value) const {
            if (!(value >= -bound) || !std::isfinite(value)) return false;
            double v = value * factor;
            if (v < lower)
                v = lowerReplacement;
            else if (v > upper)
                v = upperReplacement;
            value = v;
            return true;
        }
    };
    ValueLimits valueLimits() const;
    // The elevation regression's coefficients (set 1), copied once per step.
    struct RegressionLine {
        double a1, a2, a3, b1, b2, b3, c0, cx, cy, low, high, bound, nodata;
        // The value at (x, y) and elevation z; x and y count only with a plane trend.
        double at(double x, double y, double z) const {
            if (a1 < -bound) return -bound - 1.0;
            if (c0 >= -bound && x != nodata && y != nodata) {
                // The plane trend [unit] stands in for the lowest intercept.
                const double plane = c0 + cx * x + cy * y;
                if (z > high) return plane - a1 + a3 + b3 * z;
                if (z < low) return plane + b1 * z;
                return plane - a1 + a2 + b2 * z;
            }
            if (z > high) return a3 + b3 * z;
            if (z < low) return a1 + b1 * z;
            return a2 + b2 * z;
        }
    };
    RegressionLine regressionLine() const;
    void warnNoStation(const char* prefix, double x, double y);
    void feedStatistic();
};

// True when the input of one of interpolators[1..count] has ended. Every
// interpolator stays on the model date, so the time loop ends after the
// step in which the first of them reaches the end of its data; with no
// interpolator it ends after one step (true).
bool anyInputEnded(Interpolator* const* interpolators, int count);

// Destroys and frees a spline object of methods 7 and 8.
void deleteSplineObject(TSplines* spline);

#endif
