// The state of an interpolator: its stations with the values of the current
// input row, the regression coefficients in use, where each input file
// stands, and what else persists from one step to the next. Per station file
// index 0 and 1 (1 only for methods 6 and 8; method 9 keeps its input list
// as file 0); per regression set index 1. Station arrays count stations
// from 1 (element 0 unused).
#ifndef KORVO_METEO_INTERPOLATOR_STATE_H
#define KORVO_METEO_INTERPOLATOR_STATE_H

#include <ios>
#include <string>
#include <vector>

#include "framework/run/calendar.h"

// Rows of one input file held in memory: a block of about two megabytes
// that is refilled from the file's saved offset when it is used up.
struct MeteoRowBlock {
    struct Row {
        int year = 0;  // 1900 added below 100 (station, list) or 1000 (regression)
        int month = 0;
        int day = 0;
        int hour = 0;
        int line = 0;            // line (regression files in binary form: record) in the file
        int badFields = 0;       // values that were absent or no number
        int gaps = 0;            // regression rows: kNoRegression | kNoTrend
        bool endMarker = false;  // year, month and day 0: the data end here

        StepDate date() const { return StepDate{year, month, day, hour}; }
    };
    static constexpr int kNoRegression = 1;  // a band coefficient was missing: a1 set missing
    static constexpr int kNoTrend = 2;       // cx or cy was missing: c0 set missing

    std::vector<Row> rows;       // 1..capacity; element 0 unused
    std::vector<double> values;  // `width` values per row, row r from r * width
    int width = 0;               // stations + 1 (element 0 unused), or 12 regression coefficients
    int capacity = 0;            // rows per block
    int count = 0;               // rows held now
    int position = 1;            // next row to take; above count: refill first
    bool fileEnded = false;      // the file holds no row after this block

    void allocate(int rowsPerBlock, int valuesPerRow);
    double* valuesOf(int row) { return values.data() + static_cast<std::size_t>(row) * width; }
};

// The stations of one file, numbered 1..count (element 0 unused): where
// they stand, fixed once the file header is read, and the values of the
// current row.
struct StationSet {
    int count = 0;
    std::vector<double> elevation;  // [m]
    std::vector<double> x;          // [m]
    std::vector<double> y;          // [m]
    std::vector<double> aux;        // distance from the rotation origin [m]
    std::vector<double> rotatedX;   // the frame of the anisotropy ellipse [m]
    std::vector<double> rotatedY;   // [m]
    std::vector<double> values;     // current row, -N-1 where missing
    short allValuesEqual = 0;       // every valid value of the current row equal (or none valid)
};

// Where one input file stands: the block of its rows in memory and the
// offsets (with their line or record numbers) to refill and rewind it.
struct InputFilePosition {
    MeteoRowBlock rows;
    std::streamoff nextOffset = 0;    // where the next block begins
    std::streamoff rewindOffset = 0;  // the start row, for rewindToStart
    std::streamoff startOffset = 0;   // the row of the start date
    int nextLine = 0;                 // line (record) number at nextOffset
    int startLine = 0;
    int textMode = 0;  // regression files: 1 text, 0 binary
};

// One set of elevation regression coefficients: value = a + b z [unit] in
// three elevation bands (lower, middle, upper at index 1..3), plus an
// optional trend plane c0 + cx x + cy y that stands in for a1. A missing
// coefficient holds the missing marker -N-1.
struct RegressionSet {
    double bandLow = 0.0, bandHigh = 0.0;  // band limits [m]
    double intercepts[5] = {};             // a1..a3 at 1..3
    double slopes[5] = {};                 // b1..b3 at 1..3 [unit/m]
    double c0 = 0.0, cx = 0.0, cy = 0.0;   // trend plane [unit], [unit/m]
};

struct InterpolatorState {
    // Per station file (method 9: the input list) its stations and the
    // values of its current row.
    StationSet stations[2];
    RegressionSet regression[2];  // set 1: from the regression file or fitted to the stations
    int regressionWarnings = 0;   // fallbacks of the regression fit already reported (bits)

    // Where the input files stand: the date of the current row of each file
    // and, per station file (0: also the input list) and regression file, the
    // rows in memory and the offsets to refill and rewind them.
    StepDate rowDate[2];
    InputFilePosition stationInput[2];
    InputFilePosition regressionInput[2];
    std::string currentGridFile;   // method 9: grid of the current input-list row
    std::string previousGridFile;  // method 9: the last grid read
    short endOfData = 0;

    // The change of the current day at scenario points 1..SzenNum, between
    // the monthly values of the points.
    std::vector<double> scenarioDayValues;
    int scenarioGridMonth = 0;  // month of the scenario grid loaded
};

#endif
