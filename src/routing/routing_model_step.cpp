// The routing submodel at the start of the run and in every step: the
// warm-up, the routing of every section, the comparison with observed
// discharge and the routed-discharge statistic.
#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/output/routed_discharge_statistic.h"
#include "routing/routing_model.h"
#include "routing/table_flush.h"

namespace {
// Rows of the soil model's subbasin runoff array: water and one tracer row.
constexpr int kRunoffRows = 2;
}  // namespace

void RoutingModel::initRouting() {
    if (moduleSwitch == 0) return;
    const int last = n_ + zlTotal_;
    takeSubbasinRunoff();
    for (int t = 0; t < state_.flows.rows; ++t)
        for (int i = n_ + 1; i <= last; ++i) state_.flows.I(t, i) = 0.0;
    for (auto& section : state_.sections) section->bindFlowArrays(state_.flows, &state_.window, &parameters_->columns);
    spreadInputsOverSubSteps();
    pairInternalInflows();
    for (auto& section : state_.sections) section->initChannelStorage();

    // Warm-up: route the start inputs long enough for the slowest water to
    // pass every section.
    double hours = 0.0;
    // The longest time of each section is cut to whole hours and the sections are added up, as if
    // the water had to pass them one after another. Slowest channels of 30.7 h and 12.2 h give 30
    // + 12 = 42 h.
    for (auto& section : state_.sections) {
        int longest = 0;
        for (int k = 1; k <= section->channelCount(); ++k)
            longest = std::max(longest, static_cast<int>(section->channel(k).table.ladder.t[1]));
        hours += longest;
    }
    // Hours become steps, rounded up and at least one: 42 h are 42 steps of 60 minutes, and 42 /
    // 1440 * 60 = 1.75 gives 2 steps of a day.
    warmUpCount_ = std::max(1, static_cast<int>(std::ceil(hours / timeStepMinutes * 60.0)));
    if (lakeReadGrids_ != 0) return;
    savedInputs_.assign(static_cast<std::size_t>(state_.flows.rows) * (last + 1), 0.0);
    for (int t = 0; t < state_.flows.rows; ++t)
        for (int i = 1; i <= last; ++i)
            savedInputs_[static_cast<std::size_t>(t) * (last + 1) + i] = state_.flows.I(t, i);
    // No date applies yet, so the sections get an empty StepDate. Only columns 1..n_ are restored;
    // the inflow columns behind them keep what the warm-up left there.
    for (int step = 0; step < warmUpCount_; ++step) {
        spreadInputsOverSubSteps();
        for (auto& section : state_.sections) section->routeStep(StepDate{});
        for (int t = 0; t < state_.flows.rows; ++t)
            for (int i = 1; i <= n_; ++i)
                state_.flows.I(t, i) = savedInputs_[static_cast<std::size_t>(t) * (last + 1) + i];
    }
    writeEntry(diagnostics, "routing the initialization discharges (", warmUpCount_, " times)");
}

// Overwrites the routed discharges of the step before with the new runoff. Rows beyond water and
// the first tracer row become 0, as does every row while no runoff grid has been handed over. The
// inflow columns past n_ are not touched.
void RoutingModel::takeSubbasinRunoff() {
    for (int t = 0; t < state_.flows.rows; ++t)
        for (int i = 1; i <= n_; ++i)
            state_.flows.I(t, i) = t < kRunoffRows && grids_.runoff ? grids_.runoff[t][i] : 0.0;
}

void RoutingModel::spreadInputsOverSubSteps() {
    const int last = n_ + zlTotal_;
    for (int t = 0; t < state_.flows.rows; ++t)
        for (int k = 1; k <= parameters_->nSub; ++k)
            for (int i = 1; i <= last; ++i) state_.flows.J(t, k, i) = state_.flows.I(t, i);
}

void RoutingModel::pairInternalInflows() {
    // Every intern inflow is fed by exactly one internal abstraction of its
    // number, taken out of another routing subbasin, and every internal
    // abstraction feeds one intern inflow.
    const char* const kPairing = "FATAL: \n ---> Error in connecting internal abstractions with internal inflows:\n";
    // One flag per abstraction, by section position and abstraction number. Abstractions count
    // from 1, so element 0 stays unused.
    std::vector<std::vector<char>> connected;
    for (auto& section : state_.sections)
        connected.emplace_back(static_cast<std::size_t>(section->abstractionCount()) + 1, 0);
    for (auto& receiver : state_.sections)
        for (int j = 1; j <= receiver->inflowCount(); ++j) {
            if (receiver->inflow(j).mode != kInflowIntern) continue;
            const int number = receiver->inflow(j).number;
            int feeders = 0;
            // The search goes on after a match, since only a full pass over all sections can show
            // a second abstraction with the same number.
            for (std::size_t d = 0; d < state_.sections.size(); ++d) {
                RoutingSection& giver = *state_.sections[d];
                for (int a = 1; a <= giver.abstractionCount(); ++a) {
                    Abstraction& al = giver.abstraction(a);
                    if (!al.feedsInflow() || al.number() != number) continue;
                    const int description = sectionOf_[static_cast<std::size_t>(giver.tgIndex())];
                    if (++feeders > 1)
                        failWithEntry(diagnostics, exit_code::kInternInflowTwice, kPairing, "in routing description ",
                                      description, " for TG ", giver.tgCode(), ":\n", "Inflow ", number,
                                      " is already connected to an internal abstraction.\n",
                                      "Each abstaction (AL-element) must be conencted to exactly one internal "
                                      "inflow(ZL-element)\n");
                    if (giver.tgCode() == receiver->tgCode())
                        failWithEntry(diagnostics, exit_code::kInternInflowOwnBasin, kPairing, "Abstraction AL ",
                                      number, " from routing description ", description, " and inflow ZL ", number,
                                      " are both defined for the same routing-subbasin TG ", giver.tgCode(), ".\n",
                                      "this is not allowed\n");
                    // The abstraction is also told the source index of the receiver's first OL
                    // channel; 0 means that the receiver has none.
                    int tributary = 0;
                    for (int k = 1; k <= receiver->channelCount(); ++k)
                        if (receiver->channel(k).kind == RoutingSection::kOL) {
                            tributary = receiver->channel(k).source;
                            break;
                        }
                    al.connectToInflow(receiver->tgIndex(), tributary, receiver->tgArea());
                    connected[d][static_cast<std::size_t>(a)] = 1;
                }
            }
            if (feeders == 0)
                failWithEntry(diagnostics, exit_code::kInternInflowUnfed, kPairing, "in routing description ",
                              sectionOf_[static_cast<std::size_t>(receiver->tgIndex())], " for TG ", receiver->tgCode(),
                              ":\n", "Internal Inflow ZL ", number, " has no conenction to an internal abstraction.\n",
                              "this is not allowed\n");
        }
    // The first pass starts from the inflows and cannot see an abstraction whose number no intern
    // inflow carries. This second pass finds those by their unset flags.
    for (std::size_t d = 0; d < state_.sections.size(); ++d) {
        RoutingSection& giver = *state_.sections[d];
        for (int a = 1; a <= giver.abstractionCount(); ++a)
            if (giver.abstraction(a).feedsInflow() && !connected[d][static_cast<std::size_t>(a)])
                failWithEntry(diagnostics, exit_code::kAbstractionUnused, kPairing, "in routing description ",
                              sectionOf_[static_cast<std::size_t>(giver.tgIndex())], " for TG ", giver.tgCode(), ":\n",
                              "Internal abstraction AL ", giver.abstraction(a).number(),
                              " is not connected to any internal inflow.\n");
    }
}

// The lake cells are supplied before the module switch is tested, so "PrecOnLakes" is filled even
// when the routing itself is off. After that the order is fixed: the runoff replaces the old
// discharges, the extern inflows are read, both are spread over the sub-steps, and only then are
// the sections routed.
void RoutingModel::timeStep(StepDate date) {
    if (lakeSwitch_ != 0 && grids_.precOnLakes.get() && grids_.lakeCodesIndex > 0 && grids_.lakeInputIndex > 0)
        services.copyCellsWhereData(grids_.lakeInputIndex, grids_.lakeCodesIndex, grids_.precOnLakes.get());
    if (moduleSwitch == 0) return;
    Submodel::timeStep(date);
    takeSubbasinRunoff();
    for (auto& section : state_.sections) section->readInflows(date);
    spreadInputsOverSubSteps();
    for (auto& section : state_.sections) section->routeStep(date);

    // Every step is compared while the window holds an observation of the file.
    if (observedOpened_ && observedDataRow_ >= 0) compareWithObserved();
    // The window moves on only after the comparison, which needs the observation of this step
    // still in the current row.
    if (observedOpened_) advanceObservedWindow();

    statistic_->resetStep();
    // Every subbasin enters the statistic as a zone of area 1, and cellCount carries its
    // discharge, not a number of cells. The records are added to, so resetStep has to come first.
    for (int i = 1; i <= n_; ++i) {
        ZoneRecord& record = statisticZoneTable_[i];
        record.area += 1.0;
        record.zoneArea += 1.0;
        record.cellCount += simulatedDischarge(i);
    }
    statistic_->endStepWithoutTotal(date);
}

double RoutingModel::simulatedDischarge(int i) const {
    const double q = state_.flows.I(0, i);
    if (parameters_->outputUnit != 1) return q;
    // [mm per step] over the routed area to [m3/s].
    return q * area0_[0] * area0_[static_cast<std::size_t>(i)] / area1_[static_cast<std::size_t>(i)] * 16.6666667 /
           timeStepMinutes;
}

// The step is counted before the offset is tested, so with rSquareOffset = 10 the sums start at
// the 11th compared step. The observed values for the statistic are handed over from the first
// step on.
void RoutingModel::compareWithObserved() {
    ++state_.comparisonSteps;
    // The thousands digit of the write code selects the mode, so 2004 gives mode 2. Modes 2 and 4
    // pass on the observation of every subbasin, modes 5 and 6 only that of the first listed one.
    const int mode = parameters_->statisticCode / 1000;
    const bool firstListed = services.run.output.listCount > 0 && services.run.output.list;
    std::vector<double>& observedValues = statistic_->observedValues();
    for (int i = 1; i <= n_; ++i) {
        const int column = parameters_->columns[static_cast<std::size_t>(i)];
        // The observation of the step's own date, as in lag row 10.
        const double current =
            column > 0 ? state_.window.rows[ObservedWindow::kCurrentRow][static_cast<std::size_t>(column)] : 0.0;
        if ((mode == 2 || mode == 4) && static_cast<std::size_t>(i - 1) < observedValues.size())
            observedValues[static_cast<std::size_t>(i - 1)] = current;
        else if ((mode == 5 || mode == 6) && firstListed &&
                 ranking_.zones[static_cast<std::size_t>(i)].code == services.run.output.list[1] &&
                 !observedValues.empty())
            observedValues[0] = current;
        if (column <= 0 || state_.comparisonSteps <= parameters_->rSquareOffset) continue;
        const double s = simulatedDischarge(i);
        // The same simulated value is set against the observation of every lag row, which gives
        // one set of sums per lag.
        for (int j = 0; j < kLags; ++j) {
            const double o = state_.window.rows[static_cast<std::size_t>(j)][static_cast<std::size_t>(column)];
            // Written as a negation so that NaN is skipped along with zero and negative values; it
            // also keeps the logarithm of the observation defined.
            if (!(o > 0.0)) continue;
            const auto add = [&](std::vector<double>& sums, double sim, double obs) {
                // Six sums per subbasin: count, error, squared error, count, observation and
                // squared observation. A simulated 3 against an observed 2 adds 1, 1, 1, 1, 2 and
                // 4.
                double* a = sums.data() + 6 * i;
                a[0] += 1.0;
                a[1] += sim - obs;
                a[2] += (sim - obs) * (sim - obs);
                a[3] += 1.0;
                a[4] += obs;
                a[5] += obs * obs;
            };
            add(linearSums_[static_cast<std::size_t>(j)], s, o);
            // A simulated zero has no logarithm, so the logarithmic sums can hold fewer pairs than
            // the linear ones and need their own counts.
            if (s > 0.0) add(logSums_[static_cast<std::size_t>(j)], std::log(s), std::log(o));
        }
    }
}

// Moves the observations one row towards the past and fills the newest row. observedDataRow_ is
// the newest row that still holds data; it drops by one with every shift, and at -1 timeStep stops
// comparing.
void RoutingModel::advanceObservedWindow() {
    if (observedDataRow_ < ObservedWindow::kCurrentRow)
        writeEntry(diagnostics, "INFO: observed runoff: actual date ", services.currentDate.day, ".",
                   services.currentDate.month, ".", services.currentDate.year, " ", services.currentDate.hour,
                   "h not found (end of discharge file at ", observedDate_.day, ".", observedDate_.month, ".",
                   observedDate_.year, ", ", observedDate_.hour, "h)");
    // Swapping moves the rows without copying values. The oldest row ends up last and is reused
    // for the new date.
    for (int j = 0; j + 1 < ObservedWindow::kRows; ++j)
        state_.window.rows[static_cast<std::size_t>(j)].swap(state_.window.rows[static_cast<std::size_t>(j) + 1]);
    if (observedDataRow_ >= 0) --observedDataRow_;
    std::vector<double>& row = state_.window.rows[ObservedWindow::kRows - 1];
    if (observedState_ < 10) {
        // Row 20 holds the date ten steps after the next step. Past the end
        // of the file the rows are missing, never the last row again.
        const bool ended = observedEnded();
        // The current row already belongs to the next step after the shift, hence 11 steps from
        // the current date to row 20: 660 minutes ahead for an hourly step.
        const long long key =
            stepKey(services.currentDate) +
            static_cast<long long>((ObservedWindow::kRows - ObservedWindow::kCurrentRow) * timeStepMinutes);
        if (fillObservedRow(row, key) || !ended) observedDataRow_ = ObservedWindow::kRows - 1;
        if (observedEnded()) {
            writeEntry(diagnostics, "INFO: end of discharge file reached!");
            ++observedState_;
        }
    } else {
        // Zeros fail the test for a positive observation in compareWithObserved, so these rows add
        // nothing to the lag sums.
        for (int c = 1; c <= observedColumns_; ++c) row[static_cast<std::size_t>(c)] = 0.0;
    }
}

void RoutingModel::flushOutputs() {
    if (moduleSwitch != 0 && statistic_) statistic_->flushRows();
    for (auto& section : state_.sections) section->flushOutputs();
}

double RoutingModel::storedVolume() const {
    double volume = 0.0;
    for (const auto& section : state_.sections) volume += section->storedVolume();
    return volume;
}
