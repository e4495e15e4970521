// A reservoir or lake at the end of a routing section (an SP element of its
// description). It stores the routed water, releases what its rule section
// "[abstraction_rule_reservoir_<n>]" asks for (or what flows through a
// channel to another reservoir), feeds the abstractions that take their
// water from it and writes one balance row per step to its table.
//
//   SP 1 (file = sp1.txt V0 = 1e6 C0 = 0 0 0 0 0 0 0 0 0 dTmin = 60 UseRunningAvg = 24)
//
// V0 [m3] is the initial volume, C0 nine initial concentrations (one per
// possible tracer), dTmin [s] the sub-step of the release computation and
// UseRunningAvg [h] the window of the volume's running mean that the rules
// read. Volumes are [m3], flows [m3/s], dt [min].
#ifndef KORVO_ROUTING_RESERVOIR_H
#define KORVO_ROUTING_RESERVOIR_H

#include <istream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/grids/grid.h"
#include "framework/output/buffered_table_writer.h"
#include "framework/output/zone_tables.h"
#include "framework/run/calendar.h"
#include "routing/level_volume_table.h"
#include "routing/rule_table.h"

class Abstraction;
class DiagnosticsStream;
struct TracerSpec;

class Reservoir {
public:
    // The grids of a lake (depths [mm], elevations [m a.s.l.], amounts [mm
    // per step]); q_downext and baseflow may be missing.
    struct LakeGrids {
        Grid codes = nullptr, ponding = nullptr, maxPonding = nullptr, zones = nullptr, elevation = nullptr;
        Grid evaporation = nullptr, precipitation = nullptr, qDownExt = nullptr, baseflow = nullptr;
        // The parts of "real_transpiration0" that leave the interception and
        // snow storages, not the lake (each may be absent).
        Grid interceptionEvaporation = nullptr, snowEvaporation = nullptr;
        int nrows = 0;
        const RowRange* rows = nullptr;  // active columns of rows 1..nrows
        double cellSize = 0.0;           // [m]
        double nodata = -9999.0;
        const std::vector<int>* codeToIndex = nullptr;
    };

    struct Context {
        DiagnosticsStream* diagnostics = nullptr;
        std::vector<std::string> tracerNames;  // tracers 1..t at 0..t-1
        const TracerSpec* tracers = nullptr;   // elements 1..t, read
        int sectionCode = 0;
        double dt = 60.0;  // [min]
        std::string outputDirectory;
    };

    // Reads the element (the text behind the reservoir number) and creates
    // the table with its header. Failures: FATAL entry, throws 35 (an item
    // missing, fewer than nine C0 values), 228 (dTmin longer than the time
    // step), 37 (the table cannot be created).
    Reservoir(const Context& context, int number, const std::string& text);
    ~Reservoir();
    Reservoir(const Reservoir&) = delete;
    Reservoir& operator=(const Reservoir&) = delete;

    // The rest of the rule section, `in` standing behind its name line: a
    // rule table, or a row count of 0 or less and a HydraulicConnection
    // block (FATAL 29 for a missing, unreadable or non-positive value). A
    // section with neither releases nothing.
    void readRules(std::istream& in, const std::string& section);
    // The reservoirs of the routing by number: a TargetReservoir that is
    // none of them ends the run (FATAL 229).
    void connect(const std::map<int, Reservoir*>& reservoirs);

    // The release of one step [m3/s], computed in sub-steps of dTmin from the
    // stored volume and the inflow [m3/s]; sets the rates of the reservoir's
    // mode-8 abstractions. Does not change the stored volume.
    double computeRelease(Abstraction* const* abstractions, int count, double inflow, double dt, StepDate date);
    // The balance of one step: withdrawals (irrigation, abstraction [m3]),
    // inflow [m3/s] with its concentrations (tracers 1..t), release and the
    // reservoir's abstractions. A date with year 0 (the warm-up) adds no
    // inflow and takes out no release.
    void computeBalance(double dt, double irrigation, double abstraction, const double* inflowConcentrations,
                        double inflow, Abstraction* const* abstractions, int count, StepDate date);
    // Makes the reservoir a lake on the cells of "lake_codes" that hold its
    // number: checks them, builds the level-volume table and writes it to
    // "W_V_Table_<nn>.dat". fromGrids takes the volume from the ponding
    // grid, otherwise V0 is spread over the cells. Failures: FATAL entry,
    // throws 213, 224, 225, 230 (no depth), 231 (no cell).
    void initLake(const LakeGrids& grids, bool fromGrids);
    bool isLake() const { return lake_; }
    const LevelVolumeTable& levelVolumeTable() const { return table_; }
    double volumeToLevel(double volume) const { return lake_ ? table_.volumeToLevel(volume) : 0.0; }
    double levelToVolume(double level) const { return lake_ ? table_.levelToVolume(level) : 0.0; }
    // Spreads a volume [m3] over the lake cells as a flat surface: the
    // level, the ponding of the cells below it; returns the flooded cells.
    int setLakeVolume(double volume);
    // Data assimilation: an observed level and the volume that belongs to it.
    // The step that follows books the change of volume in its table row.
    void setLevelAndVolume(double level, double volume);

    void addOutputRow(StepDate date);
    void flushBuffer();

    int number() const { return number_; }
    double volume() const { return state_[0]; }
    double concentration(int t) const { return state_[static_cast<std::size_t>(t)]; }
    double release() const { return release_; }
    double level() const { return level_; }
    double area() const { return area_; }
    // Balance of the last step [m3]: inflow, release, abstractions, error.
    double inflowVolume() const { return qin_; }
    double releaseVolume() const { return qout_; }
    double abstractionVolume() const { return abstr_; }
    double precipitationVolume() const { return prec_; }
    double evaporationVolume() const { return etr_; }
    double groundwaterVolume() const { return qgw_; }
    double balanceError() const { return err_; }
    // What a gauged level set at the start of the last step [m3].
    double assimilatedVolume() const { return assim_; }
    bool hasConnection() const { return connection_; }
    RuleTable& rules() { return rules_; }
    double dTmin() const { return dTmin_; }
    int runningAverageHours() const { return runningAvg_; }

    // Warm-start state: the stored volume and concentrations, and the
    // volumes of the running mean (oldest first).
    std::vector<double> stateValues() const { return state_; }
    std::vector<double> recentVolumes() const;
    void restoreState(const std::vector<double>& state, const std::vector<double>& recent);

    // Water through a rectangular channel after Manning-Strickler [m3/s]:
    // width W and depth y [m], slope J (negative: backwards), kst [m^(1/3)/s].
    static double manningStrickler(double W, double y, double J, double kst);

private:
    double releaseByRules(Abstraction* const* abstractions, int count, double inflow, double dt, StepDate date);
    double releaseByConnection(Abstraction* const* abstractions, int count, double inflow, double dt, StepDate date);
    [[noreturn]] void fail(int code, const std::string& text) const;
    // The set-up from the description: its output file, start volume [m3]
    // and concentrations, sub-step [s] and running-mean window [h]; then the
    // check that both counts stay small; then the output table.
    std::string readDescription(const std::string& text, const std::string& who);
    void checkSubSteps(const std::string& who);
    void createOutputTable(const Context& c, std::string file);
    double spill(double V, double inflow, const RuleBlend& b) const;
    // Lakes: precipitation, evaporation and groundwater of the step [m3].
    void exchangeWithLakeCells(double T);

    struct LakeCell {
        int row = 0, col = 0;
        double elevation = 0.0;  // [m a.s.l.]
    };

    DiagnosticsStream* diagnostics_ = nullptr;
    const TracerSpec* tracers_ = nullptr;
    int number_ = 0;
    int sectionCode_ = 0;
    int tracerCount_ = 0;
    double dt_ = 60.0;
    std::vector<double> state_;        // volume [m3], then concentrations
    std::vector<double> previous_;     // at the start of the step
    double dTmin_ = 60.0;              // [s]
    int runningAvg_ = 0;               // [h]
    double release_ = 0.0;             // [m3/s]
    double level_ = 0.0, area_ = 0.0;  // now [m a.s.l.], the flooded area now [m2]
    double stepArea_ = 0.0;            // flooded at the start of the step, the balance's area [m2]
    double qin_ = 0.0, qout_ = 0.0, irrig_ = 0.0, qgw_ = 0.0, etr_ = 0.0, prec_ = 0.0, dv_ = 0.0, abstr_ = 0.0,
           err_ = 0.0;
    // A volume set from a gauged level [m3]: pending until the next balance,
    // which books it (assim_) in the step it starts.
    double assimilated_ = 0.0, assim_ = 0.0;
    RuleTable rules_;
    bool lake_ = false;
    LakeGrids grids_;
    std::vector<LakeCell> cells_;
    LevelVolumeTable table_;
    // Running mean of the volume: a ring of the last `window` volumes.
    std::vector<double> recent_;
    int recentCount_ = 0, recentNext_ = 0;
    // Hydraulic connection to another reservoir.
    bool connection_ = false;
    int targetNumber_ = 0;
    double width_ = 0.0, bottom_ = 0.0, length_ = 0.0, kst_ = 0.0;
    const Reservoir* target_ = nullptr;
    std::vector<double> accumulated_;  // per abstraction of the section: mode-8 amount [m3]
    BufferedTableWriter writer_;
    std::vector<double> row_;
};

// The routing's reservoirs and lakes, collected for the data assimilation.
using ReservoirList = std::vector<Reservoir*>;

#endif
