// A small catchment around one soil model: a grid of rows x columns cells
// (given as rows of subbasin codes, nodata outside), its grid table with the
// grids the soil model binds, a soil table, the hand-over settings of a
// daily run, a temporary directory (also the working directory, where
// "modell.log" goes) and the control file built from the sections the test
// gives.
#ifndef KORVO_TESTS_SOIL_SOIL_FIXTURE_H
#define KORVO_TESTS_SOIL_SOIL_FIXTURE_H

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controlfile/soil_entry.h"
#include "framework/framework_test_support.h"
#include "framework/grids/grid_registry.h"
#include "framework/run/hand_over_settings.h"
#include "soil/infiltration.h"
#include "support/test_files.h"

namespace soil_test {

constexpr double N = -9999.0;

// A grid held in vectors, rows and columns from 1.
class FixtureGrid {
public:
    FixtureGrid(int rows, int columns, double value)
        : cells_(static_cast<std::size_t>(rows) + 1, std::vector<double>(static_cast<std::size_t>(columns) + 1, value)),
          pointers_(static_cast<std::size_t>(rows) + 1, nullptr) {
        for (std::size_t r = 0; r <= static_cast<std::size_t>(rows); ++r) pointers_[r] = cells_[r].data();
    }
    Grid grid() { return pointers_.data(); }
    double& at(int row, int column) { return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]; }

private:
    std::vector<std::vector<double>> cells_;
    std::vector<double*> pointers_;
};

// "[soil_model]" with every line; `values` replaces lines by their number
// (1 switch, 2 time step, 3 method, ..., 30 code row, 31-44 parameter rows,
// 45 read code, 46 file name).
inline std::string soilSection(const std::map<int, std::string>& values = {}) {
    std::map<int, std::string> lines = {{1, "1"},          {2, "1440"},           {3, "2"},        {30, "1 2"},
                                        {31, "0.03 0.04"}, {32, "0.0002 0.0001"}, {33, "1 0.8"},   {34, "24 12"},
                                        {35, "30 20"},     {36, "48 24"},         {37, "480 240"}, {38, "0.02 0.01"},
                                        {39, "0.1 0.05"},  {40, "5 2"},           {41, "1.5 1.2"}, {42, "10 8"},
                                        {43, "0.5 0.4"},   {44, "0.1 0.2"},       {45, "0"},       {46, "storage.ftz"}};
    const char* names[] = {"sd.asc", "suz.asc", "sif.asc", "sbia.asc", "nfkia.asc", "ssp.asc", "qd.asc", "qi.asc"};
    for (int g = 0; g < 8; ++g) {
        lines[4 + 2 * g] = names[g];
        lines[5 + 2 * g] = "0";
    }
    lines[20] = "peak.asc";
    const char* statistics[] = {"qd", "qi", "qb", "qbb", "qg", "sb", "suz", "sif", "sd"};
    for (int s = 0; s < 9; ++s) lines[21 + s] = std::string(statistics[s]) + ".stat 0";
    for (const auto& [line, value] : values) lines[line] = value;
    std::string text = "[soil_model]\n";
    for (int line = 1; line <= 46; ++line) {
        const std::string& value = lines[line];
        // Parameter rows give one column per listed code unless told otherwise.
        text += (value.empty() ? std::string("0 0") : value) + "\t# line " + std::to_string(line) + "\n";
    }
    return text;
}

inline std::string infiltrationSection(const std::string& switchValue = "1", const std::string& step = "1440",
                                       const std::string& share = "0.3") {
    return "[infiltration_model]\n" + switchValue + "\n" + step + "\ninfex.asc\n0\ninfex.stat 0\nsat.asc\n0\n" + share +
           "\n";
}

class SoilCatchment {
public:
    // rows of subbasin codes (N: outside the catchment)
    explicit SoilCatchment(std::vector<std::vector<double>> subbasins) : codes_(std::move(subbasins)) {
        rows = static_cast<int>(codes_.size());
        columns = static_cast<int>(codes_[0].size());
        for (const char* name : {"zones", "elevation", "RelCellArea", "zonegrid_soilmodel", "hydraulic_conductivity",
                                 "topographic_faktor", "soil_storage", "available_soil_moisture", "root_depth1",
                                 "soil_types", "fillable_porosity", "precipitation"})
            add(name, 0.0);
        rowRange_.assign(static_cast<std::size_t>(rows) + 1, RowRange{});
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= columns; ++c) {
                const double code = codes_[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
                const bool inside = code > N;
                for (const char* name : {"zones", "zonegrid_soilmodel"}) at(name, r, c) = code;
                at("elevation", r, c) = 500.0;
                at("RelCellArea", r, c) = inside ? 1.0 : N;
                at("hydraulic_conductivity", r, c) = inside ? 1e-6 : N;  // [m/s]
                at("topographic_faktor", r, c) = inside ? 6.0 + c - r : N;
                at("soil_storage", r, c) = inside ? 0.5 : N;
                at("available_soil_moisture", r, c) = inside ? 120.0 : N;
                at("root_depth1", r, c) = inside ? 0.5 : N;
                at("soil_types", r, c) = inside ? 1.0 : N;
                at("fillable_porosity", r, c) = inside ? 0.1 : N;
                at("precipitation", r, c) = inside ? 0.0 : N;
                if (inside) {
                    RowRange& range = rowRange_[static_cast<std::size_t>(r)];
                    if (range.first == 0) range.first = c;
                    range.last = c;
                }
            }
        // One soil type: fillable porosity (30 - 20) * 0.01 = 0.1, suction 200 [mm].
        soilTable_ = {SoilEntry(1), SoilEntry(1, "loam", 20.0, 30.0, 1e-5, 200.0)};
        settings.gridRegistry = &table_;
        settings.zoneTables.zoneTable = zoneTable_;
        settings.zoneTables.zoneCount = 1;
        settings.zoneTables.maxZoneCode = 1;
        settings.zoneTables.codeToZone = codeToZone_;
        settings.zoneTables.rowRange = rowRange_.data();
        settings.outputControl = 1;
        settings.ncols = columns;
        settings.nrows = rows;
        settings.firstRow = 1;
        settings.lastRow = rows;
        settings.cellsize = 1000.0;
        settings.nodata = N;
        tables.soil = soilTable_.data();
        settings.start.year = settings.end.year = 2020;
        settings.start.month = settings.end.month = 1;
        settings.start.day = 1;
        settings.end.day = 31;
        settings.start.hour = settings.end.hour = 24;
        settings.InitialStateDirectory = dir.path() + "/";
        settings.DefaultOutputDirectory = dir.path() + "/";
    }
    ~SoilCatchment() { model.reset(); }

    // Registers a grid of `value` everywhere under `name` (or returns the one there).
    FixtureGrid& add(const std::string& name, double value) {
        auto found = grids_.find(name);
        if (found != grids_.end()) return *found->second;
        auto grid = std::make_unique<FixtureGrid>(rows, columns, value);
        addGrid(name, grid->grid());
        FixtureGrid& result = *grid;
        grids_[name] = std::move(grid);
        return result;
    }
    // Registers `grid` (rows 1..rows, kept by the test) under `name`.
    void addGrid(const std::string& name, Grid grid) {
        const int index = table_.firstFree();
        table_.entry(index).gridName = name;
        table_.entry(index).fileName = name + ".asc";
        table_.entry(index).grid = grid;
        table_.entry(index).firstRow = 1;
        table_.entry(index).lastRow = rows;
    }
    // Gives a registered grid another name (a test of a missing grid).
    void rename(const std::string& name, const std::string& newName) {
        table_.entry(table_.find(name, true)).gridName = newName;
    }
    double& at(const std::string& name, int row, int column) { return grids_.at(name)->at(row, column); }
    Grid grid(const std::string& name) { return grids_.at(name)->grid(); }

    // Writes the control file and creates the model; returns the code thrown
    // (0 when none).
    int create(const std::string& sections) {
        settings.internFileName = dir.write("run.ctl.intern", sections);
        try {
            model = std::make_unique<Infiltration>(diag.stream(), settings, tables, nullptr, 0);
        } catch (int code) {
            return code;
        }
        model->selectInputGrid(false);
        model->setActive(1);
        return 0;
    }
    // One daily step of day `day` of January 2020.
    void step(int day) { model->timeStep(StepDate{2020, 1, day, 24}); }
    std::string console() const { return diag.console(); }

    int rows = 0;
    int columns = 0;
    korvo_test::TempDir dir;
    korvo_test::WorkingDir working{dir.path()};
    CapturedDiagnostics diag;
    HandOverSettings settings;
    ParameterTables tables;  // the parameter tables a reader would hand the model
    std::unique_ptr<Infiltration> model;

private:
    std::vector<std::vector<double>> codes_;
    GridRegistry table_;
    std::map<std::string, std::unique_ptr<FixtureGrid>> grids_;
    std::vector<RowRange> rowRange_;
    std::vector<SoilEntry> soilTable_;
    ZoneRecord zoneTable_[2] = {{0, 0, 0, 1.0, 0}, {1, 1, 1, 1.0, 1}};
    int codeToZone_[2] = {0, 1};
};

// Storage of subbasin z [mm x area]: its soil cells (soil_cell.h), the
// saturated zone (-W x SDmean), the direct runoff travelling in the zones and
// the two linear stores.
inline double subbasinStorage(SoilCatchment& t, int z) {
    SoilModel& m = *t.model;
    const std::size_t zi = static_cast<std::size_t>(z);
    double storage = 0.0;
    std::size_t k = 0;
    m.cellTable().cells.forEach([&](int r, int c) {
        const std::size_t cell = k++;
        if (m.cellTable().subbasin[cell] != z || m.cellTable().noSoil[cell]) return;
        storage += m.cellTable().weight[cell] *
                   (m.grids().soilStorage[r][c] * m.grids().nFK[r][c] + m.state().SUZ[r][c] + m.state().SIF[r][c] -
                    (1.0 - m.state().inactiveSoilMoisture[r][c]) * m.state().inactiveFieldCapacity[r][c]);
    });
    const double W = m.subbasins().weight[zi];
    const double A = std::exp(-m.timeStepMinutes / m.parameters().subbasins.k_ELS_QD[zi]);
    const double B = std::exp(-m.timeStepMinutes / m.parameters().subbasins.k_ELS_QBB[zi]);
    return storage - W * m.state().SDmean[zi] + m.state().zones.travelling(z) + W * m.state().QD[zi] * A / (1.0 - A) +
           W * m.state().QBB[zi] * B / (1.0 - B);
}

}  // namespace soil_test

#endif
