/*
 * Turns a grid name into a unit and a plain description with the help of two fixed tables. The
 * whole name is first looked up in one table; failing that, its trailing digits are split off as a
 * layer and the remaining base is looked up in the other. The layer then completes the text. A
 * name found in neither way gives an empty description, not an error.
 */
#include "framework/output/output_grid_description.h"

#include <cctype>
#include <cstring>

namespace {

// One table row. The pointers refer to string literals, so a row owns nothing; the text is copied
// into strings when a description is returned.
struct Known {
    const char* name;
    const char* units;
    const char* longName;
};

// Grids written by the meteorological input, the evapotranspiration,
// interception, snow, soil and routing models and the exposure correction.
const Known kKnown[] = {
    {"temperature", "degC", "air temperature"},
    {"temperature_night", "degC", "air temperature of the night"},
    {"corr_temperature", "degC", "air temperature corrected for exposure"},
    {"precipitation", "mm", "precipitation"},
    {"global_radiation", "W h m-2 d-1", "global radiation"},
    {"AspectCorrectedGlobalRadiation", "W h m-2 d-1", "global radiation corrected for slope, aspect and shading"},
    {"radiation_correction", "1", "ratio of the direct radiation on the slope to that on a flat surface"},
    {"air_humidity", "1", "relative humidity"},
    {"wind_speed", "m s-1", "wind speed"},
    {"cloudiness", "1", "cloudiness"},
    {"SSDTemp", "1", "relative sunshine duration"},
    {"potential_evaporation", "mm", "potential soil evaporation"},
    {"real_evaporation", "mm", "real soil evaporation"},
    {"snow_evaporation", "mm", "snow evaporation"},
    {"snowstorage_solid", "mm", "solid water of the snow cover"},
    {"snowstorage_liquid", "mm", "liquid water of the snow cover"},
    {"snow_storage_total", "mm", "snow storage (water equivalent)"},
    {"snow_fraction", "mm", "snowfall"},
    {"rain_fraction", "mm", "rainfall"},
    {"snowcover_outflow", "mm", "water leaving the snow cover"},
    {"melt_from_snowcover", "mm", "snow melt"},
    {"melt_from_firn", "mm", "firn melt"},
    {"melt_from_ice", "mm", "ice melt"},
    {"days_snow", "d", "days with snow cover"},
    {"snow_age", "d", "age of the snow cover"},
    {"albedo", "1", "albedo"},
    {"saturation_deficite", "mm", "saturation deficit of the soil"},
    {"unsaturated_zone_storage", "mm", "storage of the unsaturated zone"},
    {"interflow_storage", "mm", "interflow storage"},
    {"saturated_soil_partition", "1", "saturated share of the cell"},
    {"soil_storage", "1", "relative soil moisture"},
    {"directflow", "mm", "direct runoff"},
    {"interflow", "mm", "interflow"},
    {"peakflow", "mm", "largest direct runoff of a step in the run"},
    {"infiltration_excess", "mm", "infiltration excess"},
    {"ponding_storage", "mm", "ponding water"},
};

// Quantities of the vegetation layers: the name is followed by the layer.
const Known kLayered[] = {
    {"pot_transpiration", "mm", "potential transpiration"},
    {"potential_InterceptionEvap", "mm", "potential evaporation of intercepted water"},
    {"real_transpiration", "mm", "real evapotranspiration"},
    {"throughfall", "mm", "throughfall"},
    {"interception_evaporation", "mm", "interception evaporation"},
    {"interception_storage", "mm", "interception storage"},
};

}  // namespace

OutputGridDescription describeOutputGrid(const std::string& gridName) {
    // The match is exact, including case. As this pass comes first, a name listed here that ended
    // in a digit would be taken whole and not split into base and layer.
    for (const Known& known : kKnown)
        if (gridName == known.name) return {known.units, known.longName};
    // Ends as the length of the base: "real_transpiration2" has 19 characters and the loop stops
    // at 18. The cast is needed because isdigit is undefined for negative char values.
    std::size_t digits = gridName.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(gridName[digits - 1]))) --digits;
    // Without a trailing digit nothing was cut off, which also covers the empty name; a name of
    // digits only leaves no base to look up.
    if (digits == gridName.size() || digits == 0) return {};
    const std::string base = gridName.substr(0, digits);
    // Kept as text, so only exactly "0" means the cell total; "00" would read "vegetation layer
    // 00".
    const std::string layer = gridName.substr(digits);
    for (const Known& known : kLayered)
        if (base == known.name)
            return {known.units,
                    std::string(known.longName) + (layer == "0" ? ", cell total" : ", vegetation layer " + layer)};
    // "interflow1" ends here: its base is listed only among the grids without layers.
    return {};
}
