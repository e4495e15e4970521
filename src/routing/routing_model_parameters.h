// The settings of the routing read from "[routing_model]" (head lines and
// comparison lines, declared in routing_definitions.*): filled once while the
// routing model is set up, read-only afterwards (RoutingModel::parameters()).
// The routing descriptions that follow them build the routing sections
// (routing_section.h) and are kept there.
#ifndef KORVO_ROUTING_ROUTING_MODEL_PARAMETERS_H
#define KORVO_ROUTING_ROUTING_MODEL_PARAMETERS_H

#include <string>
#include <vector>

struct RoutingParameters {
    // Line 3: range of the water-level/discharge tables [l/(s km2)], their
    // log-spaced intervals and the sub-intervals per step.
    double qmin = 0.0, qmax = 0.0, intervals = 0.0;
    int nSub = 1;
    // Line 4: routed-discharge statistic file and its write code.
    std::string statisticFile;
    int statisticCode = 0;
    // Line 5: observed discharge [m3/s] (a file that cannot be opened: no
    // comparison).
    std::string observedFile;
    // Lines 7..6+n: per subbasin index, its column of the observed file (0
    // none).
    std::vector<int> columns;
    // Line 7+n: steps before the lagged comparison starts.
    int rSquareOffset = 0;
    // Line 3 of "[output_interval]": 0 routed discharge in [mm per step],
    // 1 in [m3/s].
    int outputUnit = 0;
};

#endif
