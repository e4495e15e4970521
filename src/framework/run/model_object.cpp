/*
 * Sets up a model part in a fixed order (grid memory, control-file cursor, services) and logs its
 * deletion.
 */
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
    : GridMemory(diagnostics),
      controlFileName(controlFileName),
      cursor(this->diagnostics, moduleName, this->controlFileName),
      services(*this, settings.runServices) {
    // Changes the run record only when settings.runServices is null; a record shared by the parts
    // stays as the application built it.
    services.takeConstructionSettings(settings);
}

ModelObject::~ModelObject() { writeEntry(diagnostics, "DEBUG: deleting module ", moduleName); }
