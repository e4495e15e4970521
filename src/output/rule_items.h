// Reading one block of the point-output or data-assimilation section with
// its failures: a required item that is missing, a number that is no number,
// a block without braces or a section that ends too early gets one FATAL
// entry naming the section, the block and the item, and ends the run with the
// section's exit code.
#ifndef KORVO_OUTPUT_RULE_ITEMS_H
#define KORVO_OUTPUT_RULE_ITEMS_H

#include <iosfwd>
#include <string>
#include <vector>

#include "output/rule_blocks.h"

class DiagnosticsStream;
struct ValueDefinition;
struct SectionDefinition;

class RuleItems {
public:
    // where: the block in messages, e.g. "[data_assimilation], rule 2".
    RuleItems(DiagnosticsStream* diagnostics, std::string where, int exitCode);

    // Gathers block `number` of `count` of the section from the control file.
    static std::string readBlock(DiagnosticsStream* diagnostics, std::istream& in, const std::string& section,
                                 int number, int count, int exitCode);

    // Required items: absent or not a number ends the run (naming the
    // value); a blank value keeps the preset target.
    void requireInt(const std::string& text, const char* key, int& target) const;
    void requireDouble(const std::string& text, const char* key, double& target) const;
    void requireString(const std::string& text, const char* key, std::string& target) const;
    // The same for a declared item (read by its label): a number its
    // definition does not accept (nan and inf included) ends the run with the
    // definition's exit code, naming the item, the value and the accepted range.
    void requireInt(const std::string& text, const ValueDefinition& definition, int& target) const;
    void requireDouble(const std::string& text, const ValueDefinition& definition, double& target) const;
    // Optional lists of a declared item: false when absent; an entry that is
    // no number ends the run naming it and what the item accepts.
    bool readDoubleList(const std::string& text, const ValueDefinition& definition, std::vector<double>& list) const;
    bool readIntList(const std::string& text, const ValueDefinition& definition, std::vector<int>& list) const;
    // A WARNING for every word before an "=" of the block that is none of
    // `keys` and `moreKeys`, with the key nearest to it (warnUnknownKeys).
    void warnUnknownKeys(const std::string& text, const SectionDefinition& keys,
                         const std::vector<std::string>& moreKeys = {}) const;
    // A key given twice in one block of the text ends the run, naming both
    // lines (refuseRepeatedKeys).
    void refuseRepeatedKeys(const std::string& text) const;
    // extractBraceBlock; a text without "{" ends the run.
    std::string requireBraceBlock(std::string& text, const char* what) const;

    DiagnosticsStream* diagnostics() const { return diagnostics_; }

    // "FATAL: error in control file, <where>: <message>", throws the exit code.
    [[noreturn]] void fail(const std::string& message) const;

private:
    // A value that is no number ends the run naming `word`, the value as it
    // stands, and `accepted`, what the item takes.
    void check(KeyValue value, const char* key, bool required, const std::string& word,
               const std::string& accepted) const;
    void checkDefined(const ValueDefinition& definition, double value) const;

    DiagnosticsStream* diagnostics_;
    std::string where_;
    int exitCode_;
};

#endif
