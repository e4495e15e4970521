// One glacier of the dynamic glacier model and its elevation bands: the
// area [km2] and volume [km2 m] of the glacier follow each other by
// volume-area scaling (V = VAscaling x A^VAexponent); a yearly change of area
// is spread over the cells whose glacierized fraction may change, more on the
// low elevation bands (which melt or grow first) than on the high ones.
#ifndef KORVO_SNOW_GLACIER_H
#define KORVO_SNOW_GLACIER_H

#include <vector>

// The changeable cells of one elevation band [lower, upper) of a glacier;
// each cell is held by references to its glacierized fraction and its code.
struct GlacierElevationBand {
    double lower = 0.0, upper = 0.0, width = 0.0;  // [m]
    int cellCount = 0;
    std::vector<double*> fraction;
    std::vector<double*> code;
    std::vector<int> fixed;  // 1: the cell cannot move in the current direction

    GlacierElevationBand(double lowerBound, double upperBound, double bandWidth)
        : lower(lowerBound), upper(upperBound), width(bandWidth) {}
    void reset();
    void addCell(double* cellFraction, double* cellCode);
    bool contains(double z) const { return lower <= z && z < upper; }
    // Cells that can move in the direction of x (> 0 grow, < 0 shrink); the
    // others are marked fixed.
    int countChangeableCells(double x);
    // Adds x [cell fractions] to every free cell, passing on what a cell at 0
    // or 1 cannot take in up to 5 rounds; the part nobody took.
    double changeCellFractions(double x);
};

class Glacier {
public:
    static constexpr double kMinimumArea = 0.0543;                              // [km2]
    static constexpr double kUnsetMinimum = 10000.0, kUnsetMaximum = -10000.0;  // [m]

    Glacier() = default;
    Glacier(int glacierCode, double cellSizeM, int bands, int extraWeightBand0, double scaling, double exponent,
            int subbasinCode);

    void addCell(double fraction, double elevation, double cellArea, bool widen);
    // Area from volume and back [km2], [km2 m].
    double volumeFromArea();
    void areaFromVolume();
    double oldAreaFromOldVolume();
    // Cells to change [cell units] from the change of area; the cell area [m2].
    double computeCellsToChange();
    void buildElevationBands();
    void resetBands();
    void addChangeableCell(double* cellFraction, double* cellCode, double elevation);
    int countChangeableCells(double x);
    // Change per share: x (or the cells to change) over the weighted count of
    // changeable cells, band i taking n - i shares and band 0 another
    // n x extraWeightFactorBand0.
    double changePerCell(double x, bool useX);
    // Applies x to bands 0..k (band 0 extraWeightFactorBand0 times more); the
    // change that found no cell.
    double changeCellsInBands(double x, int k);
    void resetRange();
    bool rangeUnset() const { return minElevation == kUnsetMinimum; }
    double minimumVolume() const;
    double getVolume() const { return volume; }
    void setOldVolume(double v) { oldVolume = v; }

    int code = 0;
    double cellSize = 100.0;  // [m]
    int cellCount = 0;
    double area = 0.0, volume = 0.0, oldArea = 0.0, oldVolume = 0.0;
    double VAscaling = 28.5, VAexponent = 1.36;
    double minElevation = kUnsetMinimum, maxElevation = kUnsetMaximum;
    int numElevBands = 1;
    double cellsToChange = 0.0, remainingChange = 0.0;
    int changeableCount = 0;
    int extraWeightFactorBand0 = 0;
    int subbasin = 0;
    double lostMass = 0.0, oldFractionSum = 0.0, newFractionSum = 0.0, lostPerFraction = 0.0;
    std::vector<GlacierElevationBand> bands;  // index 0 lowest
};

#endif
