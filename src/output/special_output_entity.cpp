#include "output/special_output_entity.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "framework/diagnostics_entry.h"
#include "framework/modelobject.h"
#include "output/rule_items.h"

namespace {

constexpr double kMissing = -9999.0;
const char kSectionError[] = "FATAL: Error in section [special_output]: ";

}  // namespace

SpecialOutputEntity::SpecialOutputEntity(const std::string& text, const RuleItems& items, const modelobject& part,
                                         Grid mpiRegions)
    : part_(part) {
    items.requireString(text, "ID", id_);
    items.requireString(text, "Symbol", symbol_);
    std::vector<double> xs, ys;
    std::vector<int> levels;
    items.readDoubleList(text, "Xcoords", xs);
    items.readDoubleList(text, "Ycoords", ys);
    hasLevels_ = items.readIntList(text, "Level", levels);
    if (xs.size() != ys.size())
        fail(1006, "count of X coordinates dos not match the number of Y coordinates for entity " + id_);
    if (hasLevels_ && levels.size() != xs.size())
        fail(1007, "number of levels dos not match the number of X and Y coordinates for entity " + id_ +
                       ". EIther each point has a level or none has.");
    points_.resize(xs.size());
    for (std::size_t i = 0; i < xs.size(); ++i) {
        Point& p = points_[i];
        p.x = xs[i];
        p.y = ys[i];
        p.column = static_cast<int>(std::ceil((p.x - part.xll) / part.cellsize));
        p.row = static_cast<int>(part.nrows - std::floor((p.y - part.yll) / part.cellsize));
        p.level = hasLevels_ ? levels[i] : 0;
    }
    const auto outside = [&](const char* axis, double value, std::size_t i) {
        std::ostringstream message;
        message << axis << "-coordinate " << value << ", defined as point " << i << " for entity " << id_
                << ", is located outside the actual grid.";
        fail(1008, message.str());
    };
    for (std::size_t i = 0; i < points_.size(); ++i)
        if (points_[i].column < 1 || points_[i].column > part.ncols) outside("x", points_[i].x, i);
    for (std::size_t i = 0; i < points_.size(); ++i)
        if (points_[i].row < 1 || points_[i].row > part.nrows) outside("y", points_[i].y, i);

    const int index = findGridIndex(part.gridTable, id_, true);
    entry_ = index > 0 ? &part.gridTable[index] : nullptr;
    if (!entry_)
        writeEntry(part.diagnostics, "WARNING: point output: the run has no grid ", id_, " for entity ", symbol_,
                   "; its columns hold -9999");
    // Levels count from 1; a stack's layers are known now, a plain grid has
    // one value per cell whatever the level.
    const bool stack = entry_ && entry_->stack;
    for (std::size_t i = 0; i < points_.size(); ++i) {
        const int level = points_[i].level;
        if (hasLevels_ && (level < 1 || (stack && level > entry_->levels))) {
            std::ostringstream message;
            message << "level " << level << " of point " << i << " for entity " << id_ << " is not a level of grid "
                    << id_;
            if (stack) message << " (levels 1 to " << entry_->levels << ")";
            fail(1009, message.str());
        }
    }
    for (Point& p : points_) {
        const bool ownRow = p.row >= part.firstRow && p.row <= part.lastRow;
        const double* regionRow = mpiRegions ? mpiRegions[p.row] : nullptr;
        const int region = !mpiRegions ? part.rank : regionRow ? static_cast<int>(regionRow[p.column]) : -1;
        p.own = ownRow && region == part.rank;
    }
}

void SpecialOutputEntity::fail(int code, const std::string& message) const {
    failWithEntry(part_.diagnostics, code, kSectionError, message);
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
        std::snprintf(number, sizeof number, "/%g/%g", p.x, p.y);
        header += "\t" + symbol_ + number;
        if (hasLevels_) header += "/" + std::to_string(p.level);
    }
    return header;
}

void SpecialOutputEntity::collectValues(double* values) const {
    const Grid grid = entry_ ? entry_->grid : nullptr;
    const bool fromStack = entry_ && entry_->stack && hasLevels_;
    for (std::size_t i = 0; i < points_.size(); ++i) {
        const Point& p = points_[i];
        double value = kMissing;
        if (p.own) {
            if (fromStack) {
                if (p.level <= entry_->levels) value = entry_->stack[p.row][p.column][p.level];
            } else if (grid && grid[p.row]) {
                value = grid[p.row][p.column];
            }
        }
        values[i] = value;
    }
}
