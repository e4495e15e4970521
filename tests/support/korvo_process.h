// Runs the korvo executable as a hydrologist does: in a directory, with
// arguments, capturing the console and the exit status.
#ifndef KORVO_TESTS_SUPPORT_KORVO_PROCESS_H
#define KORVO_TESTS_SUPPORT_KORVO_PROCESS_H

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace korvo_test {

struct Outcome {
    int status = -1;
    std::string console;
};

// Runs korvo with the arguments (already quoted for the shell) in directory dir.
inline Outcome runKorvo(const std::string& dir, const std::string& arguments) {
    const std::string command = "cd '" + dir + "' && '" KORVO_BINARY "' " + arguments + " 2>&1";
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return outcome;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) outcome.console.append(buffer, n);
    const int raw = pclose(pipe);
    if (WIFEXITED(raw)) outcome.status = WEXITSTATUS(raw);
    return outcome;
}

}  // namespace korvo_test

#endif
