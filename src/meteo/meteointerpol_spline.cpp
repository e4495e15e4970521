// The spline mesh of methods 7 and 8: stations sorted into mesh columns and
// resampled by cubic splines.
//
// Not built yet: building the mesh ends the run with a FATAL entry.
#include "meteo/meteointerpol.h"

void meteointerpol::buildStationMesh(int /*file*/) { notAvailable("the spline mesh"); }

void deleteSplineObject(TSplines* spline) {
    // No spline object can exist before the spline mesh is built.
    (void)spline;
}
