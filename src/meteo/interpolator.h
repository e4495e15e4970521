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
//
// What it keeps: its parameters (interpolator_parameters.h, fixed once the
// section is read), its state (interpolator_state.h: stations, current
// values, regression coefficients, where each input file stands), its grids
// (interpolator_grids.h) and what it derives from the stations at set-up
// (interpolator_mesh.h). The point methods are the pure kernels of
// interpolation_kernels.h.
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

#include "framework/grids/grid.h"
#include "framework/grids/model_cells.h"
#include "framework/run/calendar.h"
#include "framework/run/hand_over_settings.h"
#include "framework/run/model_object.h"
#include "meteo/interpolation_kernels.h"
#include "meteo/interpolator_grids.h"
#include "meteo/interpolator_mesh.h"
#include "meteo/interpolator_parameters.h"
#include "meteo/interpolator_state.h"
#include "meteo/line_reader.h"

class TextFields;
class TSplines;
class ZoneStatistic;
struct StatisticFileRecord;

class Interpolator : public ModelObject {
public:
    static constexpr int kRegressionBlockRows = 18724;  // 2 MB / (4 int32 + 12 doubles)
    static constexpr int kStationBlockBytes = 2097152;
    // Nodata bounds N from here on cannot keep -N-1 apart from -N.
    static constexpr double kLargestNodataBound = 9007199254740992.0;  // 2^53
    static constexpr int kRegressionRowBytes = 112;                    // 4 int32 + 12 doubles

    // Byte budget of one block of rows of a station or regression file,
    // kStationBlockBytes by default; a block holds at least one row. A test
    // or a fuzz harness makes it small so that short files cross the
    // refilling of blocks. Applies to interpolators constructed afterwards.
    static void setBlockBytes(int bytes);
    static int blockBytes();

    // Reads the section "[<name>]" of the control file, registers the result
    // grid at `ownIndex` (a free grid-table entry the application found),
    // creates the zone statistic and opens the input at the model start
    // date. A failure is thrown: the exit code (103 for a failure without a
    // code), after what was built so far is freed.
    Interpolator(DiagnosticsStream* diagnostics, const std::string& name, const std::string& controlFileName,
                 int ownIndex, const HandOverSettings& settings, StatisticFileRecord* statisticRecords,
                 int statisticRecordCount);
    // Frees and unregisters the grids the interpolator registered, writes
    // the pending statistic rows and frees the method data.
    ~Interpolator() override;

    // Virtual operations in their fixed order (after those of ModelObject).

    // The warning switch (second value of "[output_interval]").
    virtual void setWarningSwitch(int flag);
    // Hours from the data hour stamp to the end of the step.
    virtual void setHourShift(double hours);
    // The date of the current input row.
    virtual StepDate getDataDate();
    // Fills the result grid for the given model date (interpolator_step.cpp).
    virtual void interpolateStep(StepDate date);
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
    // The interval of the input data [min]: from the start row to the row
    // after it, read once at set-up; 0 when no dated row follows the start
    // row. Every row later must follow the one before by this interval.
    long long dataStepMinutes() const;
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
    const std::vector<double>& getStationElevations() const { return state_.stations[0].elevation; }
    const std::vector<double>& getStationX() const { return state_.stations[0].x; }
    const std::vector<double>& getStationY() const { return state_.stations[0].y; }
    const std::vector<double>& getStationValues() const { return state_.stations[0].values; }
    int getMethod() const { return parameters_->method; }
    int getStationCount() const { return state_.stations[0].count; }
    // Band limits and elements 0..3 of the intercepts and slopes of
    // regression set `file` (1); for methods without a regression, and for a
    // set outside 0..1, every output is the missing marker -N-1.
    void getRegressionCoefficients(int file, double& bandLow, double& bandHigh, double intercepts[4],
                                   double slopes[4]) const;
    const std::string& getStationFileName(int file) const { return parameters_->stationFileNames[file]; }
    const std::string& getRegressionFileName() const { return parameters_->regressionFileNames[1]; }
    int getOwnIndex() const { return grids_.ownIndex; }
    Grid getResultGrid() const { return grids_.resultGrid; }
    ZoneStatistic* getStatistic() const { return statistic_; }
    // The method description that heads the statistic.
    const std::string& description() const { return descriptionText_; }

    // What the interpolator keeps, read-only: the section's parameters (fixed
    // after the set-up), the state (stations, current values, regression,
    // input positions), the grids and what it derived from the stations.
    const InterpolatorParameters& parameters() const { return *parameters_; }
    const InterpolatorState& state() const { return state_; }
    const InterpolatorGrids& grids() const { return grids_; }
    const InterpolatorMesh& mesh() const { return mesh_; }

    // Replaces the current values of station file `file` (0..1; the
    // precipitation correction corrects them before the step); values below
    // -N are missing. A file outside 0..1 ends the run (exit 103).
    void replaceStationValues(int file, const std::vector<double>& values);
    // Replaces regression set `set` (1), which the precipitation correction
    // refits to the corrected amounts; a set outside 0..1 ends the run (exit 103).
    void setRegression(int set, const RegressionSet& coefficients);

protected:
    bool usesStationFiles() const { return parameters_->usesStationFiles(); }
    bool usesRegressionFile() const { return parameters_->usesRegressionFile(); }
    double missingMarker() const { return parameters_->missingMarker(); }
    // The first free grid-table entry; a full table ends the run (exit 12).
    int takeFreeGridIndex();
    // (x, y) turned by -anisotropySlope [rad] about the grid's lower-left
    // corner; radius is its distance from that corner [m].
    void rotatePoint(double x, double y, double& xRotated, double& yRotated, double& radius) const;
    // Position of cell (row, col) in a look-up table of lookupStations.
    std::size_t lookupCell(int row, int col) const;

private:
    // Default values until the section is read, then the section's.
    std::unique_ptr<const InterpolatorParameters> parameters_ = std::make_unique<const InterpolatorParameters>();
    InterpolatorState state_;
    InterpolatorGrids grids_;
    InterpolatorMesh mesh_;
    ZoneStatistic* statistic_ = nullptr;
    std::string descriptionText_;  // method description, header of the statistic
    LineReader inputList_;         // method 9: open from the first advance on
    int noStationWarning_ = 0;     // 1: a cell without a station in reach is reported
    StepDate start_;               // model start
    ModelCells cells_;             // the cells this instance computes, built at set-up
    // The valid stations of file 0 in a step of inverse distance weighting,
    // in station order: x and y (rotated with anisotropy) and values.
    std::vector<double> idwX_, idwY_, idwValues_;
    StatisticFileRecord* statisticRecords_ = nullptr;
    int statisticRecordCount_ = 0;
    // The row taken last from a file: the next one must follow it by the
    // time step of the data, the interval between the first two rows [h].
    struct RowTrack {
        bool taken = false;  // false before the first row
        StepDate date;
        long long step = 0;  // [h]; 0 before the second row
    };
    RowTrack lastRow_[2];            // per station file (0: also the input list)
    long long dataStepMinutes_ = 0;  // see dataStepMinutes
    RowTrack lastRegression_[2];     // per regression file
    bool progressEntryOpen_ = false;
    bool endOfInputAnnounced_ = false;
    bool keptPreviousGrid_ = false;             // the step had no valid input: the grid is the previous one
    bool gridComputed_ = false;                 // some step has given the grid values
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
    void readStationLine(InterpolatorParameters& p, int file, bool required);
    void readMethodLine(InterpolatorParameters& p);
    void readScenarios(InterpolatorParameters& p);
    std::string inputFileName(const std::string& name) const;

    // File helpers (interpolator_files.cpp).
    bool parseRowDate(const std::string& fileName, const std::string& line, int lineNumber, int yearLimit,
                      MeteoRowBlock::Row& row, TextFields& fields);
    // The n values of a station row; a row that holds more or fewer values
    // than the header has stations ends the run (52).
    void parseStationValues(const TextFields& fields, int file, double* values, MeteoRowBlock::Row& row);
    void parseRegressionText(const TextFields& fields, double* coefficients, MeteoRowBlock::Row& row);
    void checkRegressionGaps(const bool* missing, double* coefficients, MeteoRowBlock::Row& row);
    void findStartRow(int file, MeteoRowBlock::Row& row, TextFields& fields);
    // Minutes from `startRow` to the next dated row that `reader` holds; 0
    // when none follows or the next row is no plain date (reported later).
    static long long peekStepMinutes(LineReader& reader, const MeteoRowBlock::Row& startRow);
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
    // The date of the step a row marks, on the day the step belongs to (a
    // row stamped 0 h without a shift is hour 24 of the day before): the
    // date of the interpolator's and so of every part's step.
    StepDate stepDateOf(const MeteoRowBlock::Row& row) const {
        return stepOfItsDay(row.date(), services.period.hourShift);
    }
    // The step of a row ends at its hour plus min_to_int_end: beyond hour 24
    // the setting contradicts the stamps of the data (exit 52).
    void checkStepEnd(const std::string& fileName, const MeteoRowBlock::Row& row) const;
    // The row of the model start date is the row taken last.
    void trackStartRow(RowTrack& track) const;
    // A date of a file that is no calendar date ends the run (exit 52).
    void requireCalendarDate(const std::string& fileName, const MeteoRowBlock::Row& row, const char* lineWord);
    void updateAllValuesEqual(int file);
    void reportEndOfInput(const std::string& fileName, const std::string& reason);
    void announceEndOfInput(const std::string& fileName, const std::string& reason);
    // Why the next row of `block` is none ("end of file", "end marker in
    // line n"), refilling the block when it is used up; empty when a row follows.
    std::string blockEndReason(MeteoRowBlock& block, const char* lineWord, void (Interpolator::*refill)(int), int file);
    std::string inputListEndReason();
    const MeteoRowBlock::Row* nextBlockRow(MeteoRowBlock& block, const std::string& fileName, const char* lineWord,
                                           void (Interpolator::*refill)(int), int file, RowTrack& last);
    void closeOrFail(LineReader& reader, const std::string& fileName);
    void closeOrFail(std::ifstream& in, const std::string& fileName);
    // Fills the values of a dated row of a text file (station values or
    // regression coefficients).
    using RowValueParser = std::function<void(const TextFields&, double*, MeteoRowBlock::Row&)>;
    // Reads the next rows of a text file (station file or text regression
    // file) into the block of `input`, from its next offset (and line) up to
    // the block's capacity; both move on past what was read. The end of the
    // file or an end marker row ends the file's input.
    void fillTextBlock(const std::string& fileName, InputFilePosition& input, int yearLimit,
                       const RowValueParser& parseValues);
    // The entry of a start search, which collects a dot per month passed;
    // any other entry first ends it.
    void startProgressEntry(const std::string& fileName);
    void endProgressEntry();
    bool readRegressionRecord(std::istream& in, MeteoRowBlock::Row& row, double* coefficients, int recordNumber,
                              const std::string& fileName);

    // Step helpers (interpolator_step.cpp).
    void checkStepDate(StepDate date);
    void writeProgressLine(StepDate date);
    void loadScenarioGrid(int month);
    void updateScenarioDayValues();
    void readStepGrid();
    bool stepHasData();
    bool hasValidStation(int file) const;
    double firstValidStationValue(int file) const;
    void computeCells();
    // Every cell by the section's method; `constant`: every valid value
    // equals constantValue.
    void computeByMethod(bool constant, double constantValue);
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
    double mixRegressionAndIdw(double regression, double idw) const;
    double combineWithGradient(double value, double gradient, double z) const;
    double postProcess(double value, int row, int col, double x, double y);
    // The scenario change of a scaled and limited value at the cell.
    double applyScenario(double value, int row, int col, double x, double y);
    // Scaling and limits of every value, copied once per step.
    ValueLimits valueLimits() const;
    // The elevation regression's coefficients (set 1), copied once per step.
    RegressionLine regressionLine() const;
    // The stations of file `file` for the point kernels, in the rotated
    // frame of the anisotropy ellipse when `rotated` (and it was built).
    StationPoints stationPoints(int file, bool rotated) const;
    IdwWeighting idwWeighting() const;
    void warnNoStation(const char* prefix, double x, double y);
    void feedStatistic();
    // A step that keeps the previous grid: its cells go into the zone
    // statistic as the values the model goes on with.
    void addKeptGridToStatistic();
    // Ends the run (1050) when a model part reads the result grid and the
    // step leaves it without a value: at the first step without valid
    // input, or at a catchment cell.
    void requireValuesForModel();
    std::string inputFileNames() const;
};

// True when the input of one of interpolators[1..count] has ended. Every
// interpolator stays on the model date, so the time loop ends after the
// step in which the first of them reaches the end of its data; with no
// interpolator it ends after one step (true).
bool anyInputEnded(Interpolator* const* interpolators, int count);

// Destroys and frees a spline object of methods 7 and 8.
void deleteSplineObject(TSplines* spline);

#endif
