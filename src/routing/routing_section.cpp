/*
 * Turns one routing description into the channels, inflows, abstractions and reservoirs that lead
 * water to the outlet of a subbasin, and supplies them with start values and inflow data. Channels
 * count from 1 in the order OL, SUMTRIB, ZL, so inflow j uses channel nOL_ + nSumtrib_ + j. In the
 * shared flow rows a tributary stands at its subbasin index and an inflow at n plus its number.
 * The constructor builds the tables, and checkSubbasinArea then sets the weights and changes the
 * area vectors shared by all sections. bindFlowArrays has to run before initChannelStorage and
 * readInflows, which both work through the bound rows.
 */
#include "routing/routing_section.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/hydrology/tracer_substance.h"
#include "routing/sub_channel.h"
#include "routing/table_flush.h"

// The scalar members and the array sizes come first because setChannel and setInflow rely on them.
// Element 0 of the channels and weights stands for the section's own subbasin, and row 0 of the
// per-row arrays is water, followed by the tracers.
RoutingSection::RoutingSection(const SectionContext& context, const RoutingDescription& d)
    : ModelObject(context.diagnostics, ""), context_(context) {
    moduleName = "routingmodel";
    tgCode_ = d.tgCode;
    tgIndex_ = indexOf(d.tgCode);
    tgArea_ = d.tgArea;
    divisor_ = d.areaDivisor;
    dt_ = context.dt;
    nSub_ = context.nSub;
    rows_ = context.tracerCount + 1;
    nOL_ = static_cast<int>(d.ol.size());
    nSumtrib_ = static_cast<int>(d.sumtrib.size());
    const int count = nOL_ + nSumtrib_ + static_cast<int>(d.zl.size());
    channels_.resize(static_cast<std::size_t>(count) + 1);
    weights_.assign(static_cast<std::size_t>(count) + 1, 0.0);
    weights_[0] = (*context.area0)[static_cast<std::size_t>(tgIndex_)];
    channels_[0].code = tgCode_;
    const std::size_t work = static_cast<std::size_t>(rows_) * (nSub_ + 1);
    Y_.assign(work, 0.0);
    X_.assign(work, 0.0);
    tracerSums_.assign(static_cast<std::size_t>(rows_), 0.0);
    halfTimes_.assign(static_cast<std::size_t>(rows_), 0.0);
    decay_.assign(static_cast<std::size_t>(rows_), 0.0);
    lineRows_.assign(static_cast<std::size_t>(rows_), nullptr);
    inflows_.resize(d.zl.size() + 1);

    int k = 0;
    for (const ChannelElement& e : d.ol) setChannel(++k, e, kOL, d.number);
    for (const ChannelElement& e : d.sumtrib) setChannel(++k, e, kSumtrib, d.number);
    int j = 0;
    for (const ChannelElement& e : d.zl) {
        setInflow(++j, e);
        setChannel(++k, e, kInflow, d.number);
    }
    U_.assign(static_cast<std::size_t>(rows_), 0.0);
    Abstraction::Context al;
    al.diagnostics = context.diagnostics;
    for (int t = 1; t < rows_; ++t) al.tracerNames.push_back(context.tracers[t].name);
    al.tgCode = tgCode_;
    // Area and divisor as the control file gives them; checkSubbasinArea later hands the adjusted
    // area to every abstraction.
    al.tgArea = tgArea_;
    al.divisor = divisor_;
    al.dt = dt_;
    al.outputDirectory = context.outputDirectory;
    al.start = context.start;
    for (const NumberedElement& e : d.al) abstractions_.push_back(std::make_unique<Abstraction>(al, e.number, e.text));
    // Plain pointers for passing the abstractions on; abstractions_ keeps the ownership.
    for (auto& a : abstractions_) abstractionList_.push_back(a.get());
    Reservoir::Context sp;
    sp.diagnostics = context.diagnostics;
    sp.tracerNames = al.tracerNames;
    sp.tracers = context.tracers;
    sp.sectionCode = tgCode_;
    sp.dt = dt_;
    sp.outputDirectory = context.outputDirectory;
    for (const NumberedElement& e : d.sp) reservoirs_.push_back(std::make_unique<Reservoir>(sp, e.number, e.text));
}

// The buffers are freed together with this section, so their addresses must not stay in the shared
// array. A section that was never bound has put nothing there.
RoutingSection::~RoutingSection() {
    // The translation buffers this section put into the routing's array.
    if (flows_)
        for (int k = 1; k <= channelCount(); ++k)
            for (int i : channels_[static_cast<std::size_t>(k)].entering)
                for (int t = 0; t < rows_; ++t) flows_->B(t, i) = nullptr;
}

// Fills channel k and builds its discharge table, then notes which columns of the flow rows enter
// it. The destructor, bindFlowArrays and checkSubbasinArea all walk this entering list.
void RoutingSection::setChannel(int k, const ChannelElement& e, int kind, int description) {
    Channel& c = channels_[static_cast<std::size_t>(k)];
    c.kind = kind;
    c.code = e.code;
    c.furtherCodes = e.furtherCodes;
    c.values = e.values.withDefaults();
    // Storage constants [h] as factors per time step: the retention is the
    // same whatever the step length.
    const double stepHours = dt_ / 60.0;
    // With kh = 10 h an hourly step keeps exp(-0.1) = 0.905 of the storage, and two half-hour
    // steps keep exp(-0.05) twice, which is the same.
    c.rm = std::exp(-stepHours / c.values.kh);
    c.rf = std::exp(-stepHours / c.values.kv);
    c.step = ladderStep(context_.qmin, context_.qmax, context_.intervals);
    // The area divisor applies to tributary channels only; the channel of an inflow is built with
    // 1.
    c.table = buildChannelTable(c.values, context_.qmin, context_.qmax, context_.intervals, nSub_, dt_,
                                kind == kInflow ? 1.0 : divisor_);
    if (!c.table.fits)
        failWithEntry(diagnostics, exit_code::kRoutingDescription, "FATAL: routing description ", description, " (TG ",
                      tgCode_, "): ",
                      kind == kOL        ? "OL "
                      : kind == kSumtrib ? "SUMTRIB "
                                         : "ZL ",
                      e.code, ": the channel length L = ", c.values.L,
                      " m is more than its delay lines can hold; with its other values, the time step and the "
                      "sub-intervals it may be at most ",
                      c.table.longestLength, " m long");
    if (kind == kInflow) {
        // Inflow columns follow the n subbasins: with n = 12, ZL 3 uses column 15.
        c.source = context_.n + e.code;
        c.entering = {c.source};
    } else {
        // The further codes of a SUMTRIB enter with their own columns, while the element's main
        // code supplies the source and comes last in the list.
        for (int code : c.furtherCodes) c.entering.push_back(indexOf(code));
        c.source = indexOf(c.code);
        c.entering.push_back(c.source);
    }
}

// Sets the start values of inflow j and, for an extern one, leaves its table open on the row of
// the start date. Constant and intern inflows return early without a reader; an intern one starts
// at 0.
void RoutingSection::setInflow(int j, const ChannelElement& e) {
    Inflow& inflow = inflows_[static_cast<std::size_t>(j)];
    inflow.number = e.code;
    inflow.mode = e.mode;
    inflow.file = e.file;
    inflow.column = e.column;
    inflow.initial.assign(static_cast<std::size_t>(rows_), 0.0);
    if (e.mode != kInflowExtern) {
        inflow.initial[0] = e.mode == kInflowConstant ? e.constant : 0.0;
        return;
    }
    inflow.reader = std::make_unique<TableFileReader>();
    TableFileReader& reader = *inflow.reader;
    const int header = reader.open(e.file, 100000);
    if (reader.getStatus() == TableFileReader::kCannotOpen)
        failWithEntry(diagnostics, exit_code::kRoutingTableOpen, "FATAL: error opening ", e.file, " for inflow ", j);
    const auto failOnBadRow = [&] {
        failOnUnreadableRow(reader, diagnostics, exit_code::kRoutingDescription, "inflow", e.code);
    };
    failOnBadRow();
    int counter = header;
    // The counter includes the header rows. With 5 header rows and a search row of 20 the loop
    // moves on 14 times and stops at 19.
    while (counter < e.row - 1) {
        reader.nextRow();
        ++counter;
        failOnBadRow();
        if (reader.getStatus() >= TableFileReader::kEndOfData)
            failWithEntry(diagnostics, exit_code::kRoutingDescription, "FATAL: error searching in ", e.file,
                          " for row ", e.row, "\nactual reached row: ", counter);
    }
    // The date search below opens with nextRow, so one step back lets it test the row reached here
    // as well.
    reader.previousRow();
    for (;;) {
        reader.nextRow();
        failOnBadRow();
        if (reader.getStatus() >= TableFileReader::kEndOfData)
            failWithEntry(diagnostics, exit_code::kRoutingDescription, "FATAL: starting date ", context_.start.day, ".",
                          context_.start.month, ".", context_.start.year, ", ", context_.start.hour, ". h in ", e.file,
                          " not found (search started at row ", e.row, ")");
        // Hour 24 of a day and 0 h of the next are one instant: the table may
        // stamp its rows either way, whatever the station files do.
        if (sameInstant(rowDate(reader), context_.start)) break;
    }
    // Column C counts the four date columns: column 5 is the first value.
    if (e.column < 5 || reader.getColumnCount() < e.column - 4 + context_.tracerCount)
        failWithEntry(diagnostics, exit_code::kRoutingDescription,
                      "FATAL: there is not the required number of columns in ", e.file, " for reading ZL[", j,
                      "] and the follwoing ", context_.tracerCount, " tracer values starting from column ", e.column);
    // Column 5 is value 0. Column 7 with two tracers reads values 2, 3 and 4: the water first,
    // then the tracers in the columns after it.
    for (int m = 0; m < rows_; ++m) inflow.initial[static_cast<std::size_t>(m)] = reader.getValue(e.column - 5 + m);
    if (inflow.initial[0] <= -9998.0) {
        writeEntry(diagnostics, "WARNING: the start row of ", e.file, " (inflow ", e.code,
                   ") holds no discharge; its channel starts at 0 m3/s");
        inflow.initial[0] = 0.0;
    }
    // A negative start value counts as 0; the first step reads this row
    // again and warns of it there.
    inflow.initial[0] = std::max(0.0, inflow.initial[0]);
    // The reader stays on the start row: the first step reads it again.
}

// Must run once per section, with upstream sections first: it replaces the subbasin's own share by
// the sum of all that drains to its outlet, and a section further down reads that sum as the share
// of its tributary. A second call would count the tributaries twice.
void RoutingSection::checkSubbasinArea() {
    std::vector<double>& A0 = *context_.area0;
    std::vector<double>& A1 = *context_.area1;
    const auto share = [&](int code) { return A0[static_cast<std::size_t>(indexOf(code))]; };
    double S = 0.0;
    for (int k = 0; k <= nOL_; ++k) {
        double& w = weights_[static_cast<std::size_t>(k)];
        w = share(channels_[static_cast<std::size_t>(k)].code);
        // An OL element may name the section's own subbasin. Its area is already in weight 0, so
        // it gets none here.
        if (k >= 1 && indexOf(channels_[static_cast<std::size_t>(k)].code) == tgIndex_) w = 0.0;
        S += w;
    }
    for (int k = nOL_ + 1; k <= nOL_ + nSumtrib_; ++k) {
        Channel& c = channels_[static_cast<std::size_t>(k)];
        double w = share(c.code);
        for (int code : c.furtherCodes) w += share(code);
        weights_[static_cast<std::size_t>(k)] = w;
        S += w;
    }
    // Scales the weights so that they add up to the divisor: shares of 0.2 and 0.3 with divisor 2
    // become 0.8 and 1.2. Without any area all weights are 0 instead of a division by zero.
    for (int k = 0; k <= nOL_ + nSumtrib_; ++k)
        weights_[static_cast<std::size_t>(k)] = S > 0.0 ? weights_[static_cast<std::size_t>(k)] / S * divisor_ : 0.0;
    // SUMTRIB: the area shares of its subbasins, each over its own divisor.
    for (int k = nOL_ + 1; k <= nOL_ + nSumtrib_; ++k) {
        Channel& c = channels_[static_cast<std::size_t>(k)];
        c.shareSum = 0.0;
        // Reads the shares before those of the section's own subbasin are overwritten below.
        for (int i : c.entering) c.shareSum += A0[static_cast<std::size_t>(i)] / A1[static_cast<std::size_t>(i)];
    }
    // From now on the TG subbasin stands for everything routed to its outlet.
    A0[static_cast<std::size_t>(tgIndex_)] = S;
    A1[static_cast<std::size_t>(tgIndex_)] = divisor_;
    const double total = A0[0];
    if (total > 0.0) {
        const double Z = total * S;
        if (tgArea_ < Z - 0.001 || tgArea_ > Z + 0.001) {
            writeEntry(diagnostics, "INFO: Basin ", tgCode_, ": area in contr.file: ", tgArea_, " <-> zone-grid ", Z,
                       " (adjusted to the latter)");
            tgArea_ = Z;
        }
    }
    for (auto& a : abstractions_) a->setArea(tgArea_, divisor_);
}

// Writes one table file per channel. File numbers are padded to three digits, so ZL 7 gives
// "wq_tabZL.007". Tributary files are numbered by subbasin index, while the heading inside names
// the subbasin code.
void RoutingSection::writeWqTables() {
    char name[64];
    char line[512];
    for (int k = 1; k <= channelCount(); ++k) {
        const Channel& c = channels_[static_cast<std::size_t>(k)];
        std::string head;
        if (c.kind == kInflow) {
            std::snprintf(name, sizeof name, "wq_tabZL.%.3d", c.code);
            std::snprintf(line, sizeof line,
                          "waterlevel-discharge-table for the channel of inflow %d to the outlet of subbasin %d\n",
                          c.code, tgCode_);
            head = line;
        } else if (c.kind == kOL) {
            std::snprintf(name, sizeof name, "wq_table.%.3d", indexOf(c.code));
            std::snprintf(line, sizeof line,
                          "waterlevel-discharge-table for the channel of subbasin %d to the outlet of subbasin %d\n",
                          c.code, tgCode_);
            head = line;
        } else {
            std::snprintf(name, sizeof name, "wq_table.%.3d", indexOf(c.code));
            std::snprintf(line, sizeof line, "waterlevel-discharge-table for the channel of subbasins %d", c.code);
            head = line;
            const std::size_t further = c.furtherCodes.size();
            // The last further code is joined by "and", the others by commas: code 4 with further
            // codes 5 and 6 reads "4, 5 and 6".
            for (std::size_t i = 0; i + 1 < further; ++i) head += ", " + std::to_string(c.furtherCodes[i]);
            if (further) head += " and " + std::to_string(c.furtherCodes.back());
            head += " to the outlet of subbasin " + std::to_string(tgCode_) + "\n";
        }
        if (!writeWqTableFile(name, head, c.table, c.values, context_.qmin, context_.qmax, context_.intervals))
            failWithEntry(diagnostics, exit_code::kOutputRefused, "FATAL: error opening file ", std::string(name),
                          " (check user rights or disk space)");
    }
}

int RoutingSection::bufferLength(int k) const { return nSub_ + channels_[static_cast<std::size_t>(k)].table.E; }

// Gives the observation of the current row for subbasin i in mm per step. It returns false and
// leaves value alone when presetting is off, i is an inflow column, or no observed column or
// usable value exists.
bool RoutingSection::observedValue(int i, double& value) const {
    if (context_.observedPreset != 1 || i > context_.n || !window_ || !window_->exists() || !columns_) return false;
    const int column = (*columns_)[static_cast<std::size_t>(i)];
    if (column <= 0) return false;
    const double v = window_->rows[ObservedWindow::kCurrentRow][static_cast<std::size_t>(column)];
    // The negated comparison also turns away NaN.
    if (!(v > context_.nodata)) return false;
    // An observation in m3/s becomes mm per step over the area the index
    // stands for (its routed area over its divisor).
    if (context_.outputUnit == 1) {
        const std::vector<double>& A0 = *context_.area0;
        const std::vector<double>& A1 = *context_.area1;
        const double area = A0[0] * A0[static_cast<std::size_t>(i)] / A1[static_cast<std::size_t>(i)];
        // The reverse of RoutingModel::simulatedDischarge: 100 m3/s over 100 km2 in 60 minutes are
        // 100 * 0.06 * 60 / 100 = 3.6 mm.
        value = area > 0.0 ? v * 0.06 * dt_ / area : 0.0;
        return true;
    }
    value = v;
    return true;
}

void RoutingSection::bindFlowArrays(RoutingFlowArrays& flows, const ObservedWindow* window,
                                    const std::vector<int>* columns) {
    flows_ = &flows;
    window_ = window;
    columns_ = columns;
    for (int t = 1; t < rows_; ++t) halfTimes_[static_cast<std::size_t>(t)] = context_.tracers[t].half_time;
    for (auto& a : abstractions_) a->bindFlows(&flows);
    for (int j = 1; j <= inflowCount(); ++j) {
        const Inflow& inflow = inflows_[static_cast<std::size_t>(j)];
        const Channel& c = channels_[static_cast<std::size_t>(nOL_ + nSumtrib_ + j)];
        // Only the water is converted, over the area AE of the inflow's channel; tracer values go
        // in as read.
        flows.I(0, c.source) = convertM3sToMm(inflow.initial[0], c.values.AE);
        for (int t = 1; t < rows_; ++t) flows.I(t, c.source) = inflow.initial[static_cast<std::size_t>(t)];
    }
    ownedBuffers_.clear();
    for (int k = 1; k <= channelCount(); ++k) {
        const Channel& c = channels_[static_cast<std::size_t>(k)];
        // One element more than the buffer length, since positions count from 1 and element 0 is
        // kept at 0.
        const std::size_t length = static_cast<std::size_t>(bufferLength(k)) + 1;
        for (int i : c.entering) {
            double observed = 0.0;
            const bool preset = c.kind != kInflow && observedValue(i, observed);
            for (int t = 0; t < rows_; ++t) {
                ownedBuffers_.emplace_back(length, preset ? observed : flows.I(t, i));
                ownedBuffers_.back()[0] = 0.0;
                // The shared array receives only the address; the section owns the memory and must
                // keep it as long as it is bound.
                flows.B(t, i) = ownedBuffers_.back().data();
            }
        }
    }
}

// Starts every channel in a steady state: each sub-channel already releases what enters at the
// source column, with no flood outflow, so routing does not begin with empty channels.
void RoutingSection::initChannelStorage() {
    for (int k = 1; k <= channelCount(); ++k) {
        Channel& c = channels_[static_cast<std::size_t>(k)];
        ChannelDischargeTable& w = c.table;
        const double input = flows_->I(0, c.source);
        const int level = findTableLevel(k, input);
        for (int s = 1; s <= w.subChannels(); ++s) {
            for (int j = 1; j <= nSub_; ++j) {
                w.outflow(s, j) = input;
                w.floodOutflow(s, j) = 0.0;
            }
            w.state.qvzuq[static_cast<std::size_t>(s)] = 0.0;
            // Sub-channel s reads behind the segments before it, by the delay of the start level
            // plus one step of sub-intervals. With segments of 5, a delay of 3 and nSub = 4,
            // sub-channel 2 starts at 5 + 3 + 4 = 12.
            w.state.readPosition[static_cast<std::size_t>(s)] =
                (s - 1) * w.segmentLength() + w.ladder.delay[level] + nSub_;
        }
    }
}

// The reader already stands on the row of this step, so each call uses that row and then moves on.
// Because the status is tested before use, a table that ends with the last step raises no error;
// one that ends earlier stops the run when the missing row is needed.
void RoutingSection::readInflows(StepDate date) {
    for (int j = 1; j <= inflowCount(); ++j) {
        Inflow& inflow = inflows_[static_cast<std::size_t>(j)];
        if (inflow.mode != kInflowExtern) continue;
        TableFileReader& reader = *inflow.reader;
        failOnUnreadableRow(reader, diagnostics, exit_code::kRoutingDescription, "inflow", inflow.number);
        if (reader.getStatus() >= TableFileReader::kEndOfData)
            failWithEntry(diagnostics, exit_code::kRoutingTableEnd, "FATAL: error reading from ", inflow.file,
                          " (or from its buffer) for inflow ", inflow.number, "\nreached end of file!");
        const StepDate read = rowDate(reader);
        // Rows are matched strictly one per step: a gap or a different step length in the table
        // ends in this error and is not bridged.
        if (!sameInstant(read, date))
            failWithEntry(diagnostics, exit_code::kInflowDateMissing, "FATAL: error comparing dates in ", inflow.file,
                          ":\n     read: ", read.year, ".", read.month, ".", read.day, ", ", read.hour,
                          ". h,\nshould be: ", date.year, ".", date.month, ".", date.day, ", ", date.hour, ". h.\n");
        const Channel& c = channels_[static_cast<std::size_t>(nOL_ + nSumtrib_ + j)];
        double water = reader.getValue(inflow.column - 5);
        // Values of -9998 and below mean missing and count as 0. They are replaced first, so
        // dischargeOfRow does not see them as negative discharges.
        if (water <= -9998.0) water = 0.0;
        water = dischargeOfRow(reader, diagnostics, "inflow", inflow.number, water);
        for (int t = 1; t < rows_; ++t) {
            double value = reader.getValue(inflow.column - 5 + t);
            if (value <= -9998.0) value = 0.0;
            flows_->I(t, c.source) = value;
        }
        flows_->I(0, c.source) = convertM3sToMm(water, c.values.AE);
        reader.nextRow();
    }
}

// Adds the channel's own table and ladder step to the shared search. The leading :: is needed to
// reach the free function, which the member of the same name would otherwise hide.
int RoutingSection::findTableLevel(int k, double x) const {
    const Channel& c = channels_[static_cast<std::size_t>(k)];
    return ::findTableLevel(c.table, context_.qmin, c.step, x, dt_);
}

double RoutingSection::mixConcentrations(double c1, double c2, double a1, double a2) {
    return mixByMass(c1, c2, a1, a2);
}
