// The symbol pass over a control file: comments, "$set" symbols, their
// replacement and the "//" joiner, written into the intern file. The input is
// the control file.
#include <cstddef>
#include <cstdint>

#include "controlfile/control_file_symbols.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    korvo_fuzz::FreshDirectory directory("symbols");
    korvo_fuzz::writeBytes("run.ctl", korvo_fuzz::asText(data, size));
    korvo_fuzz::QuietDiagnostics diag;
    int code = 0;
    try {
        compileSymbols(*diag.get(), "run.ctl");
    } catch (int thrown) {
        code = thrown;  // a control file that the pass refuses: its FATAL entry and exit code
    }
    korvo_fuzz::noteOutcome(code);
    return 0;
}
