// Inflows from dated table files and the water-level/discharge table files.
#include <filesystem>
#include <gtest/gtest.h>

#include "routing_fixture.h"

using korvo_test::channelValues;
using korvo_test::countOf;
using korvo_test::RoutingFixture;
using korvo_test::RoutingHead;

namespace {

const std::string kChannel = channelValues(0, 0, 5, 5, 10, 30, 30, 0.01, 1, 2);

std::string inflowText(const std::string& file, int row, int column) {
    return RoutingHead().text() + "TG 2 (AE = 2, AT = 1)\nOL 1 " + kChannel + "\nZL 1 (mode = extern " + file + " " +
           std::to_string(row) + " " + std::to_string(column) + ") " + kChannel + "\n\n";
}

}  // namespace

// The row on the ZL line counts the header lines; the inflow's column counts
// the four date columns; each step reads its own row [m3/s], a missing value
// is 0.
TEST(RoutingInflow, ExternTableRowByRow) {
    RoutingFixture f({1, 2});
    korvo_test::writeFile(f.dir.file("in.txt"),
                          "inflow\nyy mm dd hh a b\n2019 12 31 23 9 9\n2020 1 1 0 9 -9999\n2020 1 1 1 9 2\n"
                          "2020 1 1 2 9 -9999\n");
    ASSERT_EQ(f.start(inflowText(f.dir.file("in.txt"), 1, 6)), -1) << f.console();
    EXPECT_EQ(countOf(f.console(), "in.txt (inflow 1) holds no discharge; its channel starts at 0 m3/s"), 1)
        << f.console();
    EXPECT_EQ(f.routing->flows().I(0, 3), 0.0);
    const double expected[] = {0.0, 2.0 * 0.06 * 60 / 2, 0.0};
    for (int h = 0; h < 3; ++h) {
        f.routing->timeStep(StepDate{2020, 1, 1, h});
        EXPECT_EQ(f.routing->flows().I(0, 3), expected[h]) << h;
    }
    // The table ends: the next step cannot run.
    EXPECT_EQ(thrownCode([&] { f.routing->timeStep(StepDate{2020, 1, 1, 3}); }), 39);
    EXPECT_EQ(countOf(f.console(), "for inflow 1\nreached end of file!"), 1) << f.console();
}

// Hour 24 of a day and 0 h of the next are one instant: an inflow or a
// from_file abstraction table may stamp the end of 1 January either way,
// while the steps (and the run's start) are dated hour 24 of that day, as
// the station rows make them. Both spellings find the start row and read
// the same row in every step.
TEST(RoutingInflow, TablesStampTheEndOfTheDayEitherWay) {
    const std::string tg = "TG 2 (AE = 2, AT = 1)\nOL 1 " + kChannel + "\n";
    const struct {
        const char* what;
        std::string description;  // {file} stands for the table's path
        bool inflow;              // else a withdrawal from subbasin 2
    } kinds[] = {
        {"inflow", tg + "ZL 1 (mode = extern {file} 1 5) " + kChannel + "\n\n", true},
        {"abstraction",
         "TG 2 (AE = 2, AT = 1)\nAL 1 (mode = from_file input_file = {file} column = 0 output = al1.txt)\n\n", false},
    };
    const char* const endOfDay[] = {"2020 1 1 24", "2020 1 2 0"};
    const StepDate steps[] = {{2020, 1, 1, 24}, {2020, 1, 2, 1}, {2020, 1, 2, 2}};
    for (const auto& kind : kinds) {
        std::vector<double> taken[2];
        for (int spelling = 0; spelling < 2; ++spelling) {
            SCOPED_TRACE(std::string(kind.what) + " stamped " + endOfDay[spelling]);
            RoutingFixture f({1, 2});
            f.settings.start = steps[0];
            const std::string file = f.dir.file("in.txt");
            korvo_test::writeFile(
                file, "2020 1 1 23 9\n" + std::string(endOfDay[spelling]) + " 1\n2020 1 2 1 2\n2020 1 2 2 3\n");
            std::string text = RoutingHead().text() + kind.description;
            text.replace(text.find("{file}"), 6, file);
            ASSERT_EQ(f.start(text), -1) << f.console();
            for (const StepDate& step : steps) {
                f.runoffOf(2) = 10.0;
                ASSERT_EQ(thrownCode([&] { f.routing->timeStep(step); }), -1) << f.console();
                taken[spelling].push_back(kind.inflow ? f.routing->flows().I(0, 3)
                                                      : f.routing->section(1).getAbstractedAmount());
            }
        }
        EXPECT_EQ(taken[0], taken[1]) << kind.what;
        EXPECT_GT(taken[0].at(0), 0.0) << kind.what;
    }
}

TEST(RoutingInflow, TableErrors) {
    struct Case {
        const char* what;
        std::string table;
        int column;
        int code;  // of start (-1: started) or of the first step
        std::string entry;
    };
    const Case cases[] = {
        {"start date missing", "2020 1 2 0 1\n", 5, 38, "starting date 1.1.2020, 0. h in "},
        {"too few columns", "2020 1 1 0 1\n", 6, 38, "there is not the required number of columns in "},
        {"column of a date", "2020 1 1 0 1\n", 4, 38, "there is not the required number of columns in "},
        {"a step without its row", "2020 1 1 0 1\n2020 1 1 5 1\n", 5, 36, "error comparing dates in "},
    };
    for (const Case& c : cases) {
        RoutingFixture f({1, 2});
        korvo_test::writeFile(f.dir.file("in.txt"), c.table);
        int code = f.start(inflowText(f.dir.file("in.txt"), 1, c.column));
        if (code == -1) {
            f.routing->timeStep(StepDate{2020, 1, 1, 0});
            code = thrownCode([&] { f.routing->timeStep(StepDate{2020, 1, 1, 1}); });
        }
        EXPECT_EQ(code, c.code) << c.what << f.console();
        EXPECT_EQ(countOf(f.console(), c.entry), 1) << c.what << f.console();
    }
}

TEST(RoutingInflow, WqTableFiles) {
    RoutingFixture f({1, 2, 3, 4});
    const std::string ch = channelValues(1, 1, 5, 5, 1, 30, 30, 0.01, 1000, 1);
    ASSERT_EQ(f.start(RoutingHead().text() + "TG 4 (AE = 4, AT = 1)\nSUMTRIB 1 & 2 & 3 " + ch +
                      "\nZL 1 (mode = constant 1) " + ch + "\n\n"),
              -1)
        << f.console();
    const std::string sumtrib = korvo_test::readFile(f.dir.file("wq_table.001"));
    EXPECT_EQ(sumtrib.rfind("waterlevel-discharge-table for the channel of subbasins 1, 2 and 3 to the outlet of "
                            "subbasin 4\ninput parameters from the control file:\n",
                            0),
              0u)
        << sumtrib;
    EXPECT_NE(sumtrib.find("storage constant mean channel [h] :    1.00\n"), std::string::npos);
    EXPECT_NE(sumtrib.find("intervals for w-q-table[-]        :      21\n"), std::string::npos);
    EXPECT_EQ(korvo_test::splitLines(sumtrib).size(), 3u + 16 + 4 + 21);
    EXPECT_EQ(korvo_test::readFile(f.dir.file("wq_tabZL.001"))
                  .rfind("waterlevel-discharge-table for the channel of inflow 1 to the outlet of subbasin 4\n", 0),
              0u);
    // A table that cannot be written ends the run.
    RoutingFixture g({1, 2});
    std::filesystem::create_directory(g.dir.file("wq_table.001"));
    EXPECT_EQ(g.start(RoutingHead().text() + "TG 2 (AE = 2, AT = 1)\nOL 1 " + ch + "\n\n"), 26);
    EXPECT_EQ(countOf(g.console(), "error opening file wq_table.001 (check user rights or disk space)"), 1);
}

// A value of an inflow, abstraction or observed table that cannot be valid:
// a word, "nan" or a hexadecimal number ends the run naming file, line and
// value, a column beyond the table at start-up; a negative discharge counts
// as 0 with a WARNING naming file, line and value.
TEST(RoutingTables, ValuesThatCannotBeValid) {
    struct Case {
        const char* what;
        const char* table;  // in.txt
        // {file} stands for the table's path in the description.
        std::string description;
        std::vector<std::pair<int, int>> observedColumns;
        int code;  // of the start, or of the steps (0: they run)
        std::string entry;
    };
    const std::string tg = "TG 2 (AE = 2, AT = 1)\nOL 1 " + kChannel + "\n";
    const std::string zl = "ZL 1 (mode = extern {file} 1 5) " + kChannel + "\n\n";
    const std::string al = "AL 1 (mode = from_file input_file = {file} column = 0 output = al1.txt)\n\n";
    const Case cases[] = {
        {"nan in an inflow table",
         "yy mm dd hh q\n2020 1 1 0 1\n2020 1 1 1 1\n2020 1 1 2 nan\n",
         tg + zl,
         {},
         38,
         "FATAL: cannot read {file} for inflow 1: line 4: \"nan\" is no finite number (a row holds year, month, "
         "day, hour and 1 value)"},
        // Decimal numbers only: the C library would read 16 and 8.
        {"hexadecimal number in an inflow table",
         "yy mm dd hh q\n2020 1 1 0 0.045\n2020 1 1 1 0x10\n",
         tg + zl,
         {},
         38,
         "FATAL: cannot read {file} for inflow 1: line 3: \"0x10\" is no finite number"},
        {"hexadecimal float in a from_file table",
         "2020 1 1 0 1\n2020 1 1 1 0x1p3\n",
         tg + al,
         {},
         38,
         "FATAL: cannot read {file} for abstraction 1: line 2: \"0x1p3\" is no finite number"},
        {"hexadecimal number in the observed file",
         "q\n2020 1 1 0 1\n2020 1 1 1 0x10\n",
         tg + "\n",
         {{2, 1}},
         203,
         "FATAL: error analysing or reading {file} at row 1 or before \n(e.g. due to wrong formatting or wrong "
         "number of columns or start date not found)\nline 3: \"0x10\" is no finite number"},
        {"negative inflow",
         "2020 1 1 0 1\n2020 1 1 1 -5\n2020 1 1 2 1\n",
         tg + zl,
         {},
         0,
         "WARNING: {file}, line 2: inflow 1 of -5 m3/s is below 0 (a discharge is 0 or more, -9999 missing); taken "
         "as 0"},
        {"word in a from_file table",
         "2020 1 1 0 1\n2020 1 1 1 abc\n",
         tg + al,
         {},
         38,
         "FATAL: cannot read {file} for abstraction 1: line 2: \"abc\" is no finite number"},
        {"from_file column beyond the table",
         "2020 1 1 0 1 2\n",
         tg + "AL 1 (mode = from_file input_file = {file} "
              "column = 2 output = al1.txt)\n\n",
         {},
         38,
         "FATAL: abstraction 1: column = 2 of {file} does not exist: the table has 2 value columns behind its date, "
         "numbered from 0 (0..1)"},
        {"negative withdrawal",
         "2020 1 1 0 1\n2020 1 1 1 -0.5\n2020 1 1 2 1\n",
         tg + al,
         {},
         0,
         "WARNING: {file}, line 2: abstraction 1 of -0.5 m3/s is below 0 (a discharge is 0 or more, -9999 missing); "
         "taken as 0"},
        {"observed column beyond the file",
         "q\n2020 1 1 0 1\n",
         tg + "\n",
         {{2, 3}},
         203,
         "FATAL: [routing_model]: the column descriptor of subbasin 2 names column 3 of {file}, which has 1 value "
         "columns behind its date (columns from 1; 0: no comparison)"},
        {"inf in the observed file",
         "q\n2020 1 1 0 1\n2020 1 1 1 inf\n",
         tg + "\n",
         {{2, 1}},
         203,
         "FATAL: error analysing or reading {file} at row 1 or before \n(e.g. due to wrong formatting or wrong "
         "number of columns or start date not found)\nline 3: \"inf\" is no finite number"},
    };
    const auto fill = [](std::string text, const std::string& file) {
        for (std::size_t at; (at = text.find("{file}")) != std::string::npos;) text.replace(at, 6, file);
        return text;
    };
    for (const Case& c : cases) {
        RoutingFixture f({1, 2});
        const std::string file = f.dir.file("in.txt");
        korvo_test::writeFile(file, c.table);
        RoutingHead head;
        if (!c.observedColumns.empty()) head.observed = file;
        head.columns = c.observedColumns;
        int code = f.start(head.text() + fill(c.description, file));
        if (code == -1) {
            code = 0;
            for (int h = 0; h < 3 && code == 0; ++h) {
                const int thrown = thrownCode([&] { f.routing->timeStep(StepDate{2020, 1, 1, h}); });
                code = thrown == -1 ? 0 : thrown;
            }
        }
        EXPECT_EQ(code, c.code) << c.what << "\n" << f.console();
        // The console shows the entry without its level word.
        const std::string entry = fill(c.entry, file);
        EXPECT_EQ(countOf(f.console(), entry.substr(entry.find(": ") + 2)), 1) << c.what << "\n" << f.console();
    }
}
