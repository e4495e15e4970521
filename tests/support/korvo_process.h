// Runs the korvo executable as a hydrologist does: in a directory, with
// arguments, capturing the console and the exit status.
#ifndef KORVO_TESTS_SUPPORT_KORVO_PROCESS_H
#define KORVO_TESTS_SUPPORT_KORVO_PROCESS_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace korvo_test {

struct Outcome {
    int status = -1;
    std::string console;
    std::string errors;  // the error channel, when it was kept apart
};

// Runs korvo with the arguments (already quoted for the shell) in directory
// dir; the error channel goes into console, or with separateErrors into errors.
inline Outcome runKorvo(const std::string& dir, const std::string& arguments, bool separateErrors = false) {
    std::string errorFile;
    if (separateErrors) {
        char pattern[] = "/tmp/korvo-stderr-XXXXXX";
        const int descriptor = mkstemp(pattern);
        if (descriptor >= 0) close(descriptor);
        errorFile = pattern;
    }
    const std::string command = "cd '" + dir + "' && '" KORVO_BINARY "' " + arguments +
                                (separateErrors ? " 2>'" + errorFile + "'" : std::string(" 2>&1"));
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return outcome;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) outcome.console.append(buffer, n);
    const int raw = pclose(pipe);
    if (WIFEXITED(raw)) outcome.status = WEXITSTATUS(raw);
    if (separateErrors) {
        if (FILE* errors = std::fopen(errorFile.c_str(), "rb")) {
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, errors)) > 0;)
                outcome.errors.append(buffer, n);
            std::fclose(errors);
        }
        std::remove(errorFile.c_str());
    }
    return outcome;
}

}  // namespace korvo_test

#endif
