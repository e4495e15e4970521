// The routing section of the warm-start file: a run split in two continues
// exactly like the run in one piece; a file that does not fit the routing
// descriptions ends the run with 71.
#include <cmath>
#include <gtest/gtest.h>

#include "routing_fixture.h"

using korvo_test::channelValues;
using korvo_test::countOf;
using korvo_test::RoutingFixture;
using korvo_test::RoutingHead;

namespace {

std::string descriptions(double length = 30000, int code = 4) {
    const std::string ch = channelValues(2, 5, 4, 20, 0.3, 30, 15, 0.01, length, 1);
    return "TG 2 (AE = 2, AT = 1)\nOL 1 " + ch + "\nTG " + std::to_string(code) + " (AE = 5, AT = 2)\nOL 2 " + ch +
           "\nSUMTRIB 3 & 5 " + ch + "\nZL 1 (mode = constant 0.5) " +
           channelValues(1, 3, 4, 20, 0.3, 30, 15, 0.01, 20000, 3) + "\n\n";
}

std::string text(const std::string& ladder = "1 10000 20 3", double length = 30000, int code = 4) {
    RoutingHead head;
    head.ladder = ladder;
    return head.text() + descriptions(length, code);
}

void setRunoff(RoutingFixture& f, int step) {
    for (int i = 1; i <= 5; ++i) f.runoffOf(i) = 5.0 * (1.0 + std::sin(step * 0.05 * i)) * (step % 37 < 12 ? 3 : 0.02);
}

// Runs `first` + `second` steps in one piece and split by the warm-start
// file; the split run gives the same discharges bit for bit. Returns the file.
std::string expectSplitRunContinuesExactly(const std::string& routing, int first, int second) {
    std::vector<double> continuous, upstream;
    {
        RoutingFixture f({1, 2, 3, 4, 5});
        setRunoff(f, 0);
        EXPECT_EQ(f.start(routing), -1) << f.console();
        for (int s = 0; s < first + second; ++s) {
            setRunoff(f, s);
            f.routing->timeStep(StepDate{2020, 1, 1, 0});
            continuous.push_back(f.routing->flows().I(0, 4));
            upstream.push_back(f.routing->flows().I(0, 2));
        }
    }
    RoutingFixture a({1, 2, 3, 4, 5});
    const std::string storage = a.dir.file("state.ftz");
    setRunoff(a, 0);
    EXPECT_EQ(a.start(routing), -1) << a.console();
    for (int s = 0; s < first; ++s) {
        setRunoff(a, s);
        a.routing->timeStep(StepDate{2020, 1, 1, 0});
    }
    a.routing->readStorageSection(storage, 0);  // the name of the soil model's section
    bool started = false;
    a.routing->finishRun(started);
    EXPECT_TRUE(started);

    RoutingFixture b({1, 2, 3, 4, 5});
    setRunoff(b, 77);  // another warm-up, replaced by the file
    EXPECT_EQ(b.start(routing), -1) << b.console();
    EXPECT_EQ(thrownCode([&] { b.routing->readStorageSection(storage, 1); }), -1) << b.console();
    for (int s = first; s < first + second; ++s) {
        setRunoff(b, s);
        b.routing->timeStep(StepDate{2020, 1, 1, 0});
        EXPECT_EQ(b.routing->flows().I(0, 4), continuous[static_cast<std::size_t>(s)]) << s;
        EXPECT_EQ(b.routing->flows().I(0, 2), upstream[static_cast<std::size_t>(s)]) << s;
        if (b.routing->flows().I(0, 4) != continuous[static_cast<std::size_t>(s)] ||
            b.routing->flows().I(0, 2) != upstream[static_cast<std::size_t>(s)])
            break;
    }
    return korvo_test::readFile(storage);
}

// The descriptions with a reservoir that keeps a running average.
std::string withReservoir() {
    std::string routing = text();
    routing.replace(routing.rfind("\n\n"), 2,
                    "\nSP 1 (file = sp1.txt V0 = 20000 C0 = 0 0 0 0 0 0 0 0 0 UseRunningAvg = 3)\n\n"
                    "[abstraction_rule_reservoir_1]\n0\n\n");
    return routing;
}

// The routing section of the warm-start file written after `steps` steps.
std::string stateAfter(const std::string& routing, int steps) {
    RoutingFixture a({1, 2, 3, 4, 5});
    const std::string storage = a.dir.file("state.ftz");
    setRunoff(a, 3);
    EXPECT_EQ(a.start(routing), -1) << a.console();
    for (int s = 0; s < steps; ++s) a.routing->timeStep(StepDate{2020, 1, 1, 0});
    a.routing->readStorageSection(storage, 0);
    bool started = false;
    a.routing->finishRun(started);
    return korvo_test::readFile(storage);
}

}  // namespace

TEST(RoutingState, SplitRunContinuesExactly) {
    const std::string file = expectSplitRunContinuesExactly(text(), 150, 150);
    EXPECT_EQ(
        file.rfind("[routing_model]\n2 (routing subbasin with tributaries 1\n0 1 (tracer/flow index and tributary "
                   "subbasin)\n",
                   0),
        0u)
        << file.substr(0, 300);
    EXPECT_NE(file.find("(wqtab[local tributary 1].Qaus[subchannel 1][1..3])\n"), std::string::npos);
    EXPECT_NE(file.find("0 6 (tracer/flow index and external inflow)\n"), std::string::npos);
    EXPECT_NE(file.find("further routing state\n1 1 1 "), std::string::npos);
    EXPECT_NE(file.find(" (intern inflows in transit, flow row 0)\n"), std::string::npos);
}

// Subbasin 4 pumps half its outflow up to the intern inflow of subbasin 2,
// which is routed before it: what it pumped in the last step of the first
// run enters subbasin 2 in the first step of the second.
TEST(RoutingState, SplitRunCarriesTheWaterOnItsWayToAnEarlierSection) {
    const std::string ch = channelValues(2, 5, 4, 20, 0.3, 30, 15, 0.01, 30000, 1);
    const std::string routing = text().substr(0, text().find("TG 2")) + "TG 2 (AE = 2, AT = 1)\nOL 1 " + ch +
                                "\nZL 1 (mode = intern) " + channelValues(1, 3, 4, 20, 0.3, 30, 15, 0.01, 20000, 3) +
                                "\nTG 4 (AE = 5, AT = 2)\nOL 2 " + ch + "\nAL 1 (mode = intern 0 0.5 100 mm)\n\n";
    const std::string file = expectSplitRunContinuesExactly(routing, 40, 20);
    const std::size_t transit = file.find(" (intern inflows in transit, flow row 0)\n");
    ASSERT_NE(transit, std::string::npos);
    const std::size_t lineStart = file.rfind('\n', transit) + 1;
    EXPECT_GT(std::stod(file.substr(lineStart)), 0.0);

    // A file whose line holds another number of inflows does not fit.
    RoutingFixture b({1, 2, 3, 4, 5});
    const std::string storage = b.dir.file("state.ftz");
    korvo_test::writeFile(storage, file.substr(0, lineStart) + "1 " + file.substr(lineStart));
    ASSERT_EQ(b.start(routing), -1) << b.console();
    EXPECT_EQ(thrownCode([&] { b.routing->readStorageSection(storage, 1); }), 71) << b.console();
    EXPECT_EQ(
        countOf(b.console(),
                "the line \"(intern inflows in transit, flow row 0)\" holds 2 values before its label, it takes 1"),
        1)
        << b.console();

    // Water in transit below 0 or beyond 1e18 is no state.
    for (const char* value : {"-2 ", "1e308 "}) {
        RoutingFixture c({1, 2, 3, 4, 5});
        korvo_test::writeFile(storage, file.substr(0, lineStart) + value + file.substr(file.find(' ', lineStart) + 1));
        ASSERT_EQ(c.start(routing), -1) << c.console();
        EXPECT_EQ(thrownCode([&] { c.routing->readStorageSection(storage, 1); }), 71) << value << c.console();
        EXPECT_EQ(countOf(c.console(), value[0] == '-'
                                           ? ": the intern inflow in transit 1 of flow row 0 = -2 is below 0"
                                           : ": the line \"(intern inflows in transit, flow row 0)\" = 1e+308 is no "
                                             "usable number"),
                  1)
            << value << c.console();
    }
}

TEST(RoutingState, FileThatDoesNotFitEndsWith71) {
    RoutingFixture a({1, 2, 3, 4, 5});
    const std::string storage = a.dir.file("state.ftz");
    setRunoff(a, 3);
    ASSERT_EQ(a.start(text()), -1) << a.console();
    a.routing->timeStep(StepDate{2020, 1, 1, 0});
    a.routing->readStorageSection(storage, 0);
    bool started = false;
    a.routing->finishRun(started);
    struct Case {
        const char* what;
        std::string text;
        std::string entry;
    };
    const Case cases[] = {
        {"other sub-intervals", text("1 10000 20 2"), "has the channel table, the number of sub-intervals"},
        {"another channel table", text("1 10000 20 3", 60000), "has the channel table, the number of sub-intervals"},
        {"another channel list", RoutingHead().text() + "TG 3 (AE = 1, AT = 1)\n\n",
         "where the line \"(routing subbasin with tributaries\" belongs"},
    };
    for (const Case& c : cases) {
        RoutingFixture b({1, 2, 3, 4, 5});
        ASSERT_EQ(b.start(c.text), -1) << c.what << b.console();
        EXPECT_EQ(thrownCode([&] { b.routing->readStorageSection(storage, 3); }), 71) << c.what << b.console();
        EXPECT_EQ(countOf(b.console(), c.entry), 1) << c.what << b.console();
        EXPECT_EQ(countOf(b.console(), "TG 2"), c.entry[0] == 'h' ? 1 : 0) << c.what << b.console();
    }
    // The head line of another subbasin with the same channels.
    {
        std::string file = korvo_test::readFile(storage);
        const std::size_t head = file.find("\n2 (routing subbasin with tributaries 1\n");
        ASSERT_NE(head, std::string::npos) << file;
        file.replace(head + 1, 1, "3");
        RoutingFixture b({1, 2, 3, 4, 5});
        korvo_test::writeFile(b.dir.file("other.ftz"), file);
        ASSERT_EQ(b.start(text()), -1) << b.console();
        EXPECT_EQ(thrownCode([&] { b.routing->readStorageSection(b.dir.file("other.ftz"), 3); }), 71);
        EXPECT_EQ(countOf(b.console(), "error reading subbasin code in file "), 1) << b.console();
    }
    // Read codes 0, 2 and 4 read nothing.
    for (int code : {0, 2, 4}) {
        RoutingFixture b({1, 2, 3, 4, 5});
        ASSERT_EQ(b.start(text("1 10000 20 2")), -1);
        EXPECT_EQ(thrownCode([&] { b.routing->readStorageSection(storage, code); }), -1) << code;
    }
}

// Codes, indices, counts, flags and positions stand in the file as integers:
// a value beyond the int range, or no whole number, is refused naming it,
// never cast.
TEST(RoutingState, IntegerOfTheFileBeyondTheIntRangeEndsWith71) {
    const std::string routing = withReservoir();
    const std::vector<std::string> lines = korvo_test::splitLines(stateAfter(routing, 1));
    struct Case {
        const char* label;  // of the value in the message
        const char* line;   // a text of the line that holds the value
        std::size_t token;  // the value's place on its line, from 0
        const char* value;
        const char* shown;  // the value as the message shows it
    };
    const Case cases[] = {
        {"subbasin code of routing section TG 2", "(routing subbasin with tributaries 1", 0, "2147483648",
         "2147483648"},
        {"tracer code", "(tracer/flow index and tributary subbasin)", 0, "-2147483649", "-2147483649"},
        {"tributary index", "(tracer/flow index and tributary subbasin)", 1, "1e15", "1e+15"},
        {"number of reservoirs", "(number of reservoirs)", 0, "4294967296", "4294967296"},
        {"number of reservoirs", "(number of reservoirs)", 0, "0.5", "0.5"},
        {"running-average flag", "(useRunningAvg reservoir 1)", 0, "-1e10", "-10000000000"},
        {"routing section", "(section, channel, sub-channel", 0, "2147483649", "2147483649"},
        {"read position", "(section, channel, sub-channel", 3, "1e12", "1000000000000"},
        {"observed-discharge columns", "(observed-discharge columns", 0, "3e9", "3000000000"},
        {"comparison steps", "(observed-discharge columns", 1, "-9e17", "-9e+17"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " " + c.value);
        std::string file;
        bool changed = false;
        int number = 0, changedLine = 0;  // the lines of the file from 1, the one changed
        for (const std::string& line : lines) {
            std::string edited = line;
            ++number;
            if (!changed && line.find(c.line) != std::string::npos) {
                changedLine = number;
                std::size_t start = 0;
                for (std::size_t k = 0; k < c.token; ++k) start = line.find(' ', start) + 1;
                edited = line.substr(0, start) + c.value + line.substr(line.find(' ', start));
                changed = true;
            }
            file += edited + "\n";
        }
        ASSERT_TRUE(changed);
        RoutingFixture b({1, 2, 3, 4, 5});
        korvo_test::writeFile(b.dir.file("state.ftz"), file);
        ASSERT_EQ(b.start(routing), -1) << b.console();
        EXPECT_EQ(thrownCode([&] { b.routing->readStorageSection(b.dir.file("state.ftz"), 1); }), 71) << b.console();
        EXPECT_EQ(countOf(b.console(), "state.ftz line " + std::to_string(changedLine) +
                                           ": error in storage file content reading " + c.label + ": the value " +
                                           c.shown + " is no whole number of -2147483648 to 2147483647"),
                  1)
            << b.console();
    }
}

// Every labelled line holds exactly its values before its label, and a
// translation buffer exactly its count: a value too many shifted the buffer,
// the sub-channel outflows and the flood-plain share by one place, and a
// number put in front of a reservoir's line replaced its volume.
TEST(RoutingState, LinesHoldExactlyTheirValues) {
    const std::string routing = withReservoir();
    const std::string written = stateAfter(routing, 5);
    const std::vector<std::string> lines = korvo_test::splitLines(written);
    struct Case {
        const char* what;
        const char* near;  // the line changed is the first one holding this text, or the one before or after it
        int offset;
        const char* front;  // put in front of the line
        const char* back;   // put at its end
        std::string entry;  // after "<path> line <n>: "
    };
    const Case cases[] = {
        {"a value too many on a buffer line of a tributary", "(wqtab[local tributary 1].Qaus[subchannel 1]", -1, "",
         " 0.5", "the translation buffer of flow row 0 and index 1 holds more than its "},
        {"a value too few in a buffer", "(wqtab[local tributary 1].Qaus[subchannel 1]", -1, "", "",
         "the translation buffer of flow row 0 and index 1 holds "},
        {"a number in front of a reservoir's line", "(reservoir 1)", 0, "5000 ", "",
         "the line \"(reservoir 1)\" holds 2 values before its label, it takes 1"},
        {"a value too many before a sub-channel label", "Qaus[subchannel 1][1..3])", 0, "0.5 ", "",
         "the line \"(wqtab[local tributary 1].Qaus[subchannel 1][1..3])\" holds 4 values before its label, it "
         "takes 3"},
        {"a decimal comma in a flood-plain share", "qvzuq[subchannel 1])", 0, "0,", "",
         "the line \"(wqtab[local tributary 1].qvzuq[subchannel 1])\" holds \"0,"},
        {"a number in front of a channel state line", "(section, channel, sub-channel", 0, "1 ", "",
         "the line \"(section, channel, sub-channel: read position, held water, flood-plain outflows)\" holds 9 "
         "values before its label, it takes 8"},
        {"a word in a running-average list", "(useRunningAvg reservoir 1)", 1, "x ", "",
         "the running-average volumes of reservoir 1 holds \"x\" as value 1, where a number belongs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> edited = lines;
        std::size_t at = 0;
        while (at < lines.size() && lines[at].find(c.near) == std::string::npos) ++at;
        ASSERT_LT(at, lines.size());
        at = static_cast<std::size_t>(static_cast<long>(at) + c.offset);
        std::string& line = edited[at];
        line = c.front + line + c.back;
        int changedLine = static_cast<int>(at) + 1;
        // The value too few: the last value of the line goes, and the
        // labelled line after it is where the buffer falls short.
        if (!*c.front && !*c.back) {
            line = line.substr(0, line.find_last_of(' ', line.size() - 2) + 1);
            ++changedLine;
        }
        std::string file;
        for (const std::string& text : edited) file += text + "\n";
        RoutingFixture b({1, 2, 3, 4, 5});
        korvo_test::writeFile(b.dir.file("state.ftz"), file);
        ASSERT_EQ(b.start(routing), -1) << b.console();
        EXPECT_EQ(thrownCode([&] { b.routing->readStorageSection(b.dir.file("state.ftz"), 1); }), 71) << b.console();
        EXPECT_EQ(countOf(b.console(), "state.ftz line " + std::to_string(changedLine) + ": " + c.entry), 1)
            << b.console();
    }
    // The file as written is read.
    RoutingFixture same({1, 2, 3, 4, 5});
    korvo_test::writeFile(same.dir.file("state.ftz"), written);
    ASSERT_EQ(same.start(routing), -1) << same.console();
    EXPECT_EQ(thrownCode([&] { same.routing->readStorageSection(same.dir.file("state.ftz"), 1); }), -1)
        << same.console();
}

TEST(RoutingState, WarmStartFileThatCannotBeCreatedEndsTheRun) {
    RoutingFixture f({1, 2, 3, 4, 5});
    ASSERT_EQ(f.start(text()), -1) << f.console();
    f.routing->readStorageSection(f.dir.file("no/such/dir/state.ftz"), 0);
    bool started = false;
    EXPECT_EQ(thrownCode([&] { f.routing->finishRun(started); }), 64);
    EXPECT_EQ(countOf(f.console(), "error opening storage content file"), 1) << f.console();
}

TEST(RoutingState, WithoutANameTheFileIsStorageFtzInTheOutputDirectory) {
    RoutingFixture f({1, 2, 3, 4, 5});
    ASSERT_EQ(f.start(text()), -1) << f.console();
    f.routing->readStorageSection("", 1);
    bool started = true;  // a part before started the file: the routing appends
    korvo_test::writeFile(f.dir.file("storage.ftz"), "[before]\n");
    f.routing->finishRun(started);
    EXPECT_EQ(korvo_test::readFile(f.dir.file("storage.ftz")).rfind("[before]\n[routing_model]\n", 0), 0u);
}
