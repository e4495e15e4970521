#include "framework/run/model_object.h"

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"

ModelObject::ModelObject(DiagnosticsStream* diagnostics, const std::string& controlFileName)
    : GridMemory(diagnostics),
      controlFileName(controlFileName),
      cursor(this->diagnostics, moduleName, this->controlFileName),
      services(*this) {}

ModelObject::ModelObject(DiagnosticsStream* diagnostics, const std::string& controlFileName,
                         const HandOverSettings& settings)
    : ModelObject(diagnostics, controlFileName) {
    services.takeConstructionSettings(settings);
}

ModelObject::~ModelObject() { writeEntry(diagnostics, "DEBUG: deleting module ", moduleName); }

double ModelObject::interpolateLinear(double x1, double y1, double x2, double y2, double x) {
    if (x2 == x1) return y1;
    return (x - x1) / (x2 - x1) * y2 + (x2 - x) / (x2 - x1) * y1;
}
