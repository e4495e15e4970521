/*
 * Resolves the points of one entity to cells of the run's grid and later reads the grid's values
 * there. Construction does all the checking, in an order the later steps rely on: list lengths,
 * then position in the grid, then levels, then whether this instance owns the cell. The two header
 * texts and the collected values all follow the same point list, so their columns line up. Values
 * are read from the grid entry at each call, while cells and ownership stay as they were found at
 * construction.
 */
#include "output/special_output_entity.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/run/part_services.h"
#include "output/output_definitions.h"
#include "output/rule_items.h"

namespace {

constexpr double kMissing = -9999.0;
const char kSectionError[] = "FATAL: Error in section [special_output]: ";

}  // namespace

SpecialOutputEntity::SpecialOutputEntity(const std::string& text, const RuleItems& items, const PartServices& services,
                                         Grid mpiRegions)
    : services_(services) {
    const SectionDefinition& keys = specialOutputKeys();
    items.requireString(text, keys.at("ID").label, id_);
    items.requireString(text, keys.at("Symbol").label, symbol_);
    std::vector<double> xs, ys;
    std::vector<int> levels;
    items.readDoubleList(text, keys.at("Xcoords"), xs);
    items.readDoubleList(text, keys.at("Ycoords"), ys);
    hasLevels_ = items.readIntList(text, keys.at("Level"), levels);
    // Everything below indexes `ys` and `levels` by the positions in `xs`, so the lengths must
    // agree first. Two empty coordinate lists pass and give an entity without points.
    if (xs.size() != ys.size())
        fail(exit_code::kPointCoordinates,
             "count of X coordinates dos not match the number of Y coordinates for entity " + id_);
    if (hasLevels_ && levels.size() != xs.size())
        fail(exit_code::kPointLevels, "number of levels dos not match the number of X and Y coordinates for entity " +
                                          id_ + ". EIther each point has a level or none has.");
    const auto outside = [&](const char* axis, double value, std::size_t i, double from, double to) {
        std::ostringstream message;
        // The default of six digits would print 5200509 as 5.20051e+06, which hides the coordinate
        // at fault.
        message.precision(15);
        message << axis << "-coordinate " << value << ", defined as point " << i << " for entity " << id_
                << ", is located outside the actual grid. The grid spans " << axis << " from " << from << " to " << to
                << ".";
        fail(exit_code::kPointOutsideGrid, message.str());
    };
    // Column and row in floating point first: a coordinate far outside the
    // grid (or no number) has no column or row of int range.
    std::vector<double> columns(xs.size()), rows(xs.size());
    // Columns count from 1 at the left, rows from 1 at the top. With xll 600000, yll 5200000, cell
    // size 100 and 50 rows, the point 602873, 5200509 gives ceil(28.73) = column 29 and 50 -
    // floor(5.09) = row 45. A point exactly on the left edge gets column 0 and one on the top edge
    // row 0, and both are refused below; the right and bottom edges belong to the grid.
    for (std::size_t i = 0; i < xs.size(); ++i) {
        columns[i] = std::ceil((xs[i] - services.run.xll) / services.run.cellsize);
        rows[i] = services.run.nrows - std::floor((ys[i] - services.run.yll) / services.run.cellsize);
    }
    // Written as a negated range so that nan, for which both comparisons are false, is refused as
    // well.
    for (std::size_t i = 0; i < xs.size(); ++i)
        if (!(columns[i] >= 1 && columns[i] <= services.run.ncols))
            outside("x", xs[i], i, services.run.xll, services.run.xll + services.run.ncols * services.run.cellsize);
    for (std::size_t i = 0; i < xs.size(); ++i)
        if (!(rows[i] >= 1 && rows[i] <= services.run.nrows))
            outside("y", ys[i], i, services.run.yll, services.run.yll + services.run.nrows * services.run.cellsize);
    points_.resize(xs.size());
    for (std::size_t i = 0; i < xs.size(); ++i) {
        Point& p = points_[i];
        p.x = xs[i];
        p.y = ys[i];
        // The range tests above make these casts valid, and they make the row and column usable as
        // indexes.
        p.column = static_cast<int>(columns[i]);
        p.row = static_cast<int>(rows[i]);
        p.level = hasLevels_ ? levels[i] : 0;
    }

    const int index = services.run.gridRegistry ? services.run.gridRegistry->find(id_, true) : 0;
    // The address is kept for the life of the entity, so the registry must not move its entries
    // while point output exists.
    entry_ = index > 0 ? &services.run.gridRegistry->entry(index) : nullptr;
    if (!entry_)
        writeEntry(services.diagnostics(), "WARNING: point output: the run has no grid ", id_, " for entity ", symbol_,
                   "; its columns hold -9999");
    // Levels count from 1; a stack's layers are known now, a plain grid has
    // one value per cell whatever the level.
    const bool stack = entry_ && entry_->stack;
    // For a plain or unregistered grid only a level below 1 is refused, as there is no layer count
    // to compare with.
    for (std::size_t i = 0; i < points_.size(); ++i) {
        const int level = points_[i].level;
        if (hasLevels_ && (level < 1 || (stack && level > entry_->levels))) {
            std::ostringstream message;
            message << "level " << level << " of point " << i << " for entity " << id_ << " is not a level of grid "
                    << id_;
            if (stack) message << " (levels 1 to " << entry_->levels << ")";
            fail(exit_code::kPointLevelRange, message.str());
        }
    }
    for (Point& p : points_) {
        const bool ownRow = p.row >= services.run.firstRow && p.row <= services.run.lastRow;
        // An instance owns a point when its row lies in the instance's row range and, if there is
        // a region grid, the cell carries its rank. A region row that is not stored counts as not
        // owned; without a region grid the row range alone decides.
        const double* regionRow = mpiRegions ? mpiRegions[p.row] : nullptr;
        // The instance as the region grid holds it, compared as a number:
        // no cast of a value that an int cannot hold.
        p.own = ownRow && (!mpiRegions || (regionRow && regionRow[p.column] == services.run.instances.rank));
    }
}

void SpecialOutputEntity::fail(int code, const std::string& message) const {
    failWithEntry(services_.diagnostics(), code, kSectionError, message);
}

std::string SpecialOutputEntity::cellHeader() const {
    std::ostringstream header;
    for (const Point& p : points_) {
        header << "\t" << symbol_ << "/" << p.column << "/" << p.row;
        if (hasLevels_) header << "/" << p.level;
    }
    return header.str();
}

std::string SpecialOutputEntity::coordinateHeader() const {
    std::string header;
    char number[64];
    for (const Point& p : points_) {
        // A %g number takes at most 13 characters, as in -1.23457e+308, so two of them with their
        // slashes fit the buffer.
        std::snprintf(number, sizeof number, "/%g/%g", p.x, p.y);
        header += "\t" + symbol_ + number;
        if (hasLevels_) header += "/" + std::to_string(p.level);
    }
    return header;
}

void SpecialOutputEntity::collectValues(double* values) const {
    // Fetched anew at each call, so a grid that had no memory at construction is read once its
    // entry has a pointer.
    const Grid grid = entry_ ? entry_->grid : nullptr;
    // A layered grid whose entity lists no levels goes through the plain-grid branch instead.
    const bool fromStack = entry_ && entry_->stack && hasLevels_;
    for (std::size_t i = 0; i < points_.size(); ++i) {
        const Point& p = points_[i];
        double value = kMissing;
        if (p.own) {
            if (fromStack) {
                // Repeated here because the constructor compares with the layer count only if the
                // stack was there at that time. Level 0 cannot occur in this branch, since levels
                // below 1 were refused.
                if (p.level <= entry_->levels) value = entry_->stack[p.row][p.column][p.level];
            } else if (grid && grid[p.row]) {
                // A grid kept for the catchment's columns has no cells beside
                // them: a point there reads as missing, as its files show it.
                const RowRange held = GridMemory::storedColumns(grid, p.row, services_.run.ncols);
                if (p.column >= held.first && p.column <= held.last) value = grid[p.row][p.column];
            }
        }
        // Written for every point, owned or not, so the caller's array has no gaps and needs no
        // presetting.
        values[i] = value;
    }
}
