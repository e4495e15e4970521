#include "meteo/regional_superposition.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "framework/framework_test_support.h"
#include "meteo/grid_model.h"

using meteo_test::GridModel;
using meteo_test::TestGrid;

namespace {

// Two regions (codes 1 and 2) in two layers over a row of three cells:
//   cell 1: region 1 (transition weight 1.0)
//   cell 2: region 1 (0.6) and region 2 (0.4)
//   cell 3: region 2 (1.0)
// and two input grids "rain_a" = 10 and "rain_b" = 3.
struct Superposition {
    GridModel model{1, 3, 100.0};
    int regionMap[3] = {0, 1, 2};
    TestGrid& regions1 = model.add("regression_regions", 1.0);
    TestGrid& weights1 = model.add("regression_weights1", 1.0);
    TestGrid& regions2 = model.add("regression_regions2", 0.0);
    TestGrid& weights2 = model.add("regression_weights2", 0.0);
    TestGrid& rainA = model.add("rain_a", 10.0);
    TestGrid& rainB = model.add("rain_b", 3.0);
    CapturedDiagnostics diag;
    std::unique_ptr<RegionalSuperposition> part;

    Superposition() {
        model.add("RelCellArea", 1.0);
        model.settings.zoneTables.regionCount = 2;
        model.settings.zoneTables.maxRegionCode = 2;
        model.settings.zoneTables.regionCodeMap = regionMap;
        weights1.at(1, 2) = 0.6;
        regions2.at(1, 2) = 2.0;
        weights2.at(1, 2) = 0.4;
        regions1.at(1, 3) = 2.0;
    }
    // Builds the part from the entity blocks; the code thrown, or 0.
    int build(const std::string& entities) {
        model.controlFile("[RegionalSuperposition]\n1\n60\n" + entities);
        const int code = thrownCode(
            [&] { part = std::make_unique<RegionalSuperposition>(diag.stream(), model.settings, nullptr, 0); });
        return code == -1 ? 0 : code;
    }
};

const std::string kOutput = "outputgrid = sum.asc; writecode = 0; outputtable = sum.txt; statcode = 0;\n}\n";

}  // namespace

// Two entities over two region layers with their transition weights: the
// cell of regions 1 and 2 takes each region's share.
TEST(RegionalSuperposition, TwoEntitiesOverTwoRegionLayers) {
    Superposition s;
    ASSERT_EQ(s.build("NumberOfEntities = 2;\n"
                      "mixed {\n entityinputgrid = rain_a; regions = 1 2; weights = 1.0 0.5;\n"
                      " entityinputgrid = rain_b; regions = 1, 2; weights = 0.0, 2.0;\n" +
                      kOutput + "second { entityinputgrid = rain_b; regions = 1 2; weights = 2 0;\n" + kOutput),
              0)
        << s.diag.console();
    const auto& entities = s.part->entities();
    ASSERT_EQ(entities.size(), 2u);
    s.part->timeStep(StepDate{2020, 6, 1, 12});
    Grid mixed = entities[0]->outputGrid();
    EXPECT_DOUBLE_EQ(mixed[1][1], 10.0);
    EXPECT_DOUBLE_EQ(mixed[1][2], 1.0 * 10 * 0.6 + (0.5 * 10 + 2.0 * 3) * 0.4);
    EXPECT_DOUBLE_EQ(mixed[1][3], 0.5 * 10 + 2.0 * 3);
    Grid second = entities[1]->outputGrid();
    EXPECT_DOUBLE_EQ(second[1][1], 6.0);
    EXPECT_DOUBLE_EQ(second[1][2], 2.0 * 3 * 0.6);
    EXPECT_DOUBLE_EQ(second[1][3], 0.0);
    // Consecutive free entries, named by the entities.
    EXPECT_EQ(s.model.find("mixed"), entities[0]->outputIndex());
    EXPECT_EQ(s.model.find("second"), entities[0]->outputIndex() + 1);
    s.part->writeOutput();
    s.part.reset();
    EXPECT_EQ(s.model.find("mixed"), 0);
    EXPECT_EQ(s.model.find("second"), 0);
}

// A region cell without a region (nodata, 0, a code the map does not know)
// adds nothing, nor does a nodata input; a cell without anything is nodata.
TEST(RegionalSuperposition, CellsWithoutRegionOrInput) {
    Superposition s;
    ASSERT_EQ(s.build("NumberOfEntities = 1;\nmixed {\n entityinputgrid = rain_a; regions = 1 2; weights = 1 1;\n"
                      " entityinputgrid = rain_b; regions = 1 2; weights = 1 1;\n" +
                      kOutput),
              0)
        << s.diag.console();
    s.regions1.at(1, 1) = 7.0;      // no such region
    s.regions2.at(1, 2) = -9999.0;  // layer 2 without a region
    s.rainA.at(1, 2) = -9999.0;     // nodata input
    s.regions1.at(1, 3) = 0.0;
    s.part->timeStep(StepDate{2020, 6, 1, 12});
    Grid out = s.part->entities()[0]->outputGrid();
    EXPECT_DOUBLE_EQ(out[1][1], -9999.0);
    EXPECT_DOUBLE_EQ(out[1][2], 3.0 * 0.6);
    EXPECT_DOUBLE_EQ(out[1][3], -9999.0);
}

// Keys are whole words: "precip_regions" is not "regions".
TEST(RegionalSuperposition, KeysAreWholeWords) {
    Superposition s;
    ASSERT_EQ(s.build("NumberOfEntities = 1;\nmixed {\n entityinputgrid = rain_a; precip_regions = 2 1; "
                      "regions = 1 2; weights=2 3;\n" +
                      kOutput),
              0)
        << s.diag.console();
    s.part->timeStep(StepDate{2020, 6, 1, 12});
    EXPECT_DOUBLE_EQ(s.part->entities()[0]->outputGrid()[1][3], 30.0);
    EXPECT_EQ(s.part->entities()[0]->outputGridFile(), "sum.asc");
    // A word that is no key of an entity is named with the key nearest to it.
    EXPECT_EQ(s.diag.entries(2),
              std::vector<std::string>{
                  "[RegionalSuperposition] entity mixed: the key precip_regions is unknown and skipped with its value "
                  "(the nearest key is regions) in the line:  entityinputgrid = rain_a; precip_regions = 2 1; "
                  "regions = 1 2; weights=2 3;"});
}

// Bad sections: one FATAL entry each and the exit code.
TEST(RegionalSuperposition, BadSections) {
    struct Case {
        std::string entities;
        int code;
        const char* entry;
    };
    const std::string group = "entityinputgrid = rain_a; ";
    const Case cases[] = {
        {"Entities = 1;\n", 133, "could not read \"NumberOfEntities\" keyword in section [RegionalSuperposition]"},
        {"NumberOfEntities = two;\n", 133, "could not read \"NumberOfEntities\""},
        {"NumberOfEntities = 1;\nm { " + group + "regions = 1; weights = 1;\n" + kOutput, 134,
         "The number of regions here (1) does not equal the number of\nregions in the regiongrid (2)"},
        {"NumberOfEntities = 1;\nm { " + group + "regions = 2 1; weights = 1 1;\n" + kOutput, 134,
         "region on position 1 in the region list should have value 1\nbut was read as 2"},
        {"NumberOfEntities = 1;\nm { " + group + "weights = 1 1;\n" + kOutput, 134, "The number of regions here (0)"},
        {"NumberOfEntities = 1;\nm { " + group + "regions = 1 2; weights = 1;\n" + kOutput, 135,
         "The number of regions (2) does not equal the number of weights (1)"},
        {"NumberOfEntities = 1;\nm { " + group + "regions = 1 2; weights = 1 x;\n" + kOutput, 135,
         "or a weight is no number"},
        {"NumberOfEntities = 1;\nm { " + group + "regions = 1 2; weights = 1 1;\n", 17,
         "the block of entity 1 has no closing \"}\""},
        {"NumberOfEntities = 2;\nm { " + group + "regions = 1 2; weights = 1 1;\n" + kOutput, 17,
         "2 entities announced by \"NumberOfEntities\", but the section ends after 1"},
        {"NumberOfEntities = 1;\nm { " + group + "regions = 1 2; weights = 1 1;\nwritecode = 0; }\n", 17,
         "entity m: the key \"outputgrid\" (outputgrid = <value>;) is missing"},
        {"NumberOfEntities = 1;\nm { entityinputgrid = snow; regions = 1 2; weights = 1 1;\n" + kOutput, 33, "snow"},
    };
    for (const Case& c : cases) {
        Superposition s;
        EXPECT_EQ(s.build(c.entities), c.code) << c.entities << s.diag.console();
        EXPECT_NE(s.diag.console().find(c.entry), std::string::npos) << c.entities << s.diag.console();
        EXPECT_EQ(korvo_test::countOf(s.diag.file(), "level=\"0\""), 1) << c.entities << s.diag.file();
        s.part.reset();
        EXPECT_EQ(s.model.find("m"), 0);
    }
}

// Switched off, nothing beyond the switch and the time step is read.
TEST(RegionalSuperposition, SwitchedOffReadsNoEntities) {
    Superposition s;
    s.model.controlFile("[RegionalSuperposition]\n0\n60\nNumberOfEntities = nonsense\n");
    s.part = std::make_unique<RegionalSuperposition>(s.diag.stream(), s.model.settings, nullptr, 0);
    EXPECT_TRUE(s.part->entities().empty());
    s.part->timeStep(StepDate{2020, 1, 1, 1});
    s.part->writeOutput();
}
