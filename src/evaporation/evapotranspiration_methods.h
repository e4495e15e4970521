// The methods of potential evapotranspiration, one record each in one table
// that every place asks: the section (which numbers exist, which need one
// vegetation layer), the grids bound at the set-up, the radiation model, the
// step (the daily temperature cycle, the kernel of the cell), the actual
// losses (whether the soil's potential is a part of its own) and the titles
// of the statistics. A new method is a row of the table
// (evapotranspiration_methods.cpp) and its kernel, a member of
// Evapotranspiration: a row that leaves a field out, or a number out of
// turn, does not compile.
#ifndef KORVO_EVAPORATION_EVAPOTRANSPIRATION_METHODS_H
#define KORVO_EVAPORATION_EVAPOTRANSPIRATION_METHODS_H

#include <cstddef>
#include <vector>

class Evapotranspiration;

// The radiation of the cell in the step, from the radiation model (all 0
// for a method without it and in the dark).
struct CellRadiation {
    double ratio = 0.0;         // x: global / clear-sky radiation [-]
    double sunshine = 0.0;      // s: relative sunshine duration [-]
    double netShortWave = 0.0;  // Rsn [Wh/m2 per step]
    double global = 0.0;        // Rg, corrected for the exposure [Wh/m2 per step]
};

// Which air humidity a method takes: "air_humidity" or "vapor_pressure" of
// the step, or of 14 h ("air_humidity_14", "vapor_pressure_14").
enum class MethodHumidity { none, ofStep, at14h };

struct EvapotranspirationMethod {
    int number;         // in "[evapotranspiration]": the row's place in the table, from 1
    const char* name;   // in the reference and the entries
    const char* title;  // ends the titles of the statistics of "pot_transpiration<k>"
    // Inputs: the radiation model ("albedo" and "global_radiation" or
    // "net_radiation" or "sunshine_duration"); "wind_speed",
    // "SurfaceEvaporationResistance" and "air_pressure" where it exists;
    // the humidity; "temperature_14" in place of "corr_temperature" or
    // "temperature"; a factor per land-use class of layer 1 (the land-use
    // table's Hamon factor, so every catchment cell needs a class there).
    bool radiation;
    bool aerodynamic;
    MethodHumidity humidity;
    bool temperatureAt14;
    bool landuseFactor;
    // On steps over 12 h the day's and the night's part apart: the night's
    // temperature "temperature_night" and the daily temperature cycle.
    bool splitsDay;
    // Potentials per vegetation layer, the soil's a potential of its own;
    // else one potential of the cell for one layer only (refused with more),
    // of which the bare soil's share evaporates from the soil.
    bool perLayer;
    // The potentials of cell (row, col) [mm per step] into the rows of the
    // step (Evapotranspiration::rows_).
    void (Evapotranspiration::*kernel)(int row, int col, const CellRadiation& radiation);
};

// The row of `number`; null for a number that is no method.
const EvapotranspirationMethod* evapotranspirationMethod(int number);
// Every row, in the order of the numbers.
const EvapotranspirationMethod* evapotranspirationMethodsBegin();
const EvapotranspirationMethod* evapotranspirationMethodsEnd();
std::vector<int> evapotranspirationMethodNumbers();

#endif
