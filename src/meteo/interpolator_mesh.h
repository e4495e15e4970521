// What an interpolator derives from its stations at set-up and the step
// only reads: the frame of the anisotropy ellipse in effect, the weight code
// of inverse distance weighting, the mean station spacing, the look-up
// stations of the bilinear methods (5, 6) and the spline mesh (7, 8).
#ifndef KORVO_METEO_INTERPOLATOR_MESH_H
#define KORVO_METEO_INTERPOLATOR_MESH_H

#include <vector>

#include "framework/grids/grid.h"

class TSplines;

struct InterpolatorMesh {
    // The ellipse in effect: the section's, or for the mesh methods (5 to 8)
    // the one estimated from the station mesh. Slope of the main axis:
    // degrees until the set-up turns it into radians.
    double anisotropySlope = 0.0;
    double anisotropyRatio = 1.0;  // b/a
    int idwWeightCode = 0;         // floor(1000 x idw weight)

    double meanSpacingX = -9999.0;  // mean station spacing along the rotated axes [m]
    double meanSpacingY = -9999.0;
    double boxFactor = 0.25;
    // Bilinear look-up (methods 5, 6): station numbers of corners 1..4 of
    // station file f at index 4f+1..4f+4, own rows and all columns.
    std::vector<int> lookupStations[9];

    // Spline mesh (methods 7, 8): matrices 1..meshRows x 1..meshColumns.
    int meshRows = 0;
    int meshColumns = 0;
    Grid meshStations = nullptr;
    Grid meshX = nullptr;
    Grid meshY = nullptr;
    Grid meshValues = nullptr;
    Grid meshSecondDerivatives = nullptr;
    Grid meshValues2 = nullptr;  // method 8: the second file's node values
    Grid meshSecondDerivatives2 = nullptr;
    TSplines* splines = nullptr;  // owned
};

#endif
