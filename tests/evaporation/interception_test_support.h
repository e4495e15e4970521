// The test model of evaporation_test_support.h around the interception
// submodel: the potentials that the evapotranspiration model would register
// are set by hand (or come from a created evapotranspiration model), and a
// section "[interception_model]" of any method is built line by line.
#ifndef KORVO_TESTS_EVAPORATION_INTERCEPTION_TEST_SUPPORT_H
#define KORVO_TESTS_EVAPORATION_INTERCEPTION_TEST_SUPPORT_H

#include <memory>
#include <string>
#include <vector>

#include "evaporation/evaporation_test_support.h"
#include "evaporation/interception.h"

namespace interception_test {

// Lines 3 and on of "[interception_model]"; set() changes line n.
struct InterceptionSection {
    std::vector<std::string> lines;
    explicit InterceptionSection(int method) {
        lines = {std::to_string(method) + "   method",
                 "tf.asc",
                 "0",
                 "tf_stat.txt 0",
                 "ei.asc",
                 "0",
                 "ei_stat.txt 0",
                 "si.asc",
                 "0",
                 "si_stat.txt 0",
                 "0.2   capacity per LAI [mm]",
                 "0    readgrid"};
        if (method >= 21) {
            const char* grids[] = {"sct",   "scrh",  "scrad", "scwind",  "scload",
                                   "scage", "scalb", "scsub", "scsolid", "scliquid"};
            for (const char* grid : grids) {
                lines.push_back(std::string(grid) + ".asc");
                lines.push_back("0");
                lines.push_back(std::string(grid) + "_stat.txt 0");
            }
            lines.push_back("0.5   minimum LAI");
            lines.push_back("0.01  minimum z0");
            lines.push_back("1.0   LAI scale");
        }
        if (method >= 31) {
            for (const char* grid : {"ceb", "cebt", "cebto", "cebd"}) {
                lines.push_back(std::string(grid) + ".asc");
                lines.push_back("0");
                lines.push_back(std::string(grid) + "_stat.txt 0");
            }
        }
    }
    InterceptionSection& set(int n, const std::string& text) {
        lines.at(static_cast<std::size_t>(n - 3)) = text;
        return *this;
    }
    std::string text(int switchValue = 1, int stepMinutes = 1440) const {
        std::string t = "[interception_model]\n" + std::to_string(switchValue) + "   switch\n" +
                        std::to_string(stepMinutes) + "   time step\n";
        for (const std::string& line : lines) t += line + "\n";
        return t;
    }
};

class InterceptionModel : public evaporation_test::EvaporationModel {
public:
    InterceptionModel() {
        add("precipitation", 0.0);
        for (int l = 0; l <= 1; ++l) addLayerPotentials(l);
        add("air_humidity", 0.8);
        add("AspectCorrectedGlobalRadiation", 0.0);
        add("cloudiness", 0.5);
    }
    ~InterceptionModel() { interception.reset(); }
    // The grids the evapotranspiration model registers for layer l.
    void addLayerPotentials(int l) {
        const std::string n = std::to_string(l);
        add("pot_transpiration" + n, 0.0);
        add("potential_InterceptionEvap" + n, 0.0);
        add("real_transpiration" + n, 0.0);
    }
    // Creates the submodel from the intern-file text; returns the code thrown
    // (0 when none).
    int createInterception(const std::string& text) {
        settings.internFileName = directory.write("interception.ctl.intern", text);
        try {
            interception = std::make_unique<Interception>(diag.stream(), settings, tables, nullptr, 0);
        } catch (int thrown) {
            return thrown;
        }
        return 0;
    }
    int createInterception(const InterceptionSection& section, int stepMinutes = 1440) {
        return createInterception(section.text(1, stepMinutes));
    }
    void interceptionStep(int hour, int day, int month) { interception->timeStep(StepDate{2020, month, day, hour}); }

    std::unique_ptr<Interception> interception;
};

}  // namespace interception_test

#endif
