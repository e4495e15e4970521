// Small helpers for framework tests: a diagnostics stream whose console
// output can be read back, the reader of a control file written by the test,
// and the integer code a call throws.
#ifndef KORVO_TESTS_FRAMEWORK_TEST_SUPPORT_H
#define KORVO_TESTS_FRAMEWORK_TEST_SUPPORT_H

#include <sstream>
#include <string>
#include <vector>

#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/part_services_fixture.h"
#include "support/test_files.h"

// A diagnostics stream writing its console output into `console`.
class CapturedDiagnostics {
public:
    CapturedDiagnostics() : stream_(console_, directory_.path() + "/diag.xml", 4) {}
    DiagnosticsStream* stream() { return &stream_; }
    std::string console() const { return console_.str(); }
    std::string file() const { return korvo_test::readFile(directory_.path() + "/diag.xml"); }
    // Descriptions of the diagnostics-file entries of `level`, in order, as
    // the file holds them (line ends as ";"), without the stream's own start
    // and end lines.
    std::vector<std::string> entries(int level) const {
        std::vector<std::string> found;
        const std::string xml = file();
        const std::string start = "<line level=\"" + std::to_string(level) + "\" description= \"";
        for (std::size_t at = xml.find(start); at != std::string::npos; at = xml.find(start, at)) {
            at += start.size();
            const std::size_t end = xml.find("\"/>\n", at);
            const std::string text = xml.substr(at, end - at);
            if (text.rfind("Korvo start at", 0) != 0 && text.rfind("Korvo finished at", 0) != 0) found.push_back(text);
        }
        return found;
    }

private:
    korvo_test::TempDir directory_;
    std::ostringstream console_;
    DiagnosticsStream stream_;
};

// The reader of a table section, as the control-file reader stands to it,
// without a part: the services of PartServicesFixture (a bare GridMemory
// named "defaults" and the cursor of a small intern file written by the
// test) over a diagnostics stream whose console and file can be read back.
class InternFileReader : public korvo_test::PartServicesFixture {
public:
    InternFileReader() : PartServicesFixture(nullptr) { memory.diagnostics = diag.stream(); }
    explicit InternFileReader(const std::string& content) : InternFileReader() { open(content); }
    std::string console() const { return diag.console(); }

    CapturedDiagnostics diag;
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
