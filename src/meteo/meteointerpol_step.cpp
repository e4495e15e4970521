// The per-step interpolation and the point methods of an interpolator:
// inverse distance weighting (plain and anisotropic), nearest station,
// nearest station with lapse rates, the banded elevation regression and the
// scenario value of a cell.
//
// Not built yet: every operation ends the run with a FATAL entry, so a run
// never produces grids without them.
#include "meteo/meteointerpol.h"

void meteointerpol::interpolateStep(int /*hour*/, int /*day*/, int /*month*/, int /*year*/) {
    notAvailable("the per-step interpolation");
}

bool meteointerpol::hasNonZeroEntry(const int* /*values*/, int /*count*/) { notAvailable("hasNonZeroEntry"); }

double meteointerpol::getScenarioValue(int /*row*/, int /*col*/, double /*x*/, double /*y*/) {
    notAvailable("the scenario value");
}

double meteointerpol::interpolateIdw(int /*file*/, double /*x*/, double /*y*/, double* /*scratch*/) {
    notAvailable("inverse distance weighting");
}

double meteointerpol::interpolateIdwAnisotropic(int /*file*/, double /*x*/, double /*y*/, double* /*scratch*/) {
    notAvailable("anisotropic inverse distance weighting");
}

double meteointerpol::findNearestStationValue(int /*file*/, double /*x*/, double /*y*/, double* /*scratch*/) {
    notAvailable("the nearest station");
}

double meteointerpol::computeThiessenLapseRate(double /*x*/, double /*y*/, double /*z*/, double /*lapse*/,
                                               double /*inversionHeight*/, double /*upperLapse*/) {
    notAvailable("the nearest station with lapse rates");
}

double meteointerpol::evaluateRegression(int /*row*/, int /*col*/, double /*x*/, double /*y*/, double /*z*/) {
    notAvailable("the elevation regression");
}
