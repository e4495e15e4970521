/*
 * Keeps one record of a list read ahead in next_ and hands it to the derived rule once the model
 * clock reaches its date. startList has to succeed first; until then hasNext_ is false and apply
 * does nothing. Derived rules supply applyRecord and may move the list on in afterRecord.
 */
#include "output/assimilation_rule.h"

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/run/calendar.h"

namespace assimilation_text {
const char* const kHead = "FATAL: \n---------------------- error in data assimilation model ------------------- \n";
const char* const kTail = "\n-----------------------------------------------------------------------\n";
const char* const kNotAGrid =
    " not available as grid in the actual model configuration\n"
    "-----------------------------------------------------------------------\n";
const char* const kNoGlacierGrid =
    " not available as grid in the actual model configuration\n"
    "set \"weighing-by-glacierized-fraction\" to false when glacier model is inactive \n"
    "-----------------------------------------------------------------------\n";
const char* const kNotFound =
    " as defined for data assimilation not found in the actual model configuration\n"
    "-----------------------------------------------------------------------\n";
const char* const kNotDefined =
    "not defined \n-----------------------------------------------------------------------\n";
}  // namespace assimilation_text

bool AssimilationRule::startList(const std::string& fileName, AssimilationList::Layout layout, double nodata,
                                 long long startTime) {
    list_ = std::make_unique<AssimilationList>(diagnostics_, fileName, layout, nodata);
    if (!list_->isOpen()) return false;
    list_->readHeader();
    // The first record must be read before its date can be tested. A record dated exactly
    // startTime ends the loop and waits in next_ for apply.
    do {
        hasNext_ = list_->next(next_);
    } while (hasNext_ && next_.time < startTime);
    return true;
}

void AssimilationRule::apply(StepDate date) {
    const long long now = utcHours(date);
    // Several records can fall due in one step: with model times 0 h and 24 h, those of 6 h and 24
    // h are both applied at 24 h, in list order.
    while (hasNext_ && next_.time <= now) {
        if (next_.time < now)
            writeEntry(diagnostics_, "INFO: data assimilation: the record of ", next_.day, ".", next_.month, ".",
                       next_.year, " ", next_.hour, " h (line ", next_.line, " of list file ", list_->fileName(),
                       ") lies between two model times; it is applied at ", date.day, ".", date.month, ".", date.year,
                       " ", date.hour, " h");
        applyRecord(next_);
        // Runs before the next record is read, so lines passed over here are those right behind
        // the applied record.
        afterRecord();
        hasNext_ = list_->next(next_);
    }
}
