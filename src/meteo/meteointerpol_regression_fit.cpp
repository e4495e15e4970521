// The elevation regression of methods 10 and 11, fitted to the station
// values of each step.
//
// Not built yet: the fit ends the run with a FATAL entry.
#include "meteo/meteointerpol.h"

double meteointerpol::determinant3(const double* /*row1*/, const double* /*row2*/, const double* /*row3*/) {
    notAvailable("determinant3");
}

void meteointerpol::fitElevationRegression(int /*file*/) { notAvailable("the elevation regression fit"); }
