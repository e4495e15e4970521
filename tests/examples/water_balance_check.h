// The water balance of a catchment laid out as the example (four subbasins,
// the lake and the reservoir, the glacier, the channels and the spring of
// its routing) over a run that continues from the state another run left,
// as a hydrologist checks it from the files the runs write (the example's
// year and the split runs of the whole-run matrix use it). Per subbasin [mm
// x cells]:
//
//   precipitation + ice and firn melt of the static glacier
//     = real evapotranspiration (all of it: transpiration, soil, interception
//       and snow evaporation) less what the lakes paid of it
//     + the snow that sublimates from the forest canopy (interception
//       methods 21 and above; it is no part of the real evapotranspiration)
//     + the rain that reached the lakes + the runoff handed to the routing
//     + the change of the snow cover, the interception storages and the
//       canopy's snow load, the soil
//       (root zone, unsaturated zone, interflow storage, the zone below the
//       roots, the saturated zone, direct flow in the flow-time zones and
//       its store, the delayed baseflow store) and the glacier's outflow
//       stores,
//
// where dynamic glaciers (the run writes their fraction g of each cell)
// split a cell into a free part (1 - g) and a glacier part (g) with its own
// snow and firn: the snow of both parts and the firn are storage, the firn
// melt stays within, the ice below gives its melt (as the ice melt
// statistic weighs it) and takes the last firn layer where the mass balance
// is evaluated, and the free part's snow and interception evaporation, the
// canopy's sublimation and the glacier's snow evaporation count with their
// parts' shares;
// for each lake its own table closes with the same rain and evaporation;
// the routing [m3] passes the runoff, the spring and the lakes' rain to the
// outlet, the irrigation, the lakes' evaporation and the change of the lakes
// and channels; and the whole catchment closes without the runoff between
// them. Water that the run takes from outside its own books (a snow
// survey, a lake's gauged level, a gauge's discharge that presets a channel)
// enters where it arrives, and the glacier stores that a warm start leaves
// empty drop out (FromOutside). Sums and states come from binary double
// grids (".sum" grids of the run, state grids at its end) and the
// warm-start file ("%.17g"), so they carry about 16 digits; the runoff
// handed to the routing comes from the runoff statistic, which prints 3
// decimals (a row every step, or the period's sum in one row): the
// balances of the subbasins and the routing must close to half a unit of
// the last printed digit of every runoff value (summed over the rows) plus
// 1e-9 of the precipitation, the routing's and the catchment's also to half
// a unit of the outlet's 5 printed decimals [m3/s] every step (and of the
// preset channel's), those with dynamic glaciers also to half a unit of the
// ice melt statistic's 5 decimals.
#ifndef KORVO_TESTS_EXAMPLES_WATER_BALANCE_CHECK_H
#define KORVO_TESTS_EXAMPLES_WATER_BALANCE_CHECK_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "../support/test_files.h"
#include "example_copy.h"

namespace korvo_test::water_balance {

// A grid as row-major values of the catchment's cells.
using Values = std::vector<double>;

// The little-endian doubles of a binary file.
inline Values littleEndianDoubles(const std::string& bytes) {
    Values values(bytes.size() / 8);
    for (std::size_t k = 0; k < values.size(); ++k) {
        std::uint64_t bits = 0;
        for (int b = 7; b >= 0; --b) bits = bits << 8 | static_cast<unsigned char>(bytes[k * 8 + b]);
        std::memcpy(&values[k], &bits, 8);
    }
    return values;
}

// A binary double grid: 12 header doubles, then the rows north to south.
inline Values binaryGrid(const std::string& path, std::size_t cells) {
    const std::string bytes = readFile(path);
    EXPECT_EQ(bytes.size(), (12 + cells) * 8) << path;
    if (bytes.size() != (12 + cells) * 8) return Values(cells, -9999.0);
    const Values values = littleEndianDoubles(bytes);
    return Values(values.begin() + 12, values.end());
}

// A binary double stack: 12 header doubles (the last the number of layers
// L), then per cell, north to south, its layers 0..L (layer 0 their sum).
inline std::vector<Values> binaryStack(const std::string& path, std::size_t cells) {
    const Values values = littleEndianDoubles(readFile(path));
    const std::size_t layers = values.size() > 12 ? static_cast<std::size_t>(values[11]) + 1 : 0;
    EXPECT_EQ(values.size(), 12 + cells * layers) << path;
    if (layers == 0 || values.size() != 12 + cells * layers) return std::vector<Values>(cells, Values(1, 0.0));
    std::vector<Values> stack(cells);
    for (std::size_t k = 0; k < cells; ++k)
        stack[k].assign(values.begin() + 12 + k * layers, values.begin() + 12 + (k + 1) * layers);
    return stack;
}

// A text grid (six header lines).
inline Values textGrid(const std::string& path, std::size_t cells) {
    std::istringstream in(readFile(path));
    std::string line;
    for (int k = 0; k < 6; ++k) std::getline(in, line);
    Values values;
    for (double v; in >> v;) values.push_back(v);
    EXPECT_EQ(values.size(), cells) << path;
    return values;
}

// The numbers of the line of the text in which the label starts at labelAt.
inline std::vector<double> numbersBefore(const std::string& text, std::size_t labelAt) {
    const std::size_t start = text.rfind('\n', labelAt) + 1;
    std::istringstream in(text.substr(start, labelAt - start));
    std::vector<double> values;
    for (double v; in >> v;) values.push_back(v);
    return values;
}

// Every occurrence of the label in the section: the numbers of its line.
inline std::vector<std::vector<double>> labelledLines(const std::string& section, const std::string& label) {
    std::vector<std::vector<double>> lines;
    for (std::size_t at = section.find(label); at != std::string::npos; at = section.find(label, at + 1))
        lines.push_back(numbersBefore(section, at));
    return lines;
}

// The state a run leaves, per subbasin 1..4 [mm x cells]; index 0 unused.
struct SubbasinStorages {
    double snow[5] = {}, interception[5] = {}, soilCells[5] = {}, soilSubbasin[5] = {}, glacier[5] = {};
    double canopySnow[5] = {};  // held in the forest canopy (interception methods 21 and above)
    double lakeVolume[5] = {};  // [m3]
};

// The grids of the catchment in `directory` that tell the cells apart, of
// rows x columns cells of which one holds cellM3PerMm [m3] per mm of water.
struct Catchment {
    Catchment(const std::string& directory, int rows, int columns, double m3PerMm)
        : cellCount(static_cast<std::size_t>(rows * columns)),
          cellM3PerMm(m3PerMm),
          subbasin(textGrid(directory + "/subbasins.asc", cellCount)),
          glacier(textGrid(directory + "/ice_firn.asc", cellCount)),
          lake(textGrid(directory + "/lake_codes.asc", cellCount)) {}
    std::size_t cellCount;
    double cellM3PerMm;
    Values subbasin, glacier, lake;
    Values grid(const std::string& path) const { return binaryGrid(path, cellCount); }
    int zone(std::size_t k) const { return subbasin[k] > -9999.0 ? static_cast<int>(subbasin[k]) : 0; }
    bool soil(std::size_t k) const { return glacier[k] <= -9999.0 && lake[k] <= -9999.0; }
    int cells(int z) const {
        int n = 0;
        for (std::size_t k = 0; k < subbasin.size(); ++k) n += zone(k) == z;
        return n;
    }
    int glacierCells(int z) const {
        int n = 0;
        for (std::size_t k = 0; k < subbasin.size(); ++k) n += zone(k) == z && glacier[k] > -9999.0;
        return n;
    }
    // Sum of a grid over the cells of subbasin z [mm x cells].
    double sum(const Values& grid, int z) const {
        double total = 0.0;
        for (std::size_t k = 0; k < grid.size(); ++k)
            if (zone(k) == z) total += grid[k];
        return total;
    }
};

// The model's time step as the stores and the routing count it: its length
// [min], the routing's sub-intervals per step, the recession constants of
// the glacier's outflow stores of ice, firn and snow [steps] ("[ice_firn]")
// and the delayed baseflow's [h] (the control file's). The defaults are the
// example's daily steps.
struct TimeStep {
    double minutes = 1440.0;
    int subintervals = 24;
    double glacierRecession[3] = {10.0, 20.0, 5.0};
    double baseflowRecessionHours = 720.0;
    // The interception runs before the snow model (its methods 11 and
    // above), so that on the step of a glacier evaluation it still sees the
    // fraction of the step before.
    bool interceptionFirst = false;
    double seconds() const { return minutes * 60.0; }
};

// The time step of a run as its control file sets it: the first time step
// [min], the routing's sub-intervals (the last number before "qmin, qmax"),
// the numbers before kice_els, kfirn_els and ksnow_els and the first before
// k_ELS_QBB.
inline TimeStep timeStep(const std::string& control) {
    TimeStep step;
    const auto first = [&](const std::string& label, std::size_t index) {
        const std::size_t at = control.find(label);
        EXPECT_NE(at, std::string::npos) << label;
        const std::vector<double> numbers =
            at == std::string::npos ? std::vector<double>{} : numbersBefore(control, at);
        EXPECT_GT(numbers.size(), index) << label;
        return numbers.size() > index ? numbers[index] : 0.0;
    };
    step.minutes = first("time step [min]", 0);
    step.subintervals = static_cast<int>(first("qmin, qmax", 3));
    step.glacierRecession[0] = first("kice_els", 0);
    step.glacierRecession[1] = first("kfirn_els", 0);
    step.glacierRecession[2] = first("ksnow_els", 0);
    step.baseflowRecessionHours = first("k_ELS_QBB", 0);
    if (const std::size_t section = control.find("[interception_model]"); section != std::string::npos) {
        const std::vector<double> method = numbersBefore(control, control.find("method", section));
        step.interceptionFirst = !method.empty() && method[0] >= 11.0;
    }
    return step;
}

// A linear store whose outflow Q follows Q' = (1 - b) in + b Q per step
// holds b / (1 - b) Q.
inline double linearStore(double outflow, double stepsOfRecession) {
    const double b = std::exp(-1.0 / stepsOfRecession);
    return outflow * b / (1.0 - b);
}

// Dynamic glaciers, where the run writes the glacierized fraction g of each
// cell ("glacier_fraction.asc") at its end: g [-] (0 without glacier) and
// the firn layers 0..L of each cell [mm over the glacier part].
struct DynamicGlaciers {
    bool present = false;
    Values fraction;
    std::vector<Values> firn;
};

inline DynamicGlaciers dynamicGlaciers(const Catchment& catchment, const std::string& output) {
    DynamicGlaciers d;
    d.present = std::filesystem::exists(output + "glacier_fraction.asc");
    if (!d.present) return d;
    d.fraction = catchment.grid(output + "glacier_fraction.asc");
    for (double& g : d.fraction) g = std::clamp(g, 0.0, 1.0);
    d.firn = binaryStack(output + "firnstack.asc", catchment.cellCount);
    for (Values& layers : d.firn)
        for (double& layer : layers) layer = std::max(layer, 0.0);  // nodata: no firn
    return d;
}

// The state a run left in `output`. With glacierStoresEmpty, the warm-start
// file holds no snow section (read codes 2 and 4 write none), and the run
// that continues from it starts the glacier's outflow stores empty.
inline SubbasinStorages storages(const Catchment& catchment, const std::string& output, const TimeStep& step,
                                 bool glacierStoresEmpty = false) {
    SubbasinStorages s;
    const std::string warm = readFile(output + "storage.ftz");
    const std::size_t soilAt = warm.find("[soil_model]"), snowAt = warm.find("[snow_model]");
    EXPECT_NE(soilAt, std::string::npos);
    EXPECT_EQ(snowAt == std::string::npos, glacierStoresEmpty) << output << "storage.ftz: the snow section";
    const std::string soil = warm.substr(soilAt, snowAt - soilAt);
    const std::string snow = snowAt == std::string::npos ? std::string() : warm.substr(snowAt);

    // Per cell: the snow cover, the interception storages of both layers
    // (si holds their sum), and the soil as deficits below saturation, so
    // that a root zone growing into the soil below moves water, not
    // capacity: -(1 - SB) nFK + SUZ + SIF - (1 - inactive moisture) x
    // inactive capacity. nFK, the root zone's available capacity, follows
    // the land use's root depth and is in the warm-start file, a value per
    // model cell in row order.
    const Values solid = catchment.grid(output + "snow_solid.asc"), liquid = catchment.grid(output + "snow_liquid.asc");
    const Values si = catchment.grid(output + "si.asc"), sb = catchment.grid(output + "soil_moisture.asc");
    const Values suz = catchment.grid(output + "suz.asc"), sif = catchment.grid(output + "sif.asc");
    const Values ism = catchment.grid(output + "sbia.asc"), ifc = catchment.grid(output + "nfkia.asc");
    // Dynamic glaciers: the snow of the free part (1 - g), the snow and the
    // firn of the glacier part (g); the ice below has no bound.
    const DynamicGlaciers dynamic = dynamicGlaciers(catchment, output);
    Values onGlacier(catchment.cellCount, 0.0);
    if (dynamic.present) {
        const Values solidOn = catchment.grid(output + "solid_on_glacier.asc");
        const Values liquidOn = catchment.grid(output + "liquid_on_glacier.asc");
        for (std::size_t k = 0; k < onGlacier.size(); ++k)
            if (solidOn[k] > -9999.0) onGlacier[k] = solidOn[k] + liquidOn[k];
    }
    const std::size_t nfkAt = soil.find("(cell values of available_soil_moisture)");
    EXPECT_NE(nfkAt, std::string::npos);
    std::istringstream nfkLine(soil.substr(soil.find('\n', nfkAt) + 1));
    std::size_t cell = 0;
    for (std::size_t k = 0; k < catchment.subbasin.size(); ++k) {
        const int z = catchment.zone(k);
        if (z == 0) continue;
        double nfk = 0.0;
        EXPECT_TRUE(static_cast<bool>(nfkLine >> nfk)) << "nFK of model cell " << cell;
        ++cell;
        if (dynamic.present) {
            const double g = dynamic.fraction[k];
            s.snow[z] += (1.0 - g) * (solid[k] + liquid[k]) + g * (onGlacier[k] + dynamic.firn[k][0]);
        } else {
            s.snow[z] += solid[k] + liquid[k];
        }
        // The interception storage of a cell partly glacier holds its water
        // on the free part.
        s.interception[z] += (dynamic.present ? 1.0 - dynamic.fraction[k] : 1.0) * si[k];
        if (catchment.soil(k)) s.soilCells[z] += -(1.0 - sb[k]) * nfk + suz[k] + sif[k] - (1.0 - ism[k]) * ifc[k];
    }
    // The snow load of the canopy [mm], where the interception holds snow
    // in the canopy (its grid written at the end of the run). The grid holds
    // the load of the cell's vegetated share, the free part (1 - g) of a
    // cell partly glacier.
    if (std::filesystem::exists(output + "canopy_load.asc")) {
        const Values load = catchment.grid(output + "canopy_load.asc");
        for (std::size_t k = 0; k < catchment.cellCount; ++k)
            if (const int z = catchment.zone(k); z != 0)
                s.canopySnow[z] += (dynamic.present ? 1.0 - dynamic.fraction[k] : 1.0) * load[k];
    }

    // Per subbasin: the saturated zone (its mean deficit over all its
    // cells), the direct flow still in the flow-time zones 2.. and in its
    // store, the delayed-baseflow store; k_ELS_QD of the file [min], the
    // delayed baseflow's of the control file [h]; their outflows [mm per
    // step].
    const std::vector<std::vector<double>> state = labelledLines(soil, "(SDmean, QBB and QD inflow[");
    const std::vector<std::vector<double>> qd = labelledLines(soil, "(QD[");
    const std::vector<double> kQD = labelledLines(soil, "(k_ELS_QD:").at(0);
    EXPECT_EQ(state.size(), 4u);
    EXPECT_EQ(qd.size(), 4u);
    const std::vector<std::vector<double>> zoneHeads = labelledLines(soil, "(zone ");
    const std::vector<std::vector<double>> zoneLines = labelledLines(soil, "(zoneFZT.");
    std::size_t line = 0;
    for (const std::vector<double>& head : zoneHeads) {
        const int z = static_cast<int>(head.at(0)), count = static_cast<int>(head.at(1));
        for (int k = 1; k <= count; ++k, ++line)
            if (k >= 2) s.soilSubbasin[z] += zoneLines.at(line).at(1);
    }
    for (int z = 1; z <= 4 && state.size() == 4 && qd.size() == 4; ++z) {
        const std::size_t i = static_cast<std::size_t>(z - 1);
        const double W = catchment.cells(z);
        s.soilSubbasin[z] += W * (-state[i].at(0) + linearStore(qd[i].at(0), kQD.at(i) / step.minutes) +
                                  linearStore(state[i].at(1), step.baseflowRecessionHours * 60.0 / step.minutes));
    }

    // The glacier's outflow stores of ice, firn and snow per subbasin [mm per
    // step over the glacier], their recession constants [steps]; the glacier is the glacier cells, or with dynamic
    // glaciers the sum of their fractions.
    const std::vector<std::vector<double>> glacier = labelledLines(snow, "(TG code and Q");
    EXPECT_EQ(glacier.size(), glacierStoresEmpty ? 0u : 12u);
    for (std::size_t k = 0; k < glacier.size(); ++k) {
        const int z = static_cast<int>(glacier[k].at(0));
        const double area = dynamic.present ? catchment.sum(dynamic.fraction, z) : catchment.glacierCells(z);
        s.glacier[z] += area * linearStore(glacier[k].at(1), step.glacierRecession[k % 3]);
    }
    return s;
}

// The snow [mm x cells] that a survey grid sets per subbasin 1..4 on the
// first step after the run in `before`, beyond what that run left: where
// the survey holds a value (a storage takes none below 0), the liquid and
// solid snow of the glacier-free part together become the survey's value;
// weighed by the glacierized fraction g of dynamic glaciers, the snow on the
// glacier too, and a cell all glacier keeps no glacier-free snow, a cell
// without glacier none on it.
inline std::vector<double> surveyedSnow(const Catchment& catchment, const std::string& before, const Values& survey,
                                        bool weighing) {
    std::vector<double> jump(5, 0.0);
    const Values solid = catchment.grid(before + "snow_solid.asc"), liquid = catchment.grid(before + "snow_liquid.asc");
    const DynamicGlaciers dynamic = dynamicGlaciers(catchment, before);
    Values solidOn(catchment.cellCount, 0.0), liquidOn(catchment.cellCount, 0.0);
    if (dynamic.present) {
        solidOn = catchment.grid(before + "solid_on_glacier.asc");
        liquidOn = catchment.grid(before + "liquid_on_glacier.asc");
    }
    for (std::size_t k = 0; k < catchment.cellCount; ++k) {
        const int z = catchment.zone(k);
        const double value = survey[k];
        if (z == 0 || !(value > -9999.0) || value < 0.0) continue;
        const double freeBefore = solid[k] + liquid[k];
        if (!dynamic.present) {
            jump[static_cast<std::size_t>(z)] += value - freeBefore;
            continue;
        }
        const double g = dynamic.fraction[k];
        const double onBefore = solidOn[k] > -9999.0 ? solidOn[k] + liquidOn[k] : 0.0;
        const double freeAfter = weighing && g >= 1.0 ? 0.0 : value;
        const double onAfter = !weighing ? onBefore : g <= 0.0 ? 0.0 : value;
        jump[static_cast<std::size_t>(z)] += (1.0 - g) * (freeAfter - freeBefore) + g * (onAfter - onBefore);
    }
    return jump;
}

// The rows of a table behind its three header lines, up to the summary, as
// their words.
inline std::vector<std::vector<std::string>> tableWords(const std::string& table) {
    std::istringstream in(table);
    std::string line;
    for (int k = 0; k < 3; ++k) std::getline(in, line);
    std::vector<std::vector<std::string>> rows;
    while (std::getline(in, line) && !line.empty() && line.rfind("---", 0) != 0) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string w; fields >> w;) words.push_back(w);
        rows.push_back(words);
    }
    return rows;
}

// Half a unit of the last digit a number was printed with.
inline double printedHalfUnit(const std::string& word) {
    const std::size_t point = word.find('.');
    return point == std::string::npos ? 0.5 : 0.5 * std::pow(10.0, -static_cast<double>(word.size() - point - 1));
}

// The sum of a column of a lake table, found by its name in the first
// header line, and its last value.
struct LakeColumn {
    double sum = 0.0, last = 0.0;
};

inline LakeColumn lakeColumn(const std::string& table, const std::string& name) {
    std::istringstream head(table.substr(0, table.find('\n')));
    std::size_t index = 0;
    for (std::string word; std::getline(head, word, '\t') && word != name;) ++index;
    LakeColumn column;
    for (const std::vector<std::string>& row : tableWords(table)) {
        EXPECT_LT(index, row.size()) << name;
        if (index >= row.size()) break;
        column.last = std::stod(row[index]);
        column.sum += column.last;
    }
    return column;
}

// The volume [m3] of water standing at `level` [m a.s.l.] over cells of
// `cellArea` [m2] at the given elevations: the relation that a lake's
// level-volume table holds at its entries (every 1 cm in the top 4 m).
inline double volumeAtLevel(double level, const std::vector<double>& cellElevations, double cellArea) {
    double volume = 0.0;
    for (double z : cellElevations)
        if (z < level) volume += cellArea * (level - z);
    return volume;
}

// The volume jumps [m3] of a lake whose gauged levels the run sets, on the
// steps of the given dates (year, month, day, hour): the volume of each
// gauged level over the lake's cells less the table's volume of the step
// before (`volumeBefore` before the first step). Taken from the gauge and
// the lake's cells, not from the lake's own table, so that a volume set to
// another level shows in its balance.
inline double lakeLevelJumps(const std::string& table, double volumeBefore, const std::vector<std::vector<int>>& dates,
                             const std::vector<double>& levels, const std::vector<double>& cellElevations,
                             double cellArea) {
    std::istringstream head(table.substr(0, table.find('\n')));
    std::vector<std::string> names;
    for (std::string word; std::getline(head, word, '\t');) names.push_back(word);
    const std::size_t v = static_cast<std::size_t>(std::find(names.begin(), names.end(), "V[m3]") - names.begin());
    EXPECT_LT(v, names.size()) << "V[m3]";
    EXPECT_EQ(levels.size(), dates.size()) << "a gauged level per date";
    double jumps = 0.0, volume = volumeBefore;
    std::size_t found = 0;
    for (const std::vector<std::string>& row : tableWords(table)) {
        if (row.size() < names.size() || v >= names.size()) break;
        const std::vector<int> date = {std::stoi(row[0]), std::stoi(row[1]), std::stoi(row[2]), std::stoi(row[3])};
        const auto at = std::find(dates.begin(), dates.end(), date);
        if (at != dates.end() && static_cast<std::size_t>(at - dates.begin()) < levels.size()) {
            jumps +=
                volumeAtLevel(levels[static_cast<std::size_t>(at - dates.begin())], cellElevations, cellArea) - volume;
            ++found;
        }
        volume = std::stod(row[v]);
    }
    EXPECT_EQ(found, dates.size()) << "steps of gauged levels in the lake table";
    return jumps;
}

// The water in the channels [m3]. Per channel of the example
// ("[routing_model]"): the label of its translation buffer in the
// warm-start file, its section and channel number, kh and kv [h] and the
// area its water is counted over [km2] (the inflows' AE, the upper main
// valley for OL 1, the two tributaries for the SUMTRIB channel). A channel
// holds, in mm per sub-interval over that area and summed over the
// sub-intervals of a step and over its sub-channels: what each sub-channel's
// segment of the delay line holds beyond the current step (to its read
// position) and its main-channel and flood-plain stores, each
// sub-interval's a linear store of its outflow that recedes once a step.
// Only that water: a channel whose delay changes holds no other.
inline double channelWater(const Catchment& catchment, const std::string& warm, const TimeStep& step) {
    // The subbasins' areas as the zone grid gives them [km2].
    const double km2PerCell = catchment.cellM3PerMm / 1000.0;
    const double upperMainValley = catchment.cells(1) * km2PerCell;
    const double tributaries = (catchment.cells(2) + catchment.cells(3)) * km2PerCell;
    struct Channel {
        const char* buffer;
        int section, number;
        double kh, kv, area;
    };
    const Channel channels[] = {{"0 5 (tracer/flow index and external inflow)", 1, 1, 4, 8, 1.0},
                                {"0 1 (tracer/flow index and tributary subbasin)", 3, 1, 6, 12, upperMainValley},
                                {"0 2 (tracer/flow index and tributary subbasin)", 3, 2, 8, 16, tributaries},
                                {"0 6 (tracer/flow index and external inflow)", 3, 3, 2, 4, 1.0}};
    const int kSubintervals = step.subintervals;
    const std::string routing = warm.substr(0, warm.find("[soil_model]"));
    const std::vector<std::vector<double>> further =
        labelledLines(routing, "(section, channel, sub-channel: read position, held water, flood-plain outflows)");
    double water = 0.0;
    for (const Channel& c : channels) {
        SCOPED_TRACE(c.buffer);
        const std::size_t at = routing.find(std::string("\n") + c.buffer);
        EXPECT_NE(at, std::string::npos);
        if (at == std::string::npos) return 0.0;
        // The translation buffer: its values up to the line of the first
        // sub-channel's outflows (positions from 1).
        const std::string sub = "][1.." + std::to_string(kSubintervals) + "])";
        const std::size_t bufferAt = routing.find('\n', at + 1) + 1;
        const std::size_t bufferEnd = routing.rfind('\n', routing.find(".Qaus[subchannel 1" + sub, at));
        std::istringstream values(routing.substr(bufferAt, bufferEnd - bufferAt));
        std::vector<double> buffer(1, 0.0);
        for (double v; values >> v;) buffer.push_back(v);
        // The sub-channels the channel is cut into (the shorter the step,
        // the more): each holds its segment of the buffer.
        std::vector<std::vector<double>> states;
        for (const std::vector<double>& line : further)
            if (line.size() >= 5 && line[0] == c.section && line[1] == c.number) states.push_back(line);
        const int subChannels = static_cast<int>(states.size());
        const int positions = static_cast<int>(buffer.size()) - 1 - kSubintervals;
        EXPECT_GT(subChannels, 0);
        if (subChannels == 0) return 0.0;
        EXPECT_EQ(positions % subChannels, 0) << positions << " positions of the buffer";
        const int segment = positions / subChannels;
        const double hours = step.minutes / 60.0;
        const double rm = std::exp(-hours / c.kh), rf = std::exp(-hours / c.kv);
        double held = 0.0;
        for (int s = 1; s <= subChannels; ++s) {
            const std::vector<double>& state = states[static_cast<std::size_t>(s - 1)];
            const std::vector<double> outflow =
                numbersBefore(routing, routing.find(".Qaus[subchannel " + std::to_string(s) + sub, at));
            EXPECT_EQ(state[2], s);
            EXPECT_EQ(state.size(), 5u + static_cast<std::size_t>(kSubintervals));
            EXPECT_EQ(outflow.size(), static_cast<std::size_t>(kSubintervals));
            if (state.size() != 5u + static_cast<std::size_t>(kSubintervals) ||
                outflow.size() != static_cast<std::size_t>(kSubintervals))
                return 0.0;
            const int readPosition = static_cast<int>(state[3]);
            for (int p = segment * (s - 1) + kSubintervals + 1;
                 p <= readPosition && p < static_cast<int>(buffer.size()); ++p)
                held += buffer[static_cast<std::size_t>(p)];
            for (int k = 0; k < kSubintervals; ++k) {
                const double flood = state[5 + static_cast<std::size_t>(k)];
                held += rm / (1.0 - rm) * (outflow[static_cast<std::size_t>(k)] - flood) + rf / (1.0 - rf) * flood;
            }
        }
        water += held / kSubintervals * c.area * 1000.0;
    }
    return water;
}

// The dated endings ("_20200308.024") of the grids the run in `output`
// wrote at every step under the stem (write codes x2), in the order of the
// steps.
inline std::vector<std::string> stepOutputs(const std::string& output, const std::string& stem) {
    std::vector<std::string> endings;
    for (const auto& entry : std::filesystem::directory_iterator(output)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > stem.size() + 1 && name.compare(0, stem.size() + 1, stem + "_") == 0 &&
            std::isdigit(static_cast<unsigned char>(name[stem.size() + 1])))
            endings.push_back(name.substr(stem.size()));
    }
    std::sort(endings.begin(), endings.end());
    return endings;
}

// Water that a run takes from outside its own books, as its files give it
// (the run's inputs and outputs), or that a warm start leaves behind:
// - the snow a survey set on the first step of the period, per subbasin [mm
//   x cells] (surveyed less what the cells held before);
// - the water the gauge's discharge put into the channel it presets [m3]
//   (the gauge's flow less the channel's own inflow, every step);
// - the lakes whose gauged level the run sets: their table files and the
//   dates (year, month, day, hour) of the levels within the period; on those
//   steps the volume jumps by what the table's own terms leave open;
// - the glacier's outflow stores, which a run restarts empty when the run
//   before wrote no snow section into its warm-start file (read codes 2 and
//   4).
struct FromOutside {
    double snow[5] = {};
    double channels = 0.0, channelsBound = 0.0;  // the bound of the printed discharges it comes from [m3]
    struct LakeLevels {
        std::string file;
        std::vector<std::vector<int>> dates;
        std::vector<double> levels;          // the gauged level of each date [m a.s.l.]
        std::vector<double> cellElevations;  // of the lake's cells [m a.s.l.]
        double cellArea = 0.0;               // [m2]
    };
    std::vector<LakeLevels> lakeLevels;
    bool glacierStoresRestartEmpty = false;
};

// How a balance closed over the period: what it leaves open (in less out
// less the change of storage), the bound that must hold it, and the
// precipitation on its area, of which a leak of 0.1 % must exceed the bound
// to show.
struct Closure {
    double residual = 0.0, bound = 0.0, precipitation = 0.0;
};

// The balances over a run of `steps` time steps whose output directory is
// `out`, started from the state that the run with output directory `before`
// left; with lakesEvaporate, each lake must also have evaporated; with
// glacierEvaluated, the dynamic glaciers' mass balance was evaluated within
// the period (their firn layers shifted once); `spring` holds the spring's
// inflow of each step [m3/s] where it is not the constant 0.05; `outside`
// what the run takes from outside its books. Returns the catchment's snow
// cover at the start and the end and the glacier's melt [mm x cells], and
// how each balance closed: the subbasins' [mm x cells], the lake's and the
// reservoir's, the routing's and the catchment's [m3].
struct PeriodFacts {
    double snowBefore = 0.0, snowAfter = 0.0, glacierMelt = 0.0;
    Closure subbasin[5], lake, reservoir, routing, catchment;
};

inline PeriodFacts checkBalances(const Catchment& catchment, const std::string& before, const std::string& out,
                                 std::size_t steps, bool lakesEvaporate = true, bool glacierEvaluated = false,
                                 std::vector<double> spring = {}, const TimeStep& step = {},
                                 const FromOutside& outside = {}) {
    PeriodFacts facts;
    SubbasinStorages start = storages(catchment, before, step, outside.glacierStoresRestartEmpty);
    SubbasinStorages end = storages(catchment, out, step);
    const Values precipitation = catchment.grid(out + "precipitation.sum"), etr = catchment.grid(out + "etr.sum");
    const Values iceMelt = catchment.grid(out + "ice_melt.sum"), firnMelt = catchment.grid(out + "firn_melt.sum");
    // What the glaciers give [mm x cells]: the ice and firn melt of the
    // static glacier, whose ice and firn have no bound. Dynamic glaciers
    // hold their firn as storage, so that its melt stays within the
    // subbasin; the ice below exchanges with it: its melt [mm over the
    // glacier part] enters with the fraction g of its step, which the ice
    // melt statistic weighs (subbasin means of g x melt, 5 decimals), and
    // where the mass balance was evaluated, the last firn layer of the start
    // became ice and leaves (the period's firn melt, taken from the upper
    // layers first, must not have reached it).
    const DynamicGlaciers glaciersBefore = dynamicGlaciers(catchment, before);
    const DynamicGlaciers glaciersAfter = dynamicGlaciers(catchment, out);
    const bool dynamic = glaciersBefore.present && glaciersAfter.present;
    double glacierIn[5] = {}, iceRounding[5] = {};
    for (std::size_t k = 0; k < catchment.cellCount; ++k) {
        const int z = catchment.zone(k);
        if (z == 0) continue;
        if (!dynamic) {
            glacierIn[z] += iceMelt[k] + firnMelt[k];
            continue;
        }
        const double g = glaciersBefore.fraction[k];
        if (!glacierEvaluated || !(g > 0.0)) continue;
        const Values& layers = glaciersBefore.firn[k];
        double upperLayers = 0.0;
        for (std::size_t i = 1; i + 1 < layers.size(); ++i) upperLayers += layers[i];
        EXPECT_LE(firnMelt[k], upperLayers) << "firn melt of cell " << k;
        glacierIn[z] -= g * layers.back();
    }
    if (dynamic)
        for (const std::vector<std::string>& row : tableWords(readFile(out + "qice_stat.txt")))
            for (int z = 1; z <= 4; ++z) {
                const std::string& word = row.at(static_cast<std::size_t>(3 + z));
                glacierIn[z] += std::stod(word) * catchment.cells(z);
                iceRounding[z] += printedHalfUnit(word) * catchment.cells(z);
            }
    // The real evapotranspiration [mm x cells] of a cell of dynamic glaciers
    // adds the soil's loss (of the whole cell) to the snow and interception
    // evaporation of the free part (as depths over that part), or, on a cell
    // all glacier, is the evaporation of the glacier's snow. A step t loses
    //   etr - gi ei - gp (evrs - glacier snow evaporation)             (g < 1)
    //   etr + (1 - gi) ei + (1 - gp) (evrs - glacier snow evaporation) (g = 1)
    // where g is the fraction of the step's end, which the real
    // evapotranspiration sees, gp that of the step before, which the snow
    // evaporation sees, and gi the one the interception saw (gp where it
    // runs before the snow model, else g): where an evaluation changes the
    // fraction within the period, the sums of the period have no one weight,
    // so the run writes the three evaporations (and the canopy's
    // sublimation) and the fraction at every step (stepOutputs).
    //
    // The snow sublimated from the canopy [mm x cells] is a depth over the
    // canopy's part of a cell, with dynamic glaciers the free part 1 - gi
    // of the fraction the interception saw.
    double evaporation[5] = {}, canopySublimation[5] = {};
    for (int z = 1; z <= 4; ++z) evaporation[z] = catchment.sum(etr, z);
    const bool canopySnow = std::filesystem::exists(out + "canopy_sublimation.sum");
    if (canopySnow && !dynamic) {
        const Values sublimation = catchment.grid(out + "canopy_sublimation.sum");
        for (int z = 1; z <= 4; ++z) canopySublimation[z] = catchment.sum(sublimation, z);
    }
    if (dynamic) {
        const auto correct = [&](const std::string& ending, const Values& g, const Values& gBefore) {
            const Values ei = catchment.grid(out + "ei" + ending), evrs = catchment.grid(out + "evrs" + ending);
            const Values onGlacier = catchment.grid(out + "evaporation_on_glacier" + ending);
            const Values sublimation =
                canopySnow ? catchment.grid(out + "canopy_sublimation" + ending) : Values(catchment.cellCount, 0.0);
            for (std::size_t k = 0; k < catchment.cellCount; ++k) {
                const int z = catchment.zone(k);
                if (z == 0) continue;
                const double gp = gBefore[k], gi = step.interceptionFirst ? gp : g[k];
                evaporation[z] += g[k] < 1.0 ? -gi * ei[k] - gp * (evrs[k] - onGlacier[k])
                                             : (1.0 - gi) * ei[k] + (1.0 - gp) * (evrs[k] - onGlacier[k]);
                canopySublimation[z] += (1.0 - gi) * sublimation[k];
            }
        };
        const std::vector<std::string> stamps = stepOutputs(out, "glacier_fraction");
        if (stamps.empty()) {
            // The sums of the period, under the one fraction it had.
            EXPECT_TRUE(glaciersBefore.fraction == glaciersAfter.fraction)
                << "the fraction changed within the period: the run must write its step outputs";
            correct(".sum", glaciersBefore.fraction, glaciersBefore.fraction);
        } else {
            EXPECT_EQ(stamps.size(), steps);
            Values gBefore = glaciersBefore.fraction;
            for (const std::string& stamp : stamps) {
                Values g = catchment.grid(out + "glacier_fraction" + stamp);
                for (double& v : g) v = std::clamp(v, 0.0, 1.0);
                correct(stamp, g, gBefore);
                gBefore = g;
            }
        }
    }

    // The runoff handed to the routing [mm over the subbasin] and the bound
    // of its printed digits: a row every step, or the sum over the whole
    // period in one row (the statistic's interval the period), whose 3
    // decimals then bound the period's runoff, not each step's.
    const std::vector<std::vector<std::string>> runoff = tableWords(readFile(out + "runoff_stat.txt"));
    EXPECT_TRUE(runoff.size() == steps || runoff.size() == 1) << runoff.size() << " rows of the runoff";
    if (runoff.size() != steps && runoff.size() != 1) return facts;
    double routed[5] = {}, rounding[5] = {};
    for (const std::vector<std::string>& row : runoff)
        for (int z = 1; z <= 4; ++z) {
            const std::string& word = row.at(static_cast<std::size_t>(3 + z));
            routed[z] += std::stod(word) * catchment.cells(z);
            rounding[z] += printedHalfUnit(word) * catchment.cells(z);
        }

    // The lakes: lake 1 in the western tributary (3), the reservoir (lake 2)
    // above the outlet of the upper main valley (1). Each lake's own
    // balance: rain and inflow in, release, evaporation and abstraction out,
    // its volume the change [m3].
    struct Lake {
        const char* file;
        int subbasin;
    };
    double lakeRain[5] = {}, lakeEvaporation[5] = {}, lakeJump = 0.0;
    for (const Lake& lake : {Lake{"lake.txt", 3}, Lake{"reservoir.txt", 1}}) {
        SCOPED_TRACE(lake.file);
        const std::string table = readFile(out + lake.file);
        const double volumeBefore = lakeColumn(readFile(before + lake.file), "V[m3]").last;
        const LakeColumn volume = lakeColumn(table, "V[m3]");
        const double rain = lakeColumn(table, "PREC[m3]").sum, evaporation = lakeColumn(table, "ETR[m3]").sum;
        const double in = lakeColumn(table, "Qin[m3]").sum, release = lakeColumn(table, "Qout[m3]").sum;
        const double abstracted = lakeColumn(table, "Abstr[m3]").sum;
        // A gauged level sets the volume at the start of its step: the jump
        // is the volume of that level less the volume before; the table
        // books it in its Assim column.
        double jump = 0.0;
        for (const FromOutside::LakeLevels& levels : outside.lakeLevels)
            if (levels.file == lake.file)
                jump += lakeLevelJumps(table, volumeBefore, levels.dates, levels.levels, levels.cellElevations,
                                       levels.cellArea);
        const double bound = 1e-9 * (volumeBefore + in + std::fabs(jump));
        EXPECT_NEAR(lakeColumn(table, "Assim[m3]").sum, jump, bound) << "the gauged levels' volume in the table";
        EXPECT_NEAR(volumeBefore + in + rain + jump, volume.last + release + evaporation + abstracted, bound);
        (lake.subbasin == 3 ? facts.lake : facts.reservoir) = {
            volumeBefore + in + rain + jump - (volume.last + release + evaporation + abstracted), bound, rain};
        lakeJump += jump;
        start.lakeVolume[lake.subbasin] = volumeBefore;
        end.lakeVolume[lake.subbasin] = volume.last;
        lakeRain[lake.subbasin] += rain / catchment.cellM3PerMm;
        lakeEvaporation[lake.subbasin] += evaporation / catchment.cellM3PerMm;
        if (lakesEvaporate) {
            EXPECT_GT(evaporation, 0.0);
        }
    }

    // Every subbasin, then the catchment [mm x cells].
    double precipitationAndMelt = 0.0, evapotranspiration = 0.0, landChange = 0.0, glacierBound = 0.0;
    for (int z = 1; z <= 4; ++z) {
        SCOPED_TRACE("subbasin " + std::to_string(z));
        const double in = catchment.sum(precipitation, z) + glacierIn[z] + outside.snow[z];
        const double change = end.snow[z] - start.snow[z] + end.interception[z] - start.interception[z] +
                              end.soilCells[z] - start.soilCells[z] + end.soilSubbasin[z] - start.soilSubbasin[z] +
                              end.glacier[z] - start.glacier[z] + end.canopySnow[z] - start.canopySnow[z];
        const double outflow = evaporation[z] - lakeEvaporation[z] + lakeRain[z] + routed[z] + canopySublimation[z];
        const double bound = rounding[z] + iceRounding[z] + 1e-9 * in;
        facts.subbasin[z] = {in - (outflow + change), bound, catchment.sum(precipitation, z)};
        facts.catchment.precipitation += catchment.sum(precipitation, z) * catchment.cellM3PerMm;
        EXPECT_NEAR(in, outflow + change, bound)
            << "precipitation, melt and surveyed snow " << in << ", evapotranspiration "
            << evaporation[z] - lakeEvaporation[z] << ", sublimated from the canopy " << canopySublimation[z]
            << ", to the lakes " << lakeRain[z] << ", runoff " << routed[z] << ", change of storage " << change;
        precipitationAndMelt += in;
        evapotranspiration += evaporation[z] + canopySublimation[z];
        glacierBound += iceRounding[z];
        landChange += change;
    }

    // The routing [m3]: the runoff of the subbasins, the spring of the upper
    // main valley (0.05 m3/s, or the step's of `spring`) and the rain on the lakes leave the outlet
    // [m3/s, means of the step printed with 5 decimals], are abstracted by the
    // irrigation (the pipe from the reservoir stays in the catchment) or
    // evaporate from the lakes, or stay in the lakes and the channels.
    const std::vector<std::vector<std::string>> outlet = tableWords(readFile(out + "routed_discharge.txt"));
    const std::vector<std::vector<std::string>> irrigation = tableWords(readFile(out + "abstraction.txt"));
    EXPECT_EQ(outlet.size(), steps);
    EXPECT_EQ(irrigation.size(), steps);
    if (outlet.size() != steps || irrigation.size() != steps) return facts;
    spring.resize(outlet.size(), 0.05);
    // What the run takes from outside into the routing: the gauge's preset
    // and the lakes' jumps.
    double routingIn = outside.channels + lakeJump, routingOut = 0.0, routingBound = outside.channelsBound,
           springIn = 0.0;
    for (double q : spring) springIn += q * step.seconds();
    for (std::size_t d = 0; d < outlet.size(); ++d) {
        routingIn += spring[d] * step.seconds();
        routingOut += (std::stod(outlet[d].at(7)) + std::stod(irrigation[d].at(4))) * step.seconds();
        routingBound += printedHalfUnit(outlet[d].at(7)) * step.seconds();
    }
    const double outletBound = routingBound;  // with the gauge's preset
    double lakes = 0.0, lakeEvaporationTotal = 0.0;
    for (int z = 1; z <= 4; ++z) {
        routingIn += (routed[z] + lakeRain[z]) * catchment.cellM3PerMm;
        routingOut += lakeEvaporation[z] * catchment.cellM3PerMm;
        lakeEvaporationTotal += lakeEvaporation[z] * catchment.cellM3PerMm;
        routingBound += rounding[z] * catchment.cellM3PerMm;
        lakes += end.lakeVolume[z] - start.lakeVolume[z];
    }
    const double channelsAfter = channelWater(catchment, readFile(out + "storage.ftz"), step);
    const double channels = channelsAfter - channelWater(catchment, readFile(before + "storage.ftz"), step);
    facts.routing = {routingIn - (routingOut + lakes + channels), routingBound + 1e-9 * routingIn,
                     facts.catchment.precipitation};
    EXPECT_NEAR(routingIn, routingOut + lakes + channels, routingBound + 1e-9 * routingIn)
        << "in " << routingIn << ", out " << routingOut << ", change of the lakes " << lakes << " and channels "
        << channels;
    // The water the channels hold matters at the outlet's precision (what
    // they gain or lose over a period need not: a week may end with the
    // channels as full as it began).
    EXPECT_GT(channelsAfter, outletBound);

    // The whole catchment [m3]: the runoff between soil and routing drops
    // out, and with it the statistic's 4 digits; what is left is the
    // outlet's 5 decimals.
    const double catchmentIn = precipitationAndMelt * catchment.cellM3PerMm + springIn + outside.channels + lakeJump;
    const double catchmentOut = evapotranspiration * catchment.cellM3PerMm + (routingOut - lakeEvaporationTotal) +
                                landChange * catchment.cellM3PerMm + lakes + channels;
    const double catchmentBound = outletBound + glacierBound * catchment.cellM3PerMm + 1e-9 * catchmentIn;
    facts.catchment.residual = catchmentIn - catchmentOut;
    facts.catchment.bound = catchmentBound;
    EXPECT_NEAR(catchmentIn, catchmentOut, catchmentBound)
        << "precipitation, melt and surveyed snow " << precipitationAndMelt * catchment.cellM3PerMm
        << ", from the gauge and the lakes' levels " << outside.channels + lakeJump << ", evapotranspiration "
        << evapotranspiration * catchment.cellM3PerMm << ", outlet and irrigation " << routingOut - lakeEvaporationTotal
        << ", change of snow, interception, soil and glacier " << landChange * catchment.cellM3PerMm << ", lakes "
        << lakes << ", channels " << channels;
    for (int z = 1; z <= 4; ++z) {
        facts.snowBefore += start.snow[z];
        facts.snowAfter += end.snow[z];
    }
    facts.glacierMelt = catchment.sum(iceMelt, 2) + catchment.sum(firnMelt, 2);
    return facts;
}

// The control file of a balance run: binary double grids, the state grids
// at its end (write code 3) and the precipitation (an interpolator's or a
// standard grid), the real evapotranspiration and the glacier's melt as
// sums over the run (13).
inline void writeBalanceGrids(std::string& control) {
    writeDoubleStateGrids(control);
    // A precipitation that no interpolator makes is a standard grid with its
    // write code on its line.
    const std::string standardPrecipitation = "writecode = 31   outname = precipitation.asc";
    if (const std::size_t at = control.find(standardPrecipitation); at != std::string::npos)
        control.replace(at, standardPrecipitation.size(), "writecode = 13   outname = precipitation.asc");
    else
        replaceOnce(control, "precipitation.asc\n31", "precipitation.asc\n13");
    for (const char* grid :
         {"etr.asc\n23", "firn_melt.asc  firn melt grid [mm]\n33", "ice_melt.asc   ice melt grid [mm]\n33"}) {
        std::string runSum = grid;
        runSum.replace(runSum.size() - 2, 2, "13");
        replaceOnce(control, grid, runSum);
    }
    // The snow that sublimates from the canopy, summed over the run.
    const std::string sublimation = "canopy_sublimation.asc\n3\n";
    if (const std::size_t at = control.find(sublimation); at != std::string::npos)
        control.replace(at, sublimation.size(), "canopy_sublimation.asc\n13\n");
}

// The state that the run in `before` left, in the directory of the run that
// continues from it (its control file edited by startWarm).
inline void copyWarmState(const TempDir& before, const TempDir& next) {
    for (const std::string& name : stateGridFiles())
        writeFile(next.file(name), readFile(before.file("output/" + name)));
    writeFile(next.file("storage.ftz"), readFile(before.file("output/storage.ftz")));
}

}  // namespace korvo_test::water_balance

#endif
