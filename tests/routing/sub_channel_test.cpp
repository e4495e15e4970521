// The sub-channel kernel on its own: a channel table built from its values,
// its delay lines and linear storages stepped through a run of rising and
// falling discharge, so that the delay both grows (the gap takes water of
// the new input) and shortens (overwritten water leaves with the new
// input). Every step the input equals the outflow plus the change of the
// water the delay lines and storages really hold.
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
        table = buildChannelTable(values.withDefaults(), kQmin, kQmax, kIntervals, nSub, kDt, 1.0);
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
    // What the sub-channels really hold, as the warm-start file carries it:
    // each delay line from the position after the outflowing ones up to
    // the read position, and the two linear storages (a storage of outflow
    // Q and factor r holds Q r / (1 - r)).
    double water() const {
        const double rm = records.mainFactor, rf = records.floodFactor;
        double sum = 0.0;
        for (int s = 1; s <= table.subChannels(); ++s) {
            const int base = table.segmentLength() * (s - 1);
            for (int p = base + nSub + 1; p <= table.state.readPosition[static_cast<std::size_t>(s)]; ++p)
                sum += rows[0][p];
            for (int k = 1; k <= nSub; ++k)
                sum += rm / (1.0 - rm) * (table.outflow(s, k) - table.floodOutflow(s, k)) +
                       rf / (1.0 - rf) * table.floodOutflow(s, k);
        }
        return sum;
    }
    int delayOf(double input) const {
        return table.ladder
            .delay[static_cast<std::size_t>(findTableLevel(table, kQmin, records.ladderStep, input, kDt))];
    }
    // One step with the same input in every sub-interval.
    void step(double input) {
        for (int k = 1; k <= nSub; ++k) flow[static_cast<std::size_t>(k)] = input;
        for (int s = table.subChannels(); s >= 1; --s) routeSubChannel(records, s);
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

// The delay of a step follows its discharge. Whether it stays, grows or
// shortens, by one position or by several, the input equals the outflow
// plus the change of the water the lines and the storages really hold: a
// grown delay fills its gap with water of the new input, never with water
// nobody delivered; a shortened one sends the water it overwrites on with
// the new input, never drops it. The routing books the same water.
TEST(SubChannel, DelayChangesKeepTheWaterTheLinesHold) {
    struct Case {
        const char* what;
        int nSub;
        // The delay of the second input against the first's [positions]:
        // from `least` to `most` more.
        int least, most;
        bool zeroInput;  // the second input is 0
    };
    const Case cases[] = {
        {"delay unchanged", 3, 0, 0, false},
        {"delay grows by one position", 1, 1, 1, false},
        {"delay shrinks by one position", 1, -1, -1, false},
        {"delay grows by several positions", 6, 2, 1000, false},
        {"delay shrinks by several positions", 6, -1000, -2, false},
        {"zero input after a flood", 6, 2, 1000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Channel ch(channel(20000.0, 40.0), c.nSub, 1, 0.001);
        // Two inputs [mm per step] whose delays differ as the case asks.
        const auto fits = [&](double a, double b) {
            const int change = ch.delayOf(b) - ch.delayOf(a);
            return a != b && change >= c.least && change <= c.most;
        };
        double first = -1.0, second = -1.0;
        for (double a = 0.001; a < 1000.0 && first < 0.0; a *= 1.1) {
            if (c.zeroInput && fits(a, 0.0)) first = a, second = 0.0;
            for (double b = 0.001; !c.zeroInput && b < 1000.0 && first < 0.0; b *= 1.1)
                if (fits(a, b)) first = a, second = b;
        }
        ASSERT_GE(first, 0.0) << "no inputs for the case on this ladder";
        // Settled on the first input, then the second one and back.
        for (int step = 0; step < 60; ++step) ch.step(first);
        for (const double input : {second, second, first, second, first, first}) {
            const double before = ch.water();
            ch.step(input);
            const double in = input * c.nSub;
            const double out = ch.waterOfFlow();
            EXPECT_NEAR(in, out + ch.water() - before, 1e-12 * (in + before)) << "input " << input;
            EXPECT_NEAR(ch.held(), ch.water(), 1e-12 * ch.water());
            for (int k = 1; k <= c.nSub; ++k) EXPECT_GE(ch.flow[static_cast<std::size_t>(k)], 0.0);
        }
    }
}

// Where the delay stays, the line only delays: every sub-interval's input
// reaches the storage of its sub-channel `delay` sub-intervals later, and
// the storage (no flood plain reached here) gives out (1 - r) of its input
// plus r of its last outflow, sub-interval by sub-interval; its outflow is
// the input of the next sub-channel down. So it was before delays could
// change without losing water.
TEST(SubChannel, UnchangedDelayDelaysTheInputBySubIntervals) {
    const int nSub = 3, steps = 30;
    const double start = 0.002;  // [mm per step]
    Channel ch(channel(2000.0, 0.0), nSub, 1, start);
    const int u = ch.table.subChannels();
    const int delay = ch.delayOf(start);
    ASSERT_GT(delay, 0);
    // Inputs that keep the delay, varying within the ladder row, per
    // sub-interval of the run.
    std::vector<double> series;
    for (int j = 0; j < steps * nSub; ++j) series.push_back(start * (1.0 + 0.01 * (j % 7)));
    for (double v : series) ASSERT_EQ(ch.delayOf(v), delay);
    // Each sub-channel from the top down, as the kernel has to give it.
    const double r = ch.records.mainFactor;
    for (int s = u; s >= 1; --s) {
        std::vector<double> out(series.size()), last(nSub + 1, start);
        for (std::size_t j = 0; j < series.size(); ++j) {
            const int entered = static_cast<int>(j) - delay;  // the sub-interval whose input leaves the line
            const double in = entered >= 0 ? series[static_cast<std::size_t>(entered)] : start;
            double& store = last[j % nSub + 1];
            store = (1.0 - r) * in + r * store;
            out[j] = store;
        }
        series = out;
    }
    for (int step = 0; step < steps; ++step) {
        for (int k = 1; k <= nSub; ++k)
            ch.flow[static_cast<std::size_t>(k)] = start * (1.0 + 0.01 * ((step * nSub + k - 1) % 7));
        for (int s = u; s >= 1; --s) routeSubChannel(ch.records, s);
        for (int k = 1; k <= nSub; ++k)
            EXPECT_DOUBLE_EQ(ch.flow[static_cast<std::size_t>(k)],
                             series[static_cast<std::size_t>(step * nSub + k - 1)])
                << "step " << step << ", k " << k;
    }
}
