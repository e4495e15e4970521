// What a user reading an output grid needs to know of it besides its values:
// the unit and a plain description, by the grid's name in the grid table.
// The netCDF output writes them as "units" and "long_name".
#ifndef KORVO_FRAMEWORK_OUTPUT_GRID_DESCRIPTION_H
#define KORVO_FRAMEWORK_OUTPUT_GRID_DESCRIPTION_H

#include <string>

struct OutputGridDescription {
    std::string units;     // udunits text: "mm", "degC", "m s-1", "1", ...; empty when not known
    std::string longName;  // empty when not known
};

// The description of the grid `gridName`. A grid of a vegetation layer is
// named after its quantity followed by the layer number (0 the cell total):
// "real_transpiration2" is layer 2 of "real_transpiration". Amounts of water
// are millimetres in the step (a sum over a period: millimetres in the
// period). A grid Korvo does not know gets an empty description.
OutputGridDescription describeOutputGrid(const std::string& gridName);

#endif
