// Point output and data assimilation in a run of the toy catchment by the
// korvo executable: hourly steps 0, 1 and 2 h of 1 January 2001. The data
// assimilation replaces the grid "infiltration_factor" (1.5 everywhere) at
// 1 h, early in that step, and the point output, late in every step, shows
// the grid's value at two catchment cells.
#include <gtest/gtest.h>
#include <string>

#include "framework/toy_run.h"
#include "support/korvo_process.h"
#include "support/test_files.h"

TEST(OutputRun, AssimilatedGridShowsInThePointOutputFromItsStep) {
    korvo_test::TempDir dir;
    korvo_test::copyToyRunInput(dir.path());
    std::filesystem::create_directory(dir.file("output"));
    dir.write("input/factor_list.txt",
              "infiltration factor\nYYYY MM DD HH 0\nYYYY MM DD HH 0\nYYYY MM DD HH 0\nYYYY MM DD HH grid\n"
              "2001 1 1 1 factor.asc\n");
    std::string grid = "ncols 6\nnrows 5\nxllcorner 1000\nyllcorner 2000\ncellsize 100\nnodata_value -9999\n";
    for (int r = 0; r < 5; ++r) grid += "2.5 2.5 2.5 2.5 2.5 2.5\n";
    dir.write("input/factor.asc", grid);
    const std::string sections =
        "[special_output]\n1\n60\nnumfiles = 1;\n"
        "file {\n header = infiltration_factor;\n filename = points.txt;\n"
        " entity { ID = infiltration_factor; Symbol = F; Xcoords = 1150 1450; Ycoords = 2350 2150; }\n}\n"
        "[data_assimilation]\n1\n60\n1\n"
        "grid {\n grid-ID = infiltration_factor;\n listfilename = input/factor_list.txt;\n}\n";
    dir.write("toy.ctl", korvo_test::toyRunControlText() + "\n" + sections);

    const korvo_test::Outcome run = korvo_test::runKorvo(dir.path(), "toy.ctl");
    ASSERT_EQ(run.status, 0) << run.console;
    EXPECT_EQ(korvo_test::readFile(dir.file("output/points.txt")),
              "YY\tMM\tDD\tHH\tF/2/2\tF/5/4\n"
              "infiltration_factor\n"
              "YY\tMM\tDD\tHH\tF/1150/2350\tF/1450/2150\n"
              "2001\t1\t1\t0\t1.5\t1.5\n"
              "2001\t1\t1\t1\t2.5\t2.5\n"
              "2001\t1\t1\t2\t2.5\t2.5\n");
}
