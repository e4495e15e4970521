// The routing submodel: carries the runoff of the subbasins (from the soil
// model) through the river network to the outlet.
//
// "[routing_model]": switch (0 off, 1 on, 2 on with channels preset from
// observed discharge), time step [min], then
//   3  qmin qmax [l/s/km2], w-q table intervals, sub-intervals nSub
//   4  routed-discharge statistic file and its write code
//   5  observed-discharge file
//   6  number of column descriptors, then one line each:
//      subbasin code and its column in the observed-discharge file
//   7+ R-square offset [steps]
//   then the routing descriptions (routing_description.h), one routing
//   section (RoutingSection) each.
//
// Construction reads all of this (routing_model.cpp); each step takes
// the subbasin runoff, routes every section in the order of the control file,
// compares the routed discharge with the observed discharge at 21 lags and
// writes the routed-discharge statistic (routing_model_step.cpp). The
// comparison summary is appended to the statistic at the end of the run.
#ifndef KORVO_ROUTING_ROUTING_MODEL_H
#define KORVO_ROUTING_ROUTING_MODEL_H

#include <memory>
#include <string>
#include <vector>

#include "framework/run/calendar.h"
#include "framework/run/owned_grid.h"
#include "framework/run/submodel.h"
#include "framework/text/table_file_reader.h"
#include "routing/flow_arrays.h"
#include "routing/routing_description.h"
#include "routing/routing_model_grids.h"
#include "routing/routing_model_parameters.h"
#include "routing/routing_model_state.h"
#include "routing/routing_section.h"

class RoutedDischargeStatistic;

class RoutingModel : public Submodel {
public:
    static constexpr int kLags = 21;  // lag rows 0..20: observation j - 10 steps after the step

    // Failures are thrown as integers after their FATAL entry. tracerCount
    // and tracers (elements 1..) are the run's tracers (none in a run).
    RoutingModel(DiagnosticsStream* diagnostics, const HandOverSettings& settings,
                 StatisticFileRecord* statisticRecords, int statisticRecordCount, int tracerCount = 0,
                 TracerSpec* tracers = nullptr);
    // Frees everything; pending statistic rows are written (finishRun wrote
    // the rest).
    ~RoutingModel() override;

    // The wiring calls of the application, in this order.
    void initLakeGrids(bool interceptionFirst);
    // The soil model's runoff per subbasin: rows 0 (water) and 1, columns 1..n
    // [mm per step]. None: FATAL 43.
    void setSubbasinRunoff(Grid runoff);
    // Channels preset from the current inputs, then the warm-up routing.
    void initRouting();
    // The routing section of the warm-start file replaces the warm-up state
    // when the soil model's read code asks for it (routing_state.cpp).
    void readStorageSection(const std::string& storageFile, int readCode);
    // End of a normal run, while active: the routing section of the
    // warm-start file (started anew unless a part before started it; the
    // file "storage.ftz" when the soil model names none), then the comparison
    // summary appended to the routed-discharge statistic.
    void finishRun(bool& warmStartStarted);
    void writeStorageSection(bool append);
    void timeStep(StepDate date) override;
    void flushOutputs();
    // The reservoirs and lakes of every section, for the data assimilation.
    void collectReservoirs(ReservoirList& list);

    // Water the channels of all sections hold [mm over the catchment].
    double storedVolume() const;
    // Routed discharge of subbasin i as the statistic shows it (m3/s with
    // output unit 1, else mm per step).
    double simulatedDischarge(int i) const;
    // Six sums per subbasin i at 6i..6i+5 of lag row j (plain or logarithmic).
    const std::vector<double>& lagSums(bool logarithmic, int j) const {
        return (logarithmic ? logSums_ : linearSums_)[static_cast<std::size_t>(j)];
    }

    int subbasinCount() const { return n_; }
    int indexOf(int code) const;
    int sectionCount() const { return static_cast<int>(state_.sections.size()); }
    RoutingSection& section(int s) { return *state_.sections[static_cast<std::size_t>(s - 1)]; }
    RoutingFlowArrays& flows() { return state_.flows; }
    const ObservedWindow& observedWindow() const { return state_.window; }
    int observedState() const { return observedState_; }
    // The settings of "[routing_model]", read-only after the set-up.
    const RoutingParameters& parameters() const { return *parameters_; }
    // The grids and hand-overs it reads and writes (routing_model_grids.h).
    const RoutingGrids& grids() const { return grids_; }
    // Its state (routing_model_state.h).
    const RoutingModelState& state() const { return state_; }

private:
    void readSectionHead(RoutingParameters& p);
    void readDescriptions();
    void buildSections(std::vector<RoutingDescription>& descriptions);
    // The rule sections of the abstractions and reservoirs that have them.
    void readRuleSections();
    // Pairs every intern inflow with the internal abstraction of its number.
    void pairInternalInflows();
    // The soil model's subbasin runoff [mm per step] as the inputs of the
    // subbasins 1..n (water and one tracer row; the other rows 0).
    void takeSubbasinRunoff();
    // Every sub-interval of the step starts from the step's inputs of the
    // subbasins and the intern inflows.
    void spreadInputsOverSubSteps();
    void checkAreasUpstreamFirst();
    // The intern inflows in transit at the end of the further routing state
    // of the warm-start file; another count of inflows: 71.
    void readInflowsInTransit(WarmStartFile& file);
    void openObservedWindow();
    void compareWithObserved();
    void advanceObservedWindow();
    // A row of the observed file that cannot be read ends the run (203)
    // instead of passing for the end of the file.
    void failOnUnreadableObservedRow() const;
    // Observations are matched to the steps by their dates, in minutes since
    // year 1 (a missing date is a missing observation).
    long long stepKey(StepDate date) const;
    bool observedEnded() const { return observedReader_.getStatus() >= TableFileReader::kEndOfData; }
    // The next row of the observed file; its date must be a calendar date
    // later than the date of the row before (else 52).
    void nextObservedRow();
    // Window row `row` := the observation of the date `key` (missing when
    // the file has no row of that date); rows of earlier dates are passed
    // over. True when the file had the date.
    bool fillObservedRow(std::vector<double>& row, long long key);
    [[noreturn]] void fatal(int code, const std::string& text);

    StatisticFileRecord* statisticRecords_ = nullptr;
    int statisticRecordCount_ = 0;
    ZoneRanking ranking_;
    int n_ = 0;
    // Filled by the constructor (readSectionHead), then held const.
    std::unique_ptr<const RoutingParameters> parameters_ = std::make_unique<const RoutingParameters>();
    int observedPreset_ = 0;
    int zlTotal_ = 0;
    std::vector<double> area0_, area1_;
    std::vector<int> flowsInto_;  // per subbasin index: the subbasin it flows into (0 none)
    std::vector<int> sectionOf_;  // per subbasin index: the section whose TG it is (0 none)
    // What a warm start restores; the flow rows before the sections.
    RoutingModelState state_;
    std::vector<double> savedInputs_;
    int warmUpCount_ = 0;
    // Observed discharge
    TableFileReader observedReader_;
    bool observedOpened_ = false;
    int observedColumns_ = 0;
    int observedState_ = 10;
    // The newest window row whose date the observed file covers (it had a
    // row of that date or a later one; -1: none): the window holds
    // observations while it is 0 or more, and
    // the step's own date lies beyond the file once it is below the current row.
    int observedDataRow_ = -1;
    StepDate observedDate_;
    long long observedKey_ = 0;                              // of the reader's current row [min since year 1]
    bool observedRowTaken_ = false;                          // observedKey_ holds a row read before
    std::vector<std::vector<double>> linearSums_, logSums_;  // kLags rows of 6 (n + 1) sums
    // Routed-discharge statistic over its own copy of the subbasin records.
    std::vector<ZoneRecord> statisticZones_;
    ZoneRecord* statisticZoneTable_ = nullptr;
    std::unique_ptr<RoutedDischargeStatistic> statistic_;
    int observedEntry_ = -1;
    // Lakes
    int lakeSwitch_ = 0;
    int lakeReadGrids_ = 0;
    // Looked up once at the set-up and in initLakeGrids.
    RoutingGrids grids_;
    std::string storageFile_;
    static constexpr const char* kFurtherState = "further routing state";
    static constexpr const char* kTransitLabel = "(intern inflows in transit, flow row";
};

#endif
