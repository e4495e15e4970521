// One sub-channel of a river channel in one step: the delay line (its
// segment of the translation buffer, whose delay follows the discharge)
// followed by two linear storages, main channel and flood plain, one per
// sub-interval of the step.
//
// Water of the sub-channel [mm per step, summed over the sub-intervals]:
// the input equals the outflow plus the change of subChannelStorage (the
// positions of the delay line from the one after the outflowing ones to the
// read position, and the two storages), to rounding, whether the delay
// stays, grows or shortens: where it shortens, the water at a position the
// new input is written to leaves with it; where it grows, the gap takes its
// water out of the new input. Where the delay stays, the input passes the
// line unchanged. Tracers travel with the water through the delay line and
// decay there; the outflow carries, in each sub-interval, the tracer values
// of its input.
#ifndef KORVO_ROUTING_SUB_CHANNEL_H
#define KORVO_ROUTING_SUB_CHANNEL_H

#include <vector>

#include "routing/channel_discharge_table.h"

// What the kernel works on: the channel's table and state, the translation
// buffer of its source and the work array of the step.
struct SubChannelRecords {
    ChannelDischargeTable* table = nullptr;  // ladder and sub-channel state, changed
    double mainFactor = 0.0;                 // storage factor of the main channel per step rm [-]
    double floodFactor = 0.0;                // the same of the flood plain rf [-]
    double qmin = 0.0;                       // ladder start [l/s/km2] and log step, for the table look-up
    double ladderStep = 0.0;
    double dt = 60.0;  // time step [min]
    int nSub = 1;      // sub-intervals of a step
    int rows = 1;      // tracer rows: 0 water, 1.. concentrations
    // Per row the translation buffer of the channel's source, positions
    // 1..nSub + E.
    double* const* buffer = nullptr;
    // Per row: in, the input of the sub-channel per sub-interval (row t at
    // t * (nSub + 1) + k, k = 1..nSub); out, its outflow.
    double* flow = nullptr;
    // Per tracer row 1..rows-1: half time [d] (not above 0: no decay, the
    // buffered values vanish), and, written, the decay per sub-interval of
    // the delay this step's discharge gives.
    const double* halfTime = nullptr;
    double* decay = nullptr;
};

// Two concentrations mixed by the magnitudes of their amounts a1, a2; 0
// when both are 0.
double mixByMass(double c1, double c2, double a1, double a2);

// Sub-channel s (1..u) of the channel through one step.
void routeSubChannel(const SubChannelRecords& r, int s);

// The water sub-channel s holds [mm per step, summed over the
// sub-intervals]: waterBuffer is row 0 of the buffer.
double subChannelStorage(const ChannelDischargeTable& table, const double* waterBuffer, int s, double mainFactor,
                         double floodFactor, int nSub);

#endif
