// The value of an interpolator's variable at a single point, which the
// precipitation correction uses.
//
// Not built yet: asking for a point value ends the run with a FATAL entry.
#include "meteo/meteointerpol.h"

double meteointerpol::interpolateAtPoint(double /*x*/, double /*y*/, double /*z*/, double* /*work*/) {
    notAvailable("the point value");
}
