// A "grid" rule of the data assimilation: on the dates of its list a grid
// file replaces a state grid of the model (for example the snow water
// equivalent), optionally split into the liquid and solid snow storages and
// shared between the glacier-free and the glacierized part of each cell.
//   grid {
//     grid-ID = snow_storage_total;
//     listfilename = swe_list.txt;
//     options = { split-into-liquid-and-solid = true; default-liquid-percentage = 5;
//                 weighing-by-glacierized-fraction = false; };
//   }
// Only model cells where the file holds data are changed: elsewhere the
// model keeps its own state.
#ifndef KORVO_OUTPUT_GRID_ASSIMILATION_RULE_H
#define KORVO_OUTPUT_GRID_ASSIMILATION_RULE_H

#include <memory>
#include <string>

#include "framework/grids/grid_memory.h"
#include "framework/grids/model_cells.h"
#include "output/assimilation_rule.h"

class PartServices;
class RuleItems;
struct GridTableEntry;

class GridAssimilationRule : public AssimilationRule {
public:
    // Reads the rule's items, finds its grids in the grid table and opens
    // its list. Failures: 1210 grid-ID not a grid, 1211/1212 the liquid/solid
    // snow storage missing (split), 1214-1216 a glacier grid missing
    // (weighing), 1200 list not opened, a missing item or a liquid
    // percentage outside 0..100: the code of `items`.
    GridAssimilationRule(const std::string& text, const RuleItems& items, PartServices& services,
                         const ModelCells& cells, long long startTime);

    bool splits() const { return split_; }

private:
    void applyRecord(const AssimilationRecord& record) override;
    GridTableEntry* requireStateGrid(const char* name, const char* ending, int code) const;

    PartServices& services_;
    const ModelCells& cells_;
    std::string gridId_;
    double liquidPercentage_ = 0.0;  // [%] of a new storage that is liquid where no solid storage was
    bool split_ = false;
    bool weighing_ = false;
    // A storage [mm] takes no value below 0: any grid whose name holds
    // "storage", and every snow storage that is split or weighed.
    bool amount_ = false;
    GridTableEntry* target_ = nullptr;
    GridTableEntry* liquid_ = nullptr;         // "snowstorage_liquid" [mm]
    GridTableEntry* solid_ = nullptr;          // "snowstorage_solid" [mm]
    GridTableEntry* glacierTotal_ = nullptr;   // "TotalSnowStorage_onGlacier" [mm]
    GridTableEntry* glacierSolid_ = nullptr;   // "SolidSnowStorage_onGlacier" [mm]
    GridTableEntry* glacierLiquid_ = nullptr;  // "LiquidSnowStorage_onGlacier" [mm]
    GridTableEntry* glacierized_ = nullptr;    // "GlacierizedCells": glacierized fraction of a cell
    std::unique_ptr<ScopedGrid> file_;         // the grid file of a record
};

#endif
