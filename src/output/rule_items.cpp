/*
 * Turns the outcomes of the block readers into either a usable value or the end of the run. Each
 * read passes its result to one common check, which knows whether the item is required and how to
 * word the failure; declared items then have their value compared with the accepted range. An
 * object holds only the diagnostics stream, the block's place for messages and the exit code, so
 * the block text is handed to every call. Blocks are gathered by a static method, before there is
 * an object for the block.
 */
#include "output/rule_items.h"

#include <utility>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/text/value_definition.h"

RuleItems::RuleItems(DiagnosticsStream* diagnostics, std::string where, int exitCode)
    : diagnostics_(diagnostics), where_(std::move(where)), exitCode_(exitCode) {}

std::string RuleItems::readBlock(DiagnosticsStream* diagnostics, std::istream& in, const std::string& section,
                                 int number, int count, int exitCode) {
    std::string block;
    switch (readBlockLines(in, block)) {
        case BlockRead::Complete:
            return block;
        case BlockRead::EndBeforeBlock:
            failWithEntry(diagnostics, exitCode, "FATAL: error in control file, ", section,
                          ": the control file ends before block ", number, " of ", count);
        case BlockRead::EndInsideBlock:
            break;
    }
    // When a block lacks its closing brace, gathering runs on through the blocks after it to the
    // end of the stream. The gathered text is added to the entry so that the place can be found.
    failWithEntry(diagnostics, exitCode, "FATAL: error in control file, ", section,
                  ": the control file ends inside block ", number, " of ", count, " (no closing \"}\")\n", block);
}

void RuleItems::fail(const std::string& message) const {
    failWithEntry(diagnostics_, exitCode_, "FATAL: error in control file, ", where_, ": ", message);
}

// Sorts out the outcomes that end the run. Blank passes even for a required item, and so does
// Absent for an optional one; the caller's target then still holds its preset.
void RuleItems::check(KeyValue value, const char* key, bool required, const std::string& word,
                      const std::string& accepted) const {
    if (value == KeyValue::NotNumber)
        fail(std::string("item \"") + key + "\" holds no number (\"" + word + "\"); accepted: " + accepted);
    if (value == KeyValue::Absent && required) fail(std::string("item \"") + key + "\" is missing");
}

void RuleItems::requireInt(const std::string& text, const char* key, int& target) const {
    std::string word;
    check(readIntKey(text, key, target, &word), key, true, word, "a whole number");
}

void RuleItems::requireDouble(const std::string& text, const char* key, double& target) const {
    std::string word;
    check(readDoubleKey(text, key, target, &word), key, true, word, "a number");
}

void RuleItems::requireInt(const std::string& text, const ValueDefinition& definition, int& target) const {
    std::string word;
    check(readIntKey(text, definition.label, target, &word), definition.label, true, word, acceptedText(definition));
    // The range test looks at the target, not at the text, so after a blank item it is the
    // caller's preset that must lie in the accepted range.
    checkDefined(definition, target);
}

void RuleItems::requireDouble(const std::string& text, const ValueDefinition& definition, double& target) const {
    std::string word;
    check(readDoubleKey(text, definition.label, target, &word), definition.label, true, word, acceptedText(definition));
    // As for whole numbers, a preset kept by a blank item is tested too.
    checkDefined(definition, target);
}

// Serves both number types, an int arriving converted to double. The run ends with the exit code
// of the definition, not with the one this object was built with.
void RuleItems::checkDefined(const ValueDefinition& definition, double value) const {
    if (definition.accepted.admits(value)) return;
    failWithEntry(diagnostics_, definition.exitCode, "FATAL: error in control file, ", where_, ": item \"",
                  definition.label, "\" is ", value, ", outside the accepted range ", acceptedText(definition));
}

void RuleItems::requireString(const std::string& text, const char* key, std::string& target) const {
    // Reading a string never yields NotNumber, so the word and the accepted text stay empty; only
    // a missing item can fail here.
    check(readStringKey(text, key, target), key, true, std::string(), std::string());
}

bool RuleItems::readDoubleList(const std::string& text, const ValueDefinition& definition,
                               std::vector<double>& list) const {
    std::string word;
    const KeyValue value = readDoubleListKey(text, definition.label, list, &word);
    check(value, definition.label, false, word, acceptedText(definition));
    // A blank list also gives false and leaves `list` as it was. A bad entry does not get this
    // far, since the check above has thrown.
    return value == KeyValue::Read;
}

bool RuleItems::readIntList(const std::string& text, const ValueDefinition& definition, std::vector<int>& list) const {
    std::string word;
    const KeyValue value = readIntListKey(text, definition.label, list, &word);
    check(value, definition.label, false, word, acceptedText(definition));
    return value == KeyValue::Read;
}

void RuleItems::warnUnknownKeys(const std::string& text, const SectionDefinition& keys,
                                const std::vector<std::string>& moreKeys) const {
    ::warnUnknownKeys(diagnostics_, where_, text, keys, moreKeys);
}

void RuleItems::refuseRepeatedKeys(const std::string& text) const {
    ::refuseRepeatedKeys(diagnostics_, exitCode_, where_, text);
}

std::string RuleItems::requireBraceBlock(std::string& text, const char* what) const {
    std::string block;
    // `text` itself is shortened when the block is closed: everything up to and including its "}"
    // is gone afterwards, so a caller needing items in front of the block reads them first.
    if (!extractBraceBlock(text, block)) fail(std::string(what) + " has no block in braces");
    return block;
}
