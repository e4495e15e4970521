// Regional superposition ("[RegionalSuperposition]"): output grids
// ("entities") built as region-weighted sums of other grids, typically of
// fields interpolated separately for several regression regions.
//
// Near a region border a cell belongs to up to three regions, each with a
// transition weight ("regression_regions", "regression_regions2",
// "regression_regions3" and "regression_weights1" to "regression_weights3").
// Each entity names input grids and, for every input grid, one weight per
// region; its cell is
//
//   sum over the cell's region layers L and the input groups G of
//       weight of G for the region of layer L x input of G x transition weight of L.
//
// A region cell without a region (nodata, 0, or a code the region map does
// not know) adds nothing; an input cell holding nodata adds nothing, and a
// cell to which nothing is added holds nodata. Every entity grid is
// registered under the entity's name, written by its write code and
// summarised in a zone statistic.
//
// An entity block:
//   name {
//     entityinputgrid = <grid>; regions = <codes>; weights = <weights>;
//     ... (one group per input grid)
//     outputgrid = <file>; writecode = <code>; outputtable = <file>; statcode = <code>;
//   }
// Keys are whole words followed by "="; a value runs to the next ";"; lists
// split at blanks, tabs, line ends, ";" and ",". The region codes of a group
// list every region of the region map in ascending order.
#ifndef KORVO_METEO_REGIONAL_SUPERPOSITION_H
#define KORVO_METEO_REGIONAL_SUPERPOSITION_H

#include <memory>
#include <string>
#include <vector>

#include "framework/grids/model_cells.h"
#include "framework/run/calendar.h"
#include "framework/run/submodel.h"

class PartServices;
class ZoneStatistic;
struct StatisticFileRecord;

// What the entities share of their submodel: the cells they compute, the
// zone grid, the region and transition-weight grids of layers 1..3 (none
// beyond the region count) and the statistic records of their headers.
struct SuperpositionRegions {
    ModelCells cells;
    Grid zoneGrid = nullptr;
    Grid regions[4] = {};
    Grid weights[4] = {};
    StatisticFileRecord* statisticRecords = nullptr;
    int statisticRecordCount = 0;
};

// One input grid of an entity with its weight per region position 1..n.
struct SuperpositionInput {
    std::string gridName;
    std::vector<int> regionCodes;  // in region order
    std::vector<double> weights;   // element k-1 for region position k
    Grid input = nullptr;
    int gridIndex = 0;
};

// One entity: its output grid, input groups and statistic.
class SuperpositionEntity {
public:
    // Parses the block and sets the entity up; failures are thrown as exit codes.
    // Registers the output grid through `services` and reads `regions`, which
    // both must outlive the entity.
    SuperpositionEntity(PartServices& services, const SuperpositionRegions& regions, const std::string& blockText);
    virtual ~SuperpositionEntity();
    SuperpositionEntity(const SuperpositionEntity&) = delete;
    SuperpositionEntity& operator=(const SuperpositionEntity&) = delete;

    virtual void writeOutput();
    virtual void flushStatistics();
    virtual void compute(StepDate date);
    // Frees and unregisters the output grid and deletes the statistic
    // (which writes its pending rows); a second call does nothing.
    virtual void finish();

    const std::string& name() const { return name_; }
    const std::vector<SuperpositionInput>& inputs() const { return inputs_; }
    Grid outputGrid() const { return outputGrid_; }
    int outputIndex() const { return outputIndex_; }
    int writeCode() const { return writeCode_; }
    int statisticCode() const { return statisticCode_; }
    const std::string& outputGridFile() const { return outputGridFile_; }
    const std::string& statisticFile() const { return statisticFile_; }

private:
    PartServices& services_;
    const SuperpositionRegions& regions_;
    StepDate date_;
    std::string name_;
    std::vector<SuperpositionInput> inputs_;
    Grid outputGrid_ = nullptr;
    int writeCode_ = 0;
    int outputIndex_ = 0;
    std::string outputGridFile_;
    std::vector<ZoneRecord> zoneRecords_;
    ZoneRecord* zoneTable_ = nullptr;  // zoneRecords_.data(): the statistic reads through it
    ZoneStatistic* statistic_ = nullptr;
    int statisticCode_ = 0;
    std::string statisticFile_;

    void parse(const std::string& blockText);
    [[noreturn]] void regionError(const std::string& input, int position, int expected, int code);
    std::string requiredValue(const std::string& body, const std::string& key, std::size_t from);
    void createOutput();
};

class RegionalSuperposition : public Submodel {
public:
    // Reads "[RegionalSuperposition]" (required: exit 17 without it) and
    // builds the entities when the module is on. Failures are thrown.
    RegionalSuperposition(DiagnosticsStream* diagnostics, const HandOverSettings& settings,
                          StatisticFileRecord* statisticRecords, int statisticRecordCount);
    ~RegionalSuperposition() override;

    void timeStep(StepDate date) override;
    virtual void writeOutput();
    virtual void flushStatistics();

    const std::vector<std::unique_ptr<SuperpositionEntity>>& entities() const { return entities_; }

private:
    int entityCount_ = 0;
    SuperpositionRegions regions_;
    std::vector<std::unique_ptr<SuperpositionEntity>> entities_;

    void readEntities();
    void bindRegionGrids();
};

#endif
