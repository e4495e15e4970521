// A small model around the evapotranspiration submodel: one row of two
// 1000 m cells (zone 1) at 47 N 9.5 E with its grid table, a land-use table
// of two entries, the forcing and vegetation grids of one layer (each cell
// value settable; global radiation, no sunshine), the hand-over settings of a run from 1.7.2020 and a
// control file with a complete "[evapotranspiration]" section.
#ifndef KORVO_TESTS_EVAPORATION_EVAPORATION_TEST_SUPPORT_H
#define KORVO_TESTS_EVAPORATION_EVAPORATION_TEST_SUPPORT_H

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../support/one_row_grid_table.h"
#include "evaporation/evapotranspiration.h"
#include "framework/framework_test_support.h"
#include "framework/grids/grid_table_entry.h"
#include "framework/run/hand_over_settings.h"
#include "landuse/landuse_entry.h"

namespace evaporation_test {

constexpr int kColumns = 2;

// Lines of a section after the time step; replace() changes one of them.
struct Section {
    std::vector<std::string> lines = {
        "1      method",
        "1 1 1 1 1 1 1 1 1 1 1 1   PEC (Hamon)",
        "0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3   fh (Haude)",
        "1.0    fk",
        "etp.asc",
        "0",
        "etp_stat.txt 0",
        "etr.asc",
        "0",
        "etr_stat.txt 0",
        "evap.asc",
        "0",
        "evap_stat.txt 0",
        "evar.asc",
        "0",
        "evar_stat.txt 0",
        "evrs.asc",
        "0",
        "evrs_stat.txt 0",
        "eip.asc",
        "0",
        "eip_stat.txt 0",
        "rgex_stat.txt 0",
        "0.2 0.8 0 0     c0..c3",
        "0.072 -0.808 1.749 -0.239   CS0..CS3",
        "0.75 0.05       a b",
        "3000   scale height of the amplitude [m]",
        "6 6 6 6 6 6 6 6 6 6 6 6   amplitudes [K]",
        "0.6 0.0   day fraction, annual variability",
        "cloud_stat.txt 0",
        "HamonCorrectionOpenWater = 1.2",
    };
    // Line number n of the section (3 = method).
    Section& set(int n, const std::string& text) {
        lines.at(static_cast<std::size_t>(n - 3)) = text;
        return *this;
    }
    std::string text(int switchValue, int stepMinutes) const {
        std::string t = "[evapotranspiration]\n" + std::to_string(switchValue) + "   switch\n" +
                        std::to_string(stepMinutes) + "   time step\n";
        for (const std::string& line : lines) t += line + "\n";
        return t;
    }
};

class EvaporationModel {
    // Declared first: the submodel unregisters its grids when it is destroyed.
    korvo_test::OneRowGridTable table_;
    ZoneRecord zoneTable_[2] = {{0, 0, 1, 2.0, 0}, {2, 2, 1, 1.0, 2}};
    int codeToZone_[2] = {0, 1};
    RowRange rowRange_[2] = {{}, {1, kColumns}};
    int outputList_[2] = {1, 1};
    std::vector<LanduseEntry> landuse_;

public:
    EvaporationModel() : table_(kColumns), landuse_(3) {
        landuse_[0].code = 2;  // the table size
        landuse_[1].code = 10;
        LanduseValues hamon;
        hamon.ETPHamonFactor = 1.5;
        landuse_[2] = LanduseEntry(20, hamon);
        add("zones", 1.0);
        add("elevation", 0.0);
        add("RelCellArea", 1.0);
        // One layer of grass on land use 1.
        add("landuse1", 1.0);
        add("leaf_area_index1", 3.0);
        add("root_depth1", 0.5);
        add("vegetation_coverage_degree1", 1.0);
        add("SurfaceCanopyResistance1", 60.0);
        add("SurfaceIntercepResistance1", 10.0);
        add("RoughnessLength1", 0.1);
        add("SurfaceEvaporationResistance", 100.0);
        add("albedo", 0.2);
        add("temperature", 20.0);
        add("temperature_night", 20.0);
        add("global_radiation", 5000.0);
        add("wind_speed", 2.0);
        add("vapor_pressure", 14.0);
        add("air_pressure", 1013.0);

        table_.handOver(settings, zoneTable_, codeToZone_, rowRange_, outputList_, directory.path());
        settings.start.year = settings.end.year = 2020;
        settings.start.month = settings.end.month = 7;
        settings.start.day = 1;
        settings.end.day = 31;
        settings.start.hour = settings.end.hour = 24;
        tables.landuse = landuse_.data();
    }

    // Registers the grid `name` (or refills it) with `value` in every cell.
    Grid add(const std::string& name, double value) { return table_.add(name, value); }
    void remove(const std::string& name) { table_.remove(name); }
    double& at(const std::string& name, int col) { return table_.at(name, col); }
    // A cell of a grid the submodel registered.
    double value(const std::string& name, int col) {
        const int index = table_.find(name);
        EXPECT_GT(index, 0) << name;
        return index > 0 ? table_.entry(index).grid[1][col] : -1e300;
    }
    bool registered(const std::string& name) { return table_.registered(name); }
    std::vector<LanduseEntry>& landuse() { return landuse_; }

    // Writes the control file and creates the submodel. Returns the code
    // thrown (0 when none).
    int create(const std::string& text) {
        settings.internFileName = directory.write("run.ctl.intern", text);
        int code = 0;
        try {
            model = std::make_unique<Evapotranspiration>(diag.stream(), settings, tables, nullptr, 0);
        } catch (int thrown) {
            code = thrown;
        }
        return code;
    }
    int create(const Section& section, int stepMinutes = 1440) { return create(section.text(1, stepMinutes)); }

    // The submodel's step for the step ending at hour:00 of day.month.2020,
    // after the grids adjusted in place in the step before got their values
    // back as in a run (beginStep alone: a test then writes what a writer of
    // the step writes).
    void step(int hour, int day, int month) {
        beginStep();
        model->computePotentialEvapotranspiration(StepDate{2020, month, day, hour});
    }
    void beginStep() { table_.registry()->inPlaceAdjustments.restore(); }

    // The diagnostics-file entries of `level` (line ends as ";").
    std::vector<std::string> entries(int level) const { return diag.entries(level); }
    // A text as the diagnostics file holds it: without its level word.
    static std::string inFile(const std::string& text) {
        const std::string level = "FATAL: ";
        return DiagnosticsStream::escape(text.rfind(level, 0) == 0 ? text.substr(level.size()) : text);
    }

    korvo_test::TempDir directory;
    CapturedDiagnostics diag;
    HandOverSettings settings;
    ParameterTables tables;  // the parameter tables a reader would hand the model
    std::unique_ptr<Evapotranspiration> model;
};

}  // namespace evaporation_test

#endif
