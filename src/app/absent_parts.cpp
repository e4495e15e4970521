#include "app/absent_parts.h"

#include "framework/diagnostics_stream.h"
#include "framework/hand_over_settings.h"
#include "framework/modelobject.h"

namespace {

constexpr const char* kEnd = DiagnosticsStream::kEndEntry;
// The label under which every submodel reads its switch.
const char kModuleSwitchLabel[] = "flow control parameter for ";

// Reads the switch with the control-file access every part has, under the
// part's module name, so that a read error names the part as it would.
class PartSwitchReader final : public modelobject {
public:
    PartSwitchReader(DiagnosticsStream* diagnostics, const std::string& controlFileName, const std::string& module)
        : modelobject(diagnostics, controlFileName) {
        moduleName = module;
    }
    // The look-up is no module of the run: it leaves no entry of its own.
    ~PartSwitchReader() override { diagnostics = nullptr; }

    int read(const char* label) {
        openControlFile(controlFileName, "FATAL: error opening ", 28);
        if (!findSection("[" + moduleName + "]", false)) return 0;
        int partSwitch = 0;
        std::string line;
        readValue(controlFile, "%d", &partSwitch, label, line);
        return partSwitch;
    }
};

// First value of the section "[<part.module>]" of `controlFileName`, 0 when
// the file has no such section.
int readPartSwitch(DiagnosticsStream* diagnostics, const std::string& controlFileName, const AbsentPart& part) {
    return PartSwitchReader(diagnostics, controlFileName, part.module).read(part.switchLabel);
}

}  // namespace

const AbsentPart kSnowModel = {"snow_model", "the snow model", kModuleSwitchLabel};
const AbsentPart kRoutingModel = {"routing_model", "the discharge routing", kModuleSwitchLabel};

void warnSwitchedOnSubmodel(const PartArguments& arguments, const AbsentPart& submodel) {
    DiagnosticsStream* const diagnostics = arguments.diagnostics;
    if (readPartSwitch(diagnostics, arguments.settings->internFileName, submodel) == 0) return;
    if (diagnostics)
        *diagnostics << "WARNING: " << submodel.description << ", switched on in [" << submodel.module
                     << "], is not available yet: the run goes on without it (this version computes the "
                        "meteorological forcing only)"
                     << kEnd;
}
