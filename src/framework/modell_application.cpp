#include "framework/modell_application.h"

#include "controlfile/control_file_symbols.h"
#include "framework/diagnostics_stream.h"

ModellApplication* ModellApplication::init(DiagnosticsStream* diag, int argc, const char* const* argv,
                                           int position) {
    diag_ = diag;
    interruptState = kNoInterrupt;
    if (argc < 2 || position < 1 || position >= argc) {
        *diag_ << "FATAL: \nusage: korvovcz<32|64> <1.cntrl-file> [<2.cntrl-file> ... [n.cntrl-file]] "
                  "[-diagfile:<diagnostics_file> [-diaglevel:<FATAL|ERROR|WARNING|INFO|DEBUG>]]\n"
               << "[end-entry]";
        throw 2;
    }
    controlFileName_ = argv[position];
    internFileName_ = compileSymbols(*diag_, controlFileName_);
    return this;
}

int ModellApplication::run() {
    // Only the user's choice to stop with saving changes the result. A Ctrl-C that
    // is still pending when the last step has been computed came too late to be
    // asked about; the run itself ended normally.
    return interruptState == kStopWithSaving ? kStopWithSaving : 0;
}

void ModellApplication::ClearMemory() {}
