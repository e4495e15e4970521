// The routing state in the warm-start file. Per routing section:
//
//   <TG code> (routing subbasin with tributaries <OL codes>
//   per OL and SUMTRIB channel k, per subbasin i entering it, per tracer row m:
//     <m> <i> (tracer/flow index and tributary subbasin)
//     the nSub + E values of its translation buffer, ten per line
//     per sub-channel s: its nSub outflows (ChannelDischargeTable[local tributary k].state.Qaus[subchannel s][1..nSub])
//                        its flood-plain share (ChannelDischargeTable[local tributary k].state.qvzuq[subchannel s])
//   per inflow j: the same with (tracer/flow index and external inflow), and
//     the sub-channel lines of the inflow's own channel
//   <reservoirs> (number of reservoirs)
//
// After the sections the state that this text lacks and the next step reads:
// one line per sub-channel with its read position, a held-water value per
// tracer row and the flood-plain part of its outflows. The delay lines hold
// all the water of the sub-channels, so the held water is written as 0;
// files that booked water there are read alike, the value is not used. A
// file without these lines (from elsewhere) leaves them as the warm-up
// built them.
//
// Values are written with round-trip precision, so a warm start continues
// the run exactly.
#include <algorithm>
#include <string>

#include "framework/run/warm_start_file.h"
#include "routing/routing_model.h"
#include "routing/routing_section.h"

namespace {

void writeValues(WarmStartFile& file, const double* values, int first, int last) {
    for (int p = first; p <= last; ++p) {
        file.print("%.17g ", values[p]);
        if ((p - first + 1) % 10 == 0) file.print("\n");
    }
    file.print("\n");
}

}  // namespace

void RoutingSection::writeState(WarmStartFile& file) const {
    file.print("%d (routing subbasin with tributaries", tgCode_);
    for (int k = 1; k <= nOL_; ++k) file.print(" %d", channels_[static_cast<std::size_t>(k)].code);
    file.print("\n");
    for (int k = 1; k <= channelCount(); ++k) {
        const Channel& c = channels_[static_cast<std::size_t>(k)];
        const bool inflow = c.kind == kInflow;
        const int local = inflow ? k - nOL_ - nSumtrib_ : k;
        for (int i : c.entering) {
            for (int m = 0; m < rows_; ++m) {
                file.print("%d %d (tracer/flow index and %s)\n", m, i,
                           inflow ? "external inflow" : "tributary subbasin");
                writeValues(file, flows_->B(m, i), 1, bufferLength(k));
            }
            if (inflow) file.print("\n");
            for (int s = 1; s <= c.table.subChannels(); ++s) {
                for (int j = 1; j <= nSub_; ++j) file.print("%.17g ", c.table.outflow(s, j));
                file.print(" (wqtab[local tributary %d].Qaus[subchannel %d][1..%d])\n", local, s, nSub_);
                file.print("%.17g (wqtab[local tributary %d].qvzuq[subchannel %d])\n",
                           c.table.state.qvzuq[static_cast<std::size_t>(s)], local, s);
            }
        }
    }
    file.print("%d (number of reservoirs)\n", reservoirCount());
    for (int r = 1; r <= reservoirCount(); ++r) {
        const Reservoir& sp = reservoir(r);
        for (double v : sp.stateValues()) file.print("%.17g ", v);
        file.print(" (reservoir %d)\n", r);
        file.print("%d (useRunningAvg reservoir %d)\n", sp.runningAverageHours(), r);
        if (sp.runningAverageHours() > 0) {
            for (double v : sp.recentVolumes()) file.print("%.17g ", v);
            file.print("\n");
        }
    }
    file.print("\n\n");
}

void RoutingSection::readState(WarmStartFile& file) {
    const std::string path = file.readPath();
    const std::string where = " in file " + path + " (position ";
    // Every line is read as exactly its values before its label: a line that
    // does not fit means the channel tables or sub-intervals have changed.
    file.setLayoutHint(" (routing section TG " + std::to_string(tgCode_) +
                       ": has the channel table, the number of sub-intervals or of buffer values changed?)");
    int position = 1;
    // The head line names the codes of the section's OL channels: another
    // channel list is another routing.
    std::string head = "(routing subbasin with tributaries";
    for (int k = 1; k <= nOL_; ++k) head += " " + std::to_string(channels_[static_cast<std::size_t>(k)].code);
    const int code = file.wholeNumber(file.readLabelled(head, 1)[0],
                                      "subbasin code of routing section TG " + std::to_string(tgCode_));
    if (code != tgCode_)
        file.refuse("error reading subbasin code" + where + "1): TG " + std::to_string(code) + " where TG " +
                    std::to_string(tgCode_) + " belongs");
    for (int k = 1; k <= channelCount(); ++k) {
        Channel& c = channels_[static_cast<std::size_t>(k)];
        const bool inflow = c.kind == kInflow;
        const int local = inflow ? k - nOL_ - nSumtrib_ : k;
        const std::string tributary = "(wqtab[local tributary " + std::to_string(local) + "].";
        for (int i : c.entering) {
            for (int m = 0; m < rows_; ++m) {
                ++position;
                const std::vector<double> head = file.readLabelled(
                    inflow ? "(tracer/flow index and external inflow)" : "(tracer/flow index and tributary subbasin)",
                    2);
                const int row = file.wholeNumber(head[0], "tracer code");
                const int index = file.wholeNumber(head[1], "tributary index");
                if (row != m)
                    file.refuse("error reading tracer code" + where + std::to_string(position) +
                                "): " + std::to_string(row) + " where " + std::to_string(m) + " belongs");
                if (index != i)
                    file.refuse("error reading tributary index" + where + std::to_string(position) +
                                "): " + std::to_string(index) + " where " + std::to_string(i) + " belongs");
                const std::vector<double> buffer = file.readValueLines(
                    "the translation buffer of flow row " + std::to_string(m) + " and index " + std::to_string(i),
                    static_cast<std::size_t>(bufferLength(k)));
                std::copy(buffer.begin(), buffer.end(), flows_->B(m, i) + 1);
            }
            for (int s = 1; s <= c.table.subChannels(); ++s) {
                const std::string sub = "[subchannel " + std::to_string(s) + "]";
                const std::vector<double> outflows = file.readLabelled(
                    tributary + "Qaus" + sub + "[1.." + std::to_string(nSub_) + "])", static_cast<std::size_t>(nSub_));
                for (int j = 1; j <= nSub_; ++j) c.table.outflow(s, j) = outflows[static_cast<std::size_t>(j - 1)];
                c.table.state.qvzuq[static_cast<std::size_t>(s)] =
                    file.readLabelled(tributary + "qvzuq" + sub + ")", 1)[0];
                position += 2;
            }
        }
    }
    const int reservoirs = file.wholeNumber(file.readLabelled("(number of reservoirs)", 1)[0], "number of reservoirs");
    if (reservoirs != reservoirCount())
        file.refuse("error reading reservoir code" + where + std::to_string(position + 1) + "): " +
                    std::to_string(reservoirs) + " reservoirs where " + std::to_string(reservoirCount()) + " belong");
    for (int r = 1; r <= reservoirCount(); ++r) {
        ++position;
        Reservoir& sp = reservoir(r);
        const std::string number = std::to_string(r);
        // A volume below 0 would release or evaporate water the reservoir
        // never held.
        const std::vector<double> state =
            file.readLabelled("(reservoir " + number + ")", static_cast<std::size_t>(rows_));
        if (!state.empty()) file.amount("the volume of reservoir " + number + " [m3]", state[0]);
        const int flag = file.wholeNumber(file.readLabelled("(useRunningAvg reservoir " + number + ")", 1)[0],
                                          "running-average flag");
        std::vector<double> recent;
        if (flag > 0) recent = file.readLineValues("the running-average volumes of reservoir " + number);
        for (double v : recent) file.amount("a running-average volume of reservoir " + number + " [m3]", v);
        sp.restoreState(state, recent);
    }
    file.setLayoutHint("");
}

void RoutingSection::splitOutflowsByShare() {
    for (int k = 1; k <= channelCount(); ++k) {
        ChannelDischargeTable& w = channels_[static_cast<std::size_t>(k)].table;
        for (int s = 1; s <= w.subChannels(); ++s)
            for (int j = 1; j <= nSub_; ++j)
                w.floodOutflow(s, j) = w.state.qvzuq[static_cast<std::size_t>(s)] * w.outflow(s, j);
    }
}

void RoutingSection::writeChannelState(WarmStartFile& file, int section) const {
    for (int k = 1; k <= channelCount(); ++k) {
        const ChannelDischargeTable& w = channels_[static_cast<std::size_t>(k)].table;
        for (int s = 1; s <= w.subChannels(); ++s) {
            file.print("%d %d %d %d", section, k, s, w.state.readPosition[static_cast<std::size_t>(s)]);
            for (int m = 0; m < rows_; ++m) file.print(" 0");
            for (int j = 1; j <= nSub_; ++j) file.print(" %.17g", w.floodOutflow(s, j));
            file.print(" (section, channel, sub-channel: read position, held water, flood-plain outflows)\n");
        }
    }
}

void RoutingSection::readChannelState(WarmStartFile& file, int section) {
    for (int k = 1; k <= channelCount(); ++k) {
        ChannelDischargeTable& w = channels_[static_cast<std::size_t>(k)].table;
        for (int s = 1; s <= w.subChannels(); ++s) {
            const std::vector<double> line =
                file.readLabelled("(section, channel, sub-channel: read position, held water, flood-plain outflows)",
                                  static_cast<std::size_t>(4 + rows_ + nSub_));
            const int stored[3] = {file.wholeNumber(line[0], "routing section"), file.wholeNumber(line[1], "channel"),
                                   file.wholeNumber(line[2], "sub-channel")};
            if (stored[0] != section || stored[1] != k || stored[2] != s)
                file.refuse("the channel state does not fit routing section " + std::to_string(section) + " (TG " +
                            std::to_string(tgCode_) + "): found " + std::to_string(stored[0]) + " " +
                            std::to_string(stored[1]) + " " + std::to_string(stored[2]) + " for channel " +
                            std::to_string(k) + ", sub-channel " + std::to_string(s));
            const int read = file.wholeNumber(line[3], "read position");
            const int base = w.segmentLength() * (s - 1);
            if (read < base + nSub_ || read > base + w.segmentLength())
                file.refuse("the channel state holds the read position " + std::to_string(read) +
                            " outside sub-channel " + std::to_string(s) + " of channel " + std::to_string(k) +
                            " of TG " + std::to_string(tgCode_));
            w.state.readPosition[static_cast<std::size_t>(s)] = read;
            for (int j = 1; j <= nSub_; ++j) w.floodOutflow(s, j) = line[static_cast<std::size_t>(3 + rows_ + j)];
        }
    }
}

void RoutingModel::readInflowsInTransit(WarmStartFile& file) {
    // A file written without these lines leaves what the warm-up delivered.
    for (int t = 0; t < state_.flows.rows; ++t) {
        if (file.nextLabel().rfind(kTransitLabel, 0) != 0) return;
        // Exactly the label of flow row t: another row is refused.
        const std::string label = std::string(kTransitLabel) + " " + std::to_string(t) + ")";
        const std::vector<double> values = file.readLabelled(label, static_cast<std::size_t>(zlTotal_));
        for (int e = 1; e <= zlTotal_; ++e) {
            const double v = values[static_cast<std::size_t>(e - 1)];
            // Water in transit [mm] is 0 or more.
            if (t == 0)
                file.amount("the intern inflow in transit " + std::to_string(e) + " of flow row " + std::to_string(t),
                            v);
            state_.flows.I(t, n_ + e) = v;
        }
    }
}

void RoutingModel::writeStorageSection(bool append) {
    WarmStartFile file(diagnostics, storageFile_.empty() ? "storage.ftz" : storageFile_,
                       services.run.output.InitialStateDirectory, services.run.output.DefaultOutputDirectory);
    file.openForWriting(append);
    file.print("[routing_model]\n");
    for (const auto& section : state_.sections) section->writeState(file);
    file.print("\n%s\n", kFurtherState);
    for (int s = 1; s <= sectionCount(); ++s)
        state_.sections[static_cast<std::size_t>(s - 1)]->writeChannelState(file, s);
    file.print("%d %d (observed-discharge columns, comparison steps; then window rows 0..9)\n", observedColumns_,
               state_.comparisonSteps);
    for (int j = 0; j < ObservedWindow::kCurrentRow && state_.window.exists(); ++j)
        writeValues(file, state_.window.rows[static_cast<std::size_t>(j)].data(), 1, observedColumns_);
    // Water an abstraction handed to the intern inflow of a section routed
    // before it: that section takes it in the next step.
    for (int t = 0; t < state_.flows.rows; ++t) {
        for (int e = 1; e <= zlTotal_; ++e) file.print("%.17g ", state_.flows.I(t, n_ + e));
        file.print("%s %d)\n", kTransitLabel, t);
    }
    file.print("\n");
    file.closeWriting();
}

void RoutingModel::readStorageSection(const std::string& storageFile, int readCode) {
    if (moduleSwitch == 0) return;
    storageFile_ = storageFile;
    if (storageFile.empty() || !WarmStartFile::readsSection(WarmStartModel::Routing, readCode)) return;
    WarmStartFile file(diagnostics, storageFile, services.run.output.InitialStateDirectory,
                       services.run.output.DefaultOutputDirectory);
    file.openForReading(true);
    file.findSection("[routing_model]", true);
    for (auto& section : state_.sections) section->readState(file);
    // The further state, when the file holds it before the next section.
    const bool further = file.skipLineIf(kFurtherState);
    if (further) {
        for (int s = 1; s <= sectionCount(); ++s)
            state_.sections[static_cast<std::size_t>(s - 1)]->readChannelState(file, s);
        const std::vector<double> counts =
            file.readLabelled("(observed-discharge columns, comparison steps; then window rows 0..9)", 2);
        const int columns = file.wholeNumber(counts[0], "observed-discharge columns");
        const int steps = file.wholeNumber(counts[1], "comparison steps");
        const bool sameWindow = state_.window.exists() && columns == observedColumns_;
        for (int j = 0; j < ObservedWindow::kCurrentRow && columns > 0; ++j) {
            const std::vector<double> row = file.readValueLines(
                "row " + std::to_string(j) + " of the observed-discharge window", static_cast<std::size_t>(columns));
            if (sameWindow)
                std::copy(row.begin(), row.end(), state_.window.rows[static_cast<std::size_t>(j)].begin() + 1);
        }
        if (sameWindow) state_.comparisonSteps = steps;
        readInflowsInTransit(file);
    } else {
        for (auto& section : state_.sections) section->splitOutflowsByShare();
    }
    file.closeReading();
}
