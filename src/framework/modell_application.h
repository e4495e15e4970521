// One model run of one control file: the program entry creates it, calls init,
// run and ClearMemory in this order and deletes it.
//
// For now init only runs the symbol pass over the control file (writing the
// intern file next to it); the start-up of the model parts, the time loop and the
// release of the parts are added with the application driver.
#ifndef KORVO_FRAMEWORK_MODELL_APPLICATION_H
#define KORVO_FRAMEWORK_MODELL_APPLICATION_H

#include <csignal>
#include <string>

class DiagnosticsStream;

class ModellApplication {
public:
    ModellApplication() = default;
    virtual ~ModellApplication() = default;

    ModellApplication(const ModellApplication&) = delete;
    ModellApplication& operator=(const ModellApplication&) = delete;

    // Builds the run of the control file argv[position] and returns the
    // application itself. Throws the integer of a fatal error.
    ModellApplication* init(DiagnosticsStream* diag, int argc, const char* const* argv, int position);
    // Time loop; returns 0 after a normal end, 99 when the user chose to stop
    // after writing everything.
    virtual int run();
    // Flushes the outputs, lets the parts save their state and releases them.
    virtual void ClearMemory();

    const std::string& controlFileName() const { return controlFileName_; }
    const std::string& internFileName() const { return internFileName_; }

    // Interrupt state: 0 none, 1 Ctrl-C pending (set by the SIGINT handler),
    // 99 the user chose to stop with saving. Written from the signal handler.
    volatile std::sig_atomic_t interruptState = 0;

    static constexpr std::sig_atomic_t kNoInterrupt = 0;
    static constexpr std::sig_atomic_t kInterruptPending = 1;
    static constexpr std::sig_atomic_t kStopWithSaving = 99;

private:
    DiagnosticsStream* diag_ = nullptr;
    std::string controlFileName_;
    std::string internFileName_;
};

#endif
