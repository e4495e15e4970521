/*
 * Converts between glacier area and volume by a power law and spreads a change of area over cells
 * sorted into elevation bands. Cells are first counted into area and elevation range, then the
 * bands are built from that range, then the changeable cells are entered; changePerCell sizes one
 * share and changeCellsInBands hands it out. The bands hold pointers into the caller's grids, so a
 * change writes fractions and codes there directly and the grids have to outlive the bands.
 */
#include "snow/glacier.h"

#include <cmath>
#include <cstdio>

void GlacierElevationBand::reset() {
    cellCount = 0;
    fraction.clear();
    code.clear();
    fixed.clear();
}

void GlacierElevationBand::addCell(double* cellFraction, double* cellCode) {
    ++cellCount;
    fraction.push_back(cellFraction);
    code.push_back(cellCode);
    fixed.push_back(0);
}

// Has to run before changeCellFractions, with an x of the same sign, since that method skips the
// cells marked here. Marks stay until the band is reset.
int GlacierElevationBand::countChangeableCells(double x) {
    if (x == 0.0) return 0;
    int n = 0;
    for (std::size_t i = 0; i < fraction.size(); ++i) {
        if ((*fraction[i] > 0.0 && x < 0.0) || (*fraction[i] < 1.0 && x > 0.0))
            ++n;
        else
            fixed[i] = 1;
    }
    return n;
}

// Two free cells of 0.2 and 0.9 with x = -0.5 have to give 1.0 together. The first gives 0.2 and
// leaves, the second falls to 0.4, and the next round takes the remaining 0.3 from the second,
// which ends at 0.1.
double GlacierElevationBand::changeCellFractions(double x) {
    int free = 0;
    for (int f : fixed) free += f == 0;
    double rest = free * x;
    for (int round = 0; round < 5; ++round) {
        const double before = rest;
        const double e = free < 1 ? 0.0 : rest / free;
        free = 0;
        for (std::size_t i = 0; i < fraction.size(); ++i) {
            if (fixed[i] != 0 || *code[i] < 0.0) continue;
            double& f = *fraction[i];
            const double g = f + e;
            if (g < 0.0) {  // the cell gives its whole fraction and leaves the glacier
                rest -= e - g;
                f = 0.0;
                *code[i] = -9999.0;
            } else if (g > 1.0) {
                rest -= e - (g - 1.0);
                f = 1.0;
            } else {
                f = g;
                rest -= e;
                ++free;
            }
        }
        // Ends when the rest is placed or when a round placed nothing more.
        if (!(std::fabs(rest) > 1e-5 && std::fabs(rest - before) > 1e-5)) return rest;
    }
    std::printf("error: could not remove or add the required number of cells for the glacier\n");
    return rest;
}

Glacier::Glacier(int glacierCode, double cellSizeM, int bandCount, int extraWeightBand0, double scaling,
                 double exponent, int subbasinCode)
    : code(glacierCode),
      cellSize(cellSizeM),
      VAscaling(scaling),
      VAexponent(exponent),
      numElevBands(bandCount),
      extraWeightFactorBand0(extraWeightBand0),
      subbasin(subbasinCode) {}

void Glacier::addCell(double fraction, double elevation, double cellArea, bool widen) {
    ++cellCount;
    area += fraction * cellArea / 1e6;
    // The first cell sets both ends of the range even when widen is false.
    if (cellCount == 1 || rangeUnset()) {
        minElevation = maxElevation = elevation;
    } else if (widen) {
        if (elevation > maxElevation)
            maxElevation = elevation;
        else if (elevation < minElevation)
            minElevation = elevation;
    }
}

void Glacier::resetRange() {
    minElevation = kUnsetMinimum;
    maxElevation = kUnsetMaximum;
}

double Glacier::minimumVolume() const { return VAscaling * std::pow(kMinimumArea, VAexponent); }

double Glacier::volumeFromArea() {
    double a = area;
    if (std::isnan(a))
        a = 0.01;
    else if (a <= 0.01)
        a = area = 0.01;
    volume = VAscaling * std::pow(a, VAexponent);
    return volume;
}

void Glacier::areaFromVolume() {
    const double vMin = minimumVolume();
    // A volume of exactly 0 counts as not yet set: it is derived from the area, and the pair
    // becomes the reference.
    if (volume == 0.0) {
        volume = VAscaling * std::pow(area > 0.0 ? area : kMinimumArea, VAexponent);
        oldArea = area;
        oldVolume = volume;
    }
    // Area and volume are raised to the minimum together, so that the pair stays on the scaling
    // curve.
    if (volume <= vMin) {
        volume = vMin;
        area = kMinimumArea;
    } else {
        area = std::pow(std::fmax(volume, 0.0) / VAscaling, 1.0 / VAexponent);
    }
}

double Glacier::oldAreaFromOldVolume() {
    const double vMin = minimumVolume();
    double v = oldVolume;
    if (volume == 0.0) {
        v = VAscaling * std::pow(std::fmax(oldArea, 0.0), VAexponent);
        oldVolume = v;
    }
    if (v <= vMin) {
        oldVolume = vMin;
        oldArea = kMinimumArea;
        return v;
    }
    oldArea = std::pow(std::fmax(v, 0.0) / VAscaling, 1.0 / VAexponent);
    return oldArea;
}

double Glacier::computeCellsToChange() {
    remainingChange = 0.0;
    // A growth of 0.05 km2 on cells of 100 m is 5 cells; shrinking gives a negative number.
    cellsToChange = (area - oldArea) * 1e6 / (cellSize * cellSize);
    return cellSize * cellSize;
}

void Glacier::buildElevationBands() {
    if (numElevBands <= 0) return;
    bands.clear();
    changeableCount = 0;
    // A range of 2000 to 3000 m in 5 bands gives a width of 200 m, and band 1 is [2200, 2400).
    const double w = (maxElevation - minElevation) / numElevBands;
    for (int i = 0; i < numElevBands; ++i) bands.emplace_back(minElevation + i * w, minElevation + (i + 1) * w, w);
}

void Glacier::resetBands() {
    for (GlacierElevationBand& b : bands) b.reset();
    changeableCount = 0;
}

void Glacier::addChangeableCell(double* cellFraction, double* cellCode, double elevation) {
    const std::size_t n = bands.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The upper bound of a band is exclusive, so the highest cell needs the second test. Cells
        // outside the range go to the outer bands.
        if (bands[i].contains(elevation) || (i + 1 == n && elevation >= maxElevation) ||
            (i == 0 && elevation <= minElevation)) {
            bands[i].addCell(cellFraction, cellCode);
            ++changeableCount;
            return;
        }
    }
}

int Glacier::countChangeableCells(double x) {
    int n = 0;
    for (GlacierElevationBand& b : bands) n += b.countChangeableCells(x);
    return n;
}

double Glacier::changePerCell(double x, bool useX) {
    if (!useX) x = cellsToChange;
    const int n = static_cast<int>(bands.size());
    double shares = 0.0;
    for (int i = 0; i < n; ++i) {
        const int c = bands[static_cast<std::size_t>(i)].countChangeableCells(x);
        // Three bands with 2, 1 and 1 changeable cells and no extra weight make 2 x 3 + 1 x 2 + 1
        // x 1 = 9 shares. A change of 0.9 cells is then 0.1 per share, and each cell of band 0
        // gets 0.3.
        shares += static_cast<double>(c) * (n - i);
        if (i == 0) shares += static_cast<double>(c) * extraWeightFactorBand0 * n;
    }
    // No changeable cell: nothing to spread (the caller grows or shrinks the glacier).
    return shares > 0.0 ? x / shares : 0.0;
}

double Glacier::changeCellsInBands(double x, int k) {
    remainingChange = 0.0;
    // Called for k = 0 up to the last band, this reaches band i n - i times, which is the weight
    // changePerCell counted.
    for (int i = 0; i <= k && i < static_cast<int>(bands.size()); ++i) {
        GlacierElevationBand& b = bands[static_cast<std::size_t>(i)];
        remainingChange += b.changeCellFractions(x);
        if (i == 0)
            for (int extra = 0; extra < extraWeightFactorBand0; ++extra) remainingChange += b.changeCellFractions(x);
    }
    return remainingChange;
}
