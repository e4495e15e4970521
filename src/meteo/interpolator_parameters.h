// The parameters of an interpolator: what its section "[<name>]" declares
// (interpolation_definitions.h), read once at set-up and then held const.
// Per station file index 0 and 1 (1 only for methods 6 and 8; method 9 keeps
// its input list as file 0); the regression file is always file 1.
#ifndef KORVO_METEO_INTERPOLATOR_PARAMETERS_H
#define KORVO_METEO_INTERPOLATOR_PARAMETERS_H

#include <string>
#include <vector>

struct InterpolatorParameters {
    int method = 0;                      // 1..12
    int stationFileCount = 1;            // 2 for methods 6 and 8
    std::string stationFileNames[2];     // with the input directory in front of relative names
    std::string stationFileLines[2];     // the whole section line
    int additionalColumns[2] = {};       // columns between the date and the values
    std::string regressionFileNames[2];  // index 1

    // Methods 10 and 11: the fit of the elevation regression [m];
    // upperInversion also holds the inversion height of method 12.
    double lowerInversion = 0.0, upperInversion = 0.0, tolerance = 0.0, clusterRange = 0.0;
    int overlap = 0;
    double lapseRate = 0.0;       // method 12; methods 10, 11: above the upper inversion (-9999: none)
    double upperLapseRate = 0.0;  // method 12: above the inversion (-9999: none)
    std::string lapseOption;      // method 12: fourth token of the method line
    int precipitationMode = 0;    // method 12: "P-type" given

    std::string resultGridFile;
    int resultWriteCode = 0;
    double scalingFactor = 1.0;
    std::string statisticFile;
    int statisticCode = 0;
    double nodataBound = 0.0;  // N; -N-1 is the missing marker
    int nodataBoundInt = 0;    // N truncated
    double idwWeight = 0.0;
    double idwFraction = 0.0;
    double maxDistance = 0.0;  // [m]; kept squared [m2] for weight code 2000
    // The anisotropy ellipse as the section gives it: slope of the main axis
    // [deg] and b/a. The frame in effect (interpolator_mesh.h) may differ.
    double anisotropySlope = 0.0;
    double anisotropyRatio = 1.0;
    double lowerLimit = 0.0, lowerReplacement = 0.0, upperLimit = 0.0, upperReplacement = 0.0;

    // Scenarios: SzenUse 1 switches them on; SzenMeth 5 and 6 use monthly
    // grids, the others a table of SzenNum points with monthly values.
    int SzenUse = 0, SzenMeth = 0, SzenNum = 0;
    std::string scenarioGridFiles[13];  // 1..12
    // Scenario points, rows 1..SzenNum: columns 1 x, 2 y [m], 3..14 the
    // change of January..December (SzenMeth 3: as a factor).
    std::vector<std::vector<double>> scenarioPoints;

    bool usesStationFiles() const { return method >= 1 && method <= 12 && method != 2 && method != 9; }
    bool usesRegressionFile() const { return method == 2 || method == 3; }
    bool hasRegression() const { return method == 2 || method == 3 || method == 10 || method == 11; }
    double missingMarker() const { return -nodataBound - 1.0; }
};

#endif
