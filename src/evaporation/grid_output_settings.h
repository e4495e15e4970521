// Output file, write code and statistic of one grid of the evaporation
// models (evapotranspiration and interception).
#ifndef KORVO_EVAPORATION_GRID_OUTPUT_SETTINGS_H
#define KORVO_EVAPORATION_GRID_OUTPUT_SETTINGS_H

#include <string>

struct GridOutputSettings {
    std::string gridFile;
    int writeCode = 0;
    std::string statisticFile;
    int statisticCode = 0;
};

#endif
