// The root zone of one cell at the end of a day, as the control-file reader
// hands it to the soil model: the depth of its deepest root zone before the
// day's land-use parameters and that root zone's depth after them. The soil
// model moves water between the root zone and the soil below it by the
// change.
#ifndef KORVO_FRAMEWORK_ROOT_ZONE_CHANGE_H
#define KORVO_FRAMEWORK_ROOT_ZONE_CHANGE_H

#include <vector>

struct RootZoneChange {
    int row = 0;
    int column = 0;
    double depthBefore = 0.0;  // [m]
    double depthAfter = 0.0;   // [m]
};

using RootZoneChanges = std::vector<RootZoneChange>;

#endif
