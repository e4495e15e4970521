// The pieces every submodel uses: the grid it owns, a section read as rows,
// the "[lake_model]" section and the buffered table writer.
#include <gtest/gtest.h>
#include <string>

#include "framework/grids/grid_registry.h"
#include "framework/hydrology/lake_model_section.h"
#include "framework/output/buffered_table_writer.h"
#include "framework/run/owned_grid.h"
#include "framework/run/part_services.h"
#include "framework/text/control_file_cursor.h"
#include "framework/text/section_rows.h"
#include "framework_test_support.h"
#include "support/test_files.h"

namespace {

// The services of a part on a 2 x 3 grid with its own grid table, and its
// cursor on the control file `controlFileName`; no part behind them.
struct PartOnTable {
    // Members are built in the order of their declaration, so diag must precede memory, and memory
    // must precede services and cursor. The body then sets a grid of 2 rows and 3 columns whose
    // nodata value is -9999.
    PartOnTable()
        : memory(diag.stream()), services(memory), cursor(memory.diagnostics, memory.moduleName, controlFileName) {
        memory.moduleName = "soil_model";
        services.run.gridRegistry = &table;
        services.run.ncols = 3;
        services.run.nrows = 2;
        services.run.nodata = -9999.0;
    }
    CapturedDiagnostics diag;
    GridRegistry table;
    GridMemory memory;
    PartServices services;
    // Declared before cursor, whose constructor takes it. It is still empty at that point;
    // LakeFixture assigns the name afterwards.
    std::string controlFileName;
    ControlFileCursor cursor;
};

}  // namespace

TEST(OwnedGrid, RegistersAtFreeEntriesAndReleasesThem) {
    PartOnTable t;
    t.table.entry(1).gridName = "zones";  // taken
    {
        // The inner block ends the life of both grids while the table still exists, so the check
        // after it sees what the destructor did.
        OwnedGrid a, b;
        a.create(t.services, "saturation_deficite", "sd.asc", 1, 7.5);
        b.create(t.services, "interflow", "qi.asc", 0, -9999.0);
        // Entry 1 is taken, so the search hands out 2 and then 3.
        EXPECT_EQ(a.index(), 2);
        EXPECT_EQ(b.index(), 3);
        EXPECT_EQ(t.table.entry(2).gridName, "saturation_deficite");
        EXPECT_EQ(t.table.entry(2).grid, a.get());
        EXPECT_EQ(t.table.entry(2).fileName, "sd.asc");
        EXPECT_EQ(t.table.entry(2).lastRow, 2);
        // Rows and columns count from 1, so [2][3] is the last cell of the 2 x 3 grid. It holds
        // the fill value passed to create.
        EXPECT_EQ(a[2][3], 7.5);
        EXPECT_EQ(b[1][1], -9999.0);
        a.release();
        EXPECT_TRUE(t.table.entry(2).gridName.empty());
        EXPECT_EQ(a.get(), nullptr);
        a.release();  // a second release does nothing
    }
    EXPECT_TRUE(t.table.entry(3).gridName.empty());  // the destructor released b
}

TEST(OwnedGrid, FullTableEndsTheRunWithCode12) {
    PartOnTable t;
    // The loop includes kLastSearchedGridIndex itself; one entry left free within the searched
    // range would let create succeed.
    for (int i = 1; i <= kLastSearchedGridIndex; ++i) t.table.entry(i).gridName = "taken";
    OwnedGrid grid;
    EXPECT_EQ(thrownCode([&] { grid.create(t.services, "x", "x", 0, 0.0); }), 12);
    EXPECT_NE(t.diag.console().find("no free grid left in memory at position 1000"), std::string::npos);
    // A failed create leaves the owner empty, so its destructor has no grid to give back.
    EXPECT_EQ(grid.get(), nullptr);
}

TEST(OwnedGrid, ReadsItsGridFromAFile) {
    PartOnTable t;
    korvo_test::TempDir dir;
    t.services.run.output.InitialStateDirectory = dir.path() + "/";
    t.services.run.cellsize = 1.0;
    dir.write("sd.asc",
              "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n"
              "1 2 3\n4 5 -9999\n");
    OwnedGrid grid;
    grid.read(t.services, "saturation_deficite", "sd.asc", 0);
    // The first data line of the file becomes row 1, so [1][2] is its second number. The nodata
    // cell in the last line is kept as -9999.
    EXPECT_EQ(grid[1][2], 2.0);
    EXPECT_EQ(grid[2][3], -9999.0);
    EXPECT_EQ(t.table.entry(grid.index()).gridName, "saturation_deficite");
    OwnedGrid missing;
    // A file that cannot be found ends with 21, distinct from the 22 used for a file whose values
    // are refused.
    EXPECT_EQ(thrownCode([&] { missing.read(t.services, "x", "missing.asc", 0); }), 21);
}

// A state grid holds finite numbers within +-1e18 and nodata; a storage read
// as an amount nothing below 0. Anything else ends the start with 22 and
// frees the grid read, registering nothing.
TEST(OwnedGrid, RefusesStatesThatCannotBe) {
    struct Case {
        const char* what;
        const char* rows;
        // The kind decides the range: the same rows with -0.5 pass as Number and fail as Amount.
        // ShareOrDeficit drops the lower limit of Share to -1e18 but keeps the upper limit of 1,
        // so -3 passes and 1.5 does not.
        OwnedGrid::StateKind kind;
        std::string entry;  // empty: read
    };
    // The expected messages name the row and column of the offending cell, counted from 1: 1e308
    // is the second number of the second line, hence row 2 and col 2. The -9999 cells pass even
    // for Amount and Share, although they lie below 0, because nodata is exempt from the range.
    const Case cases[] = {
        {"1e308", "1 2 3\n4 1e308 -9999\n", OwnedGrid::StateKind::Number,
         "s.asc: the state grid snow_age holds 1e+308 at row 2 and col 2 (a finite number from -1e+18 to 1e+18, or "
         "the nodata value -9999)"},
        {"negative storage", "1 -0.5 3\n4 5 -9999\n", OwnedGrid::StateKind::Amount,
         "s.asc: the state grid snow_age holds -0.5 at row 1 and col 2 (an amount from 0 to 1e+18, or the nodata "
         "value -9999)"},
        {"negative deficit", "1 -0.5 3\n4 5 -9999\n", OwnedGrid::StateKind::Number, ""},
        {"storage of 0 and nodata", "0 0 0\n4 5 -9999\n", OwnedGrid::StateKind::Amount, ""},
        // A relative moisture is a share of its capacity.
        {"share of 0 to 1", "0 0.5 1\n1 0 -9999\n", OwnedGrid::StateKind::Share, ""},
        {"share above 1", "0 0.5 1\n1 6e5 -9999\n", OwnedGrid::StateKind::Share,
         "s.asc: the state grid snow_age holds 600000 at row 2 and col 2 (a share from 0 to 1 [-], or the nodata "
         "value -9999)"},
        {"share below 0", "0 -0.1 1\n1 0 -9999\n", OwnedGrid::StateKind::Share,
         "s.asc: the state grid snow_age holds -0.1 at row 1 and col 2 (a share from 0 to 1 [-]"},
        {"share driven below 0", "0 -3 1\n1 0 -9999\n", OwnedGrid::StateKind::ShareOrDeficit, ""},
        {"share driven below 0, above 1", "0 -3 1\n1 1.5 -9999\n", OwnedGrid::StateKind::ShareOrDeficit,
         "s.asc: the state grid snow_age holds 1.5 at row 2 and col 2 (a share from -1e+18 to 1 [-]"},
    };
    for (const Case& c : cases) {
        // A new fixture for each case keeps the console free of messages from earlier cases, so a
        // text found there belongs to this one.
        PartOnTable t;
        korvo_test::TempDir dir;
        t.services.run.output.InitialStateDirectory = dir.path() + "/";
        t.services.run.cellsize = 1.0;
        dir.write("s.asc",
                  std::string("ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n") + c.rows);
        OwnedGrid grid;
        const int code = thrownCode([&] { grid.read(t.services, "snow_age", "s.asc", 0, false, c.kind); });
        // thrownCode gives -1 when the call ends without an error, which is the expected result
        // for a case with no message.
        EXPECT_EQ(code, c.entry.empty() ? -1 : 22) << c.what << t.diag.console();
        if (!c.entry.empty()) {
            EXPECT_NE(t.diag.console().find(c.entry), std::string::npos) << c.what << t.diag.console();
            EXPECT_EQ(grid.get(), nullptr) << c.what;
        }
    }
}

TEST(SectionRows, ReadsOneAndTwoValueRowsInOrder) {
    // Text after the values a row asks for is a remark and is ignored, as in "sd.asc  name of the
    // grid". The last row shows that a remark is not required.
    InternFileReader r("3\tmethod\nsd.asc  name of the grid\nqd.stat 2001 statistics\n0.25\n");
    int method = 0, code = 0;
    std::string grid, statistic;
    double share = 0.0;
    // Each row has a label for error messages, a format and one target for each conversion. Rows
    // are consumed in list order, one line each, so "%s%d" takes both "qd.stat" and 2001 from the
    // third line. The targets must match the conversions: a string for %s, an int for %d, a double
    // for %lf.
    readSectionRows(r.cursor, {{"Methode fuer ", "%d", &method},
                               {"Name des SD-Grids fuer ", "%s", &grid},
                               {"Name des QDstatfiles fuer ", "%s%d", &statistic, &code},
                               {"Anteil fuer ", "%lf", &share}});
    EXPECT_EQ(method, 3);
    EXPECT_EQ(grid, "sd.asc");
    EXPECT_EQ(statistic, "qd.stat");
    EXPECT_EQ(code, 2001);
    EXPECT_EQ(share, 0.25);
}

TEST(SectionRows, UnreadableRowEndsTheRunWithItsLabel) {
    struct Case {
        const char* text;
        const char* label;
    };
    // The first text fails at once because x is no integer. The second passes the method row and
    // then lacks the number that "%s%d" needs after the name, so the label in the message must be
    // that of the second row.
    for (const Case& c : {Case{"x\n", "Methode fuer "}, Case{"1\nqd.stat\n", "Name des QDstatfiles fuer "}}) {
        InternFileReader r(c.text);
        r.memory.moduleName = "soil_model";
        int method = 0, code = 0;
        std::string statistic;
        EXPECT_EQ(thrownCode([&] {
                      readSectionRows(r.cursor, {{"Methode fuer ", "%d", &method},
                                                 {"Name des QDstatfiles fuer ", "%s%d", &statistic, &code}});
                  }),
                  17)
            << c.text;
        EXPECT_NE(r.console().find(std::string("error in control file, ") + c.label + "; soil_modelnot found!"),
                  std::string::npos)
            << r.console();
    }
}

namespace {

// Services whose control file holds the section and whose grid table may hold "lake_codes".
struct LakeFixture : PartOnTable {
    // The base part is complete before this body runs, so services and memory can be used here.
    // The name must be set before a test reads through the cursor.
    explicit LakeFixture(const std::string& section, bool lakeGrid = true) {
        controlFileName = dir.write("run.ctl.intern", section);
        if (lakeGrid) {
            // Rows 1 to 2 and columns 1 to 3, matching nrows and ncols of the base. The destructor
            // must pass the same bounds when it frees the matrix.
            lakeCodes = memory.matrix(1, 2, 1, 3, 2);
            services.registerGrid(5, "lakes.asc", lakeCodes, nullptr, 0, "lake_codes", 0, 1, 2);
        }
    }
    // Takes the grid out of the table before freeing it, so that entry 5 never points to freed
    // memory. The base and its services are still alive here, since they are destroyed only after
    // this body.
    ~LakeFixture() {
        if (lakeCodes) {
            services.unregisterGrid(5);
            memory.freeMatrix(lakeCodes, 1, 2, 1, 3);
        }
    }
    korvo_test::TempDir dir;
    // Stays null when no lake grid was asked for, which tells the destructor to skip the clean-up.
    Grid lakeCodes = nullptr;
};

}  // namespace

TEST(LakeModelSection, ReadsTheLinesAModelAsksFor) {
    const std::string section = "[lake_model]\n1 switch\n2 method\n0.08 albedo\n0.001 z0\n1 readgrids\n";
    LakeFixture soil(section);
    // The last argument selects which lines beyond the switch are stored. Only kMethod is asked
    // for here, so readGrids keeps 0 although its line in the section holds 1.
    const LakeModelSection forSoil =
        LakeModelSection::read(soil.cursor, soil.services.run.gridRegistry, "[lake_model]", LakeModelSection::kMethod);
    EXPECT_TRUE(forSoil.lakeGridFound);
    EXPECT_EQ(forSoil.lakeSwitch, 1);
    EXPECT_EQ(forSoil.initializationMethod, 2);
    EXPECT_EQ(forSoil.readGrids, 0);
    // The read closes the control file again, leaving the cursor without an open stream.
    EXPECT_FALSE(soil.cursor.stream.is_open());

    LakeFixture routing(section);
    const LakeModelSection forRouting = LakeModelSection::read(routing.cursor, routing.services.run.gridRegistry,
                                                               "[lake_model]", LakeModelSection::kReadGrids);
    EXPECT_EQ(forRouting.initializationMethod, 0);
    // The value comes from the fifth line, so the unrequested lines between the switch and it must
    // still be stepped over.
    EXPECT_EQ(forRouting.readGrids, 1);

    LakeFixture all(section);
    // The selections are bit flags and can be combined. kOpenWater covers two lines, the albedo
    // and the z0.
    const LakeModelSection every = LakeModelSection::read(all.cursor, all.services.run.gridRegistry, "[lake_model]",
                                                          LakeModelSection::kMethod | LakeModelSection::kOpenWater);
    EXPECT_EQ(every.albedoOpenWater, 0.08);
    EXPECT_EQ(every.z0OpenWater, 0.001);
}

TEST(LakeModelSection, SwitchOffOrNoLakeGridReadsNothingMore) {
    // The unreadable line stands where the method would be. With the switch at 0 the read stops
    // before it; otherwise it would end the run with 17, as x does in FailuresEndTheRun.
    LakeFixture off("[lake_model]\n0\nnot a number\n");
    const LakeModelSection lake =
        LakeModelSection::read(off.cursor, off.services.run.gridRegistry, "[lake_model]", LakeModelSection::kMethod);
    EXPECT_EQ(lake.lakeSwitch, 0);

    // Neither the grid nor the section exists. The result is a switched-off model rather than
    // error 17, so a missing grid must be settled before the section is required.
    LakeFixture noGrid("no section at all\n", false);
    const LakeModelSection none = LakeModelSection::read(noGrid.cursor, noGrid.services.run.gridRegistry,
                                                         "[lake_model]", LakeModelSection::kMethod);
    EXPECT_FALSE(none.lakeGridFound);
    EXPECT_EQ(none.lakeSwitch, 0);
    EXPECT_NE(noGrid.diag.console().find("no LAKE-grid was found in soil_model\nLake modelling is switched off for "
                                         "soil_model."),
              std::string::npos);
}

TEST(LakeModelSection, FailuresEndTheRun) {
    // This fixture does have a lake grid, so the section is required and its absence is fatal.
    LakeFixture missing("[soil_model]\n1\n");
    EXPECT_EQ(thrownCode([&] {
                  LakeModelSection::read(missing.cursor, missing.services.run.gridRegistry, "[lake_model]",
                                         LakeModelSection::kMethod);
              }),
              17);
    LakeFixture unreadable("[lake_model]\n1\nx\n");
    EXPECT_EQ(thrownCode([&] {
                  LakeModelSection::read(unreadable.cursor, unreadable.services.run.gridRegistry, "[lake_model]",
                                         LakeModelSection::kMethod);
              }),
              17);
    // Reading accepts any integer as the method. The value is judged only by
    // checkInitializationMethod, which ends the run with 211, so a model that uses the method has
    // to call it after the read.
    for (int method : {0, 3}) {
        LakeFixture t("[lake_model]\n1\n" + std::to_string(method) + "\n");
        const LakeModelSection lake =
            LakeModelSection::read(t.cursor, t.services.run.gridRegistry, "[lake_model]", LakeModelSection::kMethod);
        EXPECT_EQ(thrownCode([&] { lake.checkInitializationMethod(t.memory.diagnostics, "[lake_model]"); }), 211);
        EXPECT_NE(t.diag.file().find("level=\"0\""), std::string::npos) << "written at the FATAL level";
    }
}

TEST(BufferedTableWriter, BuffersRowsAndAppendsThemWithTheFlushEntry) {
    korvo_test::TempDir dir;
    CapturedDiagnostics diag;
    BufferedTableWriter table;
    const std::string name = dir.file("table.txt");
    // The file already has a line, which must survive: flushing appends and does not truncate.
    korvo_test::writeFile(name, "head\n");
    table.configure(diag.stream(), name, 2, 3, 3, 3);
    // A row with two values takes 40 bytes in the buffer, as the 80 bytes for two rows below
    // confirm. Integer division gives 52428 whole rows, with 32 bytes left over.
    EXPECT_EQ(table.rowCapacity(), 2097152 / 40);
    const double first[] = {1.5, -2.0}, second[] = {0.0004, 10.0};
    table.addRow(StepDate{2020, 1, 2, 6}, first);
    table.addRow(StepDate{2020, 1, 2, 7}, second);
    EXPECT_EQ(table.bufferedRows(), 2);
    EXPECT_EQ(table.bufferedBytes(), 80);
    table.flush();
    // Values are written with three decimals, so 0.0004 becomes 0.000. Month, day and hour are
    // padded to two places with a space.
    EXPECT_EQ(korvo_test::readFile(name), "head\n2020\t 1\t 2\t 6\t1.500\t-2.000\n2020\t 1\t 2\t 7\t0.000\t10.000\n");
    EXPECT_NE(diag.console().find("write " + name + "(80 of 2097152 buffer-bytes)"), std::string::npos);
    EXPECT_EQ(table.bufferedRows(), 0);
    table.flush();  // nothing buffered: no entry, nothing written
    // The count covers both flushes, so 1 proves that the second, empty one logged nothing.
    EXPECT_EQ(korvo_test::countOf(diag.console(), "buffer-bytes"), 1);
}

// A table without value columns (a point-output file without entities)
// writes rows of dates only.
TEST(BufferedTableWriter, RowsWithoutValues) {
    korvo_test::TempDir dir;
    CapturedDiagnostics diag;
    BufferedTableWriter table;
    table.configure(diag.stream(), dir.file("dates.txt"), 0, 0, 0, 3);
    // With zero value columns there is nothing to read through the pointer, so null is allowed
    // here.
    table.addRow(StepDate{2020, 1, 2, 6}, nullptr);
    table.addRow(StepDate{2020, 1, 2, 7}, nullptr);
    table.flush();
    EXPECT_EQ(korvo_test::readFile(dir.file("dates.txt")), "2020\t 1\t 2\t 6\n2020\t 1\t 2\t 7\n");
}

TEST(BufferedTableWriter, OwnFormatAndFailures) {
    korvo_test::TempDir dir;
    CapturedDiagnostics diag;
    BufferedTableWriter table;
    table.configure(diag.stream(), dir.file("own.txt"), 1, 1, 1, 2,
                    [](std::FILE* file, const int* date, const double* values, int count) {
                        std::fprintf(file, "%04d-%02d:%d:%g\n", date[0], date[1], count, values[0]);
                    });
    const double value = 0.125;
    table.addRow(StepDate{2021, 3, 4, 5}, &value);
    table.appendRows();
    EXPECT_EQ(korvo_test::readFile(dir.file("own.txt")), "2021-03:1:0.125\n");

    BufferedTableWriter broken;
    // The parent directories do not exist, so the file cannot be opened. Neither configure nor
    // addRow reports this; it surfaces at the flush, with code 15, and failed() still tells of it
    // afterwards.
    broken.configure(diag.stream(), dir.file("no/such/dir/t.txt"), 1, 1, 1, 2);
    broken.addRow(StepDate{2021, 3, 4, 5}, &value);
    EXPECT_EQ(thrownCode([&] { broken.flush(); }), 15);
    EXPECT_TRUE(broken.failed());
}

#include "framework/hydrology/glacier_subbasins.h"
#include "test_grid.h"

namespace {

// Visits every cell of a small grid, as ModelCells does.
struct AllCells {
    int rows, columns;
    template <class F>
    void forEach(F&& f) const {
        // Indices start at 1 and include the upper bounds, the same convention the grids use.
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= columns; ++c) f(r, c);
    }
};

}  // namespace

TEST(GlacierSubbasins, OneTestForCellsAndSubbasins) {
    // The number in each cell is its subbasin, and 0 marks a cell that belongs to none.
    TestGrid subbasins{{1, 1, 2}, {3, 3, 0}};
    TestGrid iceFirn{{-9999, 0, -9999}, {-9999, -9999, 5}};
    const auto subbasinOf = [&](int r, int c) { return static_cast<int>(subbasins.grid()[r][c]); };
    // The result is indexed by subbasin number, so three subbasins need four entries and entry 0
    // stays 0. Ice lies at row 1, col 2, which marks subbasin 1, and at row 2, col 3, which has no
    // subbasin and marks nothing.
    const std::vector<int> glacier = findGlacierSubbasins(AllCells{2, 3}, subbasinOf, 3, iceFirn.grid(), -9999.0);
    EXPECT_EQ(glacier, (std::vector<int>{0, 1, 0, 0}));  // a value of 0 is ice too; no subbasin: not counted
    EXPECT_TRUE(isGlacierCell(iceFirn.grid(), 1, 2, -9999.0));
    EXPECT_FALSE(isGlacierCell(iceFirn.grid(), 1, 1, -9999.0));
    // Without an ice grid no subbasin counts as a glacier, but the result keeps its full length of
    // 4, so callers can index it as usual.
    EXPECT_EQ(findGlacierSubbasins(AllCells{2, 3}, subbasinOf, 3, nullptr, -9999.0), (std::vector<int>(4, 0)));
}
