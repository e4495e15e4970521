// The water-level/discharge table of one river channel (ChannelDischargeTable) and the
// channel values it is built from.
//
// A channel is a rectangular main channel with flood plains beside it. Once at
// set-up a ladder of specific discharges, log-spaced from qmin to qmax
// [l/s/km2], is turned into depths, velocities and travel times by Manning's
// formula; the routing step then looks the current discharge up in the ladder
// (findTableLevel) to choose the travel delay of the translation and the
// share of the water that passes the flood-plain storage.
//
// The channel is cut into u sub-channels so that within one sub-channel the
// travel times of the smallest and the largest discharge differ by at most one
// time step. Each sub-channel is a delay line (its segment of the translation
// buffer) followed by two linear storages, main channel and flood plain.
#ifndef KORVO_ROUTING_CHANNEL_DISCHARGE_TABLE_H
#define KORVO_ROUTING_CHANNEL_DISCHARGE_TABLE_H

#include <string>
#include <vector>

// The ten values of a channel, in the order a routing description gives them.
struct ChannelValues {
    double kh = 0.0;     // storage constant of the main channel [h]
    double kv = 0.0;     // storage constant of the flood plain [h]
    double Bm = 0.0;     // width of the main channel [m]
    double Bv = 0.0;     // width of the flood plains [m]
    double Tm = 0.0;     // depth of the main channel [m]
    double Mm = 0.0;     // Manning coefficient (Strickler form) of the main channel [m^(1/3)/s]
    double Mv = 0.0;     // the same of the flood plain [m^(1/3)/s]
    double slope = 0.0;  // [1/1]
    double L = 0.0;      // channel length [m]
    double AE = 0.0;     // catchment area of the channel [km2]

    static constexpr int kCount = 10;
    double& operator[](int i);
    // Values that are not above 0 take their defaults (0.01 h, 0.1 m, 1.0,
    // 1 m, 0.000001 km2); the slope stays (see rootOfSlope).
    ChannelValues withDefaults() const;
    // The root of the slope; 0.0316 for a slope not above 0.
    double rootOfSlope() const;
};

// The most positions the delay lines and sub-channel outflows of one channel
// may take (80 MB per tracer row): far beyond the travel time of any river.
constexpr double kMaxChannelPositions = 1e7;

// The ladder of a channel: rows 1..K of log-spaced specific discharges with
// their depths, velocities and travel times. Built once at set-up; the
// routing step only looks discharges up in it.
struct ChannelLadder {
    int K = 0;                  // rows 1..K of the ladder; index 0 lies outside
    std::vector<double> q;      // specific discharge [l/s/km2]
    std::vector<double> qmm;    // the same [mm per step]
    std::vector<double> Q;      // discharge [m3/s]
    std::vector<double> v;      // discharge-weighted mean velocity [m/s]
    std::vector<double> vm;     // main-channel velocity [m/s]
    std::vector<double> vf;     // flood-plain velocity [m/s]; 0 without flooding
    std::vector<double> t;      // travel time through the channel [h]
    std::vector<double> Rm;     // hydraulic radius of the main channel [m]
    std::vector<double> Rf;     // hydraulic radius of the flood plain [m]
    std::vector<double> dm;     // water depth in the main channel [m]
    std::vector<double> df;     // water depth on the flood plain [m]
    std::vector<int> delay;     // travel delay per sub-channel [sub-intervals]
    std::vector<double> share;  // flood-plain share of the discharge Qf/(Qm+Qf)
};

// The water in the sub-channels 1..u (index 0 and u+1 unused): what the
// routing step changes and the warm-start file carries.
struct SubChannelState {
    std::vector<int> readPosition;  // last occupied position of the sub-channel's segment
    std::vector<double> qvzuq;      // flood-plain share of the sub-channel's last inflow
    // Outflow of sub-channel s in sub-interval k of the last step [mm per
    // step] at s * (nSub + 2) + k, in total and its flood-plain part.
    std::vector<double> Qaus;
    std::vector<double> QausFlood;
};

struct ChannelDischargeTable {
    ChannelLadder ladder;
    // The sub-channel layout, fixed at set-up with the ladder.
    // The longest channel [m] whose delay lines stay within
    // kMaxChannelPositions at the slowest velocity of the ladder, the time
    // step and the sub-intervals of the table. A channel longer than that (or
    // of no finite length) gets no sub-channels: fits is false, and only the
    // ladder up to the travel times is filled.
    double longestLength = 0.0;
    bool fits = true;
    double u = 1.0;  // number of sub-channels (a whole number)
    int E = 0;       // storage elements of all sub-channels: (largest delay + nSub) * u
    int nSub = 1;
    SubChannelState state;

    double& outflow(int s, int k) { return state.Qaus[position(s, k)]; }
    double& floodOutflow(int s, int k) { return state.QausFlood[position(s, k)]; }
    double outflow(int s, int k) const { return state.Qaus[position(s, k)]; }
    double floodOutflow(int s, int k) const { return state.QausFlood[position(s, k)]; }

    int subChannels() const { return static_cast<int>(u); }
    int segmentLength() const { return ladder.delay[1] + nSub; }  // the longest delay plus nSub

private:
    std::size_t position(int s, int k) const { return static_cast<std::size_t>(s * (nSub + 2) + k); }
};

// Depth h [m], hydraulic radius R [m] and velocity v [m/s] of the discharge Q
// [m3/s] in a rectangular section of width B [m], Manning coefficient M and
// root of slope s, iterated from the velocity guess v (at most maxIter
// passes, until two velocities differ by at most tol).
void solveDepth(double Q, double B, double& h, double& R, double& v, double M, double s, int maxIter, double tol);

// The table of a channel with its values (defaults applied), the ladder from
// qmin to qmax in `intervals` steps, the time step dt [min] and nSub
// sub-intervals. divisor: the section's area divisor, by which the
// discharges of a tributary channel are divided (1 for an inflow channel).
// The state fields are allocated and left zero.
ChannelDischargeTable buildChannelTable(const ChannelValues& values, double qmin, double qmax, double intervals,
                                        int nSub, double dt, double divisor);

// Ladder step ln(qmax / qmin) / intervals; 0 unless qmin and qmax are above 0.
double ladderStep(double qmin, double qmax, double intervals);

// Row 1..K of the table for a discharge x [mm per step]: the last row whose
// specific discharge lies below it; values up to qmin go to row 1 and values
// above q[K-1] to row K.
int findTableLevel(const ChannelDischargeTable& table, double qmin, double step, double x, double dt);

// The text file of the table: head line, the channel values, the ladder.
// Returns false when the file cannot be created or written.
// values: the channel values with their defaults.
bool writeWqTableFile(const std::string& fileName, const std::string& headLine, const ChannelDischargeTable& table,
                      const ChannelValues& values, double qmin, double qmax, double intervals);

#endif
