// Small helpers for framework tests: a fresh temporary directory, a
// diagnostics stream whose console output can be read back, and the integer
// code a call throws.
#ifndef KORVO_TESTS_FRAMEWORK_TEST_SUPPORT_H
#define KORVO_TESTS_FRAMEWORK_TEST_SUPPORT_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "framework/diagnostics_stream.h"

class TempDirectory {
public:
    TempDirectory() {
        std::string pattern = ::testing::TempDir() + "korvo_XXXXXX";
        if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed for " << pattern;
        path_ = pattern;
    }
    ~TempDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }
    // Writes `content` byte for byte and returns the file's path.
    std::string write(const std::string& name, const std::string& content) const {
        const std::string file = path_ + "/" + name;
        std::ofstream out(file, std::ios::binary);
        out << content;
        return file;
    }

private:
    std::string path_;
};

// A diagnostics stream writing its console output into `console`.
class CapturedDiagnostics {
public:
    CapturedDiagnostics() : stream_(console_, directory_.path() + "/diag.xml", 4) {}
    DiagnosticsStream* stream() { return &stream_; }
    std::string console() const { return console_.str(); }
    std::string file() const {
        std::ifstream in(directory_.path() + "/diag.xml");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    TempDirectory directory_;
    std::ostringstream console_;
    DiagnosticsStream stream_;
};

// The integer thrown by `call`, or -1 when it returns normally.
template <typename Call>
int thrownCode(Call&& call) {
    try {
        call();
    } catch (int code) {
        return code;
    }
    return -1;
}

#endif
