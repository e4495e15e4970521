// What the routing model keeps from step to step and what the routing
// section of the warm-start file carries (routing_state.cpp): the state of
// every routing section (channel storages and sub-channel outflows, the
// reservoirs), the flow rows with the intern inflows in transit, the window
// of the observed discharge and the number of comparison steps. The
// observation's lag sums of the comparison are statistics, not state.
#ifndef KORVO_ROUTING_ROUTING_MODEL_STATE_H
#define KORVO_ROUTING_ROUTING_MODEL_STATE_H

#include <memory>
#include <vector>

#include "routing/flow_arrays.h"
#include "routing/routing_section.h"

struct RoutingModelState {
    // The flow rows of all sections [mm/step]; declared before the sections,
    // which clear their buffers in it when they are deleted.
    RoutingFlowArrays flows;
    // The routing sections in the order of the control file.
    std::vector<std::unique_ptr<RoutingSection>> sections;
    // The observed discharge of the lags around the step [m3/s].
    ObservedWindow window;
    // Steps compared with the observation so far.
    int comparisonSteps = 0;
};

#endif
