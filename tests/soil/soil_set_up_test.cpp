// The set-up of the soil model: the parameter rows with their copies and
// conversions, the start state, the flow-travel-time zones and the sections
// and grids it refuses.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

#include "framework/framework_test_support.h"
#include "framework/grids/grid_registry.h"
#include "framework/run/part_services.h"
#include "framework/test_grid.h"
#include "framework/text/control_file_cursor.h"
#include "soil/subbasin_parameters.h"
#include "soil_fixture.h"

using namespace soil_test;

namespace {

// Six subbasins with the codes 1, 2, 3, 5, 7 and 8.
ZoneRanking sixSubbasins() {
    ZoneRanking ranking;
    ranking.zoneCount = 6;
    ranking.maxZoneCode = 8;
    ranking.zones.resize(7);
    ranking.codeToZone.assign(9, 0);
    const int codes[] = {1, 2, 3, 5, 7, 8};
    for (int i = 1; i <= 6; ++i) {
        ranking.zones[static_cast<std::size_t>(i)].code = codes[i - 1];
        ranking.codeToZone[static_cast<std::size_t>(codes[i - 1])] = i;
    }
    return ranking;
}

// The fourteen parameter rows: row r of column j holds 10 r + j, except
// the ones a case gives.
std::string parameterRows(int columns) {
    std::string text;
    for (int r = 1; r <= 14; ++r) {
        // The last two rows are shares (0..1).
        for (int j = 1; j <= columns; ++j)
            text += (r >= 13 ? "0." + std::to_string(j) : std::to_string(10 * r + j)) + " ";
        text += "\n";
    }
    return text;
}

}  // namespace

TEST(SubbasinParameters, CodeRowGivesColumnsAndCopies) {
    struct Case {
        const char* codeRow;
        int columns;
        std::vector<int> column;  // per subbasin 1..6 the column whose Tkorr (2j) it takes
    };
    const Case cases[] = {
        {"1 8", 2, {1, 1, 1, 1, 1, 2}},
        {"1 3 7 8", 4, {1, 1, 2, 2, 3, 4}},
        {"8", 1, {1, 1, 1, 1, 1, 1}},                      // the largest code first ends the row
        {"5\t8", 2, {1, 1, 1, 1, 1, 2}},                   // the first column up to and including 5
        {"2 8", 2, {1, 1, 1, 1, 1, 2}},                    // also when the first code is next to the smallest
        {"1\n8 rest of the line", 2, {1, 1, 1, 1, 1, 2}},  // across line ends
    };
    for (const Case& c : cases) {
        InternFileReader r(std::string(c.codeRow) + "\n" + parameterRows(c.columns) + "next\n");
        r.memory.moduleName = "soil_model";
        const SubbasinParameters p = readSubbasinParameters(r.services, r.cursor, sixSubbasins(), 1440.0);
        for (int i = 1; i <= 6; ++i)
            EXPECT_EQ(p.Tkorr[static_cast<std::size_t>(i)], 20 + c.column[static_cast<std::size_t>(i - 1)])
                << c.codeRow << ", subbasin " << i;
        EXPECT_EQ(p.code[4], 5.0);
        std::string next;
        r.cursor.stream >> next;
        EXPECT_EQ(next, "next") << c.codeRow;
    }
}

TEST(SubbasinParameters, Conversions) {
    // dt 360 min; columns: subbasin 1 and 8 (the others copy 1 after its conversion).
    InternFileReader r(
        "1 8\n0.05 0.5\n1 1\n1 1\n0 2\n10 10\n0.0005 3\n0 4\n0.12 0.12\n1 1\n1 1\n1 1\n10 10\n"
        "0.5 0.5\n0.1 0.1\n");
    r.memory.moduleName = "soil_model";
    const SubbasinParameters p = readSubbasinParameters(r.services, r.cursor, sixSubbasins(), 360.0);
    EXPECT_EQ(p.m[1], 50.0);  // [m] to [mm]
    EXPECT_EQ(p.m[5], 50.0);
    EXPECT_EQ(p.m[6], 500.0);
    EXPECT_EQ(p.k_ELS_QD[1], 60.0);  // 0 stands for one hour
    EXPECT_EQ(p.k_ELS_QD[6], 120.0);
    EXPECT_DOUBLE_EQ(p.k_ELS_QI[1], std::exp(-360.0 / 60.0));  // 0.0005 h as one hour
    EXPECT_DOUBLE_EQ(p.k_ELS_QI[6], std::exp(-360.0 / 180.0));
    EXPECT_EQ(p.k_ELS_QBB[1], 60.0);
    EXPECT_EQ(p.k_ELS_QBB[6], 240.0);
    EXPECT_DOUBLE_EQ(p.alpha[3], 0.12 * 6.0);
    EXPECT_DOUBLE_EQ(p.Pgrenz[2], 10.0 * std::pow(6.0, 0.6));
    EXPECT_EQ(p.Rrueck[6], 0.5);
    EXPECT_EQ(p.QDsnow[6], 0.1);
}

TEST(SubbasinParameters, Failures) {
    struct Case {
        std::string text;
        int code;
        const char* entry;
    };
    const Case cases[] = {
        {"1 4 8\n", 10, "error! there is no code 4 (from "},
        {"0 8\n", 10, "error! there is no code 0 (from "},
        {"x\n", 10, "error reading code[7] for soil_model\npossible error"},
        {"1 x\n", 10, "error reading code[1] for soil_model"},
        // A code is its whole word, named with its line and what is accepted.
        {"1 3abc 8\n", 10,
         "\n[soil_model] line 30 (codes) holds \"3abc\" where a whole number belongs; accepted: subbasin codes, "
         "ascending, up to the largest (exit 10)"},
        {"1 0x3 8\n", 10, "[soil_model] line 30 (codes) holds \"0x3\" where a whole number belongs"},
        {"1 2.5 8\n", 10, "[soil_model] line 30 (codes) holds \"2.5\" where a whole number belongs"},
        {"1 8\n0.1 0\n", 1, "recession parameter m for subbasin 8 is negative! (0)"},
        {"1 8\n0.1 0.2\n1\n", 10, "error reading Tkorr[8] for soil_model"},
        {"8\nx\n", 10, "error reading m[1] for soil_model\npossible error"},
    };
    for (const Case& c : cases) {
        InternFileReader r(c.text);
        r.memory.moduleName = "soil_model";
        EXPECT_EQ(thrownCode([&] { readSubbasinParameters(r.services, r.cursor, sixSubbasins(), 1440.0); }), c.code)
            << c.text;
        EXPECT_NE(r.console().find(c.entry), std::string::npos) << c.text << r.console();
    }
}

// The codes line leaves out a code the subbasin grid holds: the entry names
// the grid file and the first cell of that code. The reading needs only the
// services (their grid registry) and the cursor, no soil model.
TEST(SubbasinParameters, ACodeLeftOutIsFoundInTheSubbasinGrid) {
    struct Case {
        const char* codeRow;
        const char* entry;
    };
    const Case cases[] = {
        {"1 3 x\n", "error reading code[3] for soil_model"},  // unreadable after code 3
        {"1 3 0\n", "error! there is no code 0 (from "},      // a code back below the last one
    };
    for (const Case& c : cases) {
        korvo_test::TempDir dir;
        CapturedDiagnostics diag;
        GridMemory memory(diag.stream());
        memory.moduleName = "soil_model";
        PartServices services(memory);
        const std::string controlFile = dir.write("run.ctl.intern", c.codeRow);
        ControlFileCursor cursor(memory.diagnostics, memory.moduleName, controlFile);
        cursor.open(controlFile);
        TestGrid subbasins({{1, 2, 3}, {-9999, 5, 8}});
        GridRegistry table;
        table.entry(3).grid = subbasins.grid();
        table.entry(3).gridName = "zonegrid_soilmodel";
        table.entry(3).fileName = "subbasins.asc";
        services.run.gridRegistry = &table;
        services.run.nrows = 2;
        services.run.ncols = 3;
        services.run.nodata = -9999.0;
        EXPECT_EQ(thrownCode([&] { readSubbasinParameters(services, cursor, sixSubbasins(), 1440.0); }), 10)
            << c.codeRow;
        EXPECT_NE(diag.console().find(c.entry), std::string::npos) << c.codeRow << diag.console();
        EXPECT_NE(diag.console().find("the subbasin grid subbasins.asc holds the code 5 (first at row 2, column 2), "
                                      "which the codes line of soil_model does not give"),
                  std::string::npos)
            << c.codeRow << diag.console();
    }
}

TEST(SoilSetUp, StartStateOfTwoCells) {
    // One subbasin of two cells: TI 5 and 8 with relative areas 1 and 3.
    SoilCatchment t({{1, 1}});
    t.at("topographic_faktor", 1, 1) = 5.0;
    t.at("topographic_faktor", 1, 2) = 8.0;
    t.at("RelCellArea", 1, 2) = 3.0;
    t.at("available_soil_moisture", 1, 2) = 200.0;
    ASSERT_EQ(t.create(soilSection() + infiltrationSection()), 0) << t.console();
    SoilModel& m = *t.model;
    const double lambda = (5.0 + 3 * 8.0) / 4.0;  // area-weighted
    EXPECT_DOUBLE_EQ(m.subbasins().lambda[1], lambda);
    EXPECT_DOUBLE_EQ(m.subbasins().Q0[1], 1440.0 * 6e7 * 0.0002 * std::exp(-lambda));
    const double SDmean = (1.5 * 120.0 + 3 * 1.5 * 200.0) / 4.0;  // SDini x nFK, area-weighted
    EXPECT_DOUBLE_EQ(m.state().SDmean[1], SDmean);
    EXPECT_DOUBLE_EQ(m.grids().topographicIndex[1][1], (5.0 - lambda) * 30.0);
    EXPECT_DOUBLE_EQ(m.state().SD[1][1], SDmean - (5.0 - lambda) * 30.0);
    EXPECT_DOUBLE_EQ(m.state().SD[1][2], SDmean - (8.0 - lambda) * 30.0);
    EXPECT_DOUBLE_EQ(m.state().QB[1], std::exp(-SDmean / 30.0) * m.subbasins().Q0[1]);
    EXPECT_DOUBLE_EQ(m.state().SIF[1][2], 5.0);  // SUZini
    const double interflow = (1.0 - std::exp(-1440.0 / (48.0 * 60.0))) * 5.0;
    EXPECT_DOUBLE_EQ(m.grids().runoff[0][1], interflow + m.state().QB[1]);
    EXPECT_DOUBLE_EQ(m.grids().Ks[1][1], 1e-6 * 1440.0 * 60000.0);  // [mm/step]
    EXPECT_EQ(m.state().QBB[1], 0.1);                               // QBBini
    EXPECT_EQ(m.state().inactiveSoilMoisture[1][1], 1.0);
    EXPECT_EQ(m.state().SBold[1][2], 0.5);
    // The mean deficit does not jump at the first step of a dry day.
    const double before = m.state().SDmean[1];
    t.step(1);
    EXPECT_NEAR(m.state().SDmean[1],
                before + m.state().QB[1] - m.state().drainageMean[1] + m.state().QBBrechargeMean[1], 1e-9);
}

// The infiltration keeps the effective fillable porosity of the step in
// "fillable_porosity" only when the control file names that grid (a user can
// then ask for it); otherwise the grid is left as the set-up made it.
TEST(SoilSetUp, EffectivePorosityGoesOnlyIntoANamedGrid) {
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named" : "not named");
        SoilCatchment t({{1, 1}});
        const std::string naming = named ? "[standard_grids]\nporosity.asc fillable_porosity 1\n" : "";
        ASSERT_EQ(t.create(soilSection() + infiltrationSection() + naming), 0) << t.console();
        t.step(1);
        // (1 - SUZ/SD) x 0.1 from the soil, (1 - 0.5) x 120 mm x 0.001 / 0.5 m from the root zone.
        if (named)
            EXPECT_GT(t.at("fillable_porosity", 1, 1), 0.12);
        else
            EXPECT_EQ(t.at("fillable_porosity", 1, 1), 0.1);
    }
}

TEST(SoilSetUp, FlowTravelTimeZones) {
    // dt 60 min: 30 and 90 minutes are zones 1 and 2; 0 seconds is zone 1 too.
    SoilCatchment t({{1, 1, 1}});
    t.add("flow_times", 0.0);
    t.at("flow_times", 1, 1) = 30 * 60.0;
    t.at("flow_times", 1, 2) = 90 * 60.0;
    t.at("flow_times", 1, 3) = 0.0;
    ASSERT_EQ(t.create(soilSection({{2, "60"}}) + infiltrationSection("0")), 0) << t.console();
    SoilModel& m = *t.model;
    EXPECT_EQ(m.state().zones.maxzeit(1), 2);
    EXPECT_EQ(m.cellTable().zone, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(m.state().zones.zone(1, 1).RelCellSum, 3.0);  // pre-filled with the later zone
    EXPECT_EQ(m.state().zones.zone(1, 2).RelCellSum, 1.0);
    EXPECT_NEAR(m.state().zones.zone(1, 1).rel, 2.0 / 3.0, 1e-15);
    const std::string log = korvo_test::readFile(t.dir.file("modell.log"));
    EXPECT_NE(log.find("Fliesszeitverteilung:\nTG\t   1\t(  2\tZonen):\t0.667\t0.333\n"), std::string::npos) << log;
}

TEST(FlowTimeZones, QueueOverThreeSteps) {
    // Three cells of weight 1 in zones 1, 2 and 3; runoff 1, 2 and 3 mm in
    // the first step only arrives in steps 1, 2 and 3.
    FlowTimeZones zones;
    zones.allocate({0, 3});
    for (int k = 1; k <= 3; ++k) zones.zone(1, k).n = zones.zone(1, k).RelCellSum = 1.0;
    zones.prefill();
    for (int step = 1; step <= 3; ++step) {
        zones.shift();
        for (int k = 1; k <= 3; ++k) {
            FlowTimeZone& zone = zones.zone(1, k);
            zone.sx += step == 1 ? k : 0.0;
            zone.n += 1.0;
            zone.RelCellSum += 1.0;
        }
        EXPECT_EQ(zones.zone(1, 1).RelCellSum, 3.0) << step;  // every cell's weight
        EXPECT_EQ(zones.zone(1, 1).sx, step) << step;
        EXPECT_EQ(zones.travelling(1), step == 1 ? 5.0 : (step == 2 ? 3.0 : 0.0)) << step;
    }
}

TEST(SoilSetUp, BadSectionsAndGrids) {
    struct Case {
        const char* what;
        std::function<void(SoilCatchment&)> change;
        std::string sections;
        int code;
        std::string entry;
    };
    const std::string infiltration = infiltrationSection();
    const Case cases[] = {
        {"method unreadable", nullptr, soilSection({{3, "x"}}) + infiltration, 17,
         "error in control file, Methode fuer ; soil_modelnot found!"},
        {"statistics line without code", nullptr, soilSection({{24, "qbb.stat"}}) + infiltration, 17,
         "Name des QBstatfiles fuer "},
        {"no code", nullptr, soilSection({{30, "1 3"}}) + infiltration, 10, "there is no code 3"},
        {"m 0", nullptr, soilSection({{31, "0 0.1"}}) + infiltration, 1,
         "recession parameter m for subbasin 1 is negative! (0)"},
        {"infiltration section missing", nullptr, soilSection(), 17, "[infiltration_model]"},
        {"infiltration time step", nullptr, soilSection() + infiltrationSection("1", "60"), 63,
         "the time step of [infiltration_model] is 60 minutes; it must be the time step of the model, 1440 minutes "
         "(that of [soil_model])"},
        {"infiltration line unreadable", nullptr, soilSection() + "[infiltration_model]\n1\n1440\n", 17,
         "Name des Infiltrations-Ueberschuss-Grids fuer "},
        {"lake method", [](SoilCatchment& t) { t.add("lake_codes", N); },
         soilSection() + infiltration + "[lake_model]\n1\n3\n", 211,
         "Error in initialization method for [lake_model]."},
        {"negative travel time", [](SoilCatchment& t) { t.add("flow_times", 3600.0).at(2, 1) = -1.0; },
         soilSection() + infiltration, 6, "the flow travel time -1 in grid flow_times.asc at row 2, column 1"},
        {"nodata travel time", [](SoilCatchment& t) { t.add("flow_times", 3600.0).at(1, 2) = N; },
         soilSection() + infiltration, 6, "in grid flow_times.asc at row 1, column 2"},
        {"subbasin cell outside the zone grid", [](SoilCatchment& t) { t.at("zones", 1, 1) = N; },
         soilSection() + infiltration, 67,
         "the grid zonegrid_soilmodel has data where the zone grid zones.asc has none at row 1, column 1"},
        {"zone cell without subbasin",
         [](SoilCatchment& t) {
             t.at("zonegrid_soilmodel", 2, 3) = N;
             t.at("zones", 2, 3) = 2;
         },
         soilSection() + infiltration, 67,
         "the grid zonegrid_soilmodel has no data where the zone grid zones.asc has at row 2, column 3"},
        {"nodata field capacity", [](SoilCatchment& t) { t.at("available_soil_moisture", 1, 3) = N; },
         soilSection() + infiltration, 67, "the grid available_soil_moisture is nodata or negative at row 1, column 3"},
        // Values the step would run to nan with.
        {"topographic index of 1e30", [](SoilCatchment& t) { t.at("topographic_faktor", 2, 2) = 1e30; },
         soilSection() + infiltration, 67,
         "the grid topographic_faktor holds no topographic index from -100 to 100 [-] at row 2, column 2 (value "
         "1e+30)"},
        {"subnormal field capacity", [](SoilCatchment& t) { t.at("available_soil_moisture", 1, 2) = 1e-320; },
         soilSection() + infiltration, 67,
         "the grid available_soil_moisture holds no field capacity of 0 or from 1e-06 to 1e+05 [mm] at row 1, "
         "column 2"},
        {"negative relative soil moisture", [](SoilCatchment& t) { t.at("soil_storage", 2, 2) = -0.2; },
         soilSection() + infiltration, 67,
         "the grid soil_storage holds no relative soil moisture (0 to 1 [-]) at row 2, column 2 (value -0.2)"},
        // A relative moisture of 0.6e6 overflows as many root zones into the
        // upper storage: nan in the outputs.
        {"relative soil moisture times 1e6", [](SoilCatchment& t) { t.at("soil_storage", 1, 2) = 6e5; },
         soilSection() + infiltration, 67,
         "the grid soil_storage holds no relative soil moisture (0 to 1 [-]) at row 1, column 2 (value 600000)"},
        {"relative soil moisture just above 1", [](SoilCatchment& t) { t.at("soil_storage", 2, 1) = 1.0000001; },
         soilSection() + infiltration, 67, "the grid soil_storage holds no relative soil moisture (0 to 1 [-])"},
        {"missing conductivity", [](SoilCatchment& t) { t.rename("hydraulic_conductivity", "k"); },
         soilSection() + infiltration, 33, "hydraulic_conductivity"},
        {"missing fillable porosity", [](SoilCatchment& t) { t.rename("fillable_porosity", "f"); },
         soilSection() + infiltration, 33, "fillable_porosity"},
        {"state grid files missing", nullptr, soilSection({{45, "1"}}) + infiltration, 21, "sd.asc"},
        {"warm-start file missing", nullptr, soilSection({{45, "2"}}) + infiltration, 64,
         "error opening storage content file "},
    };
    for (const Case& c : cases) {
        SoilCatchment t({{1, 1, 2}, {2, 2, N}});
        if (c.change) c.change(t);
        EXPECT_EQ(t.create(c.sections), c.code) << c.what << "\n" << t.console();
        EXPECT_NE(t.console().find(c.entry), std::string::npos) << c.what << "\n" << t.console();
        EXPECT_NE(t.diag.file().find("level=\"0\""), std::string::npos) << c.what;
    }
}

TEST(SoilSetUp, SwitchesAndHandOvers) {
    SoilCatchment off({{1, 1, 2}, {2, 2, N}});
    ASSERT_EQ(off.create(soilSection({{1, "0"}}) + infiltrationSection("0")), 0);
    EXPECT_EQ(off.model->getSubbasinRunoff(), nullptr);
    EXPECT_EQ(off.model->getStorageFileName(), "");
    SoilCatchment two({{1, 1, 2}, {2, 2, N}});
    ASSERT_EQ(two.create(soilSection({{1, "2"}}) + infiltrationSection("2")), 0) << two.console();
    EXPECT_EQ(two.model->getSubbasinRunoff(), nullptr);
    EXPECT_EQ(two.model->getStorageFileName(), "storage.ftz");
    // Infiltration switch 2 sets up its grids but computes nothing.
    two.at("precipitation", 1, 1) = 500.0;
    two.step(1);
    EXPECT_EQ(two.model->infiltrationGrids().excess[1][1], 0.0);
}

TEST(SoilSetUp, LakesOfTheLakeSection) {
    // Lake method 2: max_ponding_storage [m] to [mm] on every cell with data,
    // whatever its subbasin code, and the elevation model lowered on the lake cells.
    SoilCatchment t({{1, 1, 2}, {2, 2, N}});
    t.add("lake_codes", N).at(1, 2) = 0.0;
    t.add("ponding_storage_top", 0.0);
    FixtureGrid& maxPonding = t.add("max_ponding_storage", 0.5);
    maxPonding.at(2, 3) = N;
    ASSERT_EQ(t.create(soilSection() + infiltrationSection() + "[lake_model]\n1\n2\n"), 0) << t.console();
    EXPECT_EQ(maxPonding.at(1, 1), 500.0);
    EXPECT_EQ(maxPonding.at(2, 3), N);
    EXPECT_EQ(t.at("elevation", 1, 2), 499.5);
    EXPECT_EQ(t.at("elevation", 1, 1), 500.0);
    EXPECT_EQ(t.model->cellTable().noSoil, (std::vector<char>{0, 1, 0, 0, 0}));
    // Lake switch 0: "lake_codes" is not bound and no cell is a lake cell.
    SoilCatchment off({{1, 1, 2}, {2, 2, N}});
    off.add("lake_codes", 1.0);
    ASSERT_EQ(off.create(soilSection() + infiltrationSection() + "[lake_model]\n0\n2\n"), 0) << off.console();
    EXPECT_EQ(off.model->grids().lakeCodes, nullptr);
    EXPECT_EQ(off.model->cellTable().noSoil, (std::vector<char>(5, 0)));
}

// A max_ponding_storage of the default value holds only the catchment's
// columns of each row (none of a row without catchment): only those cells are
// converted to [mm].
TEST(SoilSetUp, LakeDepthsOfAGridOfTheCatchmentsColumns) {
    SoilCatchment t({{1, 1, 2}, {2, 2, N}, {N, N, N}});
    t.add("lake_codes", N).at(1, 2) = 0.0;
    t.add("ponding_storage_top", 0.0);
    GridMemory memory;
    const Grid maxPonding = memory.spanMatrix(t.settings.zoneTables.rowRange, t.rows, t.columns);
    forEachHeldCell(maxPonding, 1, t.rows, t.columns, [&](int r, int c) { maxPonding[r][c] = 0.5; });
    t.addGrid("max_ponding_storage", maxPonding);
    ASSERT_EQ(t.create(soilSection() + infiltrationSection() + "[lake_model]\n1\n2\n"), 0) << t.console();
    int cells = 0;
    forEachHeldCell(maxPonding, 1, t.rows, t.columns, [&](int r, int c) {
        EXPECT_EQ(maxPonding[r][c], 500.0) << r << "," << c;
        ++cells;
    });
    EXPECT_EQ(cells, 5);
    EXPECT_EQ(t.at("elevation", 1, 2), 499.5);
    t.model.reset();
    memory.freeMatrix(maxPonding, 1, t.rows, 1, t.columns);
}

// A glacier subbasin keeps the runoff of its soil cells: alone when no snow
// model runs the glaciers, added to the glacier outflow that the snow
// model's post-step put into the entry when one does.
TEST(SoilSetUp, GlacierSubbasinKeepsTheRunoffOfItsSoilCells) {
    for (const bool snowGlaciers : {false, true}) {
        SoilCatchment t({{1, 1, 2}, {2, 2, N}});
        t.add("ice_firn", N).at(2, 1) = 20.0;
        if (snowGlaciers) t.add("melt_from_ice", 0.0);
        ASSERT_EQ(t.create(soilSection() + infiltrationSection()), 0) << t.console();
        EXPECT_EQ(t.model->subbasins().glacier, (std::vector<int>{0, 0, 1}));
        t.model->grids().runoff[0][2] = 42.0;  // as the snow model's post-step writes it
        for (int c = 1; c <= 3; ++c) t.at("precipitation", 1, c) = 80.0;
        t.at("precipitation", 2, 1) = 80.0;
        t.at("precipitation", 2, 2) = 80.0;
        t.step(1);
        SoilModel& m = *t.model;
        const double soil = m.state().QI[2] + m.state().QD[2] + m.state().QB[2] + m.state().QBB[2];
        EXPECT_GT(soil, 0.0);
        EXPECT_DOUBLE_EQ(m.grids().runoff[0][2], (snowGlaciers ? 42.0 : 0.0) + soil);
        EXPECT_GT(m.grids().runoff[0][1], 0.0);
        // The glacier cell takes no part in the soil.
        EXPECT_EQ(m.grids().directflow[2][1], 0.0);
        EXPECT_EQ(m.grids().soilStorage[2][1], 1.0);
        EXPECT_EQ(m.grids().infiltrationExcess[2][1], 0.0);
    }
}

TEST(SoilSetUp, SubbasinWithoutWeightStaysFinite) {
    SoilCatchment t({{1, 1, 2}, {2, 2, N}});
    for (int c = 1; c <= 3; ++c) t.at("RelCellArea", 1, c) = 0.0;  // subbasin 1
    t.at("RelCellArea", 1, 3) = 1.0;
    ASSERT_EQ(t.create(soilSection() + infiltrationSection()), 0) << t.console();
    for (int day = 1; day <= 3; ++day) {
        for (int c = 1; c <= 3; ++c) t.at("precipitation", 1, c) = 50.0;
        t.step(day);
        for (int z = 1; z <= 2; ++z) EXPECT_TRUE(std::isfinite(t.model->grids().runoff[0][z])) << z;
        t.model->cellTable().cells.forEach(
            [&](int r, int c) { EXPECT_TRUE(std::isfinite(t.model->state().SUZ[r][c])); });
    }
}

TEST(SoilSetUp, StatisticsTables) {
    SoilCatchment t({{1, 1, 2}, {2, 2, N}});
    ASSERT_EQ(t.create(soilSection({{3, "1"}, {21, "qd.stat 2001"}, {24, "qbb.stat 2001"}, {26, "sb.stat 2001"}}) +
                       infiltrationSection("1", "1440", "0.3")),
              0)
        << t.console();
    for (int c = 1; c <= 3; ++c) t.at("precipitation", 1, c) = 120.0;
    t.step(1);
    t.model->flushStatistics();
    const std::string qd = korvo_test::readFile(t.dir.file("qd.stat"));
    EXPECT_EQ(qd.rfind("YY\tMM\tDD\tHH\t\"1\"\t\"2\"\ttot_average\n"
                       "gebildeter Direktabfluss in mm je Zone (QD)_submodel:soil_model\n",
                       0),
              0u)
        << qd;
    char row[64];
    std::snprintf(row, sizeof row, "2020\t 1\t 1\t24\t%.3f\t%.3f", t.model->state().QD[1], t.model->state().QD[2]);
    EXPECT_NE(qd.find(row), std::string::npos) << qd << row;
    EXPECT_NE(korvo_test::readFile(t.dir.file("sb.stat")).find("Bodenspeicher in 1/1 je Zone _submodel:soil_model"),
              std::string::npos);
    // No delayed baseflow with method 1: no table.
    EXPECT_FALSE(std::filesystem::exists(t.dir.file("qbb.stat")));
}

TEST(SoilSetUp, InputGridFollowsTheOrderOfInterceptionAndSnow) {
    for (bool interceptionFirst : {false, true}) {
        SoilCatchment t({{1, 1, 2}, {2, 2, N}});
        t.add("snowcover_outflow", 1.0);
        t.add("throughfall0", 2.0);
        t.settings.internFileName = t.dir.write("run.ctl.intern", soilSection() + infiltrationSection());
        Infiltration model(t.diag.stream(), t.settings, t.tables, nullptr, 0);
        model.selectInputGrid(interceptionFirst);
        EXPECT_EQ(model.grids().input, t.grid(interceptionFirst ? "snowcover_outflow" : "throughfall0"));
        model.selectInputGrid(!interceptionFirst);  // chosen once
        EXPECT_EQ(model.grids().input, t.grid(interceptionFirst ? "snowcover_outflow" : "throughfall0"));
    }
}
