// The sub-channel kernel on its own: a channel table built from its values,
// its delay lines and linear storages stepped through a run of rising and
// falling discharge, so that the delay both grows (the gap is lent from the
// sub-channel) and shortens (overwritten water is kept). Every step the
// input equals the outflow plus the change of what the sub-channels hold.
#include "routing/sub_channel.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numeric>
#include <vector>

namespace {

ChannelValues channel(double length, double floodWidth) {
    ChannelValues c;
    c.kh = 2;  // [h]
    c.kv = 6;
    c.Bm = 5;  // [m]
    c.Bv = floodWidth;
    c.Tm = 0.5;
    c.Mm = 30;
    c.Mv = 10;
    c.slope = 0.0025;
    c.L = length;  // [m]
    c.AE = 50;     // [km2]
    return c;
}

// A channel's table and buffers as a routing section sets them up, with
// every sub-channel starting from `start` [mm per step].
struct Channel {
    static constexpr double kQmin = 1.0, kQmax = 10000.0, kIntervals = 20.0, kDt = 60.0;
    ChannelDischargeTable table;
    std::vector<std::vector<double>> buffers;
    std::vector<double*> rows;
    std::vector<double> flow, halfTime, decay;
    SubChannelRecords records;
    int nSub;

    Channel(const ChannelValues& values, int subIntervals, int tracerRows, double start) : nSub(subIntervals) {
        table = buildChannelTable(values.withDefaults(), kQmin, kQmax, kIntervals, nSub, kDt, 1.0, tracerRows);
        const double step = ladderStep(kQmin, kQmax, kIntervals);
        const int level = findTableLevel(table, kQmin, step, start, kDt);
        for (int s = 1; s <= table.subChannels(); ++s) {
            for (int k = 1; k <= nSub; ++k) table.outflow(s, k) = start;
            table.state.readPosition[static_cast<std::size_t>(s)] =
                (s - 1) * table.segmentLength() + table.ladder.delay[static_cast<std::size_t>(level)] + nSub;
        }
        buffers.assign(static_cast<std::size_t>(tracerRows), std::vector<double>(table.E + nSub + 1, start));
        for (auto& b : buffers) rows.push_back(b.data());
        flow.assign(static_cast<std::size_t>(tracerRows) * (nSub + 1), 0.0);
        halfTime.assign(static_cast<std::size_t>(tracerRows), 5.0);  // [d]
        decay.assign(static_cast<std::size_t>(tracerRows), 0.0);
        const double hours = kDt / 60.0;
        records.table = &table;
        records.mainFactor = std::exp(-hours / values.withDefaults().kh);
        records.floodFactor = std::exp(-hours / values.withDefaults().kv);
        records.qmin = kQmin;
        records.ladderStep = step;
        records.dt = kDt;
        records.nSub = nSub;
        records.rows = tracerRows;
        records.buffer = rows.data();
        records.flow = flow.data();
        records.halfTime = halfTime.data();
        records.decay = decay.data();
    }
    double held() const {
        double sum = 0.0;
        for (int s = 1; s <= table.subChannels(); ++s)
            sum += subChannelStorage(table, rows[0], s, records.mainFactor, records.floodFactor, nSub);
        return sum;
    }
    double waterOfFlow() const { return std::accumulate(flow.begin() + 1, flow.begin() + nSub + 1, 0.0); }
};

}  // namespace

TEST(SubChannel, InputIsOutflowPlusChangeOfStorageEveryStep) {
    struct Case {
        const char* what;
        double length, floodWidth;
        int nSub, tracerRows;
        bool delayMoves;  // the wave changes the delay of the sub-channels
    };
    const Case cases[] = {
        {"short channel, one sub-interval", 2000.0, 0.0, 1, 1, false},
        {"long channel with flood plains", 40000.0, 40.0, 1, 1, true},
        {"sub-intervals and a tracer", 40000.0, 40.0, 3, 2, true},
        {"very long channel, many sub-channels", 150000.0, 40.0, 2, 1, true},
    };
    for (const Case& c : cases) {
        Channel ch(channel(c.length, c.floodWidth), c.nSub, c.tracerRows, 0.0005);
        ASSERT_GE(ch.table.subChannels(), 1) << c.what;
        double largestDrift = 0.0, totalIn = 0.0;
        bool delayGrew = false, delayShortened = false;
        for (int step = 0; step < 300; ++step) {
            // A flood wave every 50 steps on a low base flow [mm per step],
            // rising and falling by factors of 2: the low flow travels slower.
            const int phase = step % 50;
            const double q = 0.0005 * std::pow(2.0, phase < 14 ? phase : std::max(0, 27 - phase));
            for (int k = 1; k <= c.nSub; ++k) {
                ch.flow[static_cast<std::size_t>(k)] = q * (1.0 + 0.1 * k);
                if (c.tracerRows > 1) ch.flow[static_cast<std::size_t>(c.nSub + 1 + k)] = 3.0;
            }
            const double before = ch.held();
            const double in = ch.waterOfFlow();
            const std::vector<int> reads = ch.table.state.readPosition;
            // From the top down: each sub-channel's outflow feeds the next.
            for (int s = ch.table.subChannels(); s >= 1; --s) routeSubChannel(ch.records, s);
            for (std::size_t s = 1; s < reads.size() && s <= static_cast<std::size_t>(ch.table.subChannels()); ++s) {
                delayGrew |= ch.table.state.readPosition[s] > reads[s];
                delayShortened |= ch.table.state.readPosition[s] < reads[s];
            }
            const double out = ch.waterOfFlow();
            largestDrift = std::max(largestDrift, std::fabs(in - out - (ch.held() - before)));
            totalIn += in;
            for (int k = 1; k <= c.nSub; ++k) EXPECT_GE(ch.flow[static_cast<std::size_t>(k)], 0.0) << c.what;
            if (c.tracerRows > 1) {
                // The outflow carries the tracer of its input; the line decays it.
                EXPECT_EQ(ch.flow[static_cast<std::size_t>(c.nSub + 2)], 3.0) << c.what;
                EXPECT_GT(ch.decay[1], 0.0) << c.what;
                EXPECT_LE(ch.decay[1], 1.0) << c.what;
            }
        }
        EXPECT_LT(largestDrift, 1e-10 * totalIn) << c.what;
        EXPECT_EQ(delayGrew, c.delayMoves) << c.what;
        EXPECT_EQ(delayShortened, c.delayMoves) << c.what;
    }
}

// A tracer without a half time has no decay: its buffered values vanish at
// every advance, while the outflow still carries the input's values.
TEST(SubChannel, TracerWithoutHalfTimeVanishesFromTheLine) {
    Channel ch(channel(40000.0, 0.0), 1, 2, 1.0);
    ch.halfTime[1] = -9999.0;
    for (int step = 0; step < 5; ++step) {
        ch.flow[1] = 1.0;
        ch.flow[3] = 7.0;
        for (int s = ch.table.subChannels(); s >= 1; --s) routeSubChannel(ch.records, s);
        EXPECT_EQ(ch.decay[1], 0.0);
        EXPECT_EQ(ch.flow[3], 7.0);
    }
    EXPECT_EQ(ch.buffers[1][1], 0.0);
}
