/*
 * Sets a lake to the observed level of each due record, together with the volume that belongs to
 * it. readReservoirRuleItems turns the rule block into plain items, which the caller uses to find
 * the lake before it builds the rule. The constructor then checks the lake and opens the list, and
 * the base class drives applyRecord and afterRecord.
 */
#include "output/reservoir_assimilation_rule.h"

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/text/block_text.h"
#include "output/output_definitions.h"
#include "output/rule_items.h"

namespace at = assimilation_text;

// The lake number is read first because the message about a wrong format names it.
ReservoirRuleItems readReservoirRuleItems(const std::string& text, const RuleItems& items) {
    ReservoirRuleItems result;
    std::string rest = text;
    const std::string block = items.requireBraceBlock(rest, "the rule");
    const SectionDefinition& keys = assimilationRuleKeys();
    items.requireInt(block, keys.at("lake-ID").label, result.lakeId);
    items.requireDouble(block, keys.at("AverageWaterTable"), result.averageWaterTable);
    items.requireString(block, keys.at("listfilename").label, result.listFile);
    const std::size_t options = findWholeWord(block, "options");
    // Without an options block the format and skiprows stay as ReservoirRuleItems initialises
    // them.
    if (options == std::string::npos) return result;
    std::string optionText = block.substr(options);
    const std::string optionBlock = items.requireBraceBlock(optionText, "the options");
    // Set before the read so that korvo is what an options block starts from.
    result.format = "korvo";
    items.requireString(optionBlock, keys.at("format").label, result.format);
    items.requireInt(optionBlock, keys.at("skiprows"), result.skiprows);
    // The test looks for "korvo" anywhere in the word, so "korvo_levels" passes as well. The
    // constructor later takes every format that is not bafu as korvo, so other words have to be
    // stopped here.
    if (result.format.find("korvo") == std::string::npos && !result.bafu())
        failWithEntry(items.diagnostics(), exit_code::kReservoirRule, at::kHead, "for reservoir ", result.lakeId,
                      ": format ", result.format, at::kNotDefined);
    return result;
}

ReservoirAssimilationRule::ReservoirAssimilationRule(const ReservoirRuleItems& items, LakeLevelTarget& lake,
                                                     DiagnosticsStream* diagnostics, double nodata, long long startTime)
    : AssimilationRule(diagnostics), items_(items), lake_(lake), nodata_(nodata) {
    // Without a level-volume table a level gives no volume: setting one
    // would empty the lake.
    if (!lake.hasLevelVolumeTable())
        failWithEntry(diagnostics, exit_code::kReservoirRule, at::kHead, "reservoir ", items.lakeId,
                      " has no lake modelling: a water level cannot be turned into its volume", at::kTail);
    // The layout only steers how lines are parsed; both give the level in m a.s.l.
    const auto layout = items.bafu() ? AssimilationList::Layout::BafuLevels : AssimilationList::Layout::KorvoLevels;
    if (!startList(items.listFile, layout, nodata, startTime))
        failWithEntry(diagnostics, exit_code::kAssimilationList, at::kHead, "error opening input list file ",
                      items.listFile, " for reservoir-type data assimilation for reservoir ", items.lakeId, at::kTail);
}

// The negated comparison also drops a NaN level.
void ReservoirAssimilationRule::applyRecord(const AssimilationRecord& record) {
    // A level at or below nodata is no observation: the lake stays as it is.
    if (!(record.level > nodata_)) return;
    // Level and volume are set together, the volume taken from the lake's own table, so the two
    // cannot disagree after the record.
    lake_.setLevelAndVolume(record.level, lake_.levelToVolume(record.level));
}

// Called after each due record, even one whose level was missing. With hourly records and skiprows
// 23, the record of 0 h is followed by that of 0 h on the next day.
void ReservoirAssimilationRule::afterRecord() { list_->skipLines(items_.skiprows); }
