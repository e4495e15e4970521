// One routing section: the subbasin named on the TG line of a routing
// description, whose outlet the section computes, with the channels that
// bring the outflow of upstream subbasins (OL, SUMTRIB) and of inflows from
// outside the catchment (ZL) to that outlet.
//
// Channels are numbered 1..nOL+nSUMTRIB+nZL: the OL channels, then the
// SUMTRIB channels, then one channel per inflow. Index 0 of the per-channel
// arrays belongs to the section's own subbasin.
//
// Each step the section mixes the local runoff of its subbasin with the
// outflow of every channel (translation through a discharge-dependent delay
// line, then retention in a main-channel and a flood-plain storage) and
// writes the section outflow into the flow arrays at its subbasin's index,
// where a downstream section finds it. Set-up is in routing_section.cpp, the
// step in routing_section_step.cpp.
#ifndef KORVO_ROUTING_ROUTING_SECTION_H
#define KORVO_ROUTING_ROUTING_SECTION_H

#include <memory>
#include <string>
#include <vector>

#include "framework/run/calendar.h"
#include "framework/run/model_object.h"
#include "framework/text/table_file_reader.h"
#include "routing/abstraction.h"
#include "routing/channel_discharge_table.h"
#include "routing/flow_arrays.h"
#include "routing/reservoir.h"
#include "routing/routing_description.h"

struct TracerSpec;
class WarmStartFile;

// What every section takes from the routing submodel.
struct SectionContext {
    DiagnosticsStream* diagnostics = nullptr;
    int n = 0;                            // subbasins
    int tracerCount = 0;                  // tracer rows 1..tracerCount besides water
    const TracerSpec* tracers = nullptr;  // elements 1..tracerCount, read (their half times)
    double dt = 60.0;                     // time step [min]
    int nSub = 1;                         // sub-intervals of a step
    double qmin = 0.0;                    // ladder of the w-q tables [l/s/km2]
    double qmax = 0.0;
    double intervals = 0.0;
    int observedPreset = 0;  // 1: channels start from observed discharge
    int outputUnit = 0;      // unit of the observed discharge: 0 mm per step, 1 m3/s
    double nodata = -9999.0;
    // Area arrays: A0[i] area fraction of subbasin i (A0[0] the catchment
    // area [km2]), A1[i] its area divisor; the sections write their TG entries.
    std::vector<double>* area0 = nullptr;
    std::vector<double>* area1 = nullptr;
    const std::vector<int>* codeToIndex = nullptr;  // subbasin code -> index 1..n (0: none)
    StepDate start;
    std::string outputDirectory;  // in front of relative table names
};

class RoutingSection : public ModelObject {
public:
    struct Channel {
        int code = 0;                   // upstream subbasin code, or the inflow number
        std::vector<int> furtherCodes;  // SUMTRIB
        ChannelValues values;           // with defaults
        double rm = 0.0;                // storage factor of the main channel per step
        double rf = 0.0;                // storage factor of the flood plain per step
        double step = 0.0;              // ladder step
        ChannelDischargeTable table;
        int kind = 0;               // kOL, kSumtrib, kInflow
        int source = 0;             // flow-array index d of the channel's input
        std::vector<int> entering;  // indices whose buffers the channel owns (further codes first)
        double shareSum = 0.0;      // SUMTRIB: sum of the area shares of its subbasins
        // The source ends in a reservoir with a hydraulic connection: that
        // connection is the channel, the input passes unchanged.
        bool bypassed = false;
    };
    static constexpr int kOL = 1, kSumtrib = 2, kInflow = 3;

    struct Inflow {
        int number = 0;
        int mode = 0;
        std::string file;
        int column = 0;
        std::unique_ptr<TableFileReader> reader;
        std::vector<double> initial;  // per tracer row, [m3/s] for water
    };

    // Builds the channels (setChannel) and inflows (setInflow) of the
    // description, whose codes the routing submodel has checked.
    // Failures: FATAL entry, thrown code (37, 38 inflow tables).
    RoutingSection(const SectionContext& context, const RoutingDescription& description);
    ~RoutingSection() override;

    // Area weights of the channels, TG entries of the area arrays, and the
    // TG area compared with the zone grid (INFO, adjusted to the latter).
    // Upstream sections must have been checked first.
    void checkSubbasinArea();
    // "wq_table.%.3d" / "wq_tabZL.%.3d" per channel in the working directory;
    // a file that cannot be written: FATAL, throws 26.
    void writeWqTables();
    void bindFlowArrays(RoutingFlowArrays& flows, const ObservedWindow* window, const std::vector<int>* columns);
    void initChannelStorage();
    // The extern inflows of the step (FATAL 39 at the end of a table, 36 on a
    // date that is not the step's, 38 on a row that cannot be read; a
    // negative discharge counts as 0 with a WARNING).
    void readInflows(StepDate date);
    // One step of the section (routing_section_step.cpp); month 0: the warm-up.
    void routeStep(StepDate date);

    // The abstracted amount of the last step [mm over TG area / divisor].
    double getAbstractedAmount() const { return abstracted_; }
    int abstractionCount() const { return static_cast<int>(abstractions_.size()); }
    Abstraction& abstraction(int a) { return *abstractions_[static_cast<std::size_t>(a - 1)]; }
    int reservoirCount() const { return static_cast<int>(reservoirs_.size()); }
    Reservoir& reservoir(int r) { return *reservoirs_[static_cast<std::size_t>(r - 1)]; }
    const Reservoir& reservoir(int r) const { return *reservoirs_[static_cast<std::size_t>(r - 1)]; }
    // Channels fed by the subbasin of index i pass their input unchanged.
    void bypassChannelsFrom(int i);
    // Appends the buffered abstraction and reservoir table rows.
    void flushOutputs();

    void setObservedPreset(int flag) { context_.observedPreset = flag; }
    int findTableLevel(int k, double x) const;
    double convertM3sToMm(double Q, double area) const { return Q * 0.06 * dt_ / area; }
    static double mixConcentrations(double c1, double c2, double a1, double a2);

    // The section's state text in the warm-start file (routing_state.cpp):
    // per channel the translation buffers of the indices entering it, the
    // outflows of its sub-channels and their flood-plain shares.
    void writeState(WarmStartFile& file) const;
    // Reads it back; a text that does not fit the section (other codes,
    // indices, buffer lengths, sub-channels or sub-intervals): FATAL, 71.
    // The read positions and flood-plain outflows stay as they
    // were until readChannelState or splitOutflowsByShare.
    void readState(WarmStartFile& file);
    // The further state that the text above lacks: per sub-channel its read
    // position, the held water (0: the delay line holds it) and the
    // flood-plain part of its outflows.
    void writeChannelState(WarmStartFile& file, int section) const;
    void readChannelState(WarmStartFile& file, int section);
    // Without that further state: the flood-plain outflows as the shares split them.
    void splitOutflowsByShare();

    // Water the channels hold [mm over the whole catchment]: delay lines and
    // the two linear storages.
    double storedVolume() const;

    int tgCode() const { return tgCode_; }
    int tgIndex() const { return tgIndex_; }
    double tgArea() const { return tgArea_; }
    double areaDivisor() const { return divisor_; }
    int channelCount() const { return static_cast<int>(channels_.size()) - 1; }
    Channel& channel(int k) { return channels_[static_cast<std::size_t>(k)]; }
    const Channel& channel(int k) const { return channels_[static_cast<std::size_t>(k)]; }
    int inflowCount() const { return static_cast<int>(inflows_.size()) - 1; }
    const Inflow& inflow(int j) const { return inflows_[static_cast<std::size_t>(j)]; }
    double weight(int k) const { return weights_[static_cast<std::size_t>(k)]; }
    // The decay per sub-interval [-] of tracer row t (1..) in the last
    // sub-channel the last step routed.
    double tracerDecay(int t) const { return decay_[static_cast<std::size_t>(t)]; }
    // Positions 1..nSub + E of the buffers of channel k's indices, tracer row m.
    int bufferLength(int k) const;

private:
    // description: the number of the routing description, for messages.
    void setChannel(int k, const ChannelElement& element, int kind, int description);
    void setInflow(int j, const ChannelElement& element);
    int indexOf(int code) const { return (*context_.codeToIndex)[static_cast<std::size_t>(code)]; }
    // The observed value of index i for the preset, when there is one.
    bool observedValue(int i, double& value) const;
    // Channel ci of the step: its input, its sub-channels and its outflow
    // added to the section outflow.
    void routeChannel(int ci);
    // A SUMTRIB channel's input: the outflows of its subbasins weighted by area.
    void mixSumtribInput(const Channel& c);
    // The section outflow into the flow arrays, where downstream sections read it.
    void writeSectionOutflow();
    // The sub-channels of channel ci, from the top down, through the
    // sub-channel kernel (sub_channel.h): X holds the channel's input and
    // then its outflow.
    void routeSubChannels(int ci);
    // The abstractions of the step (routing_section_abstractions.cpp).
    void abstract(StepDate date);
    // The reservoirs of the step, each fed by the one before.
    void storeInReservoirs(StepDate date);
    // An internal abstraction's rate [m3/s] into its intern inflow.
    void deliver(int number, double rate);

    SectionContext context_;
    int tgCode_ = 0;
    int tgIndex_ = 0;
    double tgArea_ = 0.0;
    double divisor_ = 1.0;
    double dt_ = 60.0;
    int nSub_ = 1;
    int rows_ = 1;
    int nOL_ = 0, nSumtrib_ = 0;
    std::vector<Channel> channels_;  // 1..count
    std::vector<double> weights_;    // 0..count
    std::vector<Inflow> inflows_;    // 1..nZL
    std::vector<std::vector<double>> ownedBuffers_;
    std::vector<double> Y_;  // section outflow, rows x (nSub + 1)
    std::vector<double> X_;  // channel work array, rows x (nSub + 1)
    std::vector<double> tracerSums_;
    // Per tracer row: its half time [d], taken at the set-up, and the decay
    // per sub-interval of the sub-channel the step is in.
    std::vector<double> halfTimes_, decay_;
    std::vector<double*> lineRows_;                           // per tracer row the buffer of the channel the step is in
    std::vector<std::unique_ptr<Abstraction>> abstractions_;  // in the order of the description
    std::vector<Abstraction*> abstractionList_;               // the same, for the reservoirs
    std::vector<std::unique_ptr<Reservoir>> reservoirs_;      // in the order of the description
    double abstracted_ = 0.0;
    std::vector<double> U_;  // abstraction per tracer row: water [m3/s], then concentrations
    RoutingFlowArrays* flows_ = nullptr;
    const ObservedWindow* window_ = nullptr;
    const std::vector<int>* columns_ = nullptr;

    friend class RoutingStateAccess;
};

#endif
