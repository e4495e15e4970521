// One rule of the data assimilation: a list of dated records, each applied
// once, in the first model step at or after its date. Records dated before
// the model start are passed over at start-up; a record dated between two
// model times is applied at the next model time (with an INFO entry), and the
// list goes on behind it.
#ifndef KORVO_OUTPUT_ASSIMILATION_RULE_H
#define KORVO_OUTPUT_ASSIMILATION_RULE_H

#include <memory>
#include <string>

#include "framework/run/calendar.h"
#include "output/assimilation_list.h"

class DiagnosticsStream;

// Texts of the data-assimilation failures.
namespace assimilation_text {
extern const char* const kHead;           // "FATAL: \n--- error in data assimilation model ---\n"
extern const char* const kTail;           // "\n---...---\n"
extern const char* const kNotAGrid;       // " not available as grid in the actual model configuration\n---\n"
extern const char* const kNoGlacierGrid;  // kNotAGrid with the hint on "weighing-by-glacierized-fraction"
extern const char* const kNotFound;       // " as defined for data assimilation not found ...\n---\n"
extern const char* const kNotDefined;     // "not defined \n---\n"
}  // namespace assimilation_text

class AssimilationRule {
public:
    virtual ~AssimilationRule() = default;

    // Applies every record dated at or before the step's date that was not
    // applied yet, in list order.
    void apply(StepDate date);

    // The record applied next; none at the end of the list.
    const AssimilationRecord* nextRecord() const { return hasNext_ ? &next_ : nullptr; }

protected:
    explicit AssimilationRule(DiagnosticsStream* diagnostics) : diagnostics_(diagnostics) {}

    // Opens the list (not open: false), reads its header and passes over
    // the records dated before startTime [utcHours].
    bool startList(const std::string& fileName, AssimilationList::Layout layout, double nodata, long long startTime);

    virtual void applyRecord(const AssimilationRecord& record) = 0;
    // After a record was applied: a rule may pass over lines of its list.
    virtual void afterRecord() {}

    DiagnosticsStream* diagnostics_;
    std::unique_ptr<AssimilationList> list_;

private:
    AssimilationRecord next_;
    bool hasNext_ = false;
};

#endif
