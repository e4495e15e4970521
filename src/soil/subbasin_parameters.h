// The per-subbasin parameters of the soil model: the code row and the
// fourteen parameter rows of "[soil_model]", read column by column with the
// copy scheme for groups of subbasins, and converted to the units the soil
// step works in.
//
// Code row: subbasin codes with %d, across line ends, up to and including
// the largest subbasin code; each listed code has a column of its own in
// every parameter row. A subbasin that is not listed takes the values of the
// subbasin before it (in ascending code order). When the first listed code
// is not the smallest, the first column belongs to the smallest code and is
// copied up to and including that code.
#ifndef KORVO_SOIL_SUBBASIN_PARAMETERS_H
#define KORVO_SOIL_SUBBASIN_PARAMETERS_H

#include <string>
#include <vector>

#include "framework/output/zone_ranking.h"

class ControlFileCursor;
class PartServices;

// Arrays of subbasin indices 0..n (index 0 unused).
struct SubbasinParameters {
    std::vector<double> code;       // the subbasin's code
    std::vector<double> m;          // recession parameter [mm]
    std::vector<double> Tkorr;      // transmissivity scaling of the saturated zone [-]
    std::vector<double> Kkorr;      // scaling of the drainage from the unsaturated zone [-]
    std::vector<double> k_ELS_QD;   // recession constant of direct flow [min]
    std::vector<double> SHmax;      // interflow storage capacity [mm]
    std::vector<double> k_ELS_QI;   // interflow: the step factor exp(-dt / k) [-]
    std::vector<double> k_ELS_QBB;  // recession constant of delayed baseflow [min]
    std::vector<double> alpha;      // delayed-baseflow recharge [mm/step]
    std::vector<double> QBBini;     // start value of delayed baseflow [mm/step]
    std::vector<double> SUZini;     // start content of the interflow storage [mm]
    std::vector<double> SDini;      // start deficit as a share of nFK [-]
    std::vector<double> Pgrenz;     // input intensity above which macropores fill SUZ [mm/step]
    std::vector<double> Rrueck;     // reinfiltrating share and capillary reach factor [-]
    std::vector<double> QDsnow;     // share of snow melt that runs off directly [-]
};

// The array of `p` that holds the parameter row `name` of the declared rows
// (soil_definitions.h); nullptr for the code row.
std::vector<double>* parameterValues(SubbasinParameters& p, const std::string& name);
const std::vector<double>* parameterValues(const SubbasinParameters& p, const std::string& name);

// Reads the code row and the parameter rows from cursor.stream, which
// stands at the code row; dt is the time step [min]. Afterwards the file
// stands behind the last parameter row. Failures (FATAL entry, thrown):
//   10  a code that is no subbasin, an unreadable code or parameter
//    1  m not above 0 ("recession parameter m for subbasin ... is negative!")
//   17  another parameter outside its declared range
SubbasinParameters readSubbasinParameters(PartServices& services, ControlFileCursor& cursor, const ZoneRanking& ranking,
                                          double dt);

#endif
