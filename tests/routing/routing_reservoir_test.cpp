// Reservoirs of a routing section: their release rules, one balance step
// with every term, the channel of a hydraulic connection, the level-volume
// table of a lake, and the water of a long run with abstractions.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "framework/run/calendar.h"
#include "routing/abstraction.h"
#include "routing/level_volume_table.h"
#include "routing/reservoir.h"
#include "routing/rule_table.h"
#include "routing_fixture.h"

using korvo_test::channelValues;
using korvo_test::countOf;
using korvo_test::RoutingFixture;
using korvo_test::RoutingHead;

namespace {

RuleTable rulesOf(const std::string& text) {
    RuleTable table;
    std::istringstream in(text);
    table.read(in, "[rules]", nullptr);
    return table;
}

}  // namespace

// Two rules from day 100 and day 300; between them the blend, before day
// 100 the first rule alone, after day 300 towards the first rule of the
// next year (weights within 0..1); two rules of one day divide by no zero.
TEST(RoutingReservoir, RuleBlendAcrossTheYearsEnd) {
    const RuleTable t = rulesOf("2 100 300\n0 0 0\n10 10 20\n");
    struct Case {
        int day;
        double value;  // at key 5
    } cases[] = {{50, 5.0}, {100, 5.0}, {200, 7.5}, {300, 10.0}, {365, 10.0 - 5.0 * 65.0 / 165.0}};
    for (const Case& c : cases) {
        const RuleBlend b = t.blend(c.day);
        EXPECT_GE(b.weight, 0.0);
        EXPECT_LE(b.weight, 1.0);
        EXPECT_NEAR(t.evaluate(5.0, b), c.value, 1e-12) << c.day;
    }
    // Above the last key the last row; not above the first key nothing.
    EXPECT_NEAR(t.evaluate(50.0, t.blend(100)), 10.0, 1e-12);
    EXPECT_EQ(t.evaluate(0.0, t.blend(100)), 0.0);
    const RuleTable same = rulesOf("2 100 100\n0 0 0\n10 10 20\n");
    for (int d : {99, 100, 101, 365}) EXPECT_TRUE(std::isfinite(same.evaluate(5.0, same.blend(d)))) << d;
    // "TableIndex = Flow": the rule column holds volumes, the key the release.
    const RuleTable flow = rulesOf("2\n0 100\n4 500\nTableIndex = Flow\n");
    EXPECT_NEAR(flow.evaluate(300.0, flow.blend(1)), 2.0, 1e-12);
}

// WeekDays 12345 between hours 6 and 18: Monday 6 January 2020, 10 h acts;
// the Saturday and the evening do not; a minus sign belongs to its number.
TEST(RoutingReservoir, WeekdayWindowAndTargetCap) {
    const RuleTable t = rulesOf("1\n0 1\nTargetCap = 5\nWeekDays = 12345\nstart_hour = 6\nstop_hour = 18\n");
    EXPECT_EQ(weekDayOfStep(StepDate{2020, 1, 6, 10}), 1);
    EXPECT_TRUE(t.active(1, StepDate{2020, 1, 6, 10}));
    EXPECT_FALSE(t.active(1, StepDate{2020, 1, 11, 10}));
    EXPECT_FALSE(t.active(1, StepDate{2020, 1, 6, 19}));
    EXPECT_FALSE(t.active(1, StepDate{2020, 1, 6, 5}));
    EXPECT_EQ(t.cap(t.blend(1)), 5.0);
    const RuleTable all = rulesOf("1\n0 1\nWeekDays = -1\n");
    EXPECT_TRUE(all.active(1, StepDate{2020, 1, 11, 3}));
    const RuleTable never = rulesOf("1\n0 1\nWeekDays = 1234567\n");
    EXPECT_FALSE(never.active(1, StepDate{2020, 1, 6, 10}));  // no hours given: no hour is at most -1
}

TEST(RoutingReservoir, ManningStricklerFlow) {
    EXPECT_NEAR(Reservoir::manningStrickler(10.0, 1.0, 0.001, 30.0), 8.40105, 1e-5);
    EXPECT_NEAR(Reservoir::manningStrickler(10.0, 1.0, -0.001, 30.0), -8.40105, 1e-5);
    EXPECT_EQ(Reservoir::manningStrickler(10.0, 0.0, 0.001, 30.0), 0.0);
}

// Depths of 2.5, 4.1, 14.2 and 20 m give 251, 405, 905 and 1021 entries;
// look-ups interpolate inside and extrapolate outside the table.
TEST(RoutingReservoir, LevelVolumeTable) {
    const double depths[] = {2.5, 4.1, 14.2, 20.0};
    const int sizes[] = {251, 405, 905, 1021};
    for (int i = 0; i < 4; ++i) {
        LevelVolumeTable t;
        t.build(depths[i], 0.0, {0.0}, 100.0);
        EXPECT_EQ(t.size(), sizes[i]) << depths[i];
    }
    // Two cells of 100 m2 at 500 and 501 m, top 502.5 m.
    LevelVolumeTable t;
    t.build(502.5, 500.0, {500.0, 501.0}, 100.0);
    EXPECT_NEAR(t.levelToVolume(502.5), 100 * 2.5 + 100 * 1.5, 1e-9);
    EXPECT_NEAR(t.levelToVolume(500.5), 50.0, 1e-9);
    EXPECT_NEAR(t.volumeToLevel(50.0), 500.5, 1e-9);
    EXPECT_NEAR(t.volumeToLevel(400.0 + 200.0 * 0.5), 503.0, 1e-9);  // above the top along the first segment
    EXPECT_NEAR(t.volumeToLevel(-10.0), 499.9, 1e-9);                // below the bottom along the last
}

// One step of a reservoir: 1000 m3, inflow 0.5 m3/s for an hour, a flat rule
// of 0.2 m3/s, 100 m3 withdrawn by the section's abstractions and a
// reservoir-fed abstraction of 0.1 m3/s; the balance closes.
TEST(RoutingReservoir, OneBalanceStepWithEveryTerm) {
    korvo_test::TempDir dir;
    Reservoir::Context c;
    c.outputDirectory = dir.path() + "/";
    Reservoir sp(c, 1, "(file = sp1.txt V0 = 1000 C0 = 0 0 0 0 0 0 0 0 0 dTmin = 60)");
    std::istringstream rules("2\n0 0.2\n1e9 0.2\n");
    sp.readRules(rules, "[abstraction_rule_reservoir_1]");
    Abstraction::Context ac;
    ac.tgArea = 1.0;
    Abstraction al(ac, 1, "(mode = intern_with_rule_from_reservoir)");
    std::istringstream alRules("1\n0 0.1\n");
    al.rules().read(alRules, "[abstraction_rule_abstraction_1]", nullptr);
    Abstraction* list[] = {&al};
    sp.computeBalance(60.0, 0.0, 100.0, nullptr, 0.5, list, 1, StepDate{2020, 1, 6, 10});
    EXPECT_NEAR(sp.release(), 0.2, 1e-12);
    EXPECT_NEAR(al.deliveredRate(), 0.1, 1e-12);
    EXPECT_NEAR(sp.volume(), 1000 - 100 + 1800 - 720 - 360, 1e-9);
    EXPECT_NEAR(sp.inflowVolume(), 1800, 1e-9);
    EXPECT_NEAR(sp.releaseVolume(), 720, 1e-9);
    EXPECT_NEAR(sp.abstractionVolume(), 460, 1e-9);
    EXPECT_NEAR(sp.balanceError(), 0.0, 1e-9);
    sp.addOutputRow(StepDate{2020, 1, 6, 10});
    sp.flushBuffer();
    const std::string table = korvo_test::readFile(dir.file("sp1.txt"));
    EXPECT_EQ(countOf(table, "reservoir_1\n"), 1);
    EXPECT_EQ(countOf(table, "YY\tMM\tDD\tHH\tW[m]\tA[m2]\tV[m3]\tQin[m3]"), 2);

    // An empty reservoir with no inflow releases and delivers nothing.
    Reservoir dry(c, 2, "(file = sp2.txt V0 = 0 C0 = 0 0 0 0 0 0 0 0 0)");
    std::istringstream dryRules("1\n0 0.2\n");
    dry.readRules(dryRules, "[abstraction_rule_reservoir_2]");
    dry.computeBalance(60.0, 0.0, 50.0, nullptr, 0.0, list, 1, StepDate{2020, 1, 6, 10});
    EXPECT_EQ(dry.release(), 0.0);
    EXPECT_EQ(al.deliveredRate(), 0.0);
    EXPECT_EQ(dry.volume(), 0.0);
    EXPECT_EQ(dry.abstractionVolume(), 0.0);
    // A rule section with neither rules nor a connection releases nothing.
    Reservoir still(c, 3, "(file = sp3.txt V0 = 500 C0 = 0 0 0 0 0 0 0 0 0)");
    std::istringstream none("0\n");
    still.readRules(none, "[abstraction_rule_reservoir_3]");
    still.computeBalance(60.0, 0.0, 0.0, nullptr, 0.1, nullptr, 0, StepDate{2020, 1, 6, 10});
    EXPECT_EQ(still.release(), 0.0);
    EXPECT_NEAR(still.volume(), 860.0, 1e-9);
}

// Every line of a reservoir table is as wide as its header: the date, the
// level, area and volume, ten balance terms in m3, mm and m3/s, and one
// concentration per tracer (37 fields without tracers).
TEST(RoutingReservoir, TableRowsAreAsWideAsTheirHeader) {
    for (const std::vector<std::string>& tracers :
         {std::vector<std::string>{}, std::vector<std::string>{"Cl", "O18"}}) {
        korvo_test::TempDir dir;
        Reservoir::Context c;
        c.outputDirectory = dir.path() + "/";
        c.tracerNames = tracers;
        Reservoir sp(c, 1, "(file = sp1.txt V0 = 1000 C0 = 1 2 0 0 0 0 0 0 0 dTmin = 60)");
        std::istringstream rules("1\n0 0.2\n");
        sp.readRules(rules, "[abstraction_rule_reservoir_1]");
        const double inflowConcentrations[3] = {0.0, 3.0, 4.0};  // tracers 1 and 2
        for (int hour = 1; hour <= 2; ++hour) {
            sp.computeBalance(60.0, 0.0, 0.0, inflowConcentrations, 0.5, nullptr, 0, StepDate{2020, 1, 6, hour});
            sp.addOutputRow(StepDate{2020, 1, 6, hour});
        }
        sp.flushBuffer();
        std::istringstream table(korvo_test::readFile(dir.file("sp1.txt")));
        std::vector<std::size_t> widths;
        for (std::string line; std::getline(table, line);)
            if (line != "reservoir_1")
                widths.push_back(static_cast<std::size_t>(std::count(line.begin(), line.end(), '\t')) + 1);
        ASSERT_EQ(widths.size(), 4u) << tracers.size();
        EXPECT_EQ(widths[0], 37u + tracers.size());
        for (std::size_t w : widths) EXPECT_EQ(w, widths[0]) << tracers.size() << " tracers";
    }
}

namespace {

const std::string kCh = channelValues(2, 5, 4, 20, 0.3, 30, 15, 0.01, 20000, 1);

// Subbasin 1 ends in a reservoir that feeds an extern abstraction, and an
// abstraction fed by the reservoir that delivers into subbasin 2 through
// intern inflow 1; subbasin 2 takes subbasin 1's release through OL 1.
std::string chainText(const std::string& reservoirRules) {
    return RoutingHead().text() + "TG 1 (AE = 1, AT = 1)\nAL 2 (mode = extern al2.txt 0.05 0.3 0.4 mm)\n" +
           "AL 1 (mode = intern_with_rule_from_reservoir)\n" +
           "SP 1 (file = sp1.txt V0 = 20000 C0 = 0 0 0 0 0 0 0 0 0 dTmin = 300 UseRunningAvg = 3)\n" +
           "TG 2 (AE = 2, AT = 1)\nOL 1 " + kCh + "\nZL 1 (mode = intern) " + kCh + "\n\n" +
           "[abstraction_rule_reservoir_1]\n" + reservoirRules +
           "\n[abstraction_rule_abstraction_1]\n3 1 180\n0 0 0\n10000 0.05 0.1\n50000 0.2 0.3\n"
           "WeekDays = 12345 1234567\nstart_hour = 6 0\nstop_hour = 18 24\n\n";
}

}  // namespace

// Over a long run the water that entered the routing equals what left the
// outlet, was abstracted out of the model, or stays in channels and the
// reservoir.
TEST(RoutingReservoir, WaterOfALongRunWithAbstractions) {
    RoutingFixture f({1, 2});
    ASSERT_EQ(f.start(chainText("3 1 200\n0 0 0\n20000 0.5 0.2\n100000 3 1\nTargetCap = 2 -1\n")), -1) << f.console();
    RoutingModel& r = *f.routing;
    // [mm over the 2 km2 catchment]
    const double before = r.storedVolume();
    double in = 0.0, out = 0.0, abstracted = 0.0, delivered = 0.0;
    int year = 2020, month = 1, day = 1, hour = 0;
    for (int s = 0; s < 24 * 400; ++s) {
        for (int i = 1; i <= 2; ++i) f.runoffOf(i) = 2.0 * (1.0 + std::sin(s * 0.01 * i)) * (s % 500 < 200 ? 3 : 0.05);
        for (int i = 1; i <= 2; ++i) in += f.runoffOf(i) / 2.0;
        r.timeStep(StepDate{year, month, day, hour});
        out += r.flows().I(0, 2);
        abstracted += r.section(1).getAbstractedAmount() / 2.0;
        delivered += r.section(1).abstraction(2).deliveredRate();
        if (++hour == 24) {
            hour = 0;
            if (++day > daysInMonth(year, month)) {
                day = 1;
                if (++month == 13) {
                    month = 1;
                    ++year;
                }
            }
        }
    }
    const double after = r.storedVolume();
    EXPECT_NEAR((after + out + abstracted) / (before + in), 1.0, 1e-9)
        << before << " " << after << " " << in << " " << out << " " << abstracted;
    // Every path carried water.
    EXPECT_GT(abstracted, 0.01 * in);
    EXPECT_GT(delivered, 0.0);
    EXPECT_GT(out, 0.3 * in);
    EXPECT_NEAR(r.section(1).reservoir(1).balanceError(), 0.0, 1e-6);
}

// Bad rule sections and descriptions end the start with one FATAL entry and
// their exit code; none hangs.
TEST(RoutingReservoir, BadRuleSectionsAndDescriptions) {
    const std::string tg = RoutingHead().text() + "TG 1 (AE = 1, AT = 1)\n";
    const std::string sp = "SP 1 (file = sp1.txt V0 = 100 C0 = 0 0 0 0 0 0 0 0 0)\n\n";
    const std::string sp2 = "SP 2 (file = sp2.txt V0 = 100 C0 = 0 0 0 0 0 0 0 0 0)\n";
    const std::string rule2 = "[abstraction_rule_reservoir_2]\n1\n0 1\n";
    const std::string withRule = tg + "AL 1 (mode = extern_with_rule al.txt)\n\n[abstraction_rule_abstraction_1]\n";
    const std::string connection = "[abstraction_rule_reservoir_1]\n0\nHydraulicConnection {\n";
    struct Case {
        const char* what;
        std::string text;
        int code;
        std::string entry;
    } cases[] = {
        {"rule section missing", tg + sp, 34,
         "FATAL: section [abstraction_rule_reservoir_1] not found in control file"},
        {"word on the head line", withRule + "2 next\n0 0\n1 1\n", 226,
         "FATAL: section [abstraction_rule_abstraction_1]: the head line holds \"next\", which is no number"},
        {"head line without number", withRule + "\n0 0\n", 226,
         "FATAL: section [abstraction_rule_abstraction_1]: the head line holds no number"},
        {"abstraction rule without rows", withRule + "0\n", 226,
         "FATAL: section [abstraction_rule_abstraction_1]: an abstraction rule needs at least one row"},
        {"table ends early", withRule + "3\n0 0\n1 1\n", 226,
         "FATAL: section [abstraction_rule_abstraction_1]: the control file ends after 2 of 3 rows"},
        {"rule days out of order", withRule + "1 200 100\n0 0 0\n", 226,
         "FATAL: section [abstraction_rule_abstraction_1]: rule day 2 is 100"},
        // The second line would win over the first without a word.
        {"WeekDays twice", withRule + "1\n0 1\nWeekDays = 12345\nWeekDays = 1234567\n", 226,
         "FATAL: section [abstraction_rule_abstraction_1]: WeekDays is given twice, in the lines \"WeekDays = "
         "12345\" and \"WeekDays = 1234567\""},
        {"a word among the hours", withRule + "1\n0 1\nstart_hour = 6 -\n", 226,
         "FATAL: section [abstraction_rule_abstraction_1]: start_hour holds \"-\", which is no number"},
        {"nan among the rates", withRule + "2\n0 0\n1 nan\n", 226,
         "FATAL: section [abstraction_rule_abstraction_1]: row 2 holds \"nan\", which is no number"},
        {"negative withdrawal", withRule + "2 1 200\n0 0 0\n1 0.5 -0.5\n", 226,
         "FATAL: section [abstraction_rule_abstraction_1]: row 2, rule 2: the rate -0.5 is below 0 (the rule "
         "columns hold the rates in m3/s, 0 or more)"},
        {"negative release", tg + sp + "[abstraction_rule_reservoir_1]\n2\n0 0\n100 -2\n", 226,
         "FATAL: section [abstraction_rule_reservoir_1]: row 2, rule 1: the rate -2 is below 0"},
        {"negative release with TableIndex = Flow",
         tg + sp + "[abstraction_rule_reservoir_1]\n2\n-1 0\n3 100\nTableIndex = Flow\n", 226,
         "FATAL: section [abstraction_rule_reservoir_1]: row 1: the rate -1 is below 0 (with TableIndex = Flow the "
         "first column holds the rates in m3/s, 0 or more)"},
        {"unknown mode", tg + "AL 1 (mode = sideways)\n\n", 44,
         "FATAL: the modus \"sideways\" is not supported for abstraction 1"},
        {"intern abstraction without inflow", tg + "AL 1 (mode = intern 0 1 1 mm)\n\n", 303,
         "Internal abstraction AL 1 is not connected to any internal inflow."},
        {"fewer than nine C0 values", tg + "SP 1 (file = sp1.txt V0 = 100 C0 = 0 0 0 dTmin = 60)\n\n", 35,
         "FATAL: for reservoir 1: \"C0 =\" holds 3 numbers; it needs nine initial concentrations"},
        {"no V0", tg + "SP 1 (file = sp1.txt C0 = 0 0 0 0 0 0 0 0 0)\n\n", 35,
         "FATAL: for reservoir 1: no \"V0 =\" found!"},
        {"dTmin longer than the step", tg + "SP 1 (file = sp1.txt V0 = 1 C0 = 0 0 0 0 0 0 0 0 0 dTmin = 7200)\n\n", 228,
         "FATAL: reservoir 1: dTmin = 7200.000000 s is longer than the time step of 3600.000000 s"},
        // Counts that would overflow an int, or loop for hours, in every step.
        {"dTmin of a nanosecond", tg + "SP 1 (file = sp1.txt V0 = 1 C0 = 0 0 0 0 0 0 0 0 0 dTmin = 1e-9)\n\n", 35,
         "FATAL: for reservoir 1: dTmin = 1e-09 s cuts the time step of 3600 s into more than 1000000 sub-steps"},
        {"running mean over 2^31 - 1 hours",
         tg + "SP 1 (file = sp1.txt V0 = 1 C0 = 0 0 0 0 0 0 0 0 0 UseRunningAvg = 2147483647)\n\n", 35,
         "FATAL: for reservoir 1: UseRunningAvg = 2147483647 h spans more than 1000000 time steps"},
        {"channel length 0",
         tg + sp + connection +
             "TargetReservoir = 2; ChannelWidth = 10; ChannelBottom = 400; ChannelLength = 0; RoughnessCoeff = "
             "30;\n}\n",
         29,
         "FATAL: reading HydraulicConnection parameters for SP 1: ChannelLength = \"0\" (a number above 0 is needed)"},
        {"connection value missing", tg + sp + connection + "TargetReservoir = 2; ChannelWidth = 10;\n}\n", 29,
         "FATAL: reading HydraulicConnection parameters for SP 1: ChannelBottom is missing"},
        {"connection value no number",
         tg + sp + connection +
             "TargetReservoir = 2; ChannelWidth = wide; ChannelBottom = 1; ChannelLength = 5; RoughnessCoeff = "
             "30;\n}\n",
         29, "FATAL: reading HydraulicConnection parameters for SP 1: ChannelWidth = \"wide\""},
        {"connection value in hexadecimal",
         tg + sp + connection +
             "TargetReservoir = 2; ChannelWidth = 0x10; ChannelBottom = 1; ChannelLength = 5; RoughnessCoeff = "
             "30;\n}\n",
         29, "FATAL: reading HydraulicConnection parameters for SP 1: ChannelWidth = \"0x10\""},
        {"rate in hexadecimal", withRule + "2\n0 0\n1 0x1p3\n", 226,
         "FATAL: section [abstraction_rule_abstraction_1]: row 2 holds \"0x1p3\", which is no number"},
        {"connection block not closed", tg + sp + connection + "TargetReservoir = 2;\n", 29,
         "the control file ends before the \"}\" of the block"},
        {"abstraction table cannot be created", tg + "AL 1 (mode = extern /nonexistent/al.txt 0 1 1 mm)\n\n", 37,
         "FATAL: error opening /nonexistent/al.txt for abstraction 1"},
        {"reservoir table cannot be created",
         tg + "SP 1 (file = /nonexistent/sp.txt V0 = 1 C0 = 0 0 0 0 0 0 0 0 0)\n\n", 37,
         "FATAL: error opening /nonexistent/sp.txt for reservoir 1"},
        {"input table missing",
         tg + "AL 1 (mode = from_file input_file = /nonexistent/q.txt column = 0 output = al.txt)\n\n", 37,
         "FATAL: error opening /nonexistent/q.txt for abstraction 1"},
        {"target no reservoir",
         tg + sp2 + sp + rule2 + connection +
             "TargetReservoir = 9; ChannelWidth = 10; ChannelBottom = 400; ChannelLength = 5; RoughnessCoeff = "
             "30;\n}\n",
         229, "FATAL: reservoir 1: TargetReservoir 9 is no reservoir of the routing"},
    };
    for (const Case& c : cases) {
        RoutingFixture f({1});
        EXPECT_EQ(f.start(c.text), c.code) << c.what << "\n" << f.console();
        const std::string entry = c.entry.rfind("FATAL: ", 0) == 0 ? c.entry.substr(7) : c.entry;
        EXPECT_EQ(countOf(f.console(), entry), 1) << c.what << "\n" << f.console();
    }
}

// The reservoir's volume and the volumes of its running mean go into the
// routing section of the warm-start file: a run split in two continues like
// the run in one piece.
TEST(RoutingReservoir, WarmStartContinuesExactly) {
    const std::string rules = "2\n0 0\n100000 3\n";
    const auto runoff = [](RoutingFixture& f, int s) {
        for (int i = 1; i <= 2; ++i) f.runoffOf(i) = 3.0 * (1.0 + std::sin(s * 0.07 * i));
    };
    const int first = 40, second = 40;
    std::vector<double> outlet;
    {
        RoutingFixture f({1, 2});
        ASSERT_EQ(f.start(chainText(rules)), -1) << f.console();
        for (int s = 0; s < first + second; ++s) {
            runoff(f, s);
            f.routing->timeStep(StepDate{2020, 1, 6 + s / 24, s % 24});
            outlet.push_back(f.routing->flows().I(0, 2));
        }
    }
    RoutingFixture a({1, 2});
    const std::string storage = a.dir.file("state.ftz");
    ASSERT_EQ(a.start(chainText(rules)), -1) << a.console();
    for (int s = 0; s < first; ++s) {
        runoff(a, s);
        a.routing->timeStep(StepDate{2020, 1, 6 + s / 24, s % 24});
    }
    a.routing->readStorageSection(storage, 0);
    bool started = false;
    a.routing->finishRun(started);
    const std::string file = korvo_test::readFile(storage);
    EXPECT_NE(file.find("1 (number of reservoirs)\n"), std::string::npos);
    EXPECT_NE(file.find("3 (useRunningAvg reservoir 1)\n"), std::string::npos) << file;

    RoutingFixture b({1, 2});
    ASSERT_EQ(b.start(chainText(rules)), -1) << b.console();
    ASSERT_EQ(thrownCode([&] { b.routing->readStorageSection(storage, 1); }), -1) << b.console();
    EXPECT_EQ(b.routing->section(1).reservoir(1).volume(), a.routing->section(1).reservoir(1).volume());
    for (int s = first; s < first + second; ++s) {
        runoff(b, s);
        b.routing->timeStep(StepDate{2020, 1, 6 + s / 24, s % 24});
        ASSERT_EQ(b.routing->flows().I(0, 2), outlet[static_cast<std::size_t>(s)]) << s;
    }
}

// The buffered rows reach the table with one entry; a table that can no
// longer be opened to append ends the run.
TEST(RoutingReservoir, TableFlushAndItsFailure) {
    korvo_test::TempDir dir;
    CapturedDiagnostics diag;
    Reservoir::Context c;
    c.diagnostics = diag.stream();
    c.outputDirectory = dir.path() + "/";
    Reservoir sp(c, 4, "(file = sp4.txt V0 = 10 C0 = 0 0 0 0 0 0 0 0 0)");
    sp.addOutputRow(StepDate{2020, 1, 1, 1});
    sp.flushBuffer();
    EXPECT_EQ(countOf(diag.console(), "flushing to disk: " + dir.file("sp4.txt") + " (2097152 buffersize)"), 1)
        << diag.console();
    EXPECT_EQ(countOf(korvo_test::readFile(dir.file("sp4.txt")), "\n"), 4);
    std::filesystem::remove(dir.file("sp4.txt"));
    std::filesystem::create_directory(dir.file("sp4.txt"));
    sp.addOutputRow(StepDate{2020, 1, 1, 2});
    EXPECT_EQ(thrownCode([&] { sp.flushBuffer(); }), 65);
    EXPECT_EQ(countOf(diag.console(), "error opening reservoir file " + dir.file("sp4.txt")), 1) << diag.console();
}
