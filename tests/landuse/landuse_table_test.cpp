/*
 * Exercises readLanduseTable by feeding it control-file text built in memory and checking the
 * resulting entries, the thrown code and the exact console output. The helpers assemble that text:
 * block writes one entry in braces, section wraps entries in a [landuse_table] with the right
 * count, and TableRead runs the reader and keeps the outcome. Entries are found from index 1 on,
 * because index 0 carries the count and table-wide balance days. Rows given per fix point come
 * back one slot longer, with the last value repeated in slot 0. The tests go from complete entries
 * in block and line form, through defaults and optional items, to entries and sections that must
 * be refused.
 */
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "controlfile/table_reader_support.h"
#include "landuse/landuse_entry.h"
#include "landuse/services_fixture.h"

namespace {

using Table = std::unique_ptr<LanduseEntry[], void (*)(LanduseEntry*)>;

// Reads "[landuse_table]" from the text; the thrown code, 0 when it went through.
struct TableRead {
    // Catches only int, the type the reader throws to end a run; another exception type would
    // escape and fail the test. After a throw the table is still null, so a test has to check code
    // before it indexes table.
    explicit TableRead(const std::string& content, int modelVariant = 1) : file(content) {
        try {
            table.reset(readLanduseTable(file.cursor, modelVariant));
        } catch (int thrown) {
            code = thrown;
        }
    }
    // Declared before table so that it is built first and destroyed last: members go away in
    // reverse order, and the entries are released while the cursor and diagnostics they were read
    // with still exist.
    korvo_test::ServicesFixture file;
    // The deleter is a plain function pointer, so this unique_ptr has no default constructor and
    // must name deleteLanduseTable here, even while it holds null.
    Table table{nullptr, deleteLanduseTable};
    // Stays 0 unless the constructor catches something, so 0 means a table was returned without a
    // throw.
    int code = 0;
};

// The count line comes from the vector's size, so it matches the entries passed in; two entries
// give "2 entries". Sections stand before and after the table, which makes the reader search for
// its heading and stop at its count. Tests that need a wrong count or an early end of file write
// their text by hand.
std::string section(const std::vector<std::string>& entries) {
    std::string text = "[model_time]\n0\n[landuse_table]\n" + std::to_string(entries.size()) + " entries\n";
    for (const std::string& entry : entries) text += entry + "\n";
    return text + "[soil_table]\n";
}

// The items every block method needs, four fix points.
const std::vector<std::string> kCurveItems = {"RootDist = 1.5;",
                                              "TReduWet = 0.9;",
                                              "HReduDry = 3.45;",
                                              "Albedo = 0.2, 0.2, 0.25, 0.2;",
                                              "rsc = 80 60 60 80;",
                                              "LAI = 1 3 3 1;",
                                              "Z0 = 0.02 0.1 0.1 0.02;",
                                              "VCF = 0.5 0.9 0.9 0.5;",
                                              "RootDepth = 0.2 0.4 0.4 0.2;",
                                              "AltDep = 0.01 0.01 -0.01 -0.01;"};
// Appended for DynamicPhenology_1, _2 and _4. DynamicPhenology_3 writes out the same keys without
// F*, because it takes one ForcingThreshold per fix point instead.
const std::vector<std::string> kDp1Items = {"F* = 300;", "DP1_t1_dorm = 32;", "DP1_T_Bf = 4.5;",
                                            "JDReset_TStart = 330;", "maxStartJDforDP1 = 160;"};

// A block of the method: on one line, or one item per line.
std::string block(const std::string& method, const std::vector<std::string>& items, bool oneLine,
                  const std::string& head = "3 meadow") {
    // Only the break between items varies. The method always stays on the line of the opening
    // brace, since an entry with the method on the next line is refused, as
    // BadEntriesEndTheRunWithOneClearEntry checks.
    const std::string separator = oneLine ? " " : "\n  ";
    std::string text = head + " { method = " + method + ";";
    for (const std::string& item : items) text += separator + item;
    return text + separator + "}";
}

// Takes the left list by value, so shared constants such as kCurveItems are not changed, and keeps
// the order left then right. A bare braced list cannot be an operand, which is why callers spell
// out std::vector<std::string>{...} on the left.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(LanduseTable, ReadsEveryMethodInBothBlockLayouts) {
    // One method with its own items; kCurveItems is added in the loop. The days field holds the
    // four JulDays as written, and marker is the 1-based place of the negative day, 0 if there is
    // none: 1 90 -1 366 gives 3.
    struct Case {
        const char* method;
        std::vector<std::string> items;
        int number;
        std::vector<int> days;
        int marker;
        std::function<void(const LanduseEntry&)> check;
    };
    const Case cases[] = {
        {"VariableDayCount",
         {"JulDays = 1, 120, 240, 366;"},
         2,
         {1, 120, 240, 366},
         0,
         [](const LanduseEntry& e) { EXPECT_EQ(e.getFStar(), 0.0); }},
        {"DynamicPhenology_1",
         std::vector<std::string>{"JulDays = 1 -1 30 366;"} + kDp1Items,
         3,
         {1, -1, 30, 366},
         2,
         [](const LanduseEntry& e) {
             EXPECT_EQ(e.getFStar(), 300.0);
             EXPECT_EQ(e.getDp1T1Dorm(), 32);
             EXPECT_EQ(e.getDp1TBf(), 4.5);
             EXPECT_EQ(e.getJDResetTStart(), 330);
             EXPECT_EQ(e.getMaxStartJDforDP1(), 160);
         }},
        {"DynamicPhenology_2",
         std::vector<std::string>{"JulDays = 1 90 -1 366;"} + kDp1Items +
             std::vector<std::string>{"DP2_t0_dorm = 300;", "DP2_t1_dorm = 20;", "DP2_T_Bf = 5;", "DP2_T_Bc = 3;",
                                      "DP2_Par_a = 500;", "DP2_Par_b = -0.02;", "DP2_Offset_1 = -2;",
                                      "DP2_Offset_2 = 10;"},
         4,
         {1, 90, -1, 366},
         3,
         [](const LanduseEntry& e) {
             // These values differ from the DP1 ones in the same block, such as 20 against 32 for
             // the two t1_dorm keys, so a key stored in the wrong field shows up.
             EXPECT_EQ(e.getDp2T0Dorm(), 300);
             EXPECT_EQ(e.getDp2T1Dorm(), 20);
             EXPECT_EQ(e.getDp2BaseTemperature(), 5.0);
             EXPECT_EQ(e.getDp2TBc(), 3.0);
             EXPECT_EQ(e.getDp2ParA(), 500.0);
             EXPECT_EQ(e.getDp2ParB(), -0.02);
             EXPECT_EQ(e.getDp2Offset1(), -2.0);
             EXPECT_EQ(e.getDp2Offset2(), 10.0);
         }},
        {"DynamicPhenology_3",
         {"JulDays = 1 100 200 366;", "ForcingThreshold = 0 150 300 0;", "DP1_t1_dorm = 32;", "DP1_T_Bf = 4.5;",
          "JDReset_TStart = 330;", "maxStartJDforDP1 = 160;"},
         5,
         {1, 100, 200, 366},
         0,
         [](const LanduseEntry& e) {
             // Slot 0 repeats the last threshold, here 0, ahead of the four values as written: 0
             // 150 300 0 becomes 0, 0, 150, 300, 0.
             EXPECT_EQ(e.getForcingThresholds(), (std::vector<double>{0, 0, 150, 300, 0}));
             // Fix points count from 1, so 2 gives the second threshold as written.
             EXPECT_EQ(e.getForcingThreshold(2), 150.0);
             // Index 5 lies past the four fix points, and the getter answers -1 instead of reading
             // beyond the row.
             EXPECT_EQ(e.getForcingThreshold(5), -1.0);
             EXPECT_EQ(e.getDp1T1Dorm(), 32);
         }},
        {"DynamicPhenology_4",
         std::vector<std::string>{"JulDays = 1 -1 30 366;"} + kDp1Items +
             std::vector<std::string>{"DP4_t0_dorm = 250;", "DP4_t1_dorm = 15;", "DP4_T0 = 5;", "DP4_T1 = 4;",
                                      "DP4_Par_a = 100;", "DP4_Par_b = -5;", "DP4_T_xylstop = 8;", "DP4_t_xs1 = 200;",
                                      "DP4_SPSLF = 3;"},
         6,
         {1, -1, 30, 366},
         2,
         [](const LanduseEntry& e) {
             // T0 and t0_dorm, like T1 and t1_dorm, are separate keys with similar names; the
             // distinct numbers 5 and 250, 4 and 15 prove that the reader keeps them apart.
             EXPECT_EQ(e.getDp4T0Dorm(), 250);
             EXPECT_EQ(e.getDp4T1Dorm(), 15);
             EXPECT_EQ(e.getDp4T0(), 5.0);
             EXPECT_EQ(e.getDp4T1(), 4.0);
             EXPECT_EQ(e.getDp4ParA(), 100.0);
             EXPECT_EQ(e.getDp4ParB(), -5.0);
             EXPECT_EQ(e.getDp4TXylstop(), 8.0);
             EXPECT_EQ(e.getDp4TXs1(), 200);
             EXPECT_EQ(e.getDp4Spslf(), 3);
         }},
    };
    // Five methods in two layouts make ten reads, each with a fresh TableRead, so no state passes
    // from one read to the next.
    for (const Case& c : cases) {
        for (bool oneLine : {false, true}) {
            SCOPED_TRACE(std::string(c.method) + (oneLine ? " on one line" : " over several lines"));
            TableRead read(section({block(c.method, c.items + kCurveItems, oneLine)}));
            // Has to be an ASSERT: with a nonzero code the table is null and the next line would
            // dereference it. It leaves the whole test, so later cases do not run; the console
            // text in the message tells why the read failed.
            ASSERT_EQ(read.code, 0) << read.file.console();
            const LanduseEntry& e = read.table[1];
            EXPECT_EQ(e.getCode(), 3);
            EXPECT_STREQ(e.getName(), "meadow");
            EXPECT_EQ(e.getMethod(), c.number);
            EXPECT_EQ(e.getFixPointCount(), 4);
            // Slot 0 holds the last fix point moved back one year of 366 days, so 366 gives 0. The
            // row then covers the stretch from the turn of the year to the first fix point.
            std::vector<int> days = {c.days[3] - 366};
            days.insert(days.end(), c.days.begin(), c.days.end());
            EXPECT_EQ(e.getFixPointDays(), days);
            // Straight after reading, the placed days equal the days as written, and a -1 marker
            // is still -1 in them.
            EXPECT_EQ(e.placedFixPointDays(), days);
            EXPECT_EQ(e.getPhenologyMarker(), c.marker);
            // Comparisons of doubles are exact here. They hold because the text and the literal
            // 0.25 round to the same double; reading through float would break values such as 0.2.
            EXPECT_EQ(e.values().Albedo, (std::vector<double>{0.2, 0.2, 0.2, 0.25, 0.2}));
            EXPECT_EQ(e.values().rsc, (std::vector<double>{80, 80, 60, 60, 80}));
            // The row shows the wrap best, as its ends differ: 0.01 0.01 -0.01 -0.01 gets the last
            // value, -0.01, in slot 0.
            EXPECT_EQ(e.values().AltDep, (std::vector<double>{-0.01, 0.01, 0.01, -0.01, -0.01}));
            EXPECT_EQ(e.getRootDist(), 1.5);
            EXPECT_EQ(e.getTReduWet(), 0.9);
            EXPECT_EQ(e.getHReduDry(), 3.45);
            c.check(e);
        }
    }
}

TEST(LanduseTable, ReadsLineEntriesOfBothModelVariants) {
    // Column order matters, as the line form has no keys: code, name, one albedo, twelve monthly
    // values, four days, then four rows of four values. The twelve monthly values all differ, so a
    // shift by one month would be noticed.
    const std::string line =
        "5 forest 0.15  70 71 72 73 74 75 76 77 78 79 80 81  1 120 240 366  4 6 6 4  1 1.2 1.2 1  "
        "0.9 0.95 0.95 0.9  1.5 1.5 1.5 1.6";
    // Variant 2 expects two more numbers at the end of the line, RootDist and HReduDry. Variant 1
    // is given the line without them and leaves both at 0.
    for (int variant : {1, 2}) {
        SCOPED_TRACE(variant);
        TableRead read(section({variant == 2 ? line + " 0.8 2.5" : line}), variant);
        ASSERT_EQ(read.code, 0) << read.file.console();
        const LanduseEntry& e = read.table[1];
        EXPECT_EQ(e.getCode(), 5);
        EXPECT_STREQ(e.getName(), "forest");
        EXPECT_EQ(e.getMethod(), 1);
        EXPECT_EQ(e.getFixPointDays(), (std::vector<int>{0, 1, 120, 240, 366}));
        // The line has a single albedo, which fills all four fix points and the wrap slot, hence
        // five equal values.
        EXPECT_EQ(e.values().Albedo, std::vector<double>(5, 0.15));
        // Monthly rows have 14 slots: December's 81 stands before January and January's 70 after
        // December, so both turns of the year have a neighbour. Rows per fix point are extended
        // only at the front.
        const std::vector<double> monthly = {81, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 70};
        EXPECT_EQ(e.values().rsc, monthly);
        EXPECT_EQ(e.values().rs_evaporation, monthly);
        EXPECT_EQ(e.values().rs_interception, std::vector<double>(14, 20.0));
        EXPECT_EQ(e.values().LAI, (std::vector<double>{4, 4, 6, 6, 4}));
        // Last value 1.6 moves into slot 0, which tells it from a copy of the first value, 1.5.
        EXPECT_EQ(e.values().RootDepth, (std::vector<double>{1.6, 1.5, 1.5, 1.5, 1.6}));
        // The line has no AltDep column, so these are defaults, wrapped like a row that was read.
        EXPECT_EQ(e.values().AltDep, (std::vector<double>{-0.025, 0.025, 0.025, -0.025, -0.025}));
        EXPECT_EQ(e.getTReduWet(), 0.95);
        EXPECT_EQ(e.getStopVegetationPeriodForBalance(), 1000);
        EXPECT_EQ(e.getInternalParameterMask(), 255);
        EXPECT_EQ(e.getRootDist(), variant == 2 ? 0.8 : 0.0);
        EXPECT_EQ(e.getHReduDry(), variant == 2 ? 2.5 : 0.0);
        // What the line form cannot give holds its documented default.
        EXPECT_EQ(e.values().SR_StemDiameter, std::vector<double>(5, 0.01));
        // The value -9999.9 marks a factor that was not given, in each of the five slots.
        EXPECT_EQ(e.values().nFactor, std::vector<double>(5, -9999.9));
        EXPECT_EQ(e.values().SoilTillage, std::vector<int>{-9999});
        double a = 0, b = 0, c = 0;
        // The getter returns the three coefficients through its reference arguments. They start at
        // 0, so 0.142 can only come from the call.
        e.getSrRoughCoeff1(a, b, c);
        EXPECT_EQ(c, 0.142);
    }
}

TEST(LanduseTable, BlankLinesBetweenEntriesAreSkipped) {
    // An indented comment line leaves a blank or white-space-only line in the intern file.
    const std::string line =
        "5 forest 0.15  70 71 72 73 74 75 76 77 78 79 80 81  1 120 240 366  4 6 6 4  1 1.2 1.2 1  "
        "0.9 0.95 0.95 0.9  1.5 1.5 1.5 1.6";
    // Written by hand because section adds no blank lines. They stand before, between and after
    // the entries and hold spaces, a tab with a carriage return, or nothing; none of them may
    // count as one of the two entries. JulDays comes last in the block, so the rows must be
    // accepted before the number of fix points is known.
    TableRead read(
        "[landuse_table]\n2 entries\n   \n\t\r\n" + line + "\n\n" +
        block("VariableDayCount", kCurveItems + std::vector<std::string>{"JulDays = 1 120 240 366;"}, false) + "\n");
    ASSERT_EQ(read.code, 0) << read.file.console();
    EXPECT_EQ(read.table[1].getCode(), 5);
    EXPECT_EQ(read.table[2].getCode(), 3);
    EXPECT_EQ(read.table[2].getMethod(), kVariableDayCount);
}

TEST(LanduseTable, BlockItemsLeftOutGetTheirDefaults) {
    TableRead read(section(
        {block("VariableDayCount", std::vector<std::string>{"JulDays = 1 120 240 366;"} + kCurveItems, false)}));
    ASSERT_EQ(read.code, 0) << read.file.console();
    const LanduseEntry& e = read.table[1];
    // Five slots here, while the line form gives 14: in a block this resistance belongs to the fix
    // points, not to the months.
    EXPECT_EQ(e.values().rs_interception, std::vector<double>(5, 20.0));
    EXPECT_EQ(e.values().rs_evaporation, std::vector<double>(5, 200.0));
    EXPECT_EQ(e.values().SR_StemDiameter, std::vector<double>(5, 0.01));
    EXPECT_EQ(e.values().SR_ResidCovrg, std::vector<double>(5, 0.01));
    EXPECT_EQ(e.values().nFactor, std::vector<double>(5, -9999.9));
    // Coefficients are stored from slot 1 and slot 0 stays 0. They are no yearly row, so the last
    // value is not wrapped to the front.
    EXPECT_EQ(e.values().SR_rough_coeff2, (std::vector<double>{0, 0.0198, 0.712, 0.142}));
    // Starts at -1 so that the 0 checked below must have been set by the call.
    int tillageCount = -1;
    const std::vector<int>* tillage = nullptr;
    e.getSoilTillage(tillageCount, tillage);
    EXPECT_EQ(tillageCount, 0);
    // Without tillage days the vector still has one element, -9999, so the count and not the
    // vector's size tells whether there are days.
    EXPECT_EQ(*tillage, std::vector<int>{-9999});
    EXPECT_EQ(e.getInternalParameterText(), "11111111");
    // Eight switches set to 1 give 128+64+32+16+8+4+2+1 = 255.
    EXPECT_EQ(e.getInternalParameterMask(), 255);
    EXPECT_EQ(e.getEtpHamonFactor(), 1.0);
    EXPECT_EQ(e.getIntercepCap(), -1.0);
    EXPECT_EQ(e.getLimitReduWet(), 0.0);
    EXPECT_EQ(e.getSrCultivation(), 3);
    EXPECT_EQ(e.getSrCropDistX(), 0.3);
    EXPECT_EQ(e.getSrKST(), 10.0);
    EXPECT_EQ(e.getSrCWR(), 1.5);
    EXPECT_EQ(e.getNfFreezing(), -9999.9);
    EXPECT_EQ(e.getStartVegetationPeriodForBalance(), 0);
    EXPECT_EQ(e.getStopVegetationPeriodForBalance(), 0);
    EXPECT_EQ(e.getJDVegetationResetForBalance(), -1);
    EXPECT_EQ(e.getDefaultPhenologyStart(), -1);
    // These defaults are taken silently, unlike the missing DP2 offsets, which are announced.
    EXPECT_EQ(read.file.console(), "");
}

TEST(LanduseTable, ReadsOptionalBlockItems) {
    const std::vector<std::string> base = std::vector<std::string>{"JulDays = 1 120 240 366;"} + kCurveItems;
    struct Case {
        std::vector<std::string> items;
        std::function<void(const LanduseEntry&)> check;
    };
    // Each case adds its items to a complete block. The first item also labels the trace, so a
    // case needs at least one.
    const Case cases[] = {
        {{"useInternalParameters = 01100000;"},
         [](const LanduseEntry& e) {
             // The leftmost switch is the highest bit: 01100000 sets 64 and 32, which makes 96.
             // Shorter texts are filled with zeros on the right, so 011 and 0110 in the next cases
             // also give 96, not 3 or 6.
             EXPECT_EQ(e.getInternalParameterMask(), 96);
             // The call returns those of the asked bits that are set, not a yes or no. Root depth
             // is on and LAI is off, so only the root depth bit comes back.
             EXPECT_EQ(e.testInternalParameter(kInternalRootDepth | kInternalLAI), kInternalRootDepth);
         }},
        {{"useInternalParameters = 011;"}, [](const LanduseEntry& e) { EXPECT_EQ(e.getInternalParameterMask(), 96); }},
        {{"useInternalParameters =   0110;"},
         [](const LanduseEntry& e) {
             EXPECT_EQ(e.getInternalParameterMask(), 96);
             // The text is kept as written, without the blanks before it and without the zeros
             // that fill up the mask.
             EXPECT_EQ(e.getInternalParameterText(), "0110");
         }},
        {{"SR_cultivation = nonconserving;"}, [](const LanduseEntry& e) { EXPECT_EQ(e.getSrCultivation(), 2); }},
        {{"SR_cultivation = conserving;"}, [](const LanduseEntry& e) { EXPECT_EQ(e.getSrCultivation(), 1); }},
        {{"SoilTillage = 100, 250;"},
         [](const LanduseEntry& e) {
             EXPECT_EQ(e.values().soilTillageCount, 2);
             // The two days wrap like fix points: slot 0 is the last day minus 366, so 250 gives
             // -116. The count stays 2, without the extra slot.
             EXPECT_EQ(e.values().SoilTillage, (std::vector<int>{-116, 100, 250}));
         }},
        {{"rs_interception = 30 30 40 30;", "rs_evaporation = 100,100,150,100;", "n-factor = 0.5 0.6 0.7 0.8;"},
         [](const LanduseEntry& e) {
             EXPECT_EQ(e.values().rs_interception, (std::vector<double>{30, 30, 30, 40, 30}));
             EXPECT_EQ(e.values().rs_evaporation, (std::vector<double>{100, 100, 100, 150, 100}));
             EXPECT_EQ(e.values().nFactor, (std::vector<double>{0.8, 0.5, 0.6, 0.7, 0.8}));
         }},
        {{"SR_rough_coeff1 = 0.1 0.2 0.3;", "SR_CropDistY = 0.5;", "nf_thawing = 0.7;"},
         [](const LanduseEntry& e) {
             double a = 0, b = 0, c = 0;
             e.getSrRoughCoeff1(a, b, c);
             EXPECT_EQ(a, 0.1);
             EXPECT_EQ(c, 0.3);
             EXPECT_EQ(e.getSrCropDistY(), 0.5);
             EXPECT_EQ(e.getNfThawing(), 0.7);
         }},
        {{"ETPHamonFactor = 1.2;", "IntercepCap = 0.35;", "LimitReduWet = 0.5;", "StressFactorDynPhen = 2;",
          "StartVegetationPeriodForBalance = 2;", "StopVegetationPeriodForBalance = 3;",
          "JDVegetationResetForBalance = 60;", "JDVegetationWriteForBalance = 300;"},
         [](const LanduseEntry& e) {
             EXPECT_EQ(e.getEtpHamonFactor(), 1.2);
             EXPECT_EQ(e.getIntercepCap(), 0.35);
             EXPECT_EQ(e.getLimitReduWet(), 0.5);
             EXPECT_EQ(e.getStressFactorDynPhen(), 2.0);
             EXPECT_EQ(e.getStartVegetationPeriodForBalance(), 2);
             EXPECT_EQ(e.getStopVegetationPeriodForBalance(), 3);
             EXPECT_EQ(e.getJDVegetationResetForBalance(), 60);
             EXPECT_EQ(e.getJDVegetationWriteForBalance(), 300);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items[0]);
        TableRead read(section({block("VariableDayCount", base + c.items, false)}));
        ASSERT_EQ(read.code, 0) << read.file.console();
        c.check(read.table[1]);
    }
}

TEST(LanduseTable, MissingDormancyOffsetsAreAnnouncedWithTheirDefaults) {
    const std::vector<std::string> items =
        std::vector<std::string>{"JulDays = 1 90 -1 366;"} + kDp1Items +
        std::vector<std::string>{"DP2_t0_dorm = 300;", "DP2_t1_dorm = 20;", "DP2_T_Bf = 5;",
                                 "DP2_T_Bc = 3;",      "DP2_Par_a = 500;",  "DP2_Par_b = -0.02;"} +
        kCurveItems;
    // Both DP2 offsets are left out while the other DP2 keys are present, so the read succeeds and
    // takes -3.4 and 12. The defaults shift the phenology result without stopping the run, so the
    // user must see one INFO entry for each.
    TableRead read(section({block("DynamicPhenology_2", items, false)}));
    ASSERT_EQ(read.code, 0) << read.file.console();
    EXPECT_EQ(read.table[1].getDp2Offset1(), -3.4);
    EXPECT_EQ(read.table[1].getDp2Offset2(), 12.0);
    EXPECT_EQ(read.file.console(),
              shownEntries({"INFO: parameter \"DP2_Offset_1\" not found for land use 3; Using default of -3.4",
                            "INFO: parameter \"DP2_Offset_2\" not found for land use 3; Using default of 12"}));
}

TEST(LanduseTable, EntryZeroHoldsTheCountAndTheTableWideBalanceDays) {
    const std::string lineEntry =
        "5 forest 0.15 70 70 70 70 70 70 70 70 70 70 70 70 1 120 240 366 4 6 6 4 1 1 1 1 1 1 1 1 1 1 1 1";
    // Builds a block whose only variable parts are its head and its balance days; an empty list
    // leaves both days to the table-wide handling.
    const auto blockWith = [](const std::string& head, const std::vector<std::string>& days) {
        return block("VariableDayCount", std::vector<std::string>{"JulDays = 1 120 240 366;"} + days + kCurveItems,
                     true, head);
    };
    // Cutting the first two characters, "5 ", and putting "6 " in front gives a second entry with
    // its own code, since a repeated code ends the run.
    TableRead lineOnly(section({lineEntry, "6 " + lineEntry.substr(2)}));
    ASSERT_EQ(lineOnly.code, 0) << lineOnly.file.console();
    EXPECT_EQ(lineOnly.table[0].getCode(), 2);
    // No line entry can carry balance days, so the table-wide values fall back to the whole year,
    // 1 to 365.
    EXPECT_EQ(lineOnly.table[0].getJDVegetationResetForBalance(), 1);
    EXPECT_EQ(lineOnly.table[0].getJDVegetationWriteForBalance(), 365);

    TableRead mixed(
        section({blockWith("3 meadow", {}),
                 blockWith("4 field", {"JDVegetationResetForBalance = 60;", "JDVegetationWriteForBalance = 300;"}),
                 blockWith("7 pasture", {"JDVegetationResetForBalance = 90;", "JDVegetationWriteForBalance = 330;"})}));
    ASSERT_EQ(mixed.code, 0) << mixed.file.console();
    EXPECT_EQ(mixed.table[0].getCode(), 3);
    // The first block gives no days, the second 60 and 300, the third 90 and 330. Entry 0 takes
    // those of the second, so a block without days does not claim the place and the last block
    // does not overwrite it.
    EXPECT_EQ(mixed.table[0].getJDVegetationResetForBalance(), 60);
    EXPECT_EQ(mixed.table[0].getJDVegetationWriteForBalance(), 300);
    EXPECT_EQ(mixed.table[3].getCode(), 7);

    // A count of 0 is valid: the read succeeds, and entry 0 still exists to report it.
    TableRead empty(section({}));
    ASSERT_EQ(empty.code, 0);
    EXPECT_EQ(empty.table[0].getCode(), 0);
}

TEST(LanduseTable, BadEntriesEndTheRunWithOneClearEntry) {
    const std::vector<std::string> vdc = std::vector<std::string>{"JulDays = 1 120 240 366;"} + kCurveItems;
    // The key is matched at the start of the item together with the blank after it, so a key that
    // merely begins with the same letters stays. The list is taken by value and the shared base is
    // left alone.
    const auto without = [](std::vector<std::string> items, const std::string& key) {
        std::vector<std::string> kept;
        for (const std::string& item : items)
            if (item.rfind(key + " ", 0) != 0) kept.push_back(item);
        return kept;
    };
    // Swaps the whole item, key included, and keeps its place in the block. If the key is not
    // present the list comes back unchanged, and the case would then test a valid block.
    const auto replaced = [](std::vector<std::string> items, const std::string& key, const std::string& by) {
        for (std::string& item : items)
            if (item.rfind(key + " ", 0) == 0) item = by;
        return items;
    };
    const std::string line = "5 forest 0.15 70 70 70 70 70 70 70 70 70 70 70 70 1 120 240 366 4 6 6 4 1 1 1 1";
    // None of these days is negative, so DynamicPhenology_1 finds no marker for the start of the
    // growing season.
    const std::vector<std::string> dp1 = std::vector<std::string>{"JulDays = 1 90 30 366;"} + kDp1Items + kCurveItems;
    const std::vector<std::string> dp3 =
        std::vector<std::string>{"ForcingThreshold = 0 150 300 0;", "DP1_t1_dorm = 32;", "DP1_T_Bf = 4.5;",
                                 "JDReset_TStart = 330;", "maxStartJDforDP1 = 160;"} +
        kCurveItems;
    // Block failure entry of the block made from these items (the text from its "{" on).
    const auto failure = [](const std::string& blockText) {
        // The reader repeats the block from its brace on, without the head, so code 3 is written
        // out here and the helper fits only blocks with the head "3 meadow". The text must contain
        // a "{", or substr throws.
        return "FATAL: landuse table code 3: some values could not be read\n" + blockText.substr(blockText.find('{')) +
               "\n";
    };
    // The fatal entries come first, in order, and the block failure last. With blockFailure false
    // the listed entry is the whole output, because it already quotes the text it is about.
    struct Case {
        const char* what;
        std::string entry;
        std::vector<std::string> fatal;  // before the block failure entry
        bool blockFailure;
        int code;
    };
    const std::string missingRootDist = block("VariableDayCount", without(vdc, "RootDist"), false);
    const std::string dp1NoMarker = block("DynamicPhenology_1", dp1, false);
    // The days still lack a marker, yet only the missing F* is expected: the marker is not
    // reported on top of a missing key.
    const std::string dp1NoFStar = block("DynamicPhenology_1", without(dp1, "F*"), false);
    // DynamicPhenology_2 is the method that getMethod reports as 4, hence the case label. Both
    // offsets are absent too, but no INFO entry for them is expected in the output of this failed
    // block.
    const std::string dp2NoParB =
        block("DynamicPhenology_2",
              std::vector<std::string>{"JulDays = 1 90 -1 366;"} + kDp1Items +
                  std::vector<std::string>{"DP2_t0_dorm = 300;", "DP2_t1_dorm = 20;", "DP2_T_Bf = 5;", "DP2_T_Bc = 3;",
                                           "DP2_Par_a = 500;"} +
                  kCurveItems,
              false);
    // A day key of a phenology method takes whole numbers only.
    const std::string dp2HalfDay =
        block("DynamicPhenology_2",
              std::vector<std::string>{"JulDays = 1 90 -1 366;"} + kDp1Items +
                  std::vector<std::string>{"DP2_t0_dorm = 300.5;", "DP2_t1_dorm = 20;", "DP2_T_Bf = 5;",
                                           "DP2_T_Bc = 3;", "DP2_Par_a = 500;", "DP2_Par_b = -5;"} +
                  kCurveItems,
              false);
    // The dp3 items hold no JulDays, so this case and the next can each break one end of the year:
    // first day 2 instead of 1, then last day 365 instead of 366.
    const std::string dp3First =
        block("DynamicPhenology_3", std::vector<std::string>{"JulDays = 2 100 200 366;"} + dp3, false);
    const std::string dp3Last =
        block("DynamicPhenology_3", std::vector<std::string>{"JulDays = 1 100 200 365;"} + dp3, false);
    const std::string textNumber = block("VariableDayCount", replaced(vdc, "TReduWet", "TReduWet = wet;"), false);
    // Days are whole numbers, so 120.5 must be refused and not cut to 120.
    const std::string halfDay =
        block("VariableDayCount", replaced(vdc, "JulDays", "JulDays = 1 120.5 240 366;"), false);
    // A row needs exactly one value per fix point. Three values for four days are too few and get
    // the plain message; the hint about decimal commas is expected only when there are too many,
    // as with 0,02 0,03 0,2 0,2, which reads as eight values.
    const std::string shortRow = block("VariableDayCount", replaced(vdc, "LAI", "LAI = 1, 3, 3;"), false);
    // A decimal comma splits every value of a row in two: twelve numbers
    // for six fix points, of which the first six were kept.
    const std::string commaRow = block("VariableDayCount", replaced(vdc, "Z0", "Z0 = 0,02 0,03 0,2 0,2;"), false);
    // Coefficient rows have a fixed length of three, whatever the number of fix points, so four
    // values fail even though the block has four days.
    const std::string longCoefficients =
        block("VariableDayCount", vdc + std::vector<std::string>{"SR_rough_coeff1 = 0 0.02 0.7 0.1;"}, false);
    const std::string wordInRow = block("VariableDayCount", replaced(vdc, "VCF", "VCF = 0.5 0.9 high 0.5;"), false);
    const std::string badCultivation =
        block("VariableDayCount", vdc + std::vector<std::string>{"SR_cultivation = none;"}, false);
    // The text has neither 0 nor 1, and no message of its own is expected, only the block failure
    // that quotes the block.
    const std::string noSwitches =
        block("VariableDayCount", vdc + std::vector<std::string>{"useInternalParameters = yes;"}, false);
    // AltDep is the last item, so nothing but the closing brace follows the missing semicolon; the
    // item must not be accepted just because the block ends there.
    const std::string unterminated =
        block("VariableDayCount", replaced(vdc, "AltDep", "AltDep = 0.01 0.01 -0.01 -0.01"), false);
    // Fails on the code itself, before there is a valid number to name, so the message gives the
    // entry's position, 1, instead.
    const std::string halfCode = block("VariableDayCount", vdc, false, "3.5 meadow");
    const std::string unclosed = "3 meadow { method = VariableDayCount;\n  RootDist = 1.5;";
    const Case cases[] = {
        {"required key missing", missingRootDist, {"FATAL: parameter \"RootDist\" not found for land use 3"}, true, 29},
        {"phenology entry without a negative JulDays marker",
         dp1NoMarker,
         {"FATAL: land use 3 (meadow) needs a negative JulDays value among its fix points 1 to 3 to mark the start "
          "of the growing season"},
         true,
         29},
        {"phenology key missing", dp1NoFStar, {"FATAL: parameter \"F*\" not found for land use 3"}, true, 29},
        {"method-4 key missing", dp2NoParB, {"FATAL: parameter \"DP2_Par_b\" not found for land use 3"}, true, 29},
        {"phenology day not whole",
         dp2HalfDay,
         {"FATAL: parameter \"DP2_t0_dorm\" of land use 3 holds \"300.5\", which is not a whole number; accepted: "
          "-2147483648..2147483647 [d]"},
         true,
         29},
        {"first day of DynamicPhenology_3",
         dp3First,
         {"FATAL: Error in Landuse Table (Code: 3): for Method DynamicPhenology_3 the first sample day (JulDay) must "
          "be 1 and not 2"},
         true,
         29},
        {"last day of DynamicPhenology_3",
         dp3Last,
         {"FATAL: Error in Landuse Table (Code: 3): for Method DynamicPhenology_3 the last sample day (JulDay) must "
          "be 366 and not 365"},
         true,
         29},
        {"number key holding text",
         textNumber,
         {"FATAL: parameter \"TReduWet\" of land use 3 holds \"wet\", which is not a number; accepted: 0..1 [1/1]"},
         true,
         29},
        {"fix-point day not whole",
         halfDay,
         {"FATAL: parameter \"JulDays\" of land use 3 holds \"120.5\", which is not a whole number; accepted: "
          "-366..366 [d]"},
         true,
         29},
        {"row shorter than the fix points",
         shortRow,
         {"FATAL: parameter \"LAI\" of land use 3 has 3 values for 4 fix points"},
         true,
         29},
        {"row with decimal commas",
         commaRow,
         {"FATAL: parameter \"Z0\" of land use 3 has 8 values for 4 fix points (\",\" separates values: write "
          "decimals with a point)"},
         true,
         29},
        {"roughness coefficients beyond three",
         longCoefficients,
         {"FATAL: parameter \"SR_rough_coeff1\" of land use 3 has 4 values for 3 coefficients (\",\" separates "
          "values: write decimals with a point)"},
         true,
         29},
        {"word in a row",
         wordInRow,
         {"FATAL: parameter \"VCF\" of land use 3 holds \"high\", which is not a number; accepted: -1e+18..1e+18 "
          "[1/1]"},
         true,
         29},
        {"invalid cultivation",
         badCultivation,
         {"FATAL: no valid value for parameter \"SR_cultivation\" for land use 3"},
         true,
         29},
        {"switches without 0 or 1", noSwitches, {}, true, 29},
        {"item without its semicolon", unterminated, {}, true, 29},
        {"block code not whole",
         halfCode,
         {"FATAL: landuse table entry 1: code \"3.5\" is not a whole number\n" + halfCode + "\n"},
         false,
         29},
        {"line code not whole",
         "5a forest 0.15",
         {"FATAL: landuse table entry 1: code \"5a\" is not a whole number\n5a forest 0.15"},
         false,
         29},
        {"line too short", line, {"FATAL: landuse table code 5: some values could not be read\n" + line}, false, 29},
        {"method word on the next line",
         "3 meadow {\n method = VariableDayCount; }",
         {"FATAL: landuse table code 3: some values could not be read\n3 meadow {"},
         false,
         29},
        {"block not closed",
         unclosed,
         {"FATAL: landuse table entry 1: the block is not closed by \"}\" before the end of the file\n" + unclosed +
          "\n"},
         false,
         29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The unclosed block must reach the end of the file.
        const std::string content = c.entry == unclosed ? "[landuse_table]\n1\n" + unclosed + "\n" : section({c.entry});
        TableRead read(content);
        EXPECT_EQ(read.code, c.code);
        std::string expected;
        for (const std::string& fatal : c.fatal) expected += shownEntries({fatal});
        if (c.blockFailure) expected += shownEntries({failure(c.entry)});
        // Compares the complete console text, so an additional, missing or reordered message fails
        // the case as well.
        EXPECT_EQ(read.file.console(), expected);
        // Console output alone is not enough: the diagnostics file must hold an entry of level 0
        // too.
        EXPECT_NE(read.file.diag.file().find("<line level=\"0\""), std::string::npos);
    }
}

TEST(LanduseTable, SectionProblemsEndTheRun) {
    struct Case {
        const char* what;
        std::string content;
        std::string shown;
        int code;
    };
    const std::string line =
        "5 forest 0.15 70 70 70 70 70 70 70 70 70 70 70 70 1 120 240 366 4 6 6 4 1 1 1 1 1 1 1 1 1 1 1 1";
    // Shares code 5 with the line entry but has another name and form, so the duplicate check has
    // to work across both forms, and the message can name both.
    const std::string meadow =
        block("VariableDayCount", kCurveItems + std::vector<std::string>{"JulDays = 1 120 240 366;"}, true, "5 meadow");
    // Two cases differ only in where the shortage is noticed. With a count of 2, the entry and the
    // blank line after it make two lines, so the read starts and runs out of entries. With
    // 2147483647 announced and one line left, the count is refused by comparison with the lines
    // that follow. A missing section ends with 17, the other problems with 29.
    const Case cases[] = {
        {"code given twice (line, then block)", "[landuse_table]\n2\n" + line + "\n" + meadow + "\n",
         "landuse table: land use code 5 is given twice (forest and meadow)\n", 29},
        {"section missing", "[soil_table]\n1\n", "error in control file, [landuse_table]; (EOF)not found!\n", 17},
        {"fewer entries than counted", "[landuse_table]\n2\n" + line + "\n\n",
         "landuse table: only 1 of 2 entries found before the end of the file\n", 29},
        {"more entries counted than lines follow", "[landuse_table]\n2147483647\n" + line + "\n",
         "landuse table: 2147483647 entries announced, but only 1 lines follow in the control file\n", 29},
        {"negative count", "[landuse_table]\n-1\n", "landuse table: negative number of entries -1\n", 29},
    };
    // Each of these reads throws, so table stays null and only the code and the console are looked
    // at.
    for (const Case& c : cases) {
        TableRead read(c.content);
        EXPECT_EQ(read.code, c.code) << c.what;
        EXPECT_EQ(read.file.console(), c.shown) << c.what;
    }
}
