// The point output in its place in the run.
#ifndef KORVO_OUTPUT_SPECIAL_OUTPUT_PART_H
#define KORVO_OUTPUT_SPECIAL_OUTPUT_PART_H

#include "framework/run/application_parts.h"
#include "framework/run/calendar.h"
#include "framework/run/model_object_part.h"
#include "output/special_output_class.h"

// Connects the point output to the run by plain forwarding: collectRows passes the step's date to
// object_, flushFiles asks it to flush. It adds no state, and object_ must be set before either
// call.
class SpecialOutputClassPart final : public ModelObjectPart<SpecialOutputPart, SpecialOutputClass> {
public:
    using ModelObjectPart::ModelObjectPart;

    void collectRows(StepDate date) override { object_->appendRows(date); }
    void flushFiles() override { object_->flushAll(); }
};

#endif
