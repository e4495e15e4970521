/*
 * Carries one reservoir through the routing: its volume and concentrations, its water balance and
 * its output table. The constructor reads the description, checks its limits and creates the table
 * file; readRules() and then connect() complete the link to another reservoir, and restoreState()
 * can replace the start values. In each step computeBalance() updates state_ and leaves the
 * balance terms in members, which addOutputRow() must pick up before the next balance overwrites
 * them. state_[0] is the volume in m3 and the entries from 1 on are the tracer concentrations.
 */
#include "routing/reservoir.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/grids/grid_reader.h"
#include "framework/hydrology/tracer_substance.h"
#include "framework/run/run_files.h"
#include "framework/text/number_text.h"
#include "framework/text/section_rows.h"
#include "routing/abstraction.h"
#include "routing/routing_definitions.h"
#include "routing/routing_description.h"
#include "routing/table_flush.h"

namespace {

// The description must give this many values after C0, however many tracers the run has.
constexpr int kInitialConcentrations = 9;

// The most sub-steps of a step, or steps of the running mean's window.
constexpr int kMostCounted = 1000000;

}  // namespace

// Callers rely on this not returning: required(), for one, dereferences its pointer right after
// the check.
void Reservoir::fail(int code, const std::string& text) const { failWithEntry(diagnostics_, code, "FATAL: ", text); }

// The order matters: the description supplies runningAvg_ and dTmin_, and checkSubSteps() bounds
// both before the window is allocated from them.
Reservoir::Reservoir(const Context& c, int number, const std::string& text)
    : diagnostics_(c.diagnostics),
      tracers_(c.tracers),
      number_(number),
      sectionCode_(c.sectionCode),
      tracerCount_(static_cast<int>(c.tracerNames.size())),
      dt_(c.dt) {
    const std::string who = "for reservoir " + std::to_string(number) + ": ";
    const std::string file = readDescription(text, who);
    checkSubSteps(who);
    previous_ = state_;
    // dt_ is in minutes, so 24 h at a step of 60 minutes gives 24 slots. With no running mean the
    // window still has one slot, which keeps the modulo arithmetic on its size valid.
    const int window = std::max(1, static_cast<int>(runningAvg_ * 60.0 / dt_));
    recent_.assign(static_cast<std::size_t>(window), 0.0);
    createOutputTable(c, file);
}

// Fills state_, dTmin_ and runningAvg_ from the text and returns the table's file name as given.
// Optional keys that are absent leave their members untouched.
std::string Reservoir::readDescription(const std::string& text, const std::string& who) {
    state_.assign(static_cast<std::size_t>(tracerCount_) + 1, 0.0);
    const SectionDefinition& keys = reservoirKeys();
    // The items by their key, in any order; each value is a list of words
    // separated by blanks or commas.
    std::map<std::string, std::vector<std::string>> given;
    for (const DescriptionItem& item : descriptionItems(text))
        if (!given.emplace(item.key, splitList(item.value)).second)
            fail(exit_code::kReservoirDescription, who + "\"" + item.key + " =\" is given twice");
    // A null pointer means the key is absent, which differs from a key given without a value: the
    // latter yields a list that single() refuses when it is empty.
    const auto words = [&](const char* name) -> const std::vector<std::string>* {
        const auto found = given.find(keys.at(name).name);
        return found == given.end() ? nullptr : &found->second;
    };
    const auto required = [&](const char* name) -> const std::vector<std::string>& {
        const std::vector<std::string>* values = words(name);
        if (!values) fail(exit_code::kReservoirDescription, who + "no \"" + name + " =\" found!");
        return *values;
    };
    // One value a key takes: a decimal comma makes two.
    const auto single = [&](const char* name, const std::vector<std::string>& values) -> const std::string& {
        if (values.size() != 1)
            fail(exit_code::kReservoirDescription,
                 who + "\"" + name + " =\" holds " + std::to_string(values.size()) +
                     " values; it takes one (blanks or commas separate the items, a decimal point is \".\")");
        return values[0];
    };
    // Each number is its whole word ("150000abc", "15)000" and "72.9" for
    // the hours are none).
    const std::string place = keys.section + " reservoir " + std::to_string(number_);
    const auto number = [&](const char* name, const std::string& word, ScanTarget target) {
        readNumberWord(diagnostics_, place, keys.at(name), word, target);
    };

    const std::vector<std::string>& file = required("file");
    if (file.empty()) fail(exit_code::kReservoirDescription, who + "no file name after \"file =\"");
    single("file", file);
    number("V0", single("V0", required("V0")), &state_[0]);
    if (!keys.at("V0").accepted.admits(state_[0]))
        fail(exit_code::kReservoirDescription, who + "V0 is no volume of 0 m3 or more");
    const std::vector<std::string>& c0 = required("C0");
    if (c0.size() != kInitialConcentrations)
        fail(exit_code::kReservoirDescription,
             who + "\"C0 =\" holds " + std::to_string(c0.size()) + " numbers; it needs nine initial concentrations");
    for (int t = 0; t < kInitialConcentrations; ++t) {
        double value = 0.0;
        number("C0", c0[static_cast<std::size_t>(t)], &value);
        // All nine values must be readable numbers, but those beyond the run's tracers are
        // dropped. With two tracers only the first two reach state_[1] and state_[2].
        if (t < tracerCount_) state_[static_cast<std::size_t>(t) + 1] = value;
    }
    if (const std::vector<std::string>* dTmin = words("dTmin")) {
        number("dTmin", single("dTmin", *dTmin), &dTmin_);
        if (!keys.at("dTmin").accepted.admits(dTmin_))
            fail(exit_code::kReservoirDescription, who + "dTmin is no time above 0 s");
    }
    if (const std::vector<std::string>* avg = words("UseRunningAvg")) {
        number("UseRunningAvg", single("UseRunningAvg", *avg), &runningAvg_);
        if (!keys.at("UseRunningAvg").accepted.admits(runningAvg_))
            fail(exit_code::kReservoirDescription, who + "UseRunningAvg is no count of hours");
    }
    return file[0];
}

void Reservoir::checkSubSteps(const std::string& who) {
    // A sub-step longer than the step would never release.
    if (dTmin_ > 60.0 * dt_)
        fail(exit_code::kSubStepTooLong, "reservoir " + std::to_string(number_) +
                                             ": dTmin = " + std::to_string(dTmin_) +
                                             " s is longer than the time step of " + std::to_string(60.0 * dt_) + " s");
    // The release loops over the sub-steps of every step, and the running
    // mean keeps the volumes of its window: both counts must stay small.
    if (60.0 * dt_ / dTmin_ > kMostCounted) {
        // A stream is used because std::to_string prints six decimals and would show a very small
        // dTmin as 0.000000.
        std::ostringstream message;
        message << who << "dTmin = " << dTmin_ << " s cuts the time step of " << 60.0 * dt_ << " s into more than "
                << kMostCounted << " sub-steps";
        fail(exit_code::kReservoirDescription, message.str());
    }
    if (runningAvg_ * 60.0 / dt_ > kMostCounted)
        fail(exit_code::kReservoirDescription, who + "UseRunningAvg = " + std::to_string(runningAvg_) +
                                                   " h spans more than " + std::to_string(kMostCounted) +
                                                   " time steps");
}

// Creates the file with its header at set-up, so a path that cannot be written stops the run
// before the first step. The name is taken by value because prefixPath() changes it.
void Reservoir::createOutputTable(const Context& c, std::string file) {
    prefixPath(c.outputDirectory, file);  // absolute names stay as they are
    // The order of these columns is fixed by addOutputRow(), which fills the row by position; a
    // new term has to be added in both places and in the count of values below.
    std::string head =
        "YY\tMM\tDD\tHH\tW[m]\tA[m2]\tV[m3]\tQin[m3]\tQin[mm]\tQin[m3s]\tQout[m3]\tQout[mm]\tQout[m3s]\tIrrig[m3]\t"
        "Irrig[mm]\tIrrig[m3s]\tQGW[m3]\tQGW[mm]\tQGW[m3s]\tETR[m3]\tETR[mm]\tETR[m3s]\tPREC[m3]\tPREC[mm]\t"
        "PREC[m3s]\tdV[m3]\tdV[mm]\tdV[m3s]\tAbstr[m3]\tAbstr[mm]\tAbstr[m3s]\tErr[m3]\tErr[mm]\tErr[m3s]\t"
        "Assim[m3]\tAssim[mm]\tAssim[m3s]";
    for (const std::string& name : c.tracerNames) head += "\t" + name;
    // The role has to be set first, since the outputTarget() call below reads it back from the
    // writer.
    writer_.setRole("table of reservoir " + std::to_string(number_));
    std::FILE* f =
        std::fopen(outputTarget(file, writer_.role(), RunFileKind::Other, false, writer_.owner()).c_str(), "w");
    bool written = f != nullptr;
    if (f) {
        written = std::fprintf(f, "%s\nreservoir_%d\n%s\n", head.c_str(), number_, head.c_str()) > 0;
        // fclose() stands first in the condition so that the file is closed even after a failed
        // print; it also reports errors that only show when the buffer is written out.
        written = std::fclose(f) == 0 && written;
    }
    if (!written)
        fail(exit_code::kRoutingTableOpen, "error opening " + file + " for reservoir " + std::to_string(number_));
    // Level, area, volume, ten balance terms in m3, mm and m3/s (the volume
    // set from a gauged level last, so that the columns before it stay where
    // they were), then the concentrations: a row as wide as the header.
    const int values = 33 + tracerCount_;
    // Three leading values plus ten terms in three units make 33; with two tracers a row holds 35
    // values.
    row_.assign(static_cast<std::size_t>(values), 0.0);
    writer_.configure(diagnostics_, file, values, tracerCount_ + 34, values, 99,
                      [](std::FILE* out, const int* date, const double* v, int count) {
                          std::fprintf(out, "%2d\t%2d\t%2d\t%2d", date[0], date[1], date[2], date[3]);
                          // Seventeen significant digits let a double be read back exactly.
                          for (int i = 0; i < count; ++i) std::fprintf(out, "\t%.17g", v[i]);
                          std::fprintf(out, "\n");
                      });
}

Reservoir::~Reservoir() = default;

// Tries the rule table first and looks for a connection block only when no rule was read. The
// block is gathered as text up to its closing brace, then searched by key, so its entries may come
// in any order.
void Reservoir::readRules(std::istream& in, const std::string& section) {
    if (rules_.read(in, section, diagnostics_) > 0) return;
    // No rule table: a HydraulicConnection block may follow.
    in.clear();
    std::string line, block;
    if (!std::getline(in, line) || line.find("HydraulicConnection") == std::string::npos) return;
    block = line + "\n";
    // The test comes before the next read, so a block that opens and closes on one line is
    // complete at once.
    while (block.find('}') == std::string::npos) {
        if (!std::getline(in, line))
            fail(exit_code::kTableEntryError, "reading HydraulicConnection parameters for SP " +
                                                  std::to_string(number_) +
                                                  ": the control file ends before the \"}\" of the block\n" + block);
        block += line + "\n";
    }
    // A last line without a line break sets the end-of-file flag although it was read in full;
    // clearing it leaves the stream usable for the caller.
    in.clear();
    connection_ = true;
    // Takes the text between the first "=" after the key and the next semicolon or line end, so
    // "ChannelWidth = 12.5;" gives 12.5. The test !(v > 0.0) also refuses a NaN.
    const auto value = [&](const char* key, bool positive) {
        const std::size_t at = block.find(key);
        const std::size_t eq = at == std::string::npos ? std::string::npos : block.find('=', at);
        std::string text;
        if (eq != std::string::npos) {
            const std::size_t end = block.find_first_of(";\n", eq + 1);
            text = block.substr(eq + 1, end == std::string::npos ? std::string::npos : end - eq - 1);
        }
        text = trimBlanks(text, " \t\r");
        double v = 0.0;
        if (at == std::string::npos || !parseNumber(text, v) || (positive && !(v > 0.0)))
            fail(exit_code::kTableEntryError,
                 "reading HydraulicConnection parameters for SP " + std::to_string(number_) + ": " + key +
                     (at == std::string::npos ? " is missing" : " = \"" + text + "\"") +
                     (positive ? " (a number above 0 is needed)\n" : " (a number is needed)\n") + block);
        return v;
    };
    // Read as a double so that a fraction is noticed: 2.5 becomes 2 as a whole number, the two
    // differ, and the run stops.
    const double target = value("TargetReservoir", true);
    targetNumber_ = static_cast<int>(target);
    width_ = value("ChannelWidth", true);
    bottom_ = value("ChannelBottom", false);
    length_ = value("ChannelLength", true);
    kst_ = value("RoughnessCoeff", true);
    if (target != targetNumber_ || targetNumber_ == number_)
        fail(exit_code::kUnknownTarget, "reservoir " + std::to_string(number_) + ": TargetReservoir " +
                                            std::to_string(target) + " is no other reservoir of the routing");
}

// Turns the target number into a pointer, so the map must already hold the target reservoir. The
// pointer is borrowed, and the target must outlive its use here.
void Reservoir::connect(const std::map<int, Reservoir*>& reservoirs) {
    if (!connection_) return;
    const auto found = reservoirs.find(targetNumber_);
    if (found == reservoirs.end())
        fail(exit_code::kUnknownTarget, "reservoir " + std::to_string(number_) + ": TargetReservoir " +
                                            std::to_string(targetNumber_) + " is no reservoir of the routing");
    target_ = found->second;
}

// Runs the step in a fixed order: withdrawals, lake exchange, tracer mixing, release, inflow with
// the reservoir's own abstractions, outflow. A date whose year is not above 0 skips the exchange,
// mixing, inflow and outflow; the release is still computed and capped, but not taken from the
// volume.
void Reservoir::computeBalance(double dt, double irrigation, double abstraction, const double* inflowConcentrations,
                               double inflow, Abstraction* const* abstractions, int count, StepDate date) {
    const double T = 60.0 * dt;
    const double Vin = T * inflow;
    qin_ = date.year > 0 ? Vin : 0.0;
    qgw_ = etr_ = prec_ = 0.0;
    // Taken before any withdrawal, as the reference for err_ at the end of the step.
    previous_ = state_;
    // A gauged level set the volume at the start of this step.
    assim_ = assimilated_;
    // Cleared once copied, so that one gauged level is counted in one step only.
    assimilated_ = 0.0;
    // A reference, so every change to V below goes straight into state_[0].
    double& V = state_[0];
    // Withdrawals never take more than there is; the table reports what they took.
    irrig_ = std::min(std::max(0.0, irrigation), V);
    V -= irrig_;
    // Irrigation has been served already: from 100 m3, a demand of 80 leaves at most 20 for this
    // abstraction.
    abstr_ = std::min(std::max(0.0, abstraction), V);
    V -= abstr_;
    if (lake_ && date.year > 0) exchangeWithLakeCells(T);
    // The rain, evaporation and groundwater of the step fall on the cells
    // flooded at its start: the table's area and its mm columns.
    stepArea_ = area_;
    if (date.year > 0) {
        // Stored water decays first and then mixes with the inflow by volume: 300 m3 at 2 and 100
        // m3 at 6 give 3. With no water on either side the concentration becomes 0 instead of a
        // division by zero.
        for (int t = 1; t <= tracerCount_; ++t) {
            double& c = state_[static_cast<std::size_t>(t)];
            if (tracers_ && tracers_[t].radioactive == 1) c *= tracers_[t].decayPerStep;
            const double a1 = std::fabs(V), a2 = std::fabs(Vin);
            c = a1 + a2 > 0.0 ? (c * a1 + inflowConcentrations[t] * a2) / (a1 + a2) : 0.0;
        }
    }
    // V does not contain the inflow yet, which is why the inflow is passed separately, while the
    // concentrations are already mixed.
    release_ = computeRelease(abstractions, count, inflow, dt, date);
    if (date.year > 0) {
        // The reservoir's own abstractions first, never more than the water there is.
        const double there = V + Vin;
        double wanted = 0.0;
        for (int a = 0; a < count; ++a)
            if (abstractions[a]->mode() == Abstraction::kInternFromReservoir)
                wanted += T * abstractions[a]->deliveredRate();
        // All the reservoir's own abstractions are cut by the same factor: with 600 m3 there and
        // 800 m3 wanted, each gets 0.75 of its rate.
        const double share = wanted > there ? (wanted > 0.0 ? there / wanted : 0.0) : 1.0;
        double taken = 0.0;
        for (int a = 0; a < count; ++a)
            if (abstractions[a]->mode() == Abstraction::kInternFromReservoir) {
                // The reduced rate is written back, so the abstraction object holds what was
                // really delivered and the sum below matches it.
                abstractions[a]->setDeliveredRate(abstractions[a]->deliveredRate() * share);
                taken += T * abstractions[a]->deliveredRate();
            }
        abstr_ += taken;
        V = std::max(0.0, there - taken);
    }
    // The volume left after inflow and abstractions limits the outflow: 3600 m3 in a step of 3600
    // s allows at most 1 m3/s. The lower bound keeps a negative release from adding water.
    release_ = std::max(0.0, std::min(release_, V / T));
    if (date.year > 0) V -= release_ * T;
    if (lake_) setLakeVolume(V);
    qout_ = date.year > 0 ? release_ * T : 0.0;
    // dV is the change of volume the table's terms give, the gauged level's
    // set included: the volume of the row before + dV + Err is the volume.
    const double terms = qgw_ + qin_ + prec_ - etr_ - irrig_ - abstr_ - qout_;
    // Example: the last row shows 1000 m3, a gauge lifts it to 1050, 100 m3 flow in and 30 out.
    // Then terms = 70, dv_ = 120, the volume is 1120 and err_ is 0, because previous_[0] already
    // includes the 50 m3 of the gauge.
    dv_ = terms + assim_;
    err_ = V - previous_[0] - terms;
}

// Reads the members left by computeBalance(), so it belongs after that call and before the next
// one.
void Reservoir::addOutputRow(StepDate date) {
    const double T = 60.0 * dt_;
    std::size_t i = 0;
    row_[i++] = level_;
    row_[i++] = stepArea_;
    row_[i++] = state_[0];
    for (double m3 : {qin_, qout_, irrig_, qgw_, etr_, prec_, dv_, abstr_, err_, assim_}) {
        row_[i++] = m3;
        // 500 m3 over 100000 m2 is 5 mm; a reservoir without area reports 0.
        row_[i++] = stepArea_ > 0.0 ? m3 / stepArea_ * 1000.0 : 0.0;
        row_[i++] = m3 / T;
    }
    for (int t = 1; t <= tracerCount_; ++t) row_[i++] = state_[static_cast<std::size_t>(t)];
    // A full buffer is emptied before the row is added, so there is room for it.
    if (writer_.full()) flushTableRows(writer_, diagnostics_);
    writer_.addRow(date, row_.data());
}

void Reservoir::flushBuffer() { flushTableRows(writer_, diagnostics_); }

// Returns the stored volumes oldest first. recentNext_ is the slot written next: with a window of
// 4, three values and recentNext_ = 1, the slots read are 2, 3 and 0. Adding the window keeps the
// index from going negative.
std::vector<double> Reservoir::recentVolumes() const {
    std::vector<double> out;
    const int window = static_cast<int>(recent_.size());
    for (int j = 0; j < recentCount_; ++j)
        out.push_back(recent_[static_cast<std::size_t>((recentNext_ - recentCount_ + j + window) % window)]);
    return out;
}

// Copies as many values as both lists have, so a shorter saved state leaves the remaining
// concentrations as they were.
void Reservoir::restoreState(const std::vector<double>& state, const std::vector<double>& recent) {
    // The warm-start reader has refused volumes below 0.
    for (std::size_t i = 0; i < state.size() && i < state_.size(); ++i) state_[i] = state[i];
    previous_ = state_;
    setLakeVolume(state_[0]);  // a lake's ponding follows its restored volume
    recentCount_ = 0;
    recentNext_ = 0;
    const std::size_t window = recent_.size();
    // If more volumes were saved than the window holds, the oldest are left out: 30 saved values
    // and a window of 24 skip the first 6. This also keeps recentCount_ within the window.
    const std::size_t skip = recent.size() > window ? recent.size() - window : 0;
    for (std::size_t j = skip; j < recent.size(); ++j) {
        recent_[static_cast<std::size_t>(recentNext_)] = recent[j];
        recentNext_ = (recentNext_ + 1) % static_cast<int>(window);
        ++recentCount_;
    }
}
