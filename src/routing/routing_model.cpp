/*
 * Builds the channel routing of a run from its control file section, keeps the routing sections
 * made from it and closes their results at the end. The constructor does the reading in a fixed
 * order: head values, routing descriptions, rule sections, lake switches, discharge statistic and
 * last the window of observed discharge. Description lines are joined to blocks, parsed to records
 * and turned into routing sections, which are then checked from upstream to downstream. Subbasins
 * are addressed by a zone index from 1 on, and index 0 stands for an unknown code. Observed rows
 * are read one ahead and matched to the time steps by their date.
 */
#include "routing/routing_model.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/grids/grid_table_entry.h"
#include "framework/hydrology/lake_model_section.h"
#include "framework/output/routed_discharge_statistic.h"
#include "framework/run/calendar.h"
#include "framework/text/section_rows.h"
#include "framework/text/stream_scan.h"
#include "routing/routing_definitions.h"
#include "routing/table_flush.h"

namespace {

// The limit holds for one line of the control file, not for the joined block: a description spread
// over several lines may be longer.
constexpr std::size_t kMaxLine = 2400;

}  // namespace

// The steps build on each other: the ranking gives the size of the per-subbasin arrays, the head
// values go into the sections, and the number of inflows found in the descriptions gives the size
// of the flow arrays. A step moved up would work with empty or zero sizes.
RoutingModel::RoutingModel(DiagnosticsStream* diagnostics, const HandOverSettings& settings,
                           StatisticFileRecord* statisticRecords, int statisticRecordCount, int tracerCount_,
                           TracerSpec* tracers)
    : Submodel(diagnostics, settings, "routing_model", true),
      statisticRecords_(statisticRecords),
      statisticRecordCount_(statisticRecordCount) {
    // With the switch at 0 nothing is read or allocated, so the other methods must test the switch
    // before they use the ranking, the parameters or the sections.
    if (moduleSwitch == 0) return;
    // A negative switch is no mode of the routing: the run would step a
    // routing that was never wired to the soil model's runoff.
    if (moduleSwitch < 0)
        failWithEntry(diagnostics, exit_code::kControlFileError, "FATAL: [routing_model]: the module switch is ",
                      moduleSwitch,
                      "; it must be 0 (off), 1 (on) or 2 (on, the channels preset from the observed discharge)");
    tracerSet.count = tracerCount_;
    tracerSet.specs = tracers;
    // This is a wish at first: openObservedWindow sets it back to 0 when the observed file cannot
    // be opened.
    observedPreset_ = moduleSwitch == 2 ? 1 : 0;
    RoutingParameters parameters;
    parameters.outputUnit = settings.outputValue3;

    rankModuleZones(grids_.subbasinCodes, ranking_);
    n_ = ranking_.zoneCount;
    // The per-subbasin arrays have n_ + 1 places because zone indices run from 1 to n_. Place 0
    // belongs to no subbasin, which lets flowsInto_ and sectionOf_ use the value 0 for "none".
    area0_.assign(static_cast<std::size_t>(n_) + 1, 0.0);
    for (int i = 0; i <= n_; ++i)
        area0_[static_cast<std::size_t>(i)] = ranking_.zones[static_cast<std::size_t>(i)].areaFraction;
    area1_.assign(static_cast<std::size_t>(n_) + 1, 1.0);
    flowsInto_.assign(static_cast<std::size_t>(n_) + 1, 0);
    sectionOf_.assign(static_cast<std::size_t>(n_) + 1, 0);
    parameters.columns.assign(static_cast<std::size_t>(n_) + 1, 0);

    readSectionHead(parameters);
    // From here on the parameters are read through a const record. buildSections and
    // openObservedWindow take their values from it, so it must stand before readDescriptions is
    // called.
    parameters_ = std::make_unique<const RoutingParameters>(std::move(parameters));
    readDescriptions();
    readRuleSections();
    cursor.close();
    // Lakes: the switch of "[lake_model]" and, when it is on, readgrids (the
    // lake grids then come from files and the warm-up is left out).
    const LakeModelSection lake =
        LakeModelSection::read(cursor, services.run.gridRegistry, "[lake_model]", LakeModelSection::kReadGrids);
    lakeSwitch_ = lake.lakeSwitch;
    // readgrids counts only together with the lake switch; with the lakes off the value stays 0
    // whatever the section holds.
    lakeReadGrids_ = lake.lakeSwitch != 0 ? lake.readGrids : 0;
    // Precipitation on lakes, filled each step (never written).
    if (services.findGrid("PrecOnLakes", true) == 0)
        grids_.precOnLakes.create(services, "PrecOnLakes", "PrecOnLakes", 0, 0.0);

    // Routed-discharge statistic over its own copy of the subbasin records.
    statisticZones_ = ranking_.zones;
    // The statistic gets a bare pointer into statisticZones_, and another into area0_. Neither
    // vector may be resized or reassigned after this point while the statistic is in use.
    statisticZoneTable_ = statisticZones_.data();
    // The statistic resolves its file name against the output directory;
    // the record keeps the name the file is written under.
    RoutingParameters resolved = *parameters_;
    statistic_ = std::make_unique<RoutedDischargeStatistic>(
        diagnostics, statisticZoneTable_, area0_.data(), n_, resolved.statisticCode, resolved.statisticFile,
        services.run.output.DefaultOutputDirectory, services.run.output.listCount, services.run.output.list);
    parameters_ = std::make_unique<const RoutingParameters>(std::move(resolved));
    const char* title = parameters_->outputUnit == 0   ? "routed discharge [mm per subbasin] "
                        : parameters_->outputUnit == 1 ? "routed discharge [ m3 per sec ] "
                                                       : "routed discharge (unknown measure)";
    observedEntry_ = statistic_->writeHeader(title, moduleName, statisticRecords_, statisticRecordCount_);

    // zlTotal_ is known only after readDescriptions, so the flow arrays cannot be allocated
    // earlier. With 5 subbasins and 2 inflows the second size is 5 + 2 + 3 = 10.
    state_.flows.allocate(tracerSet.count + 1, n_ + zlTotal_ + 3, parameters_->nSub);
    // One block of sums for each lag, with six values for each zone index including the unused
    // index 0; finishRun hands the blocks to the statistic as bare pointers.
    linearSums_.assign(kLags, std::vector<double>(6 * (static_cast<std::size_t>(n_) + 1), 0.0));
    logSums_ = linearSums_;
    // Comes last because it checks the column descriptors against the file and may have to
    // withdraw the preset from sections that already exist.
    openObservedWindow();
}

// The order matters: the reservoirs inside the sections were handed the PrecOnLakes grid by
// initLakeGrids, so the sections go before that grid is released.
RoutingModel::~RoutingModel() {
    statistic_.reset();
    state_.sections.clear();
    grids_.precOnLakes.release();
}

void RoutingModel::finishRun(bool& warmStartStarted) {
    if (moduleSwitch <= 0 || !active) return;
    // The flag is passed with the value it had on entry and set only afterwards, so the writer can
    // tell whether something was written before it.
    writeStorageSection(warmStartStarted);
    warmStartStarted = true;
    // Without an opened observed file there is nothing to compare, and the summary is left out.
    // The two lists hold one pointer per lag into the sums, which must stay in place during the
    // call.
    if (observedOpened_ && statistic_) {
        std::vector<const double*> linear, logarithmic;
        for (int j = 0; j < kLags; ++j) {
            linear.push_back(linearSums_[static_cast<std::size_t>(j)].data());
            logarithmic.push_back(logSums_[static_cast<std::size_t>(j)].data());
        }
        statistic_->writeSummary(linear.data(), logarithmic.data());
    }
}

// Callers count on this not returning. readDescriptions, for instance, uses the last block right
// after the branch that refuses a line without any block.
void RoutingModel::fatal(int code, const std::string& text) { failWithEntry(diagnostics, code, "FATAL: ", text); }

// Maps a subbasin code to its zone index, with 0 for a code that has none. The range test protects
// the table access: with a highest code of 12, code 13 gives 0 and code 7 gives the entry at place
// 7. Callers must test for 0 before they index with the result.
int RoutingModel::indexOf(int code) const {
    if (code < 0 || code > ranking_.maxZoneCode) return 0;
    return ranking_.codeToZone[static_cast<std::size_t>(code)];
}

// Takes its lines from the stream strictly in their order: the four table values, three rows, one
// line per column descriptor and the R-square offset. It needs the ranking and a sized columns
// array, because each descriptor is stored under its zone index.
void RoutingModel::readSectionHead(RoutingParameters& p) {
    std::string line;
    // A line that cannot be read counts as empty, so that the scan of its first value fails with
    // the proper entry.
    if (!readLine(cursor.stream, line)) line.clear();
    std::istringstream values(line);
    const SectionDefinition& head = routingHeadLines();
    {
        // Each value its whole word: "20abc" or "24.5" sub-intervals are none.
        const char* const formats[] = {"%lf", "%lf", "%lf", "%d"};
        // Formats and targets are paired by position. The number of intervals is scanned as a
        // decimal number and only the number of sub-intervals as a whole one, so a change in one
        // array needs the same change in the other.
        const ScanTarget targets[] = {&p.qmin, &p.qmax, &p.intervals, &p.nSub};
        for (int i = 0; i < 4; ++i) {
            std::string found;
            if (scanValueOrWord(values, formats[i], targets[i], found)) continue;
            // The four values stand on one line and share one definition, so a failure in any of
            // them is reported with the same place and accepted range.
            const ValueDefinition& range = head.rows[0];
            failWithEntry(diagnostics, exit_code::kControlFileError,
                          "FATAL: values for min/max specific discharge and/or discharge and time interval splitting  "
                          " \nnot found in control file; ",
                          definedPlace(head.section, head.firstLine, range), " holds \"", found,
                          "\" where a number belongs; accepted: ", acceptedText(range));
        }
    }
    // The ladder of the w-q tables is log-spaced from qmin to qmax.
    if (!(p.qmin > 0.0) || !(p.qmax > p.qmin) || !(p.intervals >= 1.0) || p.intervals > 100000.0 || p.nSub < 1)
        failWithEntry(diagnostics, exit_code::kControlFileError,
                      "FATAL: [routing_model]: the water-level/discharge tables need ",
                      "0 < qmin < qmax, at least one interval and at least one sub-interval; read qmin = ", p.qmin,
                      ", qmax = ", p.qmax, ", intervals = ", p.intervals, ", sub-intervals = ", p.nSub);
    // Stays 0 if no count is taken over; the loop below then reads no descriptor line and the
    // offset line follows directly.
    int descriptors = 0;
    readSectionRows(cursor, {{head, "discharge statistic", &p.statisticFile, &p.statisticCode},
                             {head, "observed file", &p.observedFile},
                             {head, "column descriptors", &descriptors}});
    for (int i = 0; i < descriptors; ++i) {
        if (!readLine(cursor.stream, line)) line.clear();
        std::istringstream pair(line);
        int code = 0, column = 0;
        for (auto [name, target] : {std::pair{"descriptor subbasin", &code}, std::pair{"descriptor column", &column}}) {
            const ValueDefinition& value = comparisonLines().at(name);
            std::string found;
            if (!scanValueOrWord(pair, value.format, target, found))
                failWithEntry(diagnostics, exit_code::kControlFileError, "FATAL: error reading a ", value.label,
                              " in routing model; [routing_model] line ", head.lineOf("column descriptors") + i + 1,
                              " holds \"", found, "\" where a whole number belongs");
        }
        const int index = indexOf(code);
        if (index == 0)
            failWithEntry(diagnostics, exit_code::kUnknownSubbasin, "FATAL: column descriptor ", i + 1,
                          " of [routing_model]: there is no subbasin with code ", code);
        // A negative column becomes 0, which means no comparison for this subbasin. If a code is
        // listed twice, the later line replaces the earlier one.
        p.columns[static_cast<std::size_t>(index)] = std::max(column, 0);
    }
    // Line 7+n: a word or a number out of int range is named with its line.
    SectionRow offset(comparisonLines(), "R-square offset", &p.rSquareOffset);
    offset.line = head.lineOf("column descriptors") + descriptors + 1;
    readSectionRows(cursor, {offset});
}

// Collects lines until one holds none of the six keywords and joins them to blocks. Nothing is
// parsed in this pass, because the number of inflows of all blocks must be known before
// buildSections can check a single inflow number.
void RoutingModel::readDescriptions() {
    // First pass: the blocks and the counts over all of them.
    std::vector<RoutingDescription> descriptions;
    std::string line;
    for (;;) {
        if (!readLine(cursor.stream, line)) {
            // The descriptions may be the last lines of the control file.
            cursor.stream.clear();
            // The end of the file closes the list only if a block was begun. The stream state is
            // cleared before that, since readRuleSections goes on working with the same stream.
            if (!descriptions.empty()) break;
            fatal(exit_code::kRoutingDescription,
                  "error reading a routing description from control file! (eof reached).");
        }
        // The length is tested before the keywords, so an overlong line is refused even if it
        // would only have ended the list. Exactly 2400 characters still pass.
        if (line.size() > kMaxLine)
            failWithEntry(diagnostics, exit_code::kRoutingLineTooLong, "FATAL: string is too long (max. ",
                          static_cast<int>(kMaxLine), " chars):\n", line);
        // A blank line ends the list too. If this happens on the first line, no block exists and
        // the routing is built without sections.
        if (!isDescriptionLine(line)) break;
        // The keyword may stand anywhere in the line, and the whole line then goes to the new
        // block: in "OL 3 (...) TG 7 (...)" the channel belongs to TG 7. Two TG words in one line
        // give one block, which parseDescription refuses.
        if (holdsKeyword(line, "TG")) {
            descriptions.emplace_back();
            // Numbers run from 1 in file order, so description s becomes the section at place s -
            // 1. sectionOf_ and checkAreasUpstreamFirst depend on this.
            descriptions.back().number = static_cast<int>(descriptions.size());
        } else if (descriptions.empty()) {
            fatal(exit_code::kRoutingDescription,
                  "a routing description must begin with its TG line, not with:\n" + line);
        }
        // A blank between the lines, so that a line ending in a number does
        // not glue it to the keyword of the next line.
        if (!descriptions.back().text.empty()) descriptions.back().text += ' ';
        descriptions.back().text += line;
    }
    int ol = 0, sumtrib = 0, amp = 0, al = 0, sp = 0;
    zlTotal_ = 0;
    for (const RoutingDescription& d : descriptions) {
        ol += countOccurrences(d.text, "OL");
        sumtrib += countOccurrences(d.text, "SUMTRIB");
        amp += countOccurrences(d.text, "&");
        zlTotal_ += countOccurrences(d.text, "ZL");
        al += countOccurrences(d.text, "AL");
        sp += countOccurrences(d.text, "SP");
    }
    writeEntry(diagnostics, "number inbetween areas (routings)    : ", static_cast<int>(descriptions.size()));
    // Each "&" adds a tributary but no channel. "OL 3" together with "SUMTRIB 4 & 5 & 6" gives 1 +
    // 1 + 2 = 4 tributaries, of which 3 enter at the start of a channel, and 2 channels.
    writeEntry(diagnostics, "number tributaries  total      (OL)  : ", sumtrib + ol + amp);
    writeEntry(diagnostics, " - flowing into another at the end   : ", ol);
    writeEntry(diagnostics, " - flowing into another at the start : ", sumtrib + amp);
    writeEntry(diagnostics, "so the total of routingchannels is   : ", sumtrib + ol);
    writeEntry(diagnostics, "number of inflows              (ZL)  : ", zlTotal_);
    writeEntry(diagnostics, "number of abstractions         (AL)  : ", al);
    writeEntry(diagnostics, "number reservoirs              (SP)  : ", sp);
    buildSections(descriptions);
}

// Parses each block, checks its codes against those of all blocks before it, and only then makes
// its section. The checks that need every section follow after the loop.
void RoutingModel::buildSections(std::vector<RoutingDescription>& descriptions) {
    SectionContext context;
    context.diagnostics = diagnostics;
    context.n = n_;
    context.tracerCount = tracerSet.count;
    context.tracers = tracerSet.specs;
    context.dt = timeStepMinutes;
    context.nSub = parameters_->nSub;
    context.qmin = parameters_->qmin;
    context.qmax = parameters_->qmax;
    context.intervals = parameters_->intervals;
    context.observedPreset = observedPreset_;
    context.outputUnit = parameters_->outputUnit;
    context.nodata = services.run.nodata;
    // The areas and the code table are passed by address, not copied, so they must have their
    // final size before the first section is made.
    context.area0 = &area0_;
    context.area1 = &area1_;
    context.codeToIndex = &ranking_.codeToZone;
    context.start = services.period.start;
    context.outputDirectory = services.run.output.DefaultOutputDirectory;

    std::vector<int> inflowSeen(static_cast<std::size_t>(zlTotal_) + 1, 0);
    for (RoutingDescription& d : descriptions) {
        writeEntry(diagnostics, "reading routing description ", d.number);
        try {
            parseDescription(d);
        } catch (const DescriptionError& e) {
            fatal(e.code, e.text);
        }
        // Built after the parsing, because the TG code is not known earlier. The closing ": "
        // serves the failure texts and is cut off again for the warning.
        const std::string where =
            "routing description " + std::to_string(d.number) + " (TG " + std::to_string(d.tgCode) + "): ";
        // A word in front of an "=" that is no key: in the fixed order of the
        // TG line, a channel or an abstraction from a file it counts for the
        // key of its place, elsewhere it is skipped.
        warnUnknownKeys(diagnostics, "[routing_model] " + where.substr(0, where.size() - 2), d.text, channelKeys(),
                        descriptionKeys(),
                        "is unknown; channel values are read by their place, other items by their key");
        const int tg = indexOf(d.tgCode);
        if (tg == 0)
            failWithEntry(diagnostics, exit_code::kUnknownSubbasin, "FATAL: there is no subbasin with code ", d.tgCode);
        // Counts elements, not codes, for the failure text: after one OL element, both subbasins
        // of "SUMTRIB 4 & 5" are reported as tributary 2.
        int running = 0;
        // The unknown code is refused first, since index 0 must not reach flowsInto_. That array
        // belongs to the model and not to one description, so a subbasin taken as a tributary in
        // one block is also refused in a later one.
        const auto tributary = [&](int code, bool first) {
            const int index = indexOf(code);
            if (index == 0)
                failWithEntry(diagnostics, exit_code::kUnknownSubbasin, "FATAL: there cant be a tributary with code ",
                              code, " for no subbasin (according to zones)", first ? "\n" : "");
            if (code == d.tgCode)
                failWithEntry(diagnostics, exit_code::kUnknownSubbasin, "FATAL: subbasin ", d.tgCode,
                              ": code of tributary ", running, " (", code,
                              ") is equal to subbasin code!\nIt is not allowed to rout the outflow of a subbasin back "
                              "into \nthe same subbasin. Use a reservoir instead.\n");
            // One channel per subbasin: its outflow must not reach the outlet twice.
            if (flowsInto_[static_cast<std::size_t>(index)] != 0)
                fatal(exit_code::kUnknownSubbasin,
                      where + "subbasin " + std::to_string(code) + " is already the tributary of another channel");
            flowsInto_[static_cast<std::size_t>(index)] = tg;
        };
        for (const ChannelElement& e : d.ol) {
            ++running;
            tributary(e.code, true);
        }
        for (const ChannelElement& e : d.sumtrib) {
            ++running;
            tributary(e.code, false);
            for (int code : e.furtherCodes) tributary(code, false);
        }
        for (const ChannelElement& e : d.zl) {
            ++running;
            // The range test must come before the access to inflowSeen. Together with the refusal
            // of duplicates it forces the numbers to be exactly 1 to zlTotal_: three ZL elements
            // must carry 1, 2 and 3, in any order and in any blocks.
            if (e.code > zlTotal_ || e.code < 1)
                failWithEntry(diagnostics, exit_code::kInflowError, "FATAL: there is/are only ", zlTotal_,
                              " inflow(s) for the entire basin,\n but the codes ranges from 1 to at least ", e.code,
                              "! in ", moduleName);
            if (inflowSeen[static_cast<std::size_t>(e.code)]++)
                fatal(exit_code::kInflowError, where + "inflow " + std::to_string(e.code) + " is described twice");
        }
        state_.sections.push_back(std::make_unique<RoutingSection>(context, d));
        sectionOf_[static_cast<std::size_t>(tg)] = d.number;
    }
    checkAreasUpstreamFirst();
    // The tables wait until the area check is through, so a loop among the descriptions ends the
    // run before this writes any of them.
    for (auto& section : state_.sections) section->writeWqTables();
}

// A section's area weights need the routed areas of the sections upstream of
// it, wherever these stand in the control file.
void RoutingModel::checkAreasUpstreamFirst() {
    std::vector<int> state(state_.sections.size() + 1, 0);  // 0 new, 1 in progress, 2 checked
    // Walks upstream depth first. If section 1 is fed by the subbasin of section 2, check(1) runs
    // check(2) to its end before it weighs its own areas. If section 2 is in turn fed by section
    // 1, the walk meets section 1 still in progress, and that is the loop.
    const std::function<void(int)> check = [&](int s) {
        if (state[static_cast<std::size_t>(s)] == 2) return;
        if (state[static_cast<std::size_t>(s)] == 1)
            fatal(exit_code::kUnknownSubbasin,
                  "the routing descriptions form a loop through the subbasin " +
                      std::to_string(state_.sections[static_cast<std::size_t>(s - 1)]->tgCode()));
        state[static_cast<std::size_t>(s)] = 1;
        RoutingSection& section = *state_.sections[static_cast<std::size_t>(s - 1)];
        for (int k = 1; k <= section.channelCount(); ++k) {
            const RoutingSection::Channel& c = section.channel(k);
            // An inflow channel is not fed by an upstream subbasin, so it puts no section in front
            // of this one.
            if (c.kind == RoutingSection::kInflow) continue;
            for (int i : c.entering) {
                // A value of 0 means that the entering subbasin has no description of its own and
                // nothing has to be checked before it.
                const int upstream = sectionOf_[static_cast<std::size_t>(i)];
                if (upstream > 0 && upstream != s) check(upstream);
            }
        }
        // Must stay behind the loop over the channels, when the sections upstream have been
        // checked.
        section.checkSubbasinArea();
        state[static_cast<std::size_t>(s)] = 2;
    };
    for (int s = 1; s <= sectionCount(); ++s) check(s);
}

// Runs after all sections exist. It reads the rules of the abstractions, then those of the
// reservoirs, and links the reservoirs last.
void RoutingModel::readRuleSections() {
    for (auto& section : state_.sections)
        for (int a = 1; a <= section->abstractionCount(); ++a) {
            Abstraction& al = section->abstraction(a);
            // An abstraction without rules needs no section of its own, whereas each reservoir
            // below must have one.
            if (!al.usesRules()) continue;
            const std::string name = "[abstraction_rule_abstraction_" + std::to_string(al.number()) + "]";
            if (!cursor.findSection(name, false))
                failWithEntry(diagnostics, exit_code::kRuleSectionMissing, "FATAL: section ", name,
                              " not found in control file");
            if (al.rules().read(cursor.stream, name, diagnostics) <= 0)
                failWithEntry(diagnostics, exit_code::kBadRuleSection, "FATAL: section ", name,
                              ": an abstraction rule needs at least one row");
        }
    // Keyed by reservoir number over all routing sections, so a number used in two descriptions is
    // found as a duplicate. The pointers refer to reservoirs owned by the sections.
    std::map<int, Reservoir*> reservoirs;
    for (auto& section : state_.sections)
        for (int r = 1; r <= section->reservoirCount(); ++r) {
            Reservoir& sp = section->reservoir(r);
            if (!reservoirs.emplace(sp.number(), &sp).second)
                fatal(exit_code::kRoutingDescription,
                      "reservoir " + std::to_string(sp.number()) + " is described twice");
            const std::string name = "[abstraction_rule_reservoir_" + std::to_string(sp.number()) + "]";
            if (!cursor.findSection(name, false))
                failWithEntry(diagnostics, exit_code::kRuleSectionMissing, "FATAL: section ", name,
                              " not found in control file");
            sp.readRules(cursor.stream, name);
        }
    // Waits until the map is complete and all rules are read, so that a reservoir can be linked to
    // one described after it.
    for (auto& entry : reservoirs) entry.second->connect(reservoirs);
    // A section whose last reservoir flows through a hydraulic connection
    // needs no channel downstream.
    for (auto& section : state_.sections)
        if (section->reservoirCount() > 0 && section->reservoir(section->reservoirCount()).hasConnection())
            for (auto& other : state_.sections) other->bypassChannelsFrom(section->tgIndex());
}

// Appends to the list without clearing it. The sections keep the ownership, so the pointers are
// valid only as long as the routing model lives.
void RoutingModel::collectReservoirs(ReservoirList& list) {
    for (auto& section : state_.sections)
        for (int r = 1; r <= section->reservoirCount(); ++r) list.push_back(&section->reservoir(r));
}

// Does nothing when the routing or the lakes are switched off or no lake code grid is registered.
// The two grid indices are set even without a reservoir, while the grids for the reservoirs are
// gathered only if there is at least one.
void RoutingModel::initLakeGrids(bool interceptionFirst) {
    if (moduleSwitch <= 0 || lakeSwitch_ == 0 || services.findGrid("lake_codes", true) == 0) return;
    grids_.lakeCodesIndex = services.requireGrid("lake_codes");
    services.requireGrid("ponding_storage");
    services.requireGrid("real_transpiration0");
    grids_.lakeInputIndex = interceptionFirst
                                ? services.requireGridOf3("snowcover_outflow", "throughfall0", "precipitation")
                                : services.requireGridOf3("throughfall0", "snowcover_outflow", "precipitation");
    // Every reservoir of the routing is a lake on its cells.
    Reservoir::LakeGrids& lakes = grids_.lakes;
    bool any = false;
    for (auto& section : state_.sections) any = any || section->reservoirCount() > 0;
    if (!any) return;
    lakes.codes = services.run.gridRegistry->entry(grids_.lakeCodesIndex).grid;
    lakes.ponding = services.run.gridRegistry->entry(services.requireGrid("ponding_storage")).grid;
    lakes.maxPonding = services.run.gridRegistry->entry(services.requireGrid("max_ponding_storage")).grid;
    lakes.zones = grids_.subbasinCodes;
    lakes.elevation = services.run.gridRegistry->entry(services.requireGrid("[elevation_model]")).grid;
    lakes.evaporation = services.run.gridRegistry->entry(services.requireGrid("real_transpiration0")).grid;
    lakes.interceptionEvaporation = services.optionalGrid("interception_evaporation0");
    lakes.snowEvaporation = services.optionalGrid("snow_evaporation");
    // The precipitation on the lake cells of the step (the routing's own
    // grid, or the one registered before it).
    lakes.precipitation = services.optionalGrid("PrecOnLakes");
    lakes.qDownExt = services.optionalGrid("q_downext");
    lakes.baseflow = services.optionalGrid("baseflow");
    lakes.nrows = services.run.nrows;
    lakes.rows = services.run.zoneTables.rowRange;
    lakes.cellSize = services.run.cellsize;
    lakes.nodata = services.run.nodata;
    lakes.codeToIndex = &ranking_.codeToZone;
    // Comes last because each reservoir is handed the record of grids, which must be completely
    // filled by then.
    for (auto& section : state_.sections)
        for (int r = 1; r <= section->reservoirCount(); ++r) section->reservoir(r).initLake(lakes, lakeReadGrids_ != 0);
}

void RoutingModel::openObservedWindow() {
    const int header = observedReader_.open(parameters_->observedFile, TableFileReader::kDefaultBlockBytes);
    (void)header;
    if (observedReader_.getStatus() == TableFileReader::kCannotOpen) {
        // A comparison the control file asks for and silently leaves out is
        // a result other than the one meant (a typing error in the name).
        writeEntry(diagnostics, "WARNING: error opening ", parameters_->observedFile,
                   " (the observed discharge of [routing_model])",
                   "\nRouting will be done without comparison to observed discharge data!");
        observedState_ = 10;
        observedPreset_ = 0;
        // The sections received the preset by value when they were made, so resetting the member
        // alone would not reach them.
        for (auto& section : state_.sections) section->setObservedPreset(0);
        return;
    }
    failOnUnreadableObservedRow();
    observedOpened_ = true;
    writeEntry(diagnostics, "INFO: looking for starting date in ", parameters_->observedFile);
    observedColumns_ = observedReader_.getColumnCount();
    // A column the file does not have would leave its subbasin uncompared
    // without a word: the descriptor is a typing error.
    for (std::size_t code = 0; code < ranking_.codeToZone.size(); ++code) {
        // The loop runs over codes rather than indices so that the entry can name the code as the
        // control file gives it; codes without a subbasin have index 0 and are passed over.
        const int index = ranking_.codeToZone[code];
        if (index > 0 && parameters_->columns[static_cast<std::size_t>(index)] > observedColumns_)
            failWithEntry(diagnostics, exit_code::kObservedFormat,
                          "FATAL: [routing_model]: the column descriptor of subbasin ", code, " names column ",
                          parameters_->columns[static_cast<std::size_t>(index)], " of ", parameters_->observedFile,
                          ", which has ", observedColumns_,
                          " value columns behind its date (columns from 1; 0: no comparison)");
    }
    // Place 0 of a row stays unused: columns count from 1 as in the descriptors, where 0 means no
    // comparison.
    state_.window.rows.assign(ObservedWindow::kRows,
                              std::vector<double>(static_cast<std::size_t>(observedColumns_) + 1, 0.0));
    observedState_ = 0;
    observedDataRow_ = -1;
    observedReader_.rewind();
    // The row read before the rewind must not count as a predecessor, or the first date would be
    // tested against it.
    observedRowTaken_ = false;
    // The first row at or after the start date; the rows before it are
    // checked on the way, as every later row.
    const long long start = stepKey(services.period.start);
    do nextObservedRow();
    while (!observedEnded() && observedKey_ < start);
    const bool found = !observedEnded();
    // observedState_ ends as 0 if the file goes on behind the window, 1 if it runs out while the
    // window is filled, and at least 10 if it holds no date from the start on.
    if (!found) ++observedState_;
    // Rows 10 to 20 from the start date on; a date the file does not hold is missing.
    const double minutes = timeStepMinutes;
    for (int j = ObservedWindow::kCurrentRow; j < ObservedWindow::kRows; ++j) {
        const bool ended = observedEnded();
        // Keys are minutes, and dates in the file fall on whole hours. With a step of 60 minutes,
        // two rows behind the current one means start + 120. With 30 minutes, the row at start +
        // 30 finds no date and is filled as missing, and the one at start + 60 can match again.
        const long long key = start + static_cast<long long>((j - ObservedWindow::kCurrentRow) * minutes);
        // The fill stands on the left of the "||" so that it runs for every row. observedDataRow_
        // ends as the last row for which the file still had a line waiting, even if that line did
        // not match.
        if (fillObservedRow(state_.window.rows[static_cast<std::size_t>(j)], key) || !ended) observedDataRow_ = j;
        if (!ended && observedEnded()) ++observedState_;
    }
    // There is no earlier observation to look back on, so the rows before the start repeat the
    // values of the start row.
    for (int j = 0; j < ObservedWindow::kCurrentRow; ++j)
        state_.window.rows[static_cast<std::size_t>(j)] = state_.window.rows[ObservedWindow::kCurrentRow];
    if (!found) observedState_ = std::max(observedState_, 10);
}

// One running number of minutes, so that dates can be compared and added to across days, months
// and years.
long long RoutingModel::stepKey(StepDate date) const { return hoursSinceYearOne(date) * 60; }

// Moves to the next row and keeps its date as the one waiting to be matched. At the end of the
// file the key and date of the last row stay as they were, so callers must ask observedEnded()
// before they use the key.
void RoutingModel::nextObservedRow() {
    observedReader_.nextRow();
    failOnUnreadableObservedRow();
    if (observedEnded()) return;
    const StepDate date = rowDate(observedReader_);
    const long long line = observedReader_.getLineNumber();
    if (!isCalendarDate(date))
        failWithEntry(diagnostics, exit_code::kDataDate, "FATAL: \nerror in date columns of ",
                      parameters_->observedFile, ", line ", line, ": ", date.day, ".", date.month, ".", date.year, " ",
                      date.hour, " h is no calendar date (year 1..9999, month 1..12, a day of the month, hour 0..24)");
    const long long key = stepKey(date);
    // Observations are matched by date: a date twice or out of order would
    // pair an observation with another step.
    if (observedRowTaken_ && key <= observedKey_)
        failWithEntry(diagnostics, exit_code::kDataDate, "FATAL: \nerror in date columns of ",
                      parameters_->observedFile, ", line ", line, ": the date ", date.day, ".", date.month, ".",
                      date.year, " ", date.hour, " h does not follow the date ", observedDate_.day, ".",
                      observedDate_.month, ".", observedDate_.year, " ", observedDate_.hour,
                      " h of the row before (not later)");
    // Taken over only after both date checks have passed, because the failure entry above still
    // needs the date of the row before.
    observedRowTaken_ = true;
    observedKey_ = key;
    observedDate_ = date;
}

// Skips rows older than the key and fills the row from an exact match, else with missing values.
// For key 120 and rows at 60 and 180, the first is passed over, the result is missing, and 180
// stays waiting for a later call.
bool RoutingModel::fillObservedRow(std::vector<double>& row, long long key) {
    while (!observedEnded() && observedKey_ < key) nextObservedRow();
    const bool match = !observedEnded() && observedKey_ == key;
    for (int c = 1; c <= observedColumns_; ++c)
        row[static_cast<std::size_t>(c)] = match ? observedReader_.getValue(c - 1) : TableFileReader::kMissing;
    // Only after the values are copied, since the reader then moves on to another row. A row
    // without a match is not used up.
    if (match) nextObservedRow();
    return match;
}

// Must follow the opening and each further row, before values or dates are taken. Other states
// pass: a file that cannot be opened is handled in openObservedWindow, and the end of the file by
// observedEnded().
void RoutingModel::failOnUnreadableObservedRow() const {
    if (observedReader_.getStatus() == TableFileReader::kFormatError)
        failWithEntry(diagnostics, exit_code::kObservedFormat, "FATAL: error analysing or reading ",
                      parameters_->observedFile, " at row ", observedReader_.getRowIndex(),
                      " or before \n(e.g. due to wrong formatting or wrong number of columns or start date not "
                      "found)\n",
                      observedReader_.describeFormatError());
}

// A missing grid is an error only while the routing is on; with the switch at 0 the call is
// ignored, whatever it is given.
void RoutingModel::setSubbasinRunoff(Grid runoff) {
    if (moduleSwitch == 0) return;
    if (!runoff)
        fatal(exit_code::kNoRunoff,
              "No valid discharges for discharge routing!\nYou have to run the model including at least "
              "precipitation interpolation and soil model\nif discharges are wished.");
    grids_.runoff = runoff;
}
