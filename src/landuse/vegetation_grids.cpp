/*
 * Creates or adopts the land-use parameter grids of each layer, gives them start values and renews
 * them once a day from the curves of the land-use table. generate has to come first: it fixes the
 * rows, layers and table, creates the grids and hands the phenology grids to the table entries.
 * update then runs at every step. It averages the temperature and, on the day's last step,
 * advances the phenology before it reads the curves, because the dynamic curves depend on each
 * cell's season start and forcing sums. entryAt links both halves by turning a land-use grid value
 * into a table entry.
 */
#include "landuse/vegetation_grids.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/grids/catchment_cells.h"
#include "framework/grids/grid_table_entry.h"
#include "framework/run/derived_grid_files.h"
#include "framework/run/part_services.h"
#include "framework/run/warm_start_file.h"
#include "framework/text/control_file_cursor.h"
#include "framework/text/number_text.h"
#include "framework/text/value_range.h"
#include "landuse/landuse_code_check.h"
#include "landuse/landuse_curves.h"
#include "landuse/landuse_day_table.h"
#include "landuse/landuse_entry.h"
#include "landuse/landuse_layer_grids.h"

namespace {

// Indexed by the LayerGrid value, so the order has to follow that enumeration. The layer number is
// appended to form the grid's name: the leaf area index of layer 2 is "leaf_area_index2". The
// warm-start labels and the day parameters are built from the same names.
const char* const kLayerGridNames[VegetationGrids::kLayerGridCount] = {"root_depth",
                                                                       "vegetation_coverage_degree",
                                                                       "leaf_area_index",
                                                                       "SurfaceCanopyResistance",
                                                                       "SurfaceIntercepResistance",
                                                                       "RoughnessLength",
                                                                       "VegetationStart",
                                                                       "VegetationStop",
                                                                       "VegetationDuration",
                                                                       "SumOfForcingUnits",
                                                                       "Pheno_start",
                                                                       "SumOfChillingUnits",
                                                                       "FStar_ForcingThreshold"};

// Grids of every layer; the phenology grids follow them.
constexpr int kAlwaysPresent = VegetationGrids::ForcingSum;

// The grids of the vegetation period, which only its output reads.
constexpr VegetationGrids::LayerGrid kPeriodGrids[] = {
    VegetationGrids::VegetationStart, VegetationGrids::VegetationStop, VegetationGrids::VegetationDuration};

bool isPeriodGrid(int kind) {
    return std::find(std::begin(kPeriodGrids), std::end(kPeriodGrids), kind) != std::end(kPeriodGrids);
}

constexpr double kMinimumRootDepth = 0.01;  // [m]
constexpr double kMinimumRoughness = 0.01;  // [m]
// The stack behind "TemperatureMOVAVG7" has levels 0 to 7: levels 1 to 7 hold the daily means,
// newest first, and level 0 holds the cell's count of cold days.
constexpr int kMovingMeanDays = 7;
// Consecutive days with the moving mean below the entry's limit after which leaf fall starts ahead
// of its latest day.
constexpr int kColdDaysOfLeafFall = 5;

// Forcing unit of a day of mean temperature t [degC] above the base temperature.
double forcingUnit(double t, double base) {
    // A logistic curve that levels off at 28.4 and gives half of it, 14.2, at 18.4 degrees above
    // the base. It does not start from 0: just above the base it is already about 0.91, and at the
    // base or below the test makes it 0.
    return t > base ? 28.4 / (1.0 + std::exp(-0.185 * (t - base - 18.4))) : 0.0;
}

// Chilling unit: a triangle rising from offset1 to 1 at the base temperature of
// chilling and falling to 0 at offset2.
double chillingUnit(double t, double offset1, double base, double offset2) {
    // With offsets -4 and 10 and a base of 4, a day of 0 degrees gives 4/8 = 0.5 and a day of 7
    // degrees gives -3/-6 = 0.5. The test also keeps the divisions below from a zero divisor when
    // the base equals one of the offsets.
    if (t <= offset1 || t >= offset2) return 0.0;
    if (t <= base) return (t - offset1) / (base - offset1);
    return (t - offset2) / (base - offset2);
}

}  // namespace

// The phenology state of one cell in one layer.
struct VegetationGrids::CellPhenology {
    double temperature;     // the day's mean temperature [degC]
    // The references and pointers lead straight into the grids, so an assignment in one of the
    // phenology methods is the update of the stored state. The plain values are copies taken for
    // the day.
    double& forcingSum;     // S_F
    double& start;          // P: day of the year the growing season began, -1 open
    double& chillingSum;    // S_C
    double& threshold;      // F* of the cell
    double* levels;         // "MultipleStartTimes" levels 0..m, or none
    double* leafFallStart;  // "StartDayOfLeaveFall", or none
    double leafFallBefore;  // its value when the day's phenology began
    double* coldDays;       // level 0 of "TemperatureMOVAVG7", or none
    double movingMean;      // "TemperatureMOVAVG7" [degC]
    double stress;          // 0..1
};

VegetationGrids::VegetationGrids(PartServices& services, const ControlFileCursor& cursor)
    : services_(services), cursor_(cursor) {}

// Answers 0, the number that stands for "no grid", for a layer out of range, for a kind that was
// not created and for calls before the set-up, when the lists are still empty.
int VegetationGrids::getLayerGridIndex(LayerGrid grid, int layer) const {
    const std::vector<int>& list = indices_[grid];
    return layer >= 1 && layer < static_cast<int>(list.size()) ? list[layer] : 0;
}

// ---- Set-up ---------------------------------------------------------------------------

Grid VegetationGrids::createOrAdopt(const std::string& name, int writeCode, int& index, int& readerGridCount,
                                    bool& created) {
    // An existing grid is taken over as it is, with its own rows, values and write code; the write
    // code passed in counts only for a new grid. The caller needs created to know whether start
    // values may be written without destroying values read in.
    index = services_.findGrid(name, false);
    created = index == 0;
    if (!created) return services_.run.gridRegistry->entry(index).grid;
    index = freeGridIndex(services_, kNoFreeGridLine);
    // The land-use parameters are set and read at catchment cells only.
    const bool allRows = haloFirst_ == 1 && haloLast_ == services_.run.nrows;
    // A partial grid covers the halo rows only, so generate has to set haloFirst_ and haloLast_
    // before the first call.
    const Grid grid = allRows
                          ? services_.catchmentMatrix()
                          : services_.memory.matrix(haloFirst_, haloLast_, 1, services_.run.ncols, services_.run.nrows);
    services_.registerGrid(index, name, grid, nullptr, 0, name, writeCode, haloFirst_, haloLast_);
    ++readerGridCount;
    return grid;
}

Stack VegetationGrids::createOrAdoptStack(const std::string& name, int levels, int writeCode, int& index,
                                          int& readerGridCount, bool& fresh) {
    index = services_.findGrid(name, true);
    fresh = true;
    if (index > 0) {
        GridTableEntry& entry = services_.run.gridRegistry->entry(index);
        // More levels than needed are accepted, since users address levels 0 to the count they
        // asked for. A stack with levels 0 to 3 where 0 to 5 are needed stops the run below,
        // because writes to levels 4 and 5 would leave it.
        if (entry.stack && entry.levels >= levels) {
            fresh = false;
            return entry.stack;
        }
        if (entry.stack) {
            failWithEntry(services_.diagnostics(), exit_code::kGridTableFull, "FATAL: ", name,
                          " holds a stack of levels 0 to ", entry.levels, ", but levels 0 to ", levels, " are needed");
        }
        // A plain grid of this name (a standard grid) gets the stack behind it.
        entry.stack = services_.memory.matrix3d(entry.firstRow, entry.lastRow, 1, services_.run.ncols, levels,
                                                services_.run.nrows);
        // The level count is set together with the stack, since the test above relies on it when
        // the same name is asked for again. The entry was registered before, so readerGridCount
        // does not grow here.
        entry.levels = levels;
        return entry.stack;
    }
    index = freeGridIndex(services_, kNoFreeGridLine);
    const Stack stack =
        services_.memory.matrix3d(1, services_.run.nrows, 1, services_.run.ncols, levels, services_.run.nrows);
    services_.registerGrid(index, name, nullptr, stack, levels, name, writeCode, 1, services_.run.nrows);
    ++readerGridCount;
    return stack;
}

// Looks up the table entry of a cell, or null where the cell has no land use. The layer grid holds
// positions in the table, not land-use codes, and the returned pointer lies inside landuseTable_,
// which dayValues relies on to get the position back.
LanduseEntry* VegetationGrids::entryAt(int layer, int row, int column) {
    const double value = layers_[layer][row][column];
    // Written as a negated comparison so that a value that is not a number also counts as no land
    // use, along with nodata and anything below it.
    if (!(value > services_.run.nodata)) return nullptr;
    const int count = entryCount();
    int position = 0;
    if (toWholeNumber(value, position) && position >= 1 && position <= count) return &landuseTable_[position];
    failWithEntry(services_.diagnostics(), exit_code::kLanduseCode, "FATAL: land use layer ", layer, " holds ", value,
                  " at row ", row, ", column ", column, ", which is no position of the land use table (1 to ", count,
                  ")");
}

// Reads entry 2 of the grid table without a test; generate has made sure that the grid is there.
double VegetationGrids::elevation(int row, int column) const {
    return services_.run.gridRegistry->entry(2).grid[row][column];
}

// The rows this instance computes. A first or last row below 1 means that no limit is set and the
// whole grid is taken; the last row is also cut to the number of rows.
void VegetationGrids::ownRows(int& first, int& last) const {
    first = services_.run.firstRow >= 1 ? services_.run.firstRow : 1;
    last = services_.run.lastRow >= 1 ? std::min(services_.run.lastRow, services_.run.nrows) : services_.run.nrows;
}

// Entry 0 is no land use: its code field carries the number of entries. Without a table the count
// is 0, so the loops from 1 to the count do nothing.
int VegetationGrids::entryCount() const { return landuseTable_ ? landuseTable_[0].code : 0; }

// The phenology kinds stand last in the enumeration, so a loop up to this count stays off lists
// that were not sized when no entry uses dynamic phenology.
int VegetationGrids::gridKindCount() const { return dynamicPhenology_ ? kLayerGridCount : kAlwaysPresent; }

// Without the grid "MPIRegions" each cell counts as this instance's own. With it the cell's region
// number must equal the rank, and a row that is not held counts as foreign.
bool VegetationGrids::ownInstance(int row, int column) const {
    return !regions_ || (regions_[row] && regions_[row][column] == services_.run.instances.rank);
}

void VegetationGrids::generate(const LanduseLayers& layers, LanduseEntry* landuseTable, int startDay, int startMonth,
                               int startYear, int& readerGridCount) {
    if (layers.layerCount < 1) return;
    layerCount_ = layers.layerCount;
    layers_ = layers.grids;
    landuseTable_ = landuseTable;
    startDay_ = startDay;
    startMonth_ = startMonth;
    startYear_ = startYear;
    const int n = layerCount_;
    int ownFirst = 0, ownLast = 0;
    ownRows(ownFirst, ownLast);
    // One extra row on each side, cut at the grid's edge: own rows 10 to 20 of 100 give 9 to 21,
    // own rows 1 to 20 give 1 to 21.
    haloFirst_ = std::max(ownFirst - 1, 1);
    haloLast_ = std::min(ownLast + 1, services_.run.nrows);

    const int count = entryCount();
    // This pass has to finish before any grid is created: the flags decide which kinds exist, and
    // the largest number of fix points sets the height of the stacks shared by all entries.
    for (int i = 1; i <= count; ++i) {
        LanduseEntry& entry = landuseTable_[i];
        maxFixPoints_ = std::max(maxFixPoints_, entry.getFixPointCount());
        const int method = entry.getMethod();
        if (method >= kDynamicPhenology1 && method <= kDynamicPhenology4) dynamicPhenology_ = true;
        if (entry.hasPerCellFixPoints()) startTimes_ = true;
    }
    // Comes before createGrids, which asks the entries for the fix-point levels of each cell when
    // a start-time stack is new.
    for (int i = 1; i <= count; ++i) landuseTable_[i].preparePhenology(startDay, startMonth, startYear);

    if (!services_.run.gridRegistry->entry(2).grid) {
        failWithEntry(services_.diagnostics(), exit_code::kGridMissing,
                      "FATAL: the elevation model (grid-table entry 2) is missing; the land-use ",
                      "parameter grids need it");
    }
    // Unlike the other surface grids the albedo is not created here. It must already be
    // registered, and layer 1 writes its values into it.
    const int albedoIndex = services_.findGrid("albedo", false);
    if (albedoIndex == 0) {
        failWithEntry(services_.diagnostics(), exit_code::kGridTableFull,
                      "FATAL: Albedo Grid not found for use within Landuse-Table.\n This grid must be ",
                      "read in as standard or variable grid (there, it can be created automatically)");
    }
    albedo_ = services_.run.gridRegistry->entry(albedoIndex).grid;
    // Set before the grids are created, because initialiseStartTimes already asks ownInstance
    // which cells belong to this instance.
    regions_ = services_.optionalGrid("MPIRegions");

    createGrids(readerGridCount, startDay, startMonth, startYear);

    // The curves of the dynamic phenology read each cell's growing-season
    // start, forcing sums and fix points from these grids.
    for (int i = 1; i <= count; ++i) {
        LanduseEntry& entry = landuseTable_[i];
        if (entry.getMethod() < kDynamicPhenology1) continue;
        entry.setPhenologyStartGrids(grids_[PhenologyStart]);
        entry.setFStarGrids(grids_[ForcingThreshold]);
        entry.setForcingSumGrids(grids_[ForcingSum]);
        if (startTimes_) entry.setStartTimeGrids(startTimeStacks_, maxFixPoints_);
    }
    // Runs after the entries have received their grids, since the start values are taken from the
    // curves and a dynamic curve looks up the cell's phenology state.
    for (int layer = 1; layer <= n; ++layer) fillStartValues(layer, startDay, startMonth, startYear);
}

void VegetationGrids::createGrids(int& readerGridCount, int startDay, int startMonth, int startYear) {
    const int n = layerCount_;
    const int kinds = gridKindCount();
    for (int kind = 0; kind < kinds; ++kind) {
        // One element more than layers, so that the layer number is the index and element 0 stays
        // unused. Period grids that are not wanted keep null and index 0 from here.
        grids_[kind].assign(n + 1, nullptr);
        indices_[kind].assign(n + 1, 0);
    }
    if (startTimes_) {
        startTimeStacks_.assign(n + 1, nullptr);
        startTimeIndices_.assign(n + 1, 0);
    }

    bool created = false;
    evaporationResistance_ =
        createOrAdopt("SurfaceEvaporationResistance", 0, evaporationResistanceIndex_, readerGridCount, created);
    if (dynamicPhenology_) {
        temperatureMean_ = createOrAdopt("TemperatureAVG", 0, temperatureMeanIndex_, readerGridCount, created);
        int index = 0;
        leafFallStart_ = createOrAdopt("StartDayOfLeaveFall", 0, index, readerGridCount, created);
        // The moving mean takes over the output mode of the daily mean, which may have been
        // registered with its own one, so a switched-on output applies to both.
        const int writeCode = services_.run.gridRegistry->entry(temperatureMeanIndex_).outputMode;
        movingMean_ = createOrAdopt("TemperatureMOVAVG7", writeCode, movingMeanIndex_, readerGridCount, created);
        bool fresh = false;
        // Uses the name and index of the grid obtained just before, so the days are hung behind
        // that same entry and grid and stack share one number.
        movingMeanDays_ =
            createOrAdoptStack("TemperatureMOVAVG7", kMovingMeanDays, 0, movingMeanIndex_, readerGridCount, fresh);
        if (fresh) {
            // Inside the catchment the mean and every day start at 0, elsewhere nodata.
            const GridTableEntry& entry = services_.run.gridRegistry->entry(movingMeanIndex_);
            for (int r = entry.firstRow; r <= entry.lastRow; ++r) {
                // A row of a grid may hold only some of the columns; writing outside them would
                // leave its storage. The stack has no such limit here and is filled over all
                // columns.
                const RowRange held = GridMemory::storedColumns(movingMean_, r, services_.run.ncols);
                for (int c = 1; c <= services_.run.ncols; ++c) {
                    const double value = insideZoneGrid(services_.run, r, c) ? 0.0 : services_.run.nodata;
                    // created still refers to the moving mean itself. If that grid was read in,
                    // its values stay, and only the new stack of days is initialised.
                    if (created && c >= held.first && c <= held.last) movingMean_[r][c] = value;
                    std::fill(movingMeanDays_[r][c], movingMeanDays_[r][c] + kMovingMeanDays + 1, value);
                }
            }
        }
    }

    periodGrids_ = periodGridsWanted();
    // Only a yes is final at this point. After a no the question stays open until connect, because
    // parts built later may still register a grid that asks for the output.
    periodGridsDecided_ = periodGrids_;
    for (int layer = 1; layer <= n; ++layer) {
        const std::string suffix = std::to_string(layer);
        for (int kind = 0; kind < kinds; ++kind) {
            if (isPeriodGrid(kind) && !periodGrids_) continue;
            Grid grid =
                createOrAdopt(kLayerGridNames[kind] + suffix, 0, indices_[kind][layer], readerGridCount, created);
            grids_[kind][layer] = grid;
            // A new growing-season start and forcing threshold are not known
            // yet: -1 lets the set-up give the land use's default start and F*
            // (0 would mean a growing season begun on day 0).
            if (created && (kind == PhenologyStart || kind == ForcingThreshold))
                for (int r = haloFirst_; r <= haloLast_; ++r) {
                    // The new grid may store fewer columns than the catchment rectangle, or none
                    // in this row, hence the test for an empty range before the fill.
                    const RowRange held = GridMemory::storedColumns(grid, r, services_.run.ncols);
                    if (held.first <= held.last) std::fill(grid[r] + held.first, grid[r] + held.last + 1, -1.0);
                }
        }
        if (!startTimes_) continue;
        int index = 0;
        bool fresh = false;
        Stack stack =
            createOrAdoptStack("MultipleStartTimes" + suffix, maxFixPoints_, 3, index, readerGridCount, fresh);
        startTimeStacks_[layer] = stack;
        startTimeIndices_[layer] = index;
        // Only the stack of layer 1 is remembered by this number; writeFinalStartTimes writes that
        // one at the end of the run.
        if (layer == 1) startTimesIndex_ = index;
        // An adopted stack keeps the fix points it brought along, for example those of an earlier
        // run; only a new one is given the table's values.
        if (fresh) initialiseStartTimes(layer, stack, startDay, startMonth, startYear);
    }
}

// One sign is enough: a period grid named in the control file, one already registered for some
// layer, or an entry that asks for period output. The answer covers all three kinds in all layers
// together.
bool VegetationGrids::periodGridsWanted() const {
    for (LayerGrid kind : kPeriodGrids) {
        if (controlFileNames(cursor_.fileName(), kLayerGridNames[kind])) return true;
        for (int layer = 1; layer <= layerCount_; ++layer)
            if (services_.findGrid(kLayerGridNames[kind] + std::to_string(layer), false) > 0) return true;
    }
    return periodOutputAsked();
}

bool VegetationGrids::periodOutputAsked() const {
    // A freed entry keeps the digits of its write code: only a registered one asks.
    for (int i = 1; i < kGridTableLimit; ++i) {
        const GridTableEntry& entry = services_.run.gridRegistry->entry(i);
        if (entry.vegetationPeriodMode != 0 && !entry.gridName.empty()) return true;
    }
    return false;
}

void VegetationGrids::createPeriodGridsLate() {
    periodGrids_ = true;
    for (int layer = 1; layer <= layerCount_; ++layer) {
        for (LayerGrid kind : kPeriodGrids) {
            const std::string name = kLayerGridNames[kind] + std::to_string(layer);
            // lateGrids_ owns these grids, and grids_ only borrows their pointers. Holding each
            // one through a unique_ptr keeps its object at a fixed address while the vector grows.
            lateGrids_.push_back(std::make_unique<OwnedGrid>());
            lateGrids_.back()->create(services_, name, name, 0, 0.0);
            grids_[kind][layer] = lateGrids_.back()->get();
            indices_[kind][layer] = lateGrids_.back()->index();
        }
        // The values the start-up would have given them: nothing has
        // changed the land use or the phenology since.
        for (int r = haloFirst_; r <= haloLast_; ++r) {
            for (int c = 1; c <= services_.run.ncols; ++c) {
                // The same choice of cells as in fillStartValues: a foreign cell or one outside
                // the zones is not looked up in the table and ends up with nodata in the three
                // grids.
                LanduseEntry* entry =
                    insideZoneGrid(services_.run, r, c) && ownInstance(r, c) ? entryAt(layer, r, c) : nullptr;
                if (entry)
                    startVegetationPeriod(*entry, layer, r, c, startDay_, startMonth_, startYear_);
                else
                    for (LayerGrid kind : kPeriodGrids) grids_[kind][layer][r][c] = services_.run.nodata;
            }
        }
    }
}

// Gives each cell of a new stack its fix-point days for the start date. Cells without a land use
// get nodata in levels 1 and up, so the rows of the halo are filled as well as the instance's own.
void VegetationGrids::initialiseStartTimes(int layer, Stack stack, int startDay, int startMonth, int startYear) {
    for (int r = haloFirst_; r <= haloLast_; ++r) {
        if (!stack[r]) continue;
        for (int c = 1; c <= services_.run.ncols; ++c) {
            double* levels = stack[r][c];
            const LanduseEntry* entry =
                insideZoneGrid(services_.run, r, c) && ownInstance(r, c) ? entryAt(layer, r, c) : nullptr;
            // Level 0 is no fix point but the forcing threshold reached last, so it starts at 0 in
            // all cells, even where the levels above are nodata.
            levels[0] = 0.0;
            if (entry)
                entry->fillStartTimeLevels(startDay, startMonth, startYear, elevation(r, c), services_.run.nodata,
                                           levels, maxFixPoints_);
            else
                std::fill(levels + 1, levels + maxFixPoints_ + 1, services_.run.nodata);
        }
    }
}

// Clears one cell in one layer. The evaporation resistance and the albedo exist once per cell, not
// per layer, so they go with layer 1. The caller passes withAlbedo only for its own cells, which
// leaves the albedo of foreign cells as it was read.
void VegetationGrids::setNodata(int layer, int row, int column, bool withAlbedo) {
    const int kinds = gridKindCount();
    // The null test is needed because the period grids may not have been created.
    for (int kind = 0; kind < kinds; ++kind)
        if (const Grid grid = grids_[kind][layer]) grid[row][column] = services_.run.nodata;
    if (layer != 1) return;
    evaporationResistance_[row][column] = services_.run.nodata;
    if (withAlbedo) albedo_[row][column] = services_.run.nodata;
}

// The counterpart of setNodata for columns outside the catchment. Each grid is asked whether it
// stores the column, since adopted grids can cover the whole rectangle while others hold less; the
// albedo is left alone.
void VegetationGrids::setNodataOutside(int layer, int row, int column) {
    auto holds = [&](Grid grid) {
        const RowRange held = GridMemory::storedColumns(grid, row, services_.run.ncols);
        return column >= held.first && column <= held.last;
    };
    const int kinds = gridKindCount();
    for (int kind = 0; kind < kinds; ++kind)
        if (holds(grids_[kind][layer])) grids_[kind][layer][row][column] = services_.run.nodata;
    if (layer == 1 && holds(evaporationResistance_)) evaporationResistance_[row][column] = services_.run.nodata;
}

namespace {

// The layer values within what the vertical balance can take: a root zone and
// a roughness of at least 1 cm, a cover degree from 0 to 1 and no negative
// leaf area or resistance.
void limitLayerValues(double& rootDepth, double& leafAreaIndex, double& coverDegree, double& canopyResistance,
                      double& interceptionResistance, double& roughness) {
    // A nodata value would be lifted to its limit as well, -9999 becoming a root depth of 0.01 m,
    // so callers come here only with cells that have a land use. A cover degree of 1.2 becomes 1
    // and one of -0.1 becomes 0.
    rootDepth = std::max(rootDepth, kMinimumRootDepth);
    coverDegree = std::min(std::max(coverDegree, 0.0), 1.0);
    leafAreaIndex = std::max(leafAreaIndex, 0.0);
    canopyResistance = std::max(canopyResistance, 0.0);
    interceptionResistance = std::max(interceptionResistance, 0.0);
    roughness = std::max(roughness, kMinimumRoughness);
}

}  // namespace

// Limits the values in the grids themselves, which at the start may have been read in rather than
// computed. The daily path limits the shared day values instead, before they are copied to the
// cells.
void VegetationGrids::limitParameters(int layer, int row, int column) {
    auto cell = [&](LayerGrid kind) -> double& { return grids_[kind][layer][row][column]; };
    limitLayerValues(cell(RootDepth), cell(LeafAreaIndex), cell(CoverDegree), cell(CanopyResistance),
                     cell(InterceptionResistance), cell(Roughness));
}

void VegetationGrids::startVegetationPeriod(LanduseEntry& entry, int layer, int r, int c, int day, int month,
                                            int year) {
    auto cell = [&](LayerGrid kind) -> double& { return grids_[kind][layer][r][c]; };
    // A start above 0 that came with an adopted grid is kept; 0 or less counts as not known and is
    // asked from the entry.
    if (cell(VegetationStart) <= 0)
        cell(VegetationStart) =
            entry.getVegetationDayOnDate(*services_.diagnostics(), day, month, year, elevation(r, c), layer, r, c);
    cell(VegetationDuration) = 0.0;
    // -1 marks the end of the period as open, so updateCellParameters keeps asking for it day by
    // day.
    cell(VegetationStop) = -1.0;
}

void VegetationGrids::fillStartValues(int layer, int day, int month, int year) {
    DiagnosticsStream& log = *services_.diagnostics();
    // storedRanges gives null for a grid that holds the full rectangle. If one grid of this layer
    // does, the columns outside the catchment have to be set to nodata too; otherwise they can be
    // skipped.
    bool adoptedWhole = layer == 1 && !GridMemory::storedRanges(evaporationResistance_);
    for (int kind = 0; kind < gridKindCount(); ++kind)
        adoptedWhole = adoptedWhole || !GridMemory::storedRanges(grids_[kind][layer]);
    for (int r = haloFirst_; r <= haloLast_; ++r) {
        const ColumnRange catchment = catchmentColumns(services_.run, r);
        for (int c = 1; c <= services_.run.ncols; ++c) {
            if (c < catchment.first || c > catchment.last) {
                // Only grids of the whole rectangle hold these cells.
                if (adoptedWhole) setNodataOutside(layer, r, c);
                continue;
            }
            // The order of the tests matters: entryAt stops the run on a value that is no table
            // position, and it is called only for cells that this instance computes.
            const bool own = insideZoneGrid(services_.run, r, c) && ownInstance(r, c);
            LanduseEntry* entry = own ? entryAt(layer, r, c) : nullptr;
            if (!entry) {
                setNodata(layer, r, c, own);
                continue;
            }
            auto cell = [&](LayerGrid kind) -> double& { return grids_[kind][layer][r][c]; };
            const double z = elevation(r, c);
            // Values of 0 or more are taken as the state of an earlier run and kept; negative
            // ones, nodata included, are replaced. The switch to the method's own rules below
            // belongs to the table entry, so a single cell with a chilling sum turns it for all
            // cells of that land use.
            if (entry->usesPhenologyStart()) {
                if (cell(ForcingSum) < 0) cell(ForcingSum) = 0.0;
                if (cell(PhenologyStart) < 0) cell(PhenologyStart) = entry->getDefaultPhenologyStart();
                // Chilling sums from an earlier run let the method's own rules
                // apply at once; without them the growing season is found by
                // forcing alone until the dormancy begins.
                if (cell(ChillingSum) < 0)
                    cell(ChillingSum) = 0.0;
                else
                    entry->setPhenologyActive(0);
                if (cell(ForcingThreshold) < 0) cell(ForcingThreshold) = entry->getFStar();
            }
            // Ties the bit that says "this parameter comes from the table" to its grid and its
            // curve. Where the bit is not set, the cell keeps the value already in the grid.
            const struct {
                int bit;
                LayerGrid kind;
                LanduseCurve curve;
            } fromCurves[] = {{kInternalRootDepth, RootDepth, LanduseCurve::RootDepth},
                              {kInternalLAI, LeafAreaIndex, LanduseCurve::LAI},
                              {kInternalVCF, CoverDegree, LanduseCurve::VCF},
                              {kInternalRsc, CanopyResistance, LanduseCurve::Rsc},
                              {kInternalRsInterception, InterceptionResistance, LanduseCurve::RsInterception},
                              {kInternalZ0, Roughness, LanduseCurve::Z0}};
            for (const auto& parameter : fromCurves)
                if (entry->testInternalParameter(parameter.bit))
                    cell(parameter.kind) = entry->curveOnDate(parameter.curve, log, day, month, year, z, layer, r, c);
            if (periodGrids_) startVegetationPeriod(*entry, layer, r, c, day, month, year);
            if (layer == 1) {
                if (entry->testInternalParameter(kInternalRsEvaporation))
                    evaporationResistance_[r][c] = entry->getRsEvaporationOnDate(log, day, month, year, z, 1, r, c);
                if (entry->testInternalParameter(kInternalAlbedo))
                    albedo_[r][c] = entry->getAlbedoOnDate(log, day, month, year, z, 1, r, c);
                // Applied whether the value came from the table or from a grid read in; the albedo
                // has no such limit here.
                evaporationResistance_[r][c] = std::max(evaporationResistance_[r][c], 0.0);
            }
            limitParameters(layer, r, c);
        }
    }
}

// ---- Every step -------------------------------------------------------------------------

template <typename Visit>
void VegetationGrids::forOwnCells(Visit visit) {
    // Unlike the set-up, which includes the halo, the daily work visits own rows only. The visitor
    // gets each column of the catchment's range in the row together with a flag, because cells in
    // between may lie outside the zones and some visitors have to write nodata there.
    int ownFirst = 0, ownLast = 0;
    ownRows(ownFirst, ownLast);
    for (int r = ownFirst; r <= ownLast; ++r) {
        const ColumnRange columns = catchmentColumns(services_.run, r);
        const ZoneGridRow zone = zoneGridRow(services_.run, r);
        for (int c = columns.first; c <= columns.last; ++c) visit(r, c, zone.inside(c));
    }
}

// Lists the grids that are renewed daily, each with the range of values it may take; the lower
// bounds and the 0 to 1 of the cover degree are those of limitLayerValues. Root depth, period and
// phenology grids are not in the list.
std::vector<VegetationGrids::DayParameter> VegetationGrids::dayParameters() const {
    std::vector<DayParameter> parameters;
    for (int layer = 1; layer <= layerCount_; ++layer) {
        const std::string suffix = std::to_string(layer);
        const auto add = [&](LayerGrid kind, double lowest, double highest) {
            parameters.push_back({kLayerGridNames[kind] + suffix, grids_[kind][layer], lowest, highest});
        };
        add(CoverDegree, 0.0, 1.0);
        add(LeafAreaIndex, 0.0, kLargestUsableValue);
        add(CanopyResistance, 0.0, kLargestUsableValue);
        add(InterceptionResistance, 0.0, kLargestUsableValue);
        add(Roughness, kMinimumRoughness, kLargestUsableValue);
    }
    if (layerCount_ > 0) {
        parameters.push_back({"SurfaceEvaporationResistance", evaporationResistance_, 0.0, kLargestUsableValue});
        parameters.push_back({"albedo", albedo_, 0.0, 1.0});
    }
    return parameters;
}

void VegetationGrids::declarePhenologyState(WarmStartState& state) {
    if (!dynamicPhenology_) return;
    const double nodata = services_.run.nodata;
    // The day so far: its steps in the mean temperature, and the days in the
    // moving mean (at most seven).
    state.wholeLine("(steps of the day's mean temperature and days of the moving mean)",
                    {&stepsOfDay_, &movingMeanDayCount_},
                    {WarmStartState::between(0, INT_MAX), WarmStartState::between(0, kMovingMeanDays)});
    // Per land use of the phenology: whether its growing season is still
    // found by forcing alone (1) or by the method's own rules (0), and the
    // growing-season start of a cell without one [day of year].
    for (int i = 1; i <= entryCount(); ++i) {
        LanduseEntry& entry = landuseTable_[i];
        if (entry.getMethod() < kDynamicPhenology1) continue;
        state.wholeLine("(phenology active and default start of land use " + std::to_string(entry.getCode()) + ")",
                        entry.phenologyRunState(), {WarmStartState::between(0, 1), WarmStartState::anyValue()});
    }
    // Wraps a grid so that the warm-start state can walk over its cells without knowing the grid's
    // layout. The visitor receives a reference, so the same wrapper serves for reading a cell and
    // for setting it. The lambda keeps this, so the object must outlive its use.
    const auto cellsOf = [this](Grid grid) {
        return [this, grid](const std::function<void(double&)>& visit) {
            forEachParameterCell([&](int r, int c) { visit(grid[r][c]); });
        };
    };
    const auto levelOf = [this](Stack stack, int level) {
        return [this, stack, level](const std::function<void(double&)>& visit) {
            forEachParameterCell([&](int r, int c) { visit(stack[r][c][level]); });
        };
    };
    const WarmStartState::Accepted any = WarmStartState::anyValue();
    state.cells("TemperatureAVG", cellsOf(temperatureMean_), any);
    state.cells("StartDayOfLeaveFall", cellsOf(leafFallStart_), any);
    state.cells("TemperatureMOVAVG7", cellsOf(movingMean_), any);
    // Level 0, the count of cold days, goes with the seven daily means, so a leaf fall about to
    // start is not delayed by a restart.
    for (int level = 0; level <= kMovingMeanDays; ++level)
        state.cells("TemperatureMOVAVG7 level " + std::to_string(level), levelOf(movingMeanDays_, level), any);
    for (int layer = 1; layer <= layerCount_; ++layer) {
        const std::string suffix = std::to_string(layer);
        // Only these four kinds carry state from day to day. The parameter grids are computed from
        // the curves again on the next last step of a day.
        for (LayerGrid kind : {ForcingSum, PhenologyStart, ChillingSum, ForcingThreshold})
            state.cells(kLayerGridNames[kind] + suffix, cellsOf(grids_[kind][layer]), any);
        if (!startTimes_) continue;
        for (int level = 0; level <= maxFixPoints_; ++level)
            state.cells("MultipleStartTimes" + suffix + " level " + std::to_string(level),
                        levelOf(startTimeStacks_[static_cast<std::size_t>(layer)], level),
                        WarmStartState::betweenOrNodata(-1e18, 1e18, nodata));
    }
}

// Calls the visitor for the cells inside the zones only, row by row, so the cells of each grid are
// passed on in the same sequence.
void VegetationGrids::forEachParameterCell(const std::function<void(int, int)>& visit) {
    forOwnCells([&](int r, int c, bool inside) {
        if (inside) visit(r, c);
    });
}

bool VegetationGrids::isLastStepOfDay(int hour) const {
    // Daily data stamped at the start of the day (hour 0, shift 24 h), hourly
    // data (hour 23, shift 1 h) and data stamped at the end (hour 24, no shift).
    return hour + services_.period.hourShift >= 24.0;
}

void VegetationGrids::writeProgress(StepDate date) {
    char label[32];
    std::snprintf(label, sizeof label, "%20s", "actual parameters");
    DiagnosticsStream& log = *services_.diagnostics();
    // The parameters change once a day: the day's line is written when one
    // of its steps was due for a progress line.
    if (!progressDueToday_) return;
    // Cleared before writing, so a day has at most one line however many of its steps were due.
    progressDueToday_ = false;
    if (services_.getLogInterval() == 1) {
        writeEntry(&log, "INFO: ", label, " ", date.day, ".", date.month, ".", date.year, " ", date.hour, ". h");
        return;
    }
    // With a wider interval the line shows the date held by the services. update replaces that
    // date only after this call, so it can differ from the date passed in.
    writeEntry(&log, "INFO: ", label, " ", services_.currentDate.day, ".", services_.currentDate.month, ".",
               services_.currentDate.year, " ", services_.currentDate.hour, ". h ", "(time of meteo data)");
}

// Called at each step but does its work once: the period question is closed by its flag, and the
// temperature grid is not looked up again after it was found.
void VegetationGrids::connect() {
    // Every part has registered its grids: one of them may ask for
    // vegetation-period output.
    if (!periodGridsDecided_) {
        periodGridsDecided_ = true;
        if (layerCount_ > 0 && periodOutputAsked()) createPeriodGridsLate();
    }
    if (!dynamicPhenology_ || temperature_) return;
    const int index = services_.findGrid("temperature", false);
    if (index == 0) {
        failWithEntry(services_.diagnostics(), exit_code::kGridMissing,
                      "FATAL: could not find grid with label \"temperature\". \nThis grid must be ",
                      "present (either by interpolating ", "or by reading or as standard grid) ",
                      "for using dynamic phenology");
    }
    temperature_ = services_.run.gridRegistry->entry(index).grid;
}

void VegetationGrids::update(StepDate date, int /*stepMinutes*/, bool soilModelOn) {
    // Filled only on the last step of a day, so on the other steps the list is empty and nobody
    // sees the same change twice.
    rootZoneChanges_.clear();
    connect();
    if (dynamicPhenology_) {
        // The day's mean temperature [degC], step by step: every model step of
        // the day weighs the same. The step handed over is the
        // evapotranspiration model's, which need not be the model's own (a
        // daily evapotranspiration over hourly steps would count each hour as
        // a whole day).
        ++stepsOfDay_;
        // A running mean without a stored sum. Temperatures of 4, 6 and 11 give 4, then 4 + 2/2 =
        // 5, then 5 + 6/3 = 7. The first step has weight 1 and replaces whatever the cell held.
        const double weight = 1.0 / stepsOfDay_;
        forOwnCells([&](int r, int c, bool inside) {
            if (inside) temperatureMean_[r][c] += weight * (temperature_[r][c] - temperatureMean_[r][c]);
        });
    }

    // The date is stored at two places below: at the end of a day and, with start-time stacks, at
    // each step before they are handed to the output.
    auto storeDate = [&]() { services_.currentDate = date; };
    if (services_.progressLineDue(date)) progressDueToday_ = true;
    if (isLastStepOfDay(date.hour)) {
        writeProgress(date);
        storeDate();
        raiseVegetationPeriodFlags(date.day, date.month, date.year);
        // Must come before the phenology, since leaf fall compares the moving mean including the
        // day that ends, and before the daily mean is set back to 0.
        if (dynamicPhenology_) updateMovingMean();
        if (layerCount_ > 0 && soilModelOn) {
            // The day that ends now: its mean temperature drives the phenology.
            if (dynamicPhenology_) updateDynamicPhenology(dayOfYear(date.day, date.month, date.year), layerCount_);
            // The curves are placed anew every day: the slots of the day before go.
            dayTables_.resize(static_cast<std::size_t>(entryCount()) + 1);
            // The tables have the same numbering as the land-use table, with element 0 unused, so
            // dayValues can find one from the entry's position.
            for (int i = 1; i <= entryCount(); ++i) dayTables_[static_cast<std::size_t>(i)].clear(landuseTable_[i]);
            forOwnCells([&](int r, int c, bool inside) {
                if (inside) updateCellParameters(r, c, date.day, date.month, date.year);
            });
        }
        if (dynamicPhenology_) {
            // Done even if the soil model is off, because the mean is collected then too. From a
            // count of 0 the next step gets weight 1 and starts a new day.
            stepsOfDay_ = 0;
            forOwnCells([&](int r, int c, bool inside) {
                if (inside) temperatureMean_[r][c] = 0.0;
            });
        }
    }
    // Stands outside the end-of-day block, so the duration grows by 1 with each call of update,
    // not with each day.
    countVegetationDuration();
    // The fix-point stacks go out as their write code asks (at the end of the run).
    if (startTimes_) {
        storeDate();
        for (int layer = 1; layer <= layerCount_; ++layer) services_.writeCurrentStack(startTimeIndices_[layer]);
    }
}

void VegetationGrids::updateMovingMean() {
    // Raised once for all cells before the loop. It stops at 7, when all day levels are in use.
    movingMeanDayCount_ = std::min(movingMeanDayCount_ + 1, kMovingMeanDays);
    forOwnCells([&](int r, int c, bool inside) {
        if (!inside) return;
        double* days = movingMeanDays_[r][c];
        // Moves days 1 to 6 to levels 2 to 7, and the oldest drops out. The ranges overlap
        // upwards, so the copy has to run from the back; level 0, the cold-day count, is not
        // touched.
        std::copy_backward(days + 1, days + kMovingMeanDays, days + kMovingMeanDays + 1);
        days[1] = temperatureMean_[r][c];
        double sum = 0.0;
        for (int k = 1; k <= kMovingMeanDays; ++k) sum += days[k];
        // Divided by the days collected so far, not by 7: after three days of 6, 9 and 12 degrees
        // the empty levels add 0 and the mean is 27/3 = 9.
        movingMean_[r][c] = sum / movingMeanDayCount_;
    });
    // Its output follows with the reader's other grids (writeStandardGrids).
}

// Returns the day's value slot for a cell. Cells of one land use with the same key share a slot,
// so each curve is evaluated once for all of them. The entry must be an element of landuseTable_,
// because its position is taken from the pointer difference.
LanduseDayValues& VegetationGrids::dayValues(LanduseEntry& entry, double z, int layer, int r, int c) {
    LanduseDayTable& table = dayTables_[static_cast<std::size_t>(&entry - landuseTable_)];
    unsigned long long key = 0;
    if (!entry.placementKey(table.gradients(), z, layer, r, c, key)) {
        // Fix points of the cell's own: its values are its alone.
        ownDayValues_ = LanduseDayValues();
        // This one buffer is reused, so the reference holds only until the next cell or layer with
        // fix points of its own asks for values.
        return ownDayValues_;
    }
    return table.slot(key);
}

void VegetationGrids::updateCellParameters(int r, int c, int day, int month, int year) {
    DiagnosticsStream& log = *services_.diagnostics();
    const double z = elevation(r, c);
    LanduseEntry* const first = entryAt(1, r, c);
    // The first layer's slot serves its surface values and its layer values.
    LanduseDayValues* firstValues = first ? &dayValues(*first, z, 1, r, c) : nullptr;
    if (LanduseEntry* entry = first) {
        LanduseDayValues& v = *firstValues;
        // Filled by the first cell that reaches the slot today; later cells with the same key only
        // copy. Surface and layer values have separate marks because layer 1 needs both and the
        // others only the second.
        if (!v.surface) {
            const int d = entry->computeJulianDay(day, month, year);
            v.albedo = entry->getAlbedoAtDay(log, d, z, 1, r, c);
            v.evaporationResistance = entry->getRsEvaporationOnDate(log, day, month, year, z, 1, r, c);
            v.surface = true;
        }
        albedo_[r][c] = v.albedo;
        evaporationResistance_[r][c] = v.evaporationResistance;
    } else {
        albedo_[r][c] = services_.run.nodata;
        evaporationResistance_[r][c] = services_.run.nodata;
    }

    // The deepest root zone of the day before, first layer first; with
    // permafrost layer 1's, where it has a land use (followLayerOne).
    double deepest = grids_[RootDepth][1][r][c];
    // Stays 1 unless another layer was strictly deeper the day before. A nodata depth in layer 1
    // lies below any real depth, so a layer with a land use wins against it.
    int deepestLayer = 1;
    const bool layerOneOnly = followLayerOne_ && first;
    // Layer 1 has to be handled first: firstValues may point to the shared ownDayValues_, which
    // the next layer's call of dayValues can overwrite.
    for (int layer = 1; layer <= layerCount_; ++layer) {
        auto cell = [&](LayerGrid kind) -> double& { return grids_[kind][layer][r][c]; };
        LanduseEntry* entry = layer == 1 ? first : entryAt(layer, r, c);
        if (!entry) {
            for (LayerGrid kind : {RootDepth, LeafAreaIndex, CoverDegree, InterceptionResistance, Roughness})
                cell(kind) = services_.run.nodata;
            if (periodGrids_)
                for (LayerGrid kind : {VegetationStart, VegetationStop}) cell(kind) = services_.run.nodata;
            continue;
        }
        // Reads yesterday's depth and therefore stands before the assignment of today's value
        // further down.
        if (!layerOneOnly && cell(RootDepth) > deepest) {
            deepest = cell(RootDepth);
            deepestLayer = layer;
        }
        const int d = entry->computeJulianDay(day, month, year);
        LanduseDayValues& v = layer == 1 ? *firstValues : dayValues(*entry, z, layer, r, c);
        if (!v.layer) {
            v.rootDepth = entry->getRootDepthAtDay(log, d, z, layer, r, c);
            v.leafAreaIndex = entry->getLaiAtDay(log, d, z, layer, r, c);
            v.coverDegree = entry->getVcfAtDay(log, d, z, layer, r, c);
            v.canopyResistance = entry->getRscOnDate(log, day, month, year, z, layer, r, c);
            v.interceptionResistance = entry->getRsInterceptionOnDate(log, day, month, year, z, layer, r, c);
            v.roughness = entry->getZ0AtDay(log, d, z, layer, r, c);
            // Limited once for every cell of the placement.
            limitLayerValues(v.rootDepth, v.leafAreaIndex, v.coverDegree, v.canopyResistance, v.interceptionResistance,
                             v.roughness);
            v.layer = true;
        }
        cell(RootDepth) = v.rootDepth;
        cell(LeafAreaIndex) = v.leafAreaIndex;
        cell(CoverDegree) = v.coverDegree;
        cell(CanopyResistance) = v.canopyResistance;
        cell(InterceptionResistance) = v.interceptionResistance;
        cell(Roughness) = v.roughness;
        if (periodGrids_) {
            // On the reset day the period is opened again, and the two tests below look for a new
            // start and stop on that same day.
            if (d == entry->getJDVegetationResetForBalance()) {
                cell(VegetationStart) = -1.0;
                cell(VegetationStop) = -1.0;
                cell(VegetationDuration) = 0.0;
            }
            // The start and stop have marks of their own in the slot: cells that share the curves
            // can differ in whether their period is still open, so these days are computed only
            // when some cell asks.
            if (cell(VegetationStart) < 0) {
                if (!v.start) {
                    v.vegetationStart = entry->getVegetationDayOnDate(log, day, month, year, z, layer, r, c);
                    v.start = true;
                }
                cell(VegetationStart) = v.vegetationStart;
            }
            if (cell(VegetationStop) < 0) {
                if (!v.stop) {
                    v.vegetationStop = entry->getVegetationStopDayOnDate(log, day, month, year, z, layer, r, c);
                    v.stop = true;
                }
                cell(VegetationStop) = v.vegetationStop;
            }
        }
    }
    // Passes on the old depth of the layer that was deepest yesterday and the depth of that same
    // layer today. With depths of 0.5 and 1.2 yesterday and 0.5 and 1.3 today the cell reports 1.2
    // and 1.3.
    rootZoneChanges_.push_back({r, c, deepest, grids_[RootDepth][deepestLayer][r][c]});
}

void VegetationGrids::countVegetationDuration() {
    if (layerCount_ < 1 || !periodGrids_) return;
    forOwnCells([&](int r, int c, bool inside) {
        for (int layer = 1; layer <= layerCount_; ++layer) {
            // Counts while the start is known and no stop day above 0 has been found. A cell
            // without a land use has nodata as its start, fails the test and keeps its value.
            double& duration = grids_[VegetationDuration][layer][r][c];
            if (!inside)
                duration = services_.run.nodata;
            else if (grids_[VegetationStart][layer][r][c] >= 0 && grids_[VegetationStop][layer][r][c] <= 0)
                duration += 1.0;
        }
    });
}

void VegetationGrids::raiseVegetationPeriodFlags(int day, int month, int year) {
    if (!landuseTable_) return;
    // The table-wide balance days (entry 0): the sums over the vegetation
    // period are written at the end of the write day and start anew with the
    // reset day, so they are reset at the end of the day before it. A write
    // day beyond the year's last day is its last day.
    const int d = dayOfYear(day, month, year);
    const int lastDay = dayOfYear(31, 12, year);
    // A value of 0 or less in entry 0 means not given; day 365 is then the write day and day 1 the
    // reset day.
    const int writeDay =
        landuseTable_[0].getJDVegetationWriteForBalance() > 0 ? landuseTable_[0].getJDVegetationWriteForBalance() : 365;
    const int resetDay =
        landuseTable_[0].getJDVegetationResetForBalance() > 0 ? landuseTable_[0].getJDVegetationResetForBalance() : 1;
    // A write day of 366 in a year of 365 days is met on day 365.
    const bool writeNow = d == std::min(writeDay, lastDay);
    // Compares tomorrow's day number with the reset day: a reset day of 274 is met on day 273, and
    // a reset day of 1 on the last day of the year.
    const bool resetNow = (d == lastDay ? 1 : d + 1) == resetDay;
    if (!writeNow && !resetNow) return;
    for (int i = 1; i < kGridTableLimit; ++i) {
        GridTableEntry& entry = services_.run.gridRegistry->entry(i);
        if (entry.vegetationPeriodMode == 0) continue;
        if (writeNow) entry.accumulation.requestVegetationPeriodWrite();
        if (resetNow) entry.accumulation.requestVegetationPeriodRestart();
    }
}

// ---- Dynamic phenology ------------------------------------------------------------------

void VegetationGrids::updateDynamicPhenology(int dayOfYear, int layerCount) {
    // Advances the state of each cell by one day. It needs the finished daily mean and moving
    // mean, and has to run before the curves are read, since these take the season start from the
    // grids changed here.
    if (!dynamicPhenology_) return;
    const int d = dayOfYear;
    const int count = entryCount();
    // The dormancy begins: the method's own rules take over.
    for (int i = 1; i <= count; ++i) {
        // Tested for equality, so the switch happens on the day dormancy starts. It is made before
        // the cell loop, and the cells follow the method's own rules on that same day.
        LanduseEntry& entry = landuseTable_[i];
        if ((entry.getMethod() == kDynamicPhenology2 && d == entry.getDp2T0Dorm()) ||
            (entry.getMethod() == kDynamicPhenology4 && d == entry.getDp4T0Dorm()))
            entry.setPhenologyActive(0);
    }
    const int layers = std::min(layerCount, layerCount_);
    forOwnCells([&](int r, int c, bool inside) {
        if (!inside) return;
        // Leaf fall and its cold days are properties of the cell: the days are
        // counted once a day, and leaf fall starting in one layer does not keep
        // it from the other layers of the same day.
        bool coldDayCounted = false;
        // Copied before the layers are handled, because the first layer whose leaf fall starts
        // today writes the grid that all layers share.
        const double leafFallBefore = leafFallStart_ ? leafFallStart_[r][c] : 0.0;
        for (int layer = 1; layer <= layers; ++layer) {
            LanduseEntry* entry = entryAt(layer, r, c);
            if (!entry) continue;
            // Rises in a straight line from 0 at the dry limit to 1 at 150: with a limit of 50 a
            // value of 100 gives 50/100 = 0.5. The test for a limit below 150 rules out a division
            // by 0.
            double stress = 0.0;
            if (rootZoneMoisture) {
                const double theta = rootZoneMoisture[r][c];
                const double dry = entry->getHReduDry();
                if (theta >= dry && dry < 150.0) stress = (theta - dry) / (150.0 - dry);
            }
            // Filled by position, so the sequence has to match the members of CellPhenology. The
            // optional parts become null when their grid or stack does not exist, and the methods
            // test for that.
            CellPhenology cell{temperatureMean_[r][c],
                               grids_[ForcingSum][layer][r][c],
                               grids_[PhenologyStart][layer][r][c],
                               grids_[ChillingSum][layer][r][c],
                               grids_[ForcingThreshold][layer][r][c],
                               startTimes_ ? startTimeStacks_[layer][r][c] : nullptr,
                               leafFallStart_ ? &leafFallStart_[r][c] : nullptr,
                               leafFallBefore,
                               movingMeanDays_ ? &movingMeanDays_[r][c][0] : nullptr,
                               movingMean_ ? movingMean_[r][c] : 0.0,
                               stress};
            applyPhenology(*entry, cell, d, coldDayCounted);
        }
    });
}

// The fix points of a cell's phenology on day d: levels L[1..n] ("MultipleStartTimes",
// L[0] the forcing threshold reached last), or none.
struct VegetationGrids::FixPoints {
    LanduseEntry& entry;
    // Null when no land use has fix points per cell; resetAll and startSeason then do nothing, and
    // the methods can call them without a test.
    double* L;
    int n;
    int d;
    int j = 1;  // the first fix point that is open, not yet passed, or the last one

    FixPoints(LanduseEntry& e, double* levels, int day, double nodata)
        : entry(e), L(levels), n(e.getFixPointCount()), d(day) {
        // Skips fix points already passed. On day 100 with levels 80, 120 and -1 it stops at the
        // second, whose day is still to come. An open point (-1) ends the search as well, and a
        // next level of nodata keeps j where it is.
        if (L)
            while (j < n && L[j] < d && L[j] > 0 && L[j + 1] > nodata + 1) ++j;
    }
    // Numbers outside 1 to n give -1, so a caller may ask for a fix point that does not exist;
    // threshold does the same.
    int day(int k) const { return k >= 1 && k <= n ? entry.getFixPointDay(k) : -1; }
    double threshold(int k) const { return k >= 1 && k <= n ? entry.getForcingThreshold(k) : -1.0; }
    // A fix point reached by forcing (threshold above 0) waits again for its
    // sum; one of a fixed day (threshold 0 or less) keeps its day, so that the
    // days after the last forcing fix point lead to it instead of ending at once.
    void resetAll() {
        if (!L) return;
        for (int k = 1; k <= n; ++k)
            L[k] = entry.getMethod() == kDynamicPhenology3 && threshold(k) > 0 && day(k) > d ? -1.0 : day(k);
    }
    // The growing season starts today at fix point j; the next one follows at its distance.
    void startSeason() {
        if (!L) return;
        L[j] = d;
        // Here the table's day of the next fix point is used as a distance: a season starting on
        // day 95 with a value of 30 puts the next point on day 125.
        if (j < n) L[j + 1] = d + day(j + 1);
    }
};

namespace {

// A forcing unit grows with the water stress of the cell where the entry asks for it.
double stressed(const LanduseEntry& entry, double stress, double x) {
    // With a factor of 0.5 and a stress of 0.4 the unit is multiplied by 1.2. A factor of 0 or
    // less leaves it unchanged.
    const double factor = entry.getStressFactorDynPhen();
    return factor > 0 ? x * (factor * stress + 1.0) : x;
}

}  // namespace

// Chooses the rules for one cell and day. An entry whose phenology is still active follows method
// 1 whatever its own method is, until setPhenologyActive(0) has been called for it.
void VegetationGrids::applyPhenology(LanduseEntry& entry, CellPhenology& cell, int d, bool& coldDayCounted) {
    const int method = entry.getMethod();
    // Built anew for each cell and day, so the open fix point is found from the levels as they
    // stood before today's changes.
    FixPoints points(entry, cell.levels, d, services_.run.nodata);
    if (method == kDynamicPhenology1 || entry.isPhenologyActive())
        phenologyOfMethod1(entry, cell, points, d);
    else if (method == kDynamicPhenology2)
        phenologyOfMethod2(entry, cell, d);
    else if (method == kDynamicPhenology3)
        phenologyOfMethod3(entry, cell, points, d);
    else if (method == kDynamicPhenology4)
        phenologyOfMethod4(entry, cell, points, d, coldDayCounted);
}

void VegetationGrids::phenologyOfMethod1(LanduseEntry& entry, CellPhenology& cell, FixPoints& points, int d) {
    // A negative start means the season is still open. Once the day is set, the sum stops growing
    // until the reset day opens the cell again.
    if (cell.start < 0 && d >= entry.getDp1T1Dorm()) {
        cell.forcingSum += stressed(entry, cell.stress, forcingUnit(cell.temperature, entry.getDp1TBf()));
        if (cell.forcingSum > entry.getFStar()) {
            cell.start = d;
            if (entry.hasPerCellFixPoints()) points.startSeason();
        }
    }
    // Stands after the summation so that the reset wins if both fall on one day: the next season
    // begins with a sum of 0.
    if (d == entry.getJDResetTStart()) {
        cell.forcingSum = 0.0;
        cell.start = -1.0;
        if (cell.leafFallStart) *cell.leafFallStart = 0.0;
        points.resetAll();
    }
}

void VegetationGrids::phenologyOfMethod2(LanduseEntry& entry, CellPhenology& cell, int d) {
    const double t = cell.temperature;
    if (cell.start < 0 && d >= entry.getDp2T1Dorm()) {
        cell.forcingSum += stressed(entry, cell.stress, forcingUnit(t, entry.getDp2BaseTemperature()));
        // Compared with the cell's own threshold from last winter's chilling, where method 1 uses
        // one F* for the whole land use.
        if (cell.forcingSum > cell.threshold) cell.start = d;
    }
    // The chilling period runs across the turn of the year, hence the "or": with dormancy from day
    // 244 and release on day 32 it covers days 244 to 365 and 1 to 31.
    if (d >= entry.getDp2T0Dorm() || d < entry.getDp2T1Dorm())
        cell.chillingSum += chillingUnit(t, entry.getDp2Offset1(), entry.getDp2TBc(), entry.getDp2Offset2());
    if (d == entry.getJDResetTStart()) {
        cell.forcingSum = 0.0;
        cell.start = -1.0;
    }
    // Cleared on the day before dormancy, so that the first day of the new period adds to 0.
    if (d == entry.getDp2T0Dorm() - 1) cell.chillingSum = 0.0;
    // Falls on the last day of chilling, after that day's unit has been added. With A = 100, B =
    // -0.01 and a sum of 50 the threshold is 100 * exp(-0.5), about 60.7; more chilling then means
    // less forcing is needed.
    if (d == entry.getDp2T1Dorm() - 1)
        cell.threshold = entry.getDp2ParA() * std::exp(entry.getDp2ParB() * cell.chillingSum);
}

void VegetationGrids::phenologyOfMethod3(LanduseEntry& entry, CellPhenology& cell, FixPoints& points, int d) {
    double* L = points.L;
    // This method keeps its whole result in the fix-point levels, so without them there is nothing
    // to advance.
    if (!L) return;
    // Fixed for the day: at most one fix point is reached per day, and the next one is looked at
    // tomorrow.
    const int j = points.j;
    // A fix point is reached on its day at the latest ...
    if (points.day(j) <= d && points.threshold(j) > 0) {
        L[j] = points.day(j);
        L[0] = points.threshold(j);
    }
    // Plain degree-days instead of the logistic unit of method 1: 12 degrees over a base of 5 adds
    // 7.
    cell.forcingSum += stressed(entry, cell.stress, std::max(cell.temperature - entry.getDp1TBf(), 0.0));
    // ... or earlier by the forcing sum.
    if (L[j] < 0 && points.threshold(j) > 0 && points.threshold(j) <= cell.forcingSum) {
        L[j] = d;
        L[0] = points.threshold(j);
    }
    // The year starts over on day 1, not on the entry's reset day. It comes last, so the sum and
    // the reached threshold of the old year are dropped after today's check.
    if (d == 1) {
        cell.forcingSum = 0.0;
        L[0] = 0.0;
        points.resetAll();
    }
}

void VegetationGrids::phenologyOfMethod4(LanduseEntry& entry, CellPhenology& cell, FixPoints& points, int d,
                                         bool& coldDayCounted) {
    const double t = cell.temperature;
    if (cell.start < 0 && d >= entry.getDp4T1Dorm()) {
        cell.forcingSum += stressed(entry, cell.stress, std::max(t - entry.getDp4T1(), 0.0));
        if (cell.forcingSum > cell.threshold) {
            cell.start = d;
            points.startSeason();
        }
    }
    // Counts days, not degrees: each day at or below the limit adds 1, both during dormancy and
    // for as long as the new season has not begun.
    if ((d >= entry.getDp4T0Dorm() || cell.start < 0) && t <= entry.getDp4T0()) cell.chillingSum += 1.0;
    if (d == entry.getJDResetTStart()) {
        cell.forcingSum = 0.0;
        cell.start = -1.0;
        if (cell.leafFallStart) *cell.leafFallStart = 0.0;
        points.resetAll();
    }
    if (d == entry.getDp4T0Dorm() - 1) cell.chillingSum = 0.0;
    // Renewed each day until the season starts, and compared from the next day on. With A = 300, B
    // = -40 and 50 chilling days it is 300 - 40 * ln 50, about 143.5. Without a chilling day the
    // logarithm has no value, so A alone is used.
    if (d >= entry.getDp4T1Dorm() - 1 && cell.start < 0)
        cell.threshold = cell.chillingSum <= 0 ? entry.getDp4ParA()
                                               : entry.getDp4ParA() + entry.getDp4ParB() * std::log(cell.chillingSum);
    // Comes last because it needs today's season start: on the reset day the start is already -1
    // and leaf fall is passed over.
    leafFall(entry, cell, d, coldDayCounted);
}

void VegetationGrids::leafFall(LanduseEntry& entry, CellPhenology& cell, int d, bool& coldDayCounted) {
    if (!cell.leafFallStart || !cell.coldDays) return;
    // Leaf fall needs a running season, a day from the entry's earliest day on, and no leaf fall
    // before today. The value from before the day is tested, so a second layer can still start its
    // leaf fall today.
    if (d < entry.getDp4TXs1() || cell.leafFallBefore > 0 || cell.start <= 0) return;
    // The count is kept once per cell, so the first layer that gets this far raises it or, on a
    // warmer day, sets it back to 0; later layers only read it.
    if (!coldDayCounted) {
        *cell.coldDays = cell.movingMean < entry.getDp4TXylstop() ? *cell.coldDays + 1.0 : 0.0;
        coldDayCounted = true;
    }
    const int n = entry.getFixPointCount();
    const int q = entry.getDp4Spslf();
    // The table's day of the leaf-fall fix point is the latest possible one. If the number q is
    // out of range this is -1, and the wait for cold days in the next test does not apply.
    const int lastDay = q >= 1 && q <= n ? entry.getFixPointDay(q) : -1;
    if (*cell.coldDays < kColdDaysOfLeafFall && d < lastDay) return;
    if (double* L = cell.levels; L && q >= 1 && q <= n) {
        // Has to run before L[q] is overwritten, since it keeps the distance to the next fix
        // point: with days 300 and 320 and leaf fall on day 280, the next point moves to 300.
        if (q < n) L[q + 1] = d + L[q + 1] - L[q];
        L[q] = d;
        // Fix points before leaf fall that are not placed in order before it.
        for (int k = 1; k < q; ++k)
            if (L[k] > d || L[k] < 0 || L[k] < L[k - 1]) L[k] = d - 1;
    }
    *cell.leafFallStart = d;
}

// ---- End of the run -----------------------------------------------------------------------

void VegetationGrids::writeFinalStartTimes() {
    // An index of 0 means that no start-time stack was set up. Otherwise the stack of layer 1 is
    // written in its final state, to its own file name with "_End" added.
    if (startTimesIndex_ == 0) return;
    const GridTableEntry& entry = services_.run.gridRegistry->entry(startTimesIndex_);
    if (!entry.stack) return;
    services_.writeStack(entry.fileName + "_End", entry.stack, entry.levels, GridWriteFormat::of(services_.run.output));
}
