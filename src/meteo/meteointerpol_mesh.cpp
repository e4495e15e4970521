// Station meshes, bilinear look-up and anisotropy of an interpolator: the
// direction of the station mesh, the rotated frame of the anisotropy
// ellipse, the mean station spacing and the four stations around each cell.
//
// Not built yet. The set-up operations do nothing where an interpolator
// needs neither a mesh nor anisotropy (methods 1 to 4 and 9 to 12 with
// b/a = 1: the step ends the run anyway until it is built); everything
// else ends the run with a FATAL entry.
#include "meteo/meteointerpol.h"

void meteointerpol::computeStationSpacing() {}

void meteointerpol::chooseLookupStations(int /*fileCount*/) { notAvailable("the bilinear station look-up"); }

void meteointerpol::estimateMeshOrientation() {
    if (method >= 5 && method <= 8) notAvailable("the station mesh");
}

void meteointerpol::buildRotatedCoordinateGrids() {
    if (anisotropyRatio < 1.0) notAvailable("the anisotropy ellipse");
}

void meteointerpol::prepareAnisotropy() {}

int meteointerpol::findStationInBox(double /*x*/, double /*y*/, double /*dxLow*/, double /*dxHigh*/,
                                    double /*dyLow*/, double /*dyHigh*/) {
    notAvailable("the station search in a box");
}

double meteointerpol::interpolateBilinear(int /*file*/, int /*row*/, int /*col*/, double /*x*/, double /*y*/,
                                          double* /*scratch*/) {
    notAvailable("the bilinear interpolation");
}
