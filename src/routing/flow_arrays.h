// The flow arrays of the routing: what every routing section reads from and
// writes into. Index i of a row is subbasin i (1..n) or inflow number i - n;
// row t is water (0, [mm per step] over the area the index stands for) or
// tracer t (a concentration). Owned by the routing submodel, borrowed by its
// sections; allocated once at set-up, so the step allocates nothing.
#ifndef KORVO_ROUTING_FLOW_ARRAYS_H
#define KORVO_ROUTING_FLOW_ARRAYS_H

#include <cstddef>
#include <vector>

struct RoutingFlowArrays {
    int rows = 1;                   // tracer rows 0..T
    int width = 0;                  // indices 0..width-1
    int nSub = 1;                   // sub-intervals of a step
    std::vector<double> inputs;     // I[t][i]: the step's value of every index
    std::vector<double> subInputs;  // J[t][k][i], k = 1..nSub: per sub-interval
    // B[t][i]: the translation buffer (positions 1..nSub + E) of an index that
    // enters a channel; owned by the section of that channel, null otherwise.
    std::vector<double*> buffers;

    void allocate(int tracerRows, int indices, int subIntervals) {
        rows = tracerRows;
        width = indices;
        nSub = subIntervals;
        inputs.assign(static_cast<std::size_t>(rows) * width, 0.0);
        subInputs.assign(static_cast<std::size_t>(rows) * (nSub + 1) * width, 0.0);
        buffers.assign(static_cast<std::size_t>(rows) * width, nullptr);
    }
    double& I(int t, int i) { return inputs[static_cast<std::size_t>(t) * width + i]; }
    double I(int t, int i) const { return inputs[static_cast<std::size_t>(t) * width + i]; }
    double& J(int t, int k, int i) { return subInputs[(static_cast<std::size_t>(t) * (nSub + 1) + k) * width + i]; }
    double*& B(int t, int i) { return buffers[static_cast<std::size_t>(t) * width + i]; }
    const double* B(int t, int i) const { return buffers[static_cast<std::size_t>(t) * width + i]; }
};

// The observed-discharge window: rows 0..20, row 10 the observation of the
// current step, one value per column 1..c of the observed-discharge file.
struct ObservedWindow {
    static constexpr int kRows = 21;
    static constexpr int kCurrentRow = 10;
    std::vector<std::vector<double>> rows;  // empty: no observed file
    bool exists() const { return !rows.empty(); }
};

#endif
