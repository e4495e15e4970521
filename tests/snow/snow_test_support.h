// A small model around the snow submodel: one row of cells (1000 m, zone 1,
// subbasin 1 unless changed) with its grid table, the forcing grids (each
// cell settable), the hand-over settings of an hourly run from 1.1.2020 and
// a control file with a complete "[snow_model]" section, optionally with
// "[ice_firn]" and "[permafrost]".
#ifndef KORVO_TESTS_SNOW_SNOW_TEST_SUPPORT_H
#define KORVO_TESTS_SNOW_SNOW_TEST_SUPPORT_H

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../support/one_row_grid_table.h"
#include "framework/framework_test_support.h"
#include "framework/grids/grid_table_entry.h"
#include "framework/run/application_parts.h"
#include "framework/run/hand_over_settings.h"
#include "snow/snow_model.h"

namespace snow_test {

// Lines of "[snow_model]" from line 3 on; set() changes one of them.
struct SnowSection {
    std::vector<std::string> lines = {
        "1      method",
        "1      transzone",
        "1      T0R",
        "0      T0",
        "0.1    CWH",
        "0.05   CRFR",
        "4.8    C0",
        "2      C1",
        "1      C2",
        "0.01   z0",
        "1      RMFMIN",
        "3      RMFMAX",
        "0.5    ALBsnow_min",
        "0.85   ALBsnow_max",
        "rain.asc",
        "0",
        "rain_stat.txt 0",
        "snow.asc",
        "0",
        "snow_stat.txt 0",
        "days.asc",
        "0",
        "days_stat.txt 0",
        "age.asc",
        "0",
        "age_stat.txt 0",
        "albedo_stat.txt 0",
        "out.asc",
        "0",
        "out_stat.txt 0",
        "melt.asc",
        "0",
        "melt_stat.txt 0",
        "solid.asc",
        "0",
        "liquid.asc",
        "0",
        "total_stat.txt 0",
        "total.asc",
        "0",
        "0      readgrid",
        // Methods above 4 (lines 44 to 65).
        "snowtemp.asc",
        "0",
        "snowtemp_stat.txt 0",
        "surftemp.asc",
        "0",
        "surftemp_stat.txt 0",
        "input.asc",
        "0",
        "input_stat.txt 0",
        "mobile.asc",
        "0",
        "mobile_stat.txt 0",
        "deposition.asc",
        "0",
        "deposition_stat.txt 0",
        "55     maximum slope for deposition",
        "1      maximum deposition factor",
        "30     minimum slope for slides",
        "0.1    slide mass fraction",
        "1      LWINcorr",
        "1      LWOUTcorr",
        "1.0    EnBalScaling",
    };
    int switchValue = 1;
    int stepMinutes = 60;
    // Line number n of the section (3 = method).
    SnowSection& set(int n, const std::string& text) {
        lines.at(static_cast<std::size_t>(n - 3)) = text;
        return *this;
    }
    SnowSection& method(int m) { return set(3, std::to_string(m) + "      method"); }
    std::string text() const {
        std::string t = "[snow_model]\n" + std::to_string(switchValue) + "   switch\n" + std::to_string(stepMinutes) +
                        "   time step\n";
        for (const std::string& line : lines) t += line + "\n";
        return t;
    }
};

// "[ice_firn]" of a static glacier.
struct GlacierSection {
    std::vector<std::string> lines = {
        "1      Glacier-Method",
        "6      DDFice",
        "5      DDFfirn",
        "4      DDFsnow",
        "2      MF",
        "0.5    Aice_min",
        "1.5    Aice_max",
        "0.2    Asnow_min",
        "0.6    Asnow_max",
        "10     kice_els",
        "20     kfirn_els",
        "5      ksnow_els",
        "0.5    Qice_els",
        "0.25   Qfirn_els",
        "0.125  Qsnow_els",
        "firn.asc",
        "0",
        "qfirn.txt 0",
        "ice.asc",
        "0",
        "qice.txt 0",
        "qglac.txt 0",
    };
    GlacierSection& set(int n, const std::string& text) {
        lines.at(static_cast<std::size_t>(n - 1)) = text;
        return *this;
    }
    // A dynamic glacier method with lines 23 to 53.
    GlacierSection& dynamic(int method) {
        set(1, std::to_string(method) + "      Glacier-Method");
        const std::vector<std::string> more = {
            "qsgl.txt 0",
            "0     read grid parameter",
            "3 2000 50     firn_levels firn_base deltafirnper100m",
            "30 9     GMBEvalDay GMBEvalMonth",
            "28.5 1.36 3 1     VA-scaling",
            "firnstack.asc",
            "0",
            "firnstat.txt 0",
            "gmb.asc",
            "0",
            "gmbold.asc",
            "0",
            "gmb1.txt 0",
            "gmb2.txt 0",
            "1.0     debris factor",
            "snowwithout.txt 0",
            "solidglac.asc",
            "0",
            "liquidglac.asc",
            "0",
            "totalglac.asc",
            "0",
            "meltglac.asc",
            "0",
            "surftempglac.asc",
            "0",
            "snowtempglac.asc",
            "0",
            "evapglac.asc",
            "0",
            "1000 0.25     maxSnowPackToCreateGlacier relSizeNewGlacier",
        };
        lines.insert(lines.end(), more.begin(), more.end());
        return *this;
    }
    std::string text() const {
        std::string t = "[ice_firn]\n";
        for (const std::string& line : lines) t += line + "\n";
        return t;
    }
};

// Water held in the three glacier outflow storages of a subbasin [mm over
// its glacier part]: a linear store with outflow Q holds Q e / (1 - e),
// e = exp(-1/k).
inline double outflowStorageContent(const SnowModel& m, int subbasin) {
    const std::size_t z = static_cast<std::size_t>(subbasin);
    const SnowState& s = m.state();
    const GlacierParameters& p = m.parameters().glacier;
    double content = 0.0;
    for (auto [Q, k] :
         {std::pair{s.Qice[z], p.kice_els}, std::pair{s.Qfirn[z], p.kfirn_els}, std::pair{s.Qsnow[z], p.ksnow_els}}) {
        const double e = std::exp(-1.0 / k);
        content += Q * e / (1.0 - e);
    }
    return content;
}

inline std::string permafrostSection(int method = 1) {
    return "[permafrost]\n" + std::to_string(method) +
           "   Permafrost-Method\n3   Min_Snow_Age_Refreeze\n5   Max_SWE_SnowFree\nthaw.txt 0\n1e-6   reduced k_sat\n";
}

class SnowRun {
    // Declared first: the submodel unregisters its grids when it is destroyed.
    korvo_test::OneRowGridTable table_;
    std::vector<ZoneRecord> zoneTable_;
    std::vector<int> codeToZone_;
    std::vector<RowRange> rowRange_;
    int outputList_[2] = {1, 1};
    std::vector<std::vector<double>> runoffCells_;
    std::vector<double*> runoffRows_;

public:
    explicit SnowRun(int columns = 3) : table_(columns), columns_(columns) {
        zoneTable_ = {
            {0, 0, 1, static_cast<double>(columns), 0},
            {static_cast<double>(columns), static_cast<double>(columns), 1, 1.0, static_cast<double>(columns)}};
        codeToZone_ = {0, 1};
        rowRange_ = {{}, {1, columns}};
        add("zones", 1.0);
        add("elevation", 1000.0);
        add("zonegrid_soilmodel", 1.0);
        add("albedo", 0.2);
        add("landuse1", -9999.0);
        add("temperature", 0.0);
        add("precipitation", 0.0);
        add("wind_speed", 2.0);
        add("air_humidity", 0.7);
        add("AspectCorrectedGlobalRadiation", 0.0);
        add("cloudiness", 0.5);
        add("vapor_pressure", 6.0);
        add("temperature_night", 0.0);
        add("global_radiation", 0.0);
        runoffCells_.assign(2, std::vector<double>(4, 0.0));
        runoffRows_ = {runoffCells_[0].data(), runoffCells_[1].data()};

        table_.handOver(settings, zoneTable_.data(), codeToZone_.data(), rowRange_.data(), outputList_,
                        directory.path());
        settings.start.year = 2020;
        settings.end.year = 2021;
        settings.start.month = settings.end.month = 1;
        settings.start.day = settings.end.day = 1;
        settings.start.hour = settings.end.hour = 1;
    }

    // Registers the grid `name` (or refills it) with `value` in every cell.
    Grid add(const std::string& name, double value) { return table_.add(name, value); }
    void remove(const std::string& name) { table_.remove(name); }
    // A cell of a grid the test registered.
    double& at(const std::string& name, int col) { return table_.at(name, col); }
    // A cell of any registered grid.
    double& value(const std::string& name, int col) {
        const int index = table_.find(name);
        EXPECT_GT(index, 0) << name;
        return table_.entry(index > 0 ? index : 1).grid[1][col];
    }
    bool registered(const std::string& name) { return table_.registered(name); }
    Grid runoff() { return runoffRows_.data(); }

    // Writes the control file and creates the submodel; returns the code
    // thrown (0 when none).
    int create(const std::string& text) {
        settings.internFileName = directory.write("run.ctl.intern", text);
        try {
            model = std::make_unique<SnowModel>(diag.stream(), settings, tables, nullptr, 0);
        } catch (int thrown) {
            return thrown;
        }
        return 0;
    }
    // Creates the model and wires it as a run does (snow before interception,
    // with `connections`).
    int start(const std::string& text) {
        const int error = create(text);
        if (error != 0) return error;
        try {
            model->connect(connections);
            model->initLakeModel("[lake_model]");
            model->setSubbasinRunoff(runoff());
        } catch (int code) {
            return code;
        }
        return 0;
    }
    // The grids adjusted in place in the step before get their values back,
    // as the run does at the top of each step (a test then writes what a
    // writer of the step writes, and steps).
    void beginStep() { table_.registry()->inPlaceAdjustments.restore(); }
    // Both halves of the step ending at hour of day.month.2020.
    void step(int hour, int day, int month) {
        model->computeSnowStep(StepDate{2020, month, day, hour});
        model->finishSnowStep(StepDate{2020, month, day, hour});
    }
    std::string console() const { return diag.console(); }

    korvo_test::TempDir directory;
    CapturedDiagnostics diag;
    HandOverSettings settings;
    ParameterTables tables;       // the parameter tables a reader would hand the model
    PartConnections connections;  // what the connect stage hands the model
    std::unique_ptr<SnowModel> model;

private:
    int columns_;
};

}  // namespace snow_test

#endif
