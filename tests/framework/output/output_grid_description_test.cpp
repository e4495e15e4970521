// Units and long names of output grids by their names in the grid table,
// layer grids by their quantity and layer number.
#include "framework/output/output_grid_description.h"

#include <gtest/gtest.h>

TEST(OutputGridDescription, KnownGridsLayersAndUnknownNames) {
    struct Case {
        const char* grid;
        const char* units;
        const char* longName;
    };
    const Case cases[] = {
        {"temperature", "degC", "air temperature"},
        {"precipitation", "mm", "precipitation"},
        {"wind_speed", "m s-1", "wind speed"},
        {"snow_storage_total", "mm", "snow storage (water equivalent)"},
        {"real_transpiration0", "mm", "real evapotranspiration, cell total"},
        {"real_transpiration2", "mm", "real evapotranspiration, vegetation layer 2"},
        {"interception_storage12", "mm", "interception storage, vegetation layer 12"},
        // A known grid with a number is no layer of it; a layered quantity
        // without a number is no grid of its own.
        {"temperature1", "", ""},
        {"throughfall", "", ""},
        {"my_own_grid", "", ""},
        {"", "", ""},
        {"7", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid);
        const OutputGridDescription description = describeOutputGrid(c.grid);
        EXPECT_EQ(description.units, c.units);
        EXPECT_EQ(description.longName, c.longName);
    }
}
