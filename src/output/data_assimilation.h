// The data assimilation: at the dates of its lists it overwrites model state
// with observations, early in the step (after the control-file grids are
// re-read, before snow, soil and routing compute it). Its section
//   [data_assimilation]
//   1      module switch
//   1440   time step [min]
//   2      number of data-assimilation rules
//   grid { ... }
//   reservoir { ... }
// may be missing; the data assimilation then stays off and the run goes on.
// A rule block starts with its kind, "grid" (grid_assimilation_rule.h) or
// "reservoir" (reservoir_assimilation_rule.h); a block of another kind is
// reported and not applied.
#ifndef KORVO_OUTPUT_DATA_ASSIMILATION_H
#define KORVO_OUTPUT_DATA_ASSIMILATION_H

#include <memory>
#include <vector>

#include "framework/grids/model_cells.h"
#include "framework/run/calendar.h"
#include "framework/run/submodel.h"
#include "output/assimilation_rule.h"
#include "output/reservoir_assimilation_rule.h"
#include "routing/reservoir.h"

class DataAssimilation : public Submodel {
public:
    // Reads the section and builds every rule; a failure is thrown (its
    // code). A reservoir rule sets the lake of its lake-ID
    // among the routing's reservoirs (none of that number: exit 1220).
    DataAssimilation(DiagnosticsStream* diagnostics, const HandOverSettings& settings, ReservoirList& reservoirs);
    ~DataAssimilation() override;

    // The step entry, then every grid rule, then every reservoir rule, each in rule order.
    void timeStep(StepDate date) override;

    int gridRuleCount() const { return static_cast<int>(gridRules_.size()); }

private:
    void readRules(ReservoirList& reservoirs);
    void addReservoirRule(const std::string& text, const RuleItems& items, ReservoirList& reservoirs);

    ModelCells cells_;
    Grid mpiRegions_ = nullptr;    // "MPIRegions", none when absent
    int pondingStorageIndex_ = 0;  // grid-table indices, 0 until the first reservoir rule
    int lakeCodesIndex_ = 0;
    std::vector<std::unique_ptr<AssimilationRule>> gridRules_;
    std::vector<std::unique_ptr<LakeLevelTarget>> lakeTargets_;  // declared before the rules that use them
    std::vector<std::unique_ptr<AssimilationRule>> reservoirRules_;
};

#endif
