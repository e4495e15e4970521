/*
 * Keeps the list of glaciers and turns their mass change into a change of glacierized area, cell
 * by cell. buildGlacierList counts cells into glaciers and sets the reference area and volume.
 * updateGlacierGeometry recounts, adds the mass balance to the volume, derives the new area and
 * moves cell fractions until the difference is placed, with growGlacier adding cells where they
 * run out. redistributeLostGlacierMass follows and compares old and new fractions. Results go
 * straight into the caller's grids; position_ maps a code to its index in glaciers_, so the two
 * have to change together.
 */
#include "snow/glacier_geometry.h"

#include <algorithm>
#include <cmath>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/grids/grid_memory.h"

// Row, column and level 0 are allocated too, so that 1-based indices fit and layer 0 can hold the
// sum of the layers. The arrays get their full size before a pointer is taken, since a later
// resize would leave the row pointers dangling.
void FirnStack::allocate(int rows, int columns, int levels) {
    levels_ = levels;
    columns_ = columns;
    const std::size_t perRow = static_cast<std::size_t>(columns) + 1;
    const std::size_t rowCount = static_cast<std::size_t>(rows) + 1;
    values_.assign(rowCount * perRow * (static_cast<std::size_t>(levels) + 1), 0.0);
    cellPointers_.assign(rowCount * perRow, nullptr);
    rowPointers_.assign(rowCount, nullptr);
    for (int r = 0; r <= rows; ++r) {
        double** row = &cellPointers_[static_cast<std::size_t>(r) * perRow];
        for (int c = 0; c <= columns; ++c) row[c] = cell(r, c);
        rowPointers_[static_cast<std::size_t>(r)] = row;
    }
}

GlacierGeometry::GlacierGeometry(const GlacierGeometrySettings& settings, DiagnosticsStream* diagnostics)
    : s_(settings), diagnostics_(diagnostics) {
    const auto rows = static_cast<std::size_t>(std::max(s_.nrows, 0)) + 1;
    // held_ starts as the whole row and is narrowed to the columns that every given grid stores:
    // 3..10 in one and 5..12 in another leave 5..10. columns_ keeps the range of each grid by
    // itself, which at() needs.
    held_.assign(rows, RowRange{1, s_.ncols});
    held_[0] = RowRange{};
    for (Grid grid : {s_.subbasin, s_.elevation, s_.fraction, s_.code, s_.fractionOld, s_.codeOld, s_.massBalance,
                      s_.oldMassBalance, s_.firn}) {
        if (!grid) continue;
        std::vector<RowRange> columns(rows);
        for (int r = 1; r <= s_.nrows; ++r) {
            const auto i = static_cast<std::size_t>(r);
            columns[i] = GridMemory::storedColumns(grid, r, s_.ncols);
            held_[i].first = std::max(held_[i].first, columns[i].first);
            held_[i].last = std::min(held_[i].last, columns[i].last);
        }
        columns_.emplace_back(grid, std::move(columns));
    }
}

// Reads a cell the grid may not store: outside its stored columns, or for a grid that was not
// given, the result is nodata. The row is not checked, so callers test inGrid first.
double GlacierGeometry::at(const double* const* grid, int r, int c) const {
    for (const auto& [g, columns] : columns_)
        if (g == grid) {
            const RowRange& held = columns[static_cast<std::size_t>(r)];
            return c >= held.first && c <= held.last ? grid[r][c] : s_.nodata;
        }
    return s_.nodata;
}

// The pointer leads into glaciers_ and holds only until the next append or rebuild.
Glacier* GlacierGeometry::find(int code) {
    const auto it = position_.find(code);
    return it == position_.end() ? nullptr : &glaciers_[it->second];
}

Glacier& GlacierGeometry::append(int code, int r, int c) {
    position_[code] = glaciers_.size();
    glaciers_.emplace_back(code, s_.cellSize, s_.numElevBands, s_.extraWeightFactorBand0, s_.VAscaling, s_.VAexponent,
                           static_cast<int>(s_.subbasin[r][c]));
    return glaciers_.back();
}

void GlacierGeometry::buildGlacierList() {
    glaciers_.clear();
    position_.clear();
    const double cellArea = s_.cellSize * s_.cellSize;
    forEachCell([&](int r, int c) {
        if (!hasSubbasin(r, c) || !(s_.code[r][c] > 0.0)) return;
        const int code = static_cast<int>(s_.code[r][c]);
        Glacier* g = find(code);
        if (!g) g = &append(code, r, c);
        if (g->subbasin != static_cast<int>(s_.subbasin[r][c]))
            failWithEntry(diagnostics_, exit_code::kGlacierInTwoSubbasins,
                          "FATAL: \n\n=======================================\n!!!! ERROR !!!! \n\nglacier ", code,
                          " is located in more than one subbasin:\nFirst cell was found in subbasin ", g->subbasin,
                          ",\nwhereas the cell in row ", r, " and col ", c, " belongs to subbasin ", s_.subbasin[r][c],
                          ".\nPlease make sure that each single glacier belongs to one specific subbasin only.");
        // Cells with firn count into the area but do not widen the elevation range, because the
        // bands are meant for the firn-free cells that assignChangeableCells enters first.
        g->addCell(s_.fraction[r][c], s_.elevation[r][c], cellArea, s_.firn[r][c] == 0.0);
    });
    for (Glacier& g : glaciers_) {
        // The reference comes from the same scaling as later areas, so without a mass change the
        // area stays as it is, to rounding. A glacier below the minimum volume starts from
        // kMinimumArea, the floor that areaFromVolume applies too.
        g.volumeFromArea();
        g.setOldVolume(g.getVolume());
        g.oldAreaFromOldVolume();
        g.buildElevationBands();
    }
    // Needs the bands just built, as it sorts the cells into them.
    assignChangeableCells(-1);
}

// Codes without a glacier and repeated codes are passed over, and glaciers not named follow in the
// order they were found. Found as 7, 3, 9 and asked for as 9, 3, 9, 5 they end as 9, 3, 7. The
// bands survive the move because they point into the grids, not into the list.
void GlacierGeometry::rebuildInOrder(const std::vector<int>& codes) {
    buildGlacierList();
    std::vector<Glacier> ordered;
    ordered.reserve(glaciers_.size());
    std::vector<char> taken(glaciers_.size(), 0);
    const auto take = [&](std::size_t p) {
        if (taken[p]) return;
        taken[p] = 1;
        ordered.push_back(std::move(glaciers_[p]));
    };
    for (int code : codes)
        if (const auto it = position_.find(code); it != position_.end()) take(it->second);
    for (std::size_t p = 0; p < glaciers_.size(); ++p) take(p);
    glaciers_ = std::move(ordered);
    position_.clear();
    for (std::size_t p = 0; p < glaciers_.size(); ++p) position_[glaciers_[p].code] = p;
}

// A cell joining a glacier at the evaluation counts into its reference area
// and volume as well: its area is no growth of the glacier.
void GlacierGeometry::raiseReference(Glacier& g, double fraction) {
    // A glacier just appended has no volume yet; if it is still 0 later, areaFromVolume sets the
    // reference from the counted area.
    if (!(g.volume > 0.0)) return;
    g.oldArea += fraction * s_.cellSize * s_.cellSize / 1e6;
    // Both volumes rise by the same amount, so the difference between them, the mass change, is
    // untouched.
    const double change = g.VAscaling * std::pow(g.oldArea, g.VAexponent) - g.oldVolume;
    g.oldVolume += change;
    g.volume += change;
}

// A negative code counts all glaciers and takes in new cells. Any other code counts that glacier
// alone and appends none, so a caller may hold a reference into glaciers_ meanwhile. The method
// only adds, so area and cellCount have to be cleared before.
void GlacierGeometry::accumulateGlacierCells(int code, bool widen) {
    const double cellArea = s_.cellSize * s_.cellSize;
    forEachCell([&](int r, int c) {
        if (!hasSubbasin(r, c) || !(s_.code[r][c] >= -1.0)) return;
        int cellCode = static_cast<int>(s_.code[r][c]);
        if (Glacier* g = find(cellCode)) {
            if (code >= 0 && cellCode != code) return;
            // The cell carries the glacier's code but has no fraction yet: it joins now with the
            // starting size.
            if (s_.fraction[r][c] == s_.nodata) {
                s_.codeOld[r][c] = cellCode;
                s_.fraction[r][c] = s_.relSizeNewGlacier;
                g->addCell(s_.fraction[r][c], s_.elevation[r][c], cellArea, widen);
                raiseReference(*g, s_.fraction[r][c]);
            } else {
                g->addCell(s_.fraction[r][c], s_.elevation[r][c], cellArea, widen);
            }
            return;
        }
        // Code 0 is no glacier; new glacier cells join only while all
        // glaciers are counted.
        if (cellCode == 0 || code >= 0) return;
        if (cellCode == -1) {
            // The four edge neighbours are tried before the four diagonal ones. The code found is
            // written to the grid at once, so a new cell visited later can join a glacier that
            // began at its neighbour.
            static const int dr[8] = {-1, 0, 1, 0, -1, 1, 1, -1};
            static const int dc[8] = {0, 1, 0, -1, 1, 1, -1, -1};
            cellCode = 0;
            for (int i = 0; i < 8 && cellCode == 0; ++i) {
                const int nr = r + dr[i], nc = c + dc[i];
                if (inGrid(nr, nc) && at(s_.code, nr, nc) > 0.0 && at(s_.subbasin, nr, nc) == s_.subbasin[r][c])
                    cellCode = static_cast<int>(at(s_.code, nr, nc));
            }
            // The map is sorted by code, so its last key is the highest: beside glaciers 3 and 7
            // the new one becomes 8.
            if (cellCode == 0) cellCode = position_.empty() ? 1 : position_.rbegin()->first + 1;
            s_.code[r][c] = cellCode;
        }
        s_.codeOld[r][c] = cellCode;
        s_.fraction[r][c] = s_.relSizeNewGlacier;
        Glacier* g = find(cellCode);
        if (!g) g = &append(cellCode, r, c);
        raiseReference(*g, s_.fraction[r][c]);
        g->addCell(s_.fraction[r][c], s_.elevation[r][c], cellArea, s_.firn[r][c] == 0.0);
    });
}

bool GlacierGeometry::isBorder(int r, int c, double code) const {
    static const int dr[4] = {-1, 0, 1, 0};
    static const int dc[4] = {0, 1, 0, -1};
    for (int i = 0; i < 4; ++i) {
        const int nr = r + dr[i], nc = c + dc[i];
        // A neighbour whose code is not stored reads as nodata and makes the cell a border cell;
        // the edge of the grid itself does not.
        if (inGrid(nr, nc) && at(s_.code, nr, nc) != code) return true;
    }
    return false;
}

void GlacierGeometry::assignChangeableCells(int code) {
    const auto selected = [&](int h) { return code < 0 || h == code; };
    for (Glacier& g : glaciers_)
        if (selected(g.code)) g.resetBands();
    forEachCell([&](int r, int c) {
        const double h = s_.code[r][c];
        if (!hasSubbasin(r, c) || !(s_.fraction[r][c] > 0.0) || !(h > 0.0) || s_.firn[r][c] > 0.0) return;
        Glacier* g = find(static_cast<int>(h));
        // A full cell inside the glacier stays out: area is lost or gained at the margin only.
        if (g && selected(g->code) && (s_.fraction[r][c] < 1.0 || isBorder(r, c, h)))
            g->addChangeableCell(&s_.fraction[r][c], &s_.code[r][c], s_.elevation[r][c]);
    });
    // A glacier all of firn: its fractional and border cells all the same.
    for (Glacier& g : glaciers_) {
        if (!selected(g.code) || g.changeableCount > 0) continue;
        forEachCell([&](int r, int c) {
            const double f = s_.fraction[r][c];
            // Fraction 0 is accepted here, unlike above, so that cells growGlacier has just added
            // can take up area.
            if (s_.code[r][c] == g.code && ((f >= 0.0 && f < 1.0) || isBorder(r, c, g.code)))
                g.addChangeableCell(&s_.fraction[r][c], &s_.code[r][c], s_.elevation[r][c]);
        });
    }
}

// Gives the glacier's code to cells beside its full cells. The new cells start with fraction 0;
// the area itself is placed later through the bands.
void GlacierGeometry::growGlacier(int code) {
    Glacier* g = find(code);
    if (!g) return;
    g->resetBands();
    static const int dr[4] = {-1, 0, 1, 0};
    static const int dc[4] = {0, 1, 0, -1};
    const int levels = s_.firnStack ? s_.firnStack->levels() : 0;
    // The first fully glacierized neighbour of the glacier in the same subbasin.
    const auto glacierNeighbour = [&](int r, int c, bool firnFree, int& nr, int& nc) {
        for (int i = 0; i < 4; ++i) {
            nr = r + dr[i];
            nc = c + dc[i];
            if (inGrid(nr, nc) && at(s_.subbasin, nr, nc) == s_.subbasin[r][c] && at(s_.fraction, nr, nc) == 1.0 &&
                at(s_.code, nr, nc) == code && (!firnFree || at(s_.firn, nr, nc) < 0.0001))
                return true;
        }
        return false;
    };
    bool found = false;
    // A later pass runs only if the earlier ones added nothing. Passes 1 and 3 take cells with a
    // negative code next to firn-free ice, 2 and 4 also accept neighbours with firn; 1 and 2 need
    // a fraction of exactly 0, 3 and 4 also take negative ones such as a negative nodata.
    for (int pass = 1; pass <= 4 && g->changeableCount == 0 && !(pass > 2 && found); ++pass) {
        const bool withFirn = pass == 2 || pass == 4;  // the new cell takes its neighbour's firn
        forEachCell([&](int r, int c) {
            const double f = s_.fraction[r][c];
            if (!hasSubbasin(r, c) || !(pass <= 2 ? f == 0.0 : f <= 0.0)) return;
            if (!withFirn && !(s_.code[r][c] < 0.0)) return;
            int nr = 0, nc = 0;
            if (!glacierNeighbour(r, c, !withFirn, nr, nc)) return;
            const double firn = withFirn ? at(s_.firn, nr, nc) : 0.0;
            s_.code[r][c] = code;
            // As glacierNeighbour asks for a fraction of 1, a cell added here cannot draw in the
            // next one, and a call grows the glacier by one row of cells at most.
            s_.fraction[r][c] = 0.0;
            s_.firn[r][c] = firn;
            if (s_.firnStack) {
                double* layer = s_.firnStack->cell(r, c);
                layer[0] = firn;
                // Equal layers keep their sum at layer 0: 300 mm in 3 layers are 100 mm each.
                for (int i = 1; i <= levels; ++i) layer[i] = firn / levels;
            }
            g->addChangeableCell(&s_.fraction[r][c], &s_.code[r][c], s_.elevation[r][c]);
            found = true;
        });
    }
}

// Counts a glacier's cells again; a glacier whose cells all lie at one
// place is counted with its whole range of elevation.
void GlacierGeometry::countAgain(Glacier& g) {
    g.area = 0.0;
    g.cellCount = 0;
    g.resetRange();
    accumulateGlacierCells(g.code, false);
    if (g.rangeUnset()) {
        g.area = 0.0;
        g.cellCount = 0;
        accumulateGlacierCells(g.code, true);
    }
}

void GlacierGeometry::updateGlacierGeometry() {
    for (Glacier& g : glaciers_) {
        g.cellCount = 0;
        g.area = 0.0;
        g.resetRange();
        // The volume restarts from the reference, and the mass change since then is added below.
        g.volume = g.oldVolume;
    }
    // This count may append glaciers and so move the list; it must not run inside a loop over
    // glaciers_.
    accumulateGlacierCells(-1, false);
    for (Glacier& g : glaciers_) {
        if (g.rangeUnset()) {
            g.area = 0.0;
            g.cellCount = 0;
            accumulateGlacierCells(g.code, true);
        }
        g.buildElevationBands();
    }
    assignChangeableCells(-1);
    const double cellArea = s_.cellSize * s_.cellSize;
    forEachCell([&](int r, int c) {
        if (!hasSubbasin(r, c) || !(s_.fraction[r][c] >= 0.0) || !(s_.code[r][c] >= 0.0)) return;
        // Only the change since oldMassBalance counts, turned from water into ice depth. One metre
        // of ice on a full cell of 100 m adds 1 x 0.01 = 0.01 km2 m.
        if (Glacier* g = find(static_cast<int>(s_.code[r][c])))
            g->volume += (s_.massBalance[r][c] - s_.oldMassBalance[r][c]) / kIceDensityRatio * s_.fraction[r][c] /
                         1000.0 * cellArea / 1e6;
    });
    writeEntry(diagnostics_, "DEBUG: Glacierbalance\n");
    for (std::size_t p = 0; p < glaciers_.size(); ++p) {
        Glacier& g = glaciers_[p];
        // Has to follow the sum over all cells, since it needs the complete new volume.
        g.areaFromVolume();
        // The reference of the next year is the area of the new volume: the
        // recounts below overwrite the area with the cells counted before the
        // change, which would make next year change the same area again.
        const double newArea = g.area;
        g.computeCellsToChange();
        double h = g.cellsToChange;
        g.changePerCell(0.0, false);
        writeEntry(diagnostics_, "DEBUG: Glacier:\t", p, "\nOld Volume:\t", g.oldVolume, "\nNew Volume:\t", g.volume,
                   "\nOld Area:\t", g.oldArea, "\nNew Area:\t", g.area, "\n");
        // h is the change still to be placed, in cell units and with its sign. Each round spreads
        // it over the changeable cells and keeps what they could not take, until 1e-5 of a cell or
        // less is left.
        for (int j = 0; std::fabs(h) > 1e-5; ++j) {
            int B = 0;
            if (!g.bands.empty() && (B = g.countChangeableCells(h)) > 0) {
                const double E = j == 0 ? g.changePerCell(0.0, false) : g.changePerCell(h, true);
                writeEntry(diagnostics_, "DEBUG: number of cells to add: \t", h, "\nnumber of changeable cells: \t", B,
                           "\nfraction of cells to add per iteration: \t", E);
                h = 0.0;
                // Calling this for each k gives the low bands more passes than the high ones, and
                // h collects the part no cell took.
                for (int k = 0; k < static_cast<int>(g.bands.size()); ++k) h += g.changeCellsInBands(E, k);
            }
            if (std::fabs(h) > 1e-5) {
                if (h > 0.0) {
                    writeEntry(diagnostics_, "DEBUG: growing the glacier...");
                    growGlacier(g.code);
                } else {
                    writeEntry(diagnostics_, "DEBUG: shrinking the glacier...");
                }
                // Cells that reached 0 have lost their code and others may have joined, so range,
                // bands and changeable cells are determined anew. When shrinking, this turns inner
                // cells into border cells, which can give area in the next round.
                countAgain(g);
                g.buildElevationBands();
                assignChangeableCells(g.code);
            }
            // Bounds the work at 31 rounds for a glacier that finds no more cells; the change left
            // in h is then dropped.
            if (j == 30) {
                writeEntry(diagnostics_,
                           "WARNING: \n----------- WARNING: ----------\nThere were too many iterations when trying "
                           "to remove or add glacier areas for glacier",
                           p, "\n-----------------------------\n");
                break;
            }
        }
        writeEntry(diagnostics_, "DEBUG: ---------------------------------\n\n");
        g.area = newArea;
        g.oldArea = newArea;
        g.oldVolume = g.volume;
    }
}

// Expects in fractionOld and codeOld the state before the change of geometry. It keeps each
// glacier's sum of fraction x mass balance while the area under it changes.
void GlacierGeometry::redistributeLostGlacierMass() {
    for (Glacier& g : glaciers_) g.lostMass = g.oldFractionSum = g.newFractionSum = 0.0;
    forEachCell([&](int r, int c) {
        if (!hasSubbasin(r, c)) return;
        if (s_.codeOld[r][c] >= 0.0)
            if (Glacier* g = find(static_cast<int>(s_.codeOld[r][c]))) {
                const double gmb = s_.massBalance[r][c];
                const double before = s_.fractionOld[r][c];
                // A cell that left the glacier hands over its whole balance, one that stayed only
                // that of the area it lost; where the area grew the term has the opposite sign.
                g->lostMass += s_.code[r][c] != g->code ? gmb * before : (before - s_.fraction[r][c]) * gmb;
                g->oldFractionSum += before;
            }
        if (s_.code[r][c] >= 0.0)
            if (Glacier* g = find(static_cast<int>(s_.code[r][c]))) g->newFractionSum += s_.fraction[r][c];
    });
    // Two cells at -1000 mm with fractions 1 and 0.5, of which the second vanishes, lose -500;
    // spread over the remaining fraction 1 the first becomes -1500, the same total. A glacier with
    // no area left passes nothing on.
    for (Glacier& g : glaciers_) g.lostPerFraction = g.newFractionSum > 0.0 ? g.lostMass / g.newFractionSum : 0.0;
    forEachCell([&](int r, int c) {
        if (hasSubbasin(r, c) && s_.code[r][c] >= 0.0)
            if (Glacier* g = find(static_cast<int>(s_.code[r][c]))) s_.massBalance[r][c] += g->lostPerFraction;
    });
}
