// The output accumulation of one grid-table entry over a run: the sums or
// means of the period its write code names, the minima and maxima of the run,
// the vegetation-period sums and the counter of the dated instantaneous files.
// The entry's write code (split at registration) says what is kept; this
// object holds what the steps change, and only its functions change it.
//
// Everything is kept per accumulation cell (the catchment cells of the
// entry's rows with data in the zone grid, of this instance), in the order
// of the cells' runs: no full grid for the cells outside the catchment. The
// cells are found at the first accumulation. Only the vegetation-period sum
// is a grid of the entry's rows, allocated and freed by the registering part.
#ifndef KORVO_FRAMEWORK_GRID_OUTPUT_ACCUMULATION_H
#define KORVO_FRAMEWORK_GRID_OUTPUT_ACCUMULATION_H

#include <string>
#include <vector>

#include "framework/grids/grid.h"
#include "framework/grids/model_cells.h"
#include "framework/run/calendar.h"

class OutputAccumulation;
struct GridTableEntry;
class GridRegistry;

// Where the current step stands in the calendar and in the run.
struct OutputStep {
    StepDate date;
    bool endOfRun = false;
    // The last step of a day is the step whose hour plus the shift from the
    // data stamp to the end of the step reaches 24: hour 0 with a shift of
    // 24 h for daily data stamped at the start of the step, hour 24 with no
    // shift for data stamped at its end, hour 23 + 1 h for hourly data.
    bool lastStepOfDay = false;
    bool lastStepOfMonth = false;
    bool lastStepOfYear = false;
};

class GridOutputAccumulation {
public:
    GridOutputAccumulation() = default;
    // stepsSummed: the steps counted before the first registration.
    explicit GridOutputAccumulation(double stepsSummed) : stepsSummed_(stepsSummed) {}

    // Registration of the entry's grid under fileName: sums or means
    // (aggregation 1 to 8), minima and maxima as asked, and the
    // vegetation-period sum in the grid the registering part allocated
    // (none without vegetation-period output). No step is counted yet.
    void start(const std::string& fileName, int aggregation, bool minimum, bool maximum, Grid vegetationPeriodGrid);
    // Forgets everything the entry accumulated (no step counted); returns the
    // vegetation-period grid (or none) for the registering part to free.
    Grid release();

    // One step of the entry's grid: counted, added to the sums and extremes,
    // to the vegetation-period sum, which is written and restarted when the
    // vegetation model asked for it. instances: the instance grid that limits
    // the cells, or none.
    void accumulate(OutputAccumulation& outputs, const GridTableEntry& entry, Grid instances, const OutputStep& step);
    // The extremes at the end of the run and the sums or means of a period
    // that ends with the step.
    void writeEndsOfPeriods(OutputAccumulation& outputs, const GridTableEntry& entry, const OutputStep& step);
    // Dated name of an instantaneous output; a further output of the same
    // date and hour gets a counter appended.
    std::string nextDatedName(const std::string& base, const OutputStep& step);

    // The vegetation model tells the entry to write its vegetation-period sum
    // at the next step, and to start it anew after that.
    void requestVegetationPeriodWrite() { writeVegetationPeriodNow_ = true; }
    void requestVegetationPeriodRestart() { resetVegetationPeriod_ = true; }
    // The connect stage: binds the start, stop and duration of the
    // vegetation period of the entry's layer that its vegetation-period sum
    // reads (the run's grid table). Grids it does not hold yet
    // are looked up, or refused, at the first accumulation, as for an entry
    // never connected (a unit under test).
    void connectVegetationGrids(const GridRegistry& registry, const GridTableEntry& entry);
    bool vegetationPeriodWriteRequested() const { return writeVegetationPeriodNow_; }
    bool vegetationPeriodRestartRequested() const { return resetVegetationPeriod_; }

    // Steps summed since the sums were last written.
    double stepsSummed() const { return stepsSummed_; }
    // Per accumulation cell; empty where nothing of the kind is kept.
    const std::vector<double>& sums() const { return sums_; }
    const std::vector<double>& minima() const { return minima_; }
    const std::vector<double>& maxima() const { return maxima_; }
    // Bases of the names of the files written; empty where none is written.
    const std::string& sumFileName() const { return sumFileName_; }
    const std::string& minFileName() const { return minFileName_; }
    const std::string& maxFileName() const { return maxFileName_; }
    const std::string& vegetationPeriodFileName() const { return vegetationPeriodFileName_; }
    Grid vegetationPeriodGrid() const { return vegetationPeriodGrid_; }

private:
    void findCells(const OutputAccumulation& outputs, const GridTableEntry& entry, Grid instances);
    std::size_t cellCount() const { return static_cast<std::size_t>(cells_.count()); }
    template <typename F>
    void forEachCell(F f) const;
    template <typename Value>
    void writeCells(OutputAccumulation& outputs, const GridTableEntry& entry, const std::string& name,
                    const std::string& statistic, Value value) const;
    void copyStackLevelOne(const GridTableEntry& entry) const;
    void startSumPeriod(double nodata);
    void addStep(Grid grid, double nodata);
    void writeSumPeriod(OutputAccumulation& outputs, const GridTableEntry& entry, const OutputStep& step);
    void restartVegetationPeriod(const OutputAccumulation& outputs, const GridTableEntry& entry);
    void accumulateVegetationPeriod(OutputAccumulation& outputs, const GridTableEntry& entry, const OutputStep& step);

    double stepsSummed_ = 0.0;      // steps since the last output of the sums
    bool extremesStarted_ = false;  // minima and maxima hold their first values

    ModelCells cells_;
    bool cellsBuilt_ = false;
    Grid cellInstances_ = nullptr;  // the instance grid the cells were found with, or none

    std::string sumFileName_;
    std::string minFileName_;
    std::string maxFileName_;
    std::vector<double> sums_;  // sums or means (aggregation 1 to 8)
    // While every cell had data at every step of the period (counted_ false),
    // stepsEveryCell_ is each cell's count of steps with data; after that,
    // stepsWithData_ holds the count per cell of sums_.
    int stepsEveryCell_ = 0;
    bool counted_ = false;
    std::vector<int> stepsWithData_;
    std::vector<double> minima_;  // running minimum, nodata before any data
    std::vector<double> maxima_;  // running maximum, nodata before any data

    Grid vegetationPeriodGrid_ = nullptr;  // owned by the registering part
    std::string vegetationPeriodFileName_;
    bool writeVegetationPeriodNow_ = false;
    bool resetVegetationPeriod_ = false;
    Grid vegetationStartGrid_ = nullptr;
    Grid vegetationStopGrid_ = nullptr;
    Grid vegetationDurationGrid_ = nullptr;
    bool vegetationPeriodStarted_ = false;  // the first accumulation has started the sum
    // Per accumulation cell: 1 once the grid had data there since the
    // vegetation-period sum last started.
    std::vector<unsigned char> vegetationDataSeen_;

    // Date of the last dated instantaneous output and the number of outputs
    // of that same date and hour before this one.
    int sameHourCount_ = 0;
    StepDate lastWritten_;
};

#endif
