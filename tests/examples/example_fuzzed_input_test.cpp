// Values that fuzzing whole runs of the example catchment found: each one
// changed in a copy of the example (three days), each ends at start-up with
// one FATAL entry that names the value and what is accepted, and its exit
// code (never a crash or a hang, no sanitizer report, no run that goes on
// with a wrong value).
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "../support/korvo_process.h"
#include "../support/test_files.h"
#include "example_copy.h"

namespace {

using korvo_test::replaceOnce;

const char kRoutingHead[] = "1      module switch (1 = on)\n1440   time step [min]\n1 5000";

struct FuzzedCase {
    const char* what;
    std::function<void(const korvo_test::TempDir&, std::string&)> change;  // of the copy and its control file
    int code;                        // the exit code; the process status is 255 for a code above 255
    std::vector<std::string> entry;  // texts of the one FATAL entry that names the value
};

// A GIF of 14 bytes: the signature, a logical screen of 20000 x 20000 pixels
// without a colour table, and the end mark at once (no image).
std::string screenWithoutImage() {
    return std::string("GIF89a") + std::string("\x20\x4E\x20\x4E\x00\x00\x00", 7) + ";";
}

const std::vector<FuzzedCase>& cases() {
    static const std::vector<FuzzedCase> table = {
        {"a negative module switch of the routing",
         [](const korvo_test::TempDir&, std::string& control) {
             replaceOnce(control, kRoutingHead, std::string("-") + kRoutingHead);
         },
         17,
         {"[routing_model]: the module switch is -1; it must be 0 (off), 1 (on) or 2"}},
        {"a routing time step of 2^31 - 1 minutes",
         [](const korvo_test::TempDir&, std::string& control) {
             replaceOnce(control, kRoutingHead, "1      module switch\n2147483647   time step [min]\n1 5000");
         },
         63,
         {"the time step of [routing_model] is 2147483647 minutes; it must be the time step of the model, 1440 minutes "
          "(the interval of the rows of the input data of [temperature])"}},
        {"a routing time step of 1440000000 minutes",
         [](const korvo_test::TempDir&, std::string& control) {
             replaceOnce(control, kRoutingHead, "1      module switch\n1440000000   time step [min]\n1 5000");
         },
         63,
         {"the time step of [routing_model] is 1440000000 minutes"}},
        {"a channel of 1e308 m",
         [](const korvo_test::TempDir&, std::string& control) {
             replaceOnce(control, "I = 0.02, L = 2500,", "I = 0.02, L = 1e308,");
         },
         // Beyond the shared bound of every declared value: refused as the key is read.
         17,
         {"routing description 3 (TG 4): [routing_model] key L of OL 1: 1e+308 is outside the accepted range"}},
        {"a channel of 1e15 m",
         [](const korvo_test::TempDir&, std::string& control) {
             replaceOnce(control, "I = 0.02, L = 2500,", "I = 0.02, L = 1e15,");
         },
         38,
         {"routing description 3 (TG 4): OL 1: the channel length L = 1e+15 m", "at most"}},
        {"a point-output coordinate of 1e30",
         [](const korvo_test::TempDir&, std::string& control) {
             replaceOnce(control, "ID = precipitation; Symbol = P; Xcoords = 602873",
                         "ID = precipitation; Symbol = P; Xcoords = 1e30");
         },
         1008,
         {"x-coordinate 1e+30, defined as point 0 for entity precipitation, is located outside the actual grid.",
          "The grid spans x from 600000 to 606000."}},
        {"an assimilation list dated in the year -2^31",
         [](const korvo_test::TempDir& dir, std::string&) {
             std::string list = korvo_test::readFile(dir.file("snow_survey_list.txt"));
             replaceOnce(list, "2020 2 15 24", "-2147483648 2 15 24");
             korvo_test::writeFile(dir.file("snow_survey_list.txt"), list);
         },
         1205,
         {"line 6 of list file snow_survey_list.txt holds the year -2147483648", "1..9999"}},
        {"a GIF of 14 bytes with a screen of 20000 x 20000 pixels as a grid",
         [](const korvo_test::TempDir& dir, std::string& control) {
             korvo_test::writeFile(dir.file("radar.gif"), screenWithoutImage());
             replaceOnce(control, "ice_firn.asc           ice_firn", "radar.gif              ice_firn");
         },
         22,
         {"error reading GIF ./radar.gif (no image)"}},
    };
    return table;
}

}  // namespace

TEST(ExampleCatchment, FuzzedValuesEndWithOneFatalEntryNamingThem) {
    for (const FuzzedCase& c : cases()) {
        SCOPED_TRACE(c.what);
        korvo_test::TempDir dir;
        korvo_test::copyExampleForThreeDays(dir);
        std::string control = korvo_test::readFile(dir.file("catchment.ctl"));
        c.change(dir, control);
        korvo_test::writeFile(dir.file("catchment.ctl"), control);
        const korvo_test::Outcome run = korvo_test::runKorvo(dir.path(), "catchment.ctl");
        EXPECT_EQ(run.status, c.code > 255 ? 255 : c.code) << run.console;
        EXPECT_NE(run.console.find("Program aborted with exit code " + std::to_string(c.code)), std::string::npos)
            << run.console;
        EXPECT_EQ(run.console.find("runtime error"), std::string::npos) << run.console;
        EXPECT_EQ(run.console.find("Sanitizer"), std::string::npos) << run.console;
        // The one FATAL entry of the diagnostics file that holds the first text holds the others too.
        const std::string diagnostics = korvo_test::readFile(dir.file("Korvo_Diag.xml"));
        std::vector<std::string> naming;
        for (std::size_t at = diagnostics.find("<line level=\"0\""); at != std::string::npos;
             at = diagnostics.find("<line level=\"0\"", at + 1)) {
            const std::string entry = diagnostics.substr(at, diagnostics.find("/>", at) - at);
            if (entry.find(c.entry.front()) != std::string::npos) naming.push_back(entry);
        }
        ASSERT_EQ(naming.size(), 1u) << diagnostics;
        for (const std::string& text : c.entry)
            EXPECT_NE(naming[0].find(text), std::string::npos) << text << "\n" << naming[0];
    }
}
