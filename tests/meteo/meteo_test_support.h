// A small model around one interpolator: a 2 x 3 grid of 1000 m cells with
// its grid table (zones, elevation, "RelCellArea", "CoordX", "CoordY"), the
// hand-over settings of a run from 1.1.2020 24 h to 5.1.2020 24 h, a
// temporary input directory for the control file and the input files, and
// a diagnostics stream whose entries can be read back by level.
#ifndef KORVO_TESTS_METEO_METEO_TEST_SUPPORT_H
#define KORVO_TESTS_METEO_METEO_TEST_SUPPORT_H

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/framework_test_support.h"
#include "framework/grids/grid_registry.h"
#include "framework/run/hand_over_settings.h"
#include "meteo/interpolator.h"

namespace meteo_test {

constexpr int kRows = 2;
constexpr int kColumns = 3;
constexpr double kCellSize = 1000.0;

// A grid held in vectors, rows 1..rows and columns 1..columns.
class TestGrid {
public:
    TestGrid(int rows, int columns, double value)
        : cells_(static_cast<std::size_t>(rows) + 1, std::vector<double>(static_cast<std::size_t>(columns) + 1, value)),
          pointers_(static_cast<std::size_t>(rows) + 1, nullptr) {
        for (std::size_t r = 1; r <= static_cast<std::size_t>(rows); ++r) pointers_[r] = cells_[r].data();
    }
    Grid grid() { return pointers_.data(); }
    double& at(int row, int col) { return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]; }

private:
    std::vector<std::vector<double>> cells_;
    std::vector<double*> pointers_;
};

// Station data file of three stations with the given rows (each a whole
// line with its line end) after the five header lines.
inline std::string stationFile(const std::string& rows) {
    return "stations of the test\n"
           "YYYY MM DD HH 400 800 1200\n"
           "YYYY MM DD HH 500 1500 2500\n"
           "YYYY MM DD HH 500 1500 1000\n"
           "YYYY MM DD HH North Middle South\n" +
           rows;
}

// Lines 4 to 18 of an interpolator section: result grid, write code,
// scaling, statistic, nodata bound 999, idw weight 2, idw fraction 0.5,
// maximum distance, no anisotropy, limits, no scenarios.
inline std::string sectionTail() {
    return "result.asc\n0\n1.0\nstat_temperature.txt 0\n999\n2\n0.5\n50000\n0\n1\n-100\n-100\n100\n100\n0\n";
}

class MeteoModel {
    // Declared first: the interpolators unregister their grids when they are destroyed.
    GridRegistry table_;
    TestGrid zones_, elevation_, area_, coordX_, coordY_;
    // One zone, code 1, covering the grid.
    ZoneRecord zoneTable_[2] = {{0, 0, 1, kRows* kColumns* kCellSize* kCellSize / 1e6, 0},
                                {kRows * kColumns, kRows* kColumns, 1, 1.0, kRows* kColumns}};
    int codeToZone_[2] = {0, 1};
    RowRange rowRange_[kRows + 1] = {{}, {1, kColumns}, {1, kColumns}};
    int outputList_[2] = {1, 1};

public:
    MeteoModel()
        : zones_(kRows, kColumns, 1.0),
          elevation_(kRows, kColumns, 700.0),
          area_(kRows, kColumns, 1.0),
          coordX_(kRows, kColumns, 0.0),
          coordY_(kRows, kColumns, 0.0) {
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kColumns; ++c) {
                coordX_.at(r, c) = (c - 0.5) * kCellSize;
                coordY_.at(r, c) = (kRows - r + 0.5) * kCellSize;
            }
        auto enter = [&](int index, const std::string& name, TestGrid& grid) {
            table_.entry(index).gridName = name;
            table_.entry(index).fileName = name + ".asc";
            table_.entry(index).grid = grid.grid();
            table_.entry(index).firstRow = 1;
            table_.entry(index).lastRow = kRows;
        };
        enter(1, "zones", zones_);
        enter(2, "elevation", elevation_);
        enter(3, "RelCellArea", area_);
        enter(4, "CoordX", coordX_);
        enter(5, "CoordY", coordY_);

        settings.gridRegistry = &table_;
        settings.zoneTables.zoneTable = zoneTable_;
        settings.zoneTables.zoneCount = 1;
        settings.zoneTables.maxZoneCode = 1;
        settings.zoneTables.codeToZone = codeToZone_;
        settings.zoneTables.rowRange = rowRange_;
        settings.outputListCount = 1;
        settings.outputList = outputList_;
        settings.ncols = kColumns;
        settings.nrows = kRows;
        settings.firstRow = 1;
        settings.lastRow = kRows;
        settings.cellsize = kCellSize;
        settings.nodata = -9999.0;
        setPeriod(2020);
        settings.InitialStateDirectory = directory.path() + "/";
        settings.DefaultOutputDirectory = directory.path() + "/";
    }

    // Model period 1.1.<year> 24 h to 5.1.<year> 24 h.
    void setPeriod(int year) {
        settings.start.year = settings.end.year = year;
        settings.start.month = settings.end.month = 1;
        settings.start.day = 1;
        settings.end.day = 5;
        settings.start.hour = settings.end.hour = 24;
    }

    std::string write(const std::string& name, const std::string& content) { return directory.write(name, content); }
    std::string path(const std::string& name) const { return directory.path() + "/" + name; }

    // Writes the control file with `section` and creates the interpolator
    // of the section's name in the first free grid-table entry. Returns the
    // code thrown (0 when none).
    int create(const std::string& section, const std::string& name = "temperature") {
        const std::string control = write("run.ctl.intern", "[meteo_names]\n" + name + "\n" + section);
        const int index = table_.firstFree();
        int code = 0;
        try {
            interpolators.emplace_back(new Interpolator(diag.stream(), name, control, index, settings, nullptr, 0));
        } catch (int thrown) {
            code = thrown;
        }
        return code;
    }
    Interpolator& last() { return *interpolators.back(); }

    GridRegistry& table() { return table_; }
    TestGrid& elevation() { return elevation_; }

    // Descriptions of the diagnostics-file entries of `level` (CapturedDiagnostics::entries).
    std::vector<std::string> entries(int level) const { return diag.entries(level); }
    // An entry text as the diagnostics file holds it.
    static std::string inFile(const std::string& text) { return DiagnosticsStream::escape(text); }

    korvo_test::TempDir directory;
    CapturedDiagnostics diag;
    HandOverSettings settings;
    std::vector<std::unique_ptr<Interpolator>> interpolators;
};

// "d.m.y h" of the interpolator's data date.
inline std::string dataDate(Interpolator& interpolator) {
    const StepDate date = interpolator.getDataDate();
    return std::to_string(date.day) + "." + std::to_string(date.month) + "." + std::to_string(date.year) + " " +
           std::to_string(date.hour);
}

inline std::string joined(const double* values, int first, int last) {
    std::string text;
    char number[32];
    for (int i = first; i <= last; ++i) {
        std::snprintf(number, sizeof number, "%g", values[i]);
        text += (i > first ? " " : "") + std::string(number);
    }
    return text;
}

}  // namespace meteo_test

#endif
