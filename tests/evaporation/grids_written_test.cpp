// The grids headers of evapotranspiration and interception list which
// grids of other parts each model rewrites; every other grid it only reads.
// A step on the test model with every such rewrite switched on: the grids
// of the fixture that changed are exactly those the headers name.
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "evaporation/interception_test_support.h"

using evaporation_test::EvaporationModel;
using evaporation_test::Section;
using interception_test::InterceptionModel;
using interception_test::InterceptionSection;

namespace {

using Snapshot = std::map<std::string, std::vector<double>>;

Snapshot take(EvaporationModel& m, const std::vector<std::string>& names) {
    Snapshot s;
    for (const std::string& name : names)
        for (int col = 1; col <= evaporation_test::kColumns; ++col) s[name].push_back(m.at(name, col));
    return s;
}

std::set<std::string> changed(const Snapshot& before, const Snapshot& after) {
    std::set<std::string> names;
    for (const auto& [name, values] : before)
        if (after.at(name) != values) names.insert(name);
    return names;
}

// The grids the fixture registers for the potential evapotranspiration,
// which the model would find of other parts.
const std::vector<std::string> kEvaporationInputs = {"landuse1",
                                                     "leaf_area_index1",
                                                     "root_depth1",
                                                     "vegetation_coverage_degree1",
                                                     "SurfaceCanopyResistance1",
                                                     "SurfaceIntercepResistance1",
                                                     "RoughnessLength1",
                                                     "SurfaceEvaporationResistance",
                                                     "albedo",
                                                     "temperature",
                                                     "temperature_night",
                                                     "global_radiation",
                                                     "wind_speed",
                                                     "vapor_pressure",
                                                     "air_pressure",
                                                     "zones",
                                                     "elevation",
                                                     "RelCellArea"};

}  // namespace

TEST(GridsWritten, EvapotranspirationRewritesOnlyWhatItsHeaderSays) {
    struct Case {
        const char* what;
        int method;
        bool sunshine, correction;
        std::set<std::string> rewritten;
    };
    const Case cases[] = {
        // Daily Penman-Monteith: the day cycle moves the day's and the night's temperature.
        {"daily cycle", 1, true, false, {"temperature", "temperature_night"}},
        // The exposure correction rewrites the measured radiation.
        {"exposure correction", 3, true, true, {"global_radiation"}},
        {"measured radiation alone", 3, false, false, {}},
    };
    for (const Case& c : cases) {
        EvaporationModel m;
        std::vector<std::string> names = kEvaporationInputs;
        if (c.sunshine) {
            m.add("sunshine_duration", 0.5);
            names.push_back("sunshine_duration");
        }
        ASSERT_EQ(m.create(Section().set(3, std::to_string(c.method))), 0) << c.what << m.diag.console();
        if (c.correction) {
            m.model->setRadiationCorrectionGrid(m.add("radiation_correction", 1.2));
            names.push_back("radiation_correction");
        }
        const Snapshot before = take(m, names);
        m.step(24, 16, 7);
        EXPECT_EQ(changed(before, take(m, names)), c.rewritten) << c.what;
    }
}

// Interception rewrites the potential transpiration of every layer (its
// evaporation is taken off it) and reads everything else, the snow canopy's
// forcing too.
TEST(GridsWritten, InterceptionRewritesOnlyThePotentialTranspiration) {
    for (const int method : {1, 2, 21}) {
        InterceptionModel m;
        m.add("precipitation", 5.0);
        m.add("wind_speed", 2.0);
        m.add("AspectCorrectedGlobalRadiation", 300.0);
        m.add("temperature", -1.0);
        ASSERT_EQ(m.createInterception(InterceptionSection(method)), 0) << method << m.diag.console();
        std::vector<std::string> names = kEvaporationInputs;
        for (const char* name : {"precipitation", "air_humidity", "AspectCorrectedGlobalRadiation", "cloudiness"})
            names.push_back(name);
        for (const char* layer : {"0", "1"}) {
            const std::string l = layer;
            m.add("pot_transpiration" + l, 0.5);
            m.add("potential_InterceptionEvap" + l, 0.3);
            for (const char* base : {"pot_transpiration", "potential_InterceptionEvap", "real_transpiration"})
                names.push_back(base + l);
        }
        const Snapshot before = take(m, names);
        m.interceptionStep(24, 1, 7);
        EXPECT_EQ(changed(before, take(m, names)), (std::set<std::string>{"pot_transpiration0", "pot_transpiration1"}))
            << method;
    }
}
