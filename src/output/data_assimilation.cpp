/*
 * Builds the rules from the section once, in the constructor, and then drives them in each time
 * step. readRules reads block by block, picks the rule class by the first word and keeps grid and
 * reservoir rules in separate vectors, so all grid rules run before the first reservoir rule
 * whatever their order in the section. The rules hold references to cells_ and lakeTargets_, which
 * must therefore outlive them.
 */
#include "output/data_assimilation.h"

#include <cctype>
#include <exception>
#include <sstream>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/diagnostics/failure_code.h"
#include "framework/run/calendar.h"
#include "framework/text/section_rows.h"
#include "output/grid_assimilation_rule.h"
#include "output/output_definitions.h"
#include "output/reservoir_assimilation_rule.h"
#include "output/reservoir_lake_target.h"
#include "output/rule_items.h"

namespace {

const char kAssimilationHeading[] = "[data_assimilation]";

// The first word of a rule, up to white space or its "{".
std::string ruleKind(const std::string& text) {
    // "grid {" and "grid{" both give "grid": without a brace in the word, find returns npos and
    // substr keeps the whole word. Blank text gives an empty kind, which matches no rule.
    std::istringstream words(text);
    std::string word;
    words >> word;
    return word.substr(0, word.find('{'));
}

}  // namespace

DataAssimilation::DataAssimilation(DiagnosticsStream* diagnostics, const HandOverSettings& settings,
                                   ReservoirList& reservoirs)
    : Submodel(diagnostics, settings, "data_assimilation", false) {
    // With the switch at 0 no rule is read or built, so errors in the rule blocks stay unnoticed.
    if (moduleSwitch == 0) return;
    const auto construct = [&] {
        writeEntry(diagnostics, "file ", "dataassim", ", compiled at ", __DATE__, ", ", __TIME__);
        readRules(reservoirs);
        cursor.close();
    };
    const auto release = [&] {
        gridRules_.clear();
        reservoirRules_.clear();
    };
    constructOrRelease(diagnostics, construct, release, "FATAL: data assimilation: ");
}

// Members are destroyed in reverse order of declaration, so the reservoir rules go before the lake
// targets they refer to.
DataAssimilation::~DataAssimilation() = default;

void DataAssimilation::readRules(ReservoirList& reservoirs) {
    if (services.findGrid("MPIRegions", true) > 0)
        mpiRegions_ = services.run.gridRegistry->entry(services.requireGrid("MPIRegions")).grid;
    // Must come before the rules: each grid rule keeps a reference to cells_. mpiRegions_ is still
    // null here when the run has no such grid.
    cells_.build(services.run, mpiRegions_);
    int count = 0;
    readSectionRows(cursor, {{assimilationCountLine(), "rules", &count}});
    const long long start = utcHours(services.period.start);
    for (int i = 1; i <= count; ++i) {
        // The block is read before its kind is known, so a block of unknown kind is consumed too
        // and the next rule starts behind it.
        const std::string text = RuleItems::readBlock(diagnostics, cursor.stream, kAssimilationHeading, i, count,
                                                      exit_code::kAssimilationSection);
        const std::string kind = ruleKind(text);
        const RuleItems items(diagnostics, std::string(kAssimilationHeading) + ", rule " + std::to_string(i),
                              exit_code::kAssimilationSection);
        // "options" is named separately because it opens a nested block and is no item of the key
        // table.
        items.warnUnknownKeys(text, assimilationRuleKeys(), {"options"});
        items.refuseRepeatedKeys(text);
        if (kind == "grid") {
            gridRules_.push_back(std::make_unique<GridAssimilationRule>(text, items, services, cells_, start));
        } else if (kind == "reservoir") {
            addReservoirRule(text, items, reservoirs);
        } else {
            writeEntry(diagnostics, "WARNING: data assimilation: rule ", i, " of ", kAssimilationHeading,
                       " is neither a grid ", "nor a reservoir rule (it begins with \"", kind,
                       "\") and is not applied");
        }
    }
}

void DataAssimilation::addReservoirRule(const std::string& text, const RuleItems& items, ReservoirList& reservoirs) {
    // An index of 0 means not looked up yet, so the grids are asked for once, and only in a run
    // that has a reservoir rule.
    if (pondingStorageIndex_ == 0) {
        pondingStorageIndex_ = services.requireGrid("ponding_storage");
        lakeCodesIndex_ = services.requireGrid("lake_codes");
    }
    const ReservoirRuleItems rule = readReservoirRuleItems(text, items);
    Reservoir* reservoir = nullptr;
    // Empty entries are passed over, and the first reservoir with the number wins.
    for (Reservoir* candidate : reservoirs)
        if (candidate && candidate->number() == rule.lakeId) {
            reservoir = candidate;
            break;
        }
    if (!reservoir)
        failWithEntry(diagnostics, exit_code::kReservoirRule, assimilation_text::kHead, "reservoir ", rule.lakeId,
                      assimilation_text::kNotFound);
    // The target lives on the heap, so the reference the rule keeps stays valid when lakeTargets_
    // grows for a later rule.
    lakeTargets_.push_back(std::make_unique<ReservoirLakeTarget>(*reservoir));
    reservoirRules_.push_back(std::make_unique<ReservoirAssimilationRule>(
        rule, *lakeTargets_.back(), diagnostics, services.run.nodata, utcHours(services.period.start)));
}

void DataAssimilation::timeStep(StepDate date) {
    // Leaves before the base class step as well, so a switched-off module does nothing at all.
    if (moduleSwitch == 0) return;
    Submodel::timeStep(date);
    for (auto& rule : gridRules_) rule->apply(date);
    for (auto& rule : reservoirRules_) rule->apply(date);
}
