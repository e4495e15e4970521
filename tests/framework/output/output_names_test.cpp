/*
 * Checks how names of output files are built from a base name. The stem runs up to the first dot
 * after the last directory separator, and either a fixed ending or the date, the hour and a
 * counter follows it. The endings that depend on an aggregation code or a vegetation period come
 * from functions of their own and are checked here as plain strings, without a stem.
 */
#include "framework/output/output_names.h"

#include <gtest/gtest.h>
#include <string>

TEST(OutputNames, StemDirectoryAndEnding) {
    struct Case {
        const char* base;
        const char* expected;  // with the ending ".sum"
    };
    const Case cases[] = {
        {"temper.grd", "temper.sum"},
        {"runoff", "runoff.sum"},                              // no dot: the whole name is the stem
        {".runoff.grd", ".runoff.grd.sum"},                    // a leading dot: the whole name too
        {"temp.2020.grd", "temp.sum"},                         // the first dot ends the stem
        {"res\\out.d\\temper.grd", "res\\out.d\\temper.sum"},  // dots of directories do not count
        {"res/out.d/temper.grd", "res/out.d/temper.sum"},
        {"C:/res\\temper", "C:/res\\temper.sum"},
        {"res/.hidden", "res/.hidden.sum"},
        {"", ".sum"},
    };
    for (const Case& c : cases) EXPECT_EQ(outputName(c.base, ".sum"), c.expected) << c.base;
}

TEST(OutputNames, DatedNamesAndSameHourCounter) {
    EXPECT_EQ(datedOutputName("temper.grd", StepDate{2020, 1, 15, 12}, 0), "temper_20200115.012");
    // A counter above 0 adds an underscore and three digits, so a second name for the same hour
    // differs from the first; a counter of 0 adds nothing.
    EXPECT_EQ(datedOutputName("temper.grd", StepDate{2020, 1, 15, 12}, 1), "temper_20200115.012_001");
    EXPECT_EQ(datedOutputName("temper.grd", StepDate{2020, 1, 15, 12}, 12), "temper_20200115.012_012");
    EXPECT_EQ(datedOutputName("runoff", StepDate{1984, 12, 31, 24}, 0), "runoff_19841231.024");
    EXPECT_EQ(datedOutputName(".runoff.grd", StepDate{2020, 1, 15, 12}, 0), ".runoff.grd_20200115.012");
    EXPECT_EQ(datedOutputName("out/firnstack.stk", StepDate{2020, 1, 15, 12}, 0), "out/firnstack_20200115.012");
    // Stems that share their first letters stay apart.
    EXPECT_NE(datedOutputName("firnstack.stk", StepDate{2020, 1, 15, 0}, 0),
              datedOutputName("firnlayer.stk", StepDate{2020, 1, 15, 0}, 0));
}

TEST(OutputNames, AggregationAndVegetationEndings) {
    struct Case {
        int aggregation;
        int year, month, day;
        const char* ending;
    };
    // Codes 5 to 8 repeat the date patterns of 1 to 4 with "mit" for "sum" and "m" for "s". Code 4
    // on 2020-01-15 gives "_2001.15s": two digits each of year and month, then the day. Codes 0
    // and 9 lie outside 1 to 8 and give an empty ending.
    const Case cases[] = {
        {1, 2020, 1, 15, ".sum"},         {5, 2020, 1, 15, ".mit"},       {2, 2020, 12, 31, "_2000.sum"},
        {6, 2020, 12, 31, "_2000.mit"},   {2, 2007, 12, 31, "_0700.sum"}, {3, 2020, 2, 29, "_202002.sum"},
        {7, 1984, 11, 30, "_198411.mit"}, {4, 2020, 1, 15, "_2001.15s"},  {8, 2020, 1, 15, "_2001.15m"},
        {8, 1999, 3, 5, "_9903.05m"},     {9, 2020, 1, 15, ""},           {0, 2020, 1, 15, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(aggregationEnding(c.aggregation, c.year, c.month, c.day), c.ending) << c.aggregation;
    EXPECT_EQ(vegetationPeriodEnding(1, 2020), "_0020_vegper.sum");
    EXPECT_EQ(vegetationPeriodEnding(2, 2020), "_0020_vegper.mit");
    EXPECT_EQ(vegetationPeriodEnding(3, 1984), "_0084_vegper.sum");
}
