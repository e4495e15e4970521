// The soil table "[soil_table]": one SoilEntry per soil type of the catchment.
//
// An entry is written in one of two forms:
//   one line:  code name FCap mSB ksat_topmodel suction
//              3 loam 28 40 2e-5 250
//   block:     code name MultipleHorizons {
//                layers = 2 3; thickness = 0.1 0.3; ksat = 1e-5 5e-6;
//                theta_sat = 0.45 0.40; theta_res = 0.05 0.04;
//                alpha = 1.5 1.2; Par_n = 1.4 1.3; ... }
// The block form describes a layered profile: horizons ("layers" gives the
// number of layers of each horizon), van Genuchten-Mualem parameters per
// horizon, and from them a water-retention table and a relative-conductivity
// table per layer at 30 fixed suction steps.
//
// The table is an array of n + 1 entries; entry 0 is not a soil type and holds
// n in its code. After checkSoilCodes the grid "soil_types" holds table
// positions 1..n instead of codes.
#ifndef KORVO_CONTROLFILE_SOIL_ENTRY_H
#define KORVO_CONTROLFILE_SOIL_ENTRY_H

#include <array>
#include <cstddef>
#include <string>
#include <vector>

class DiagnosticsStream;
class ModelObject;

// Exit codes of the soil table.
constexpr int kSoilTableError = 29;       // an entry cannot be read
constexpr int kSoilLayerCountError = 30;  // entries with different numbers of layers
constexpr int kSoilCodeError = 32;        // a "soil_types" cell without a valid table code

constexpr int kSoilTableSteps = 30;        // suction steps of the retention and conductivity tables
constexpr int kFreezingCurveSteps = 1000;  // steps of the freezing curves

// Tables of one layer, used at indices 1..kSoilTableSteps.
using SoilLayerTable = std::array<double, kSoilTableSteps + 1>;

// The fixed suction steps psi 1..30 of every layer (element 0 is 0), in the
// length unit whose inverse is the unit of alpha.
extern const SoilLayerTable kSoilSuctionSteps;

class SoilEntry {
public:
    SoilEntry();
    explicit SoilEntry(int code);

    // One-line form: code, name, FCap, mSB, ksat_topmodel, suction separated by
    // white space; the rest of the line is a comment. A code that is not a whole
    // number, a missing name or a missing or non-numeric value ends the run
    // (FATAL, exit 29). The model variant is not used.
    void parseLine(DiagnosticsStream& diag, const std::string& line, int modelVariant);
    // Block form (the entry's lines up to the one holding "}"): reads the keys,
    // builds the tables of every layer and applies the recession of the
    // conductivity with depth. Failures: FATAL, exit 29.
    void parseBlock(DiagnosticsStream& diag, const std::string& text);
    // Retention and conductivity tables of layer 0..layers from its
    // van Genuchten-Mualem parameters.
    void buildLayerTables(int layer);
    // The seven fractions of "GrainSizeDist" (sand, silt, clay, stones1..4) in
    // the text after "{"; absent: the defaults stay. Invalid fractions write
    // their own FATAL entry, then the entry's read failure (exit 29).
    void parseGrainSizeDist(const std::string& blockText);
    // Reads "layers" (target none: the horizons and their layer counts) or a
    // per-horizon list into target (elements 0..layers). horizonCount is the
    // number of horizons: set by "layers", used by every other list.
    void parseValueList(const std::string& blockText, const std::string& key, std::vector<double>* target,
                        int& horizonCount);

    int getCode() const { return code; }
    void setCode(int newCode) { code = newCode; }
    double getFCap() const { return FCap; }
    double getMSB() const { return mSB; }
    double getKsatTopmodel() const { return ksat_topmodel; }
    double getFillablePorosity() const { return fillablePorosity; }
    double getSuction() const { return suction; }
    int getLayerCount() const { return layers; }
    // Parameters of layer 0..layers; another index ends the run (FATAL, exit 29).
    double getParN(int layer) const;
    double getParM(int layer) const;
    double getAlpha(int layer) const;
    // Per-layer arrays (elements 0..layers); none (null) for a one-line entry.
    const double* getKsatArray() const;
    const double* getDryHeatCapacity() const;
    const double* getDryDensity() const;
    double getLogKMinFrozen() const { return logKMinFrozenSoil; }

    // Table look-ups of layer 0..layers (block form only).
    // Water content at suction psi, interpolated in the retention table.
    double lookupWaterContent(int layer, double psi) const;
    // Suction at water content theta, interpolated in the retention table.
    double lookupSuction(int layer, double theta) const;
    // Relative conductivity at the smaller of two water contents.
    double lookupRelativeConductivity(int layer, double theta1, double theta2) const;

    // Frozen soil. Freezing lowers the liquid water content as a drier soil
    // does: a temperature T below 0 [degC] acts as a suction |T * factor|, so
    // the retention curve of a layer turns into a freezing curve between 0
    // and freezingLimit [degC].
    //
    // Fills the three freezing curves of layer 0..layers (block form only;
    // another layer: FATAL, exit 29) at kFreezingCurveSteps + 1 temperatures
    // T_i = i * freezingLimit / kFreezingCurveSteps: the effective saturation
    // Se(|T_i * factor|), its derivative dSe/dT [1/K] and the inverse curve, the
    // temperature offset (<= 0) [K] at which the derivative, coming from the
    // cold end, reaches j / kFreezingCurveSteps of its largest value.
    // factor: suction per degree of frost [suction length/K].
    void buildFreezingCurves(int layer, double factor);
    // Freezing-point depression [K] for the relative saturation s (0..1) of a
    // layer: |inverse curve| at kFreezingCurveSteps * s, interpolated; s at or
    // below 0 (or not a number) gives the first value, s at or above 1 the last.
    double lookupFreezingCurve(int layer, double s) const;
    // The per-layer arrays below are indexed by layer 1..layers (element 0 is
    // neither read nor written); one-line entries have no layers.
    //
    // Conductivity of partly frozen soil: per layer a log-linear blend of the
    // unfrozen k_r(theta) * ksat and KMinFrozenSoil, weighted by the frozen
    // part of the pores (1 - unfrozen) * water content / pore volume.
    // unfrozen null: conductivity receives ksat.
    void computeFrozenConductivity(double* conductivity, const double* unfrozen, const double* waterContent,
                                   const double* poreVolume) const;
    // Unfrozen fraction [-] of the water at temperature [degC] and water
    // content [-]: 1 above 0 degC and while the freezing-point depression of
    // the layer's saturation keeps the water liquid, 0 at or below
    // freezingLimit, else the saturation curve.
    void computeUnfrozenFraction(double* unfrozen, const double* temperature, const double* waterContent) const;
    // Change of the unfrozen fraction with temperature [1/K], from the
    // derivative curve: 0 above 0 degC, below freezingLimit and while the
    // water stays liquid.
    void computeIceFraction(double* ice, const double* temperature, const double* waterContent) const;
    // Both of the above in one pass (0 and 0 at or below freezingLimit); the
    // results of layer l go to element firstOut + l - 1 of the out arrays.
    void computeFreezingFractions(int firstOut, double* unfrozen, double* ice, const double* temperature,
                                  const double* waterContent) const;
    // Thermal property of soil layer l (of the moist soil, from the dry soil's
    // density and heat capacity), with each caller array taken at l + offset:
    // ((1 - w) * f + w * b) * (a * content) + DryDensity * DryHeatCapacity + addend,
    // w the water fraction, f = d below -20 degC, c at or above 0 degC and
    // linear in between.
    void computeThermalProperty(int offset, const double* temperature, double* result, const double* waterFraction,
                                const double* addend, const double* content, double a, double b, double c,
                                double d) const;

    // Fields. Per-layer arrays hold elements 0..layers, layers counted from 1;
    // element 0 holds the value of layer 1 as read.
    std::string name;        // soil-type name
    int code = 0;            // soil-type code; in entry 0 of a table the number of entries
    int method = 0;          // not used
    double FCap = 0.0;       // field capacity [vol-%]
    double mSB = 0.0;        // maximum soil water content [vol-%]
    double fillablePorosity = 0.0;  // (mSB - FCap) * 0.01 [-]
    double ksat_topmodel = 0.0;     // saturated conductivity of the TOPMODEL soil ("hydraulic_conductivity")
    double suction = 0.0;           // suction at the wetting front (infiltration model)
    int retentionSteps = 0;         // steps of the conductivity table: 30 once a block is read
    int suctionSteps = 0;           // steps of the retention table: 30 once a block is read
    int layers = 0;                 // number of soil layers (0 for the one-line form)
    int horizons = 0;               // number of horizons
    std::vector<int> layerCounts;   // layers per horizon 1..horizons; element 0 the total
    std::vector<SoilLayerTable> conductivityWaterContents;  // copy of the retention water contents
    std::vector<SoilLayerTable> relativeConductivity;       // k_r at the retention steps [-]
    std::vector<SoilLayerTable> retentionWaterContents;     // theta(psi) at the suction steps; element 0 theta_sat
    std::vector<SoilLayerTable> suctionValues;              // the suction steps psi
    std::vector<double> ksat;         // saturated conductivity per layer, after the recession with depth
    std::vector<double> thickness;    // layer thickness [m], after ThicknessScaling
    std::vector<double> theta_sat;    // saturated water content [-]
    std::vector<double> theta_res;    // residual water content [-]
    std::vector<double> Par_n;        // van Genuchten n
    std::vector<double> Par_m;        // van Genuchten m
    std::vector<double> alpha;        // van Genuchten alpha
    std::vector<double> Par_tau;      // Mualem tortuosity exponent
    std::vector<double> k_recession;  // recession factor of the conductivity with depth
    double maxratio = 0.0;
    double EvapMaxDepth = 0.1;        // greatest depth of soil evaporation [m]
    double MaxInterflowDepth = 2.0;   // depth limit of the conductivity recession [m]
    double ThicknessScaling = 1.0;    // factor applied to all layer thicknesses
    double totalDepth = 0.0;          // sum of the scaled thicknesses of layers 1..layers [m]
    double PMacroThresh = 1.0;        // macropore threshold, divided by 3600000 in the block form
    double MacroCapacity = 0.0;       // macropore capacity, divided by 3600000
    double MacroDepth = 0.0;          // macropore depth
    double CapacityRedu = 1.0;        // reduction of the macropore capacity
    // Fractions of sand, silt, clay, stones1..4 ("GrainSizeDist").
    double grainSizes[7] = {0.3333, 0.3333, 0.3334, 0.0, 0.0, 0.0, 0.0};
    double SU_PAR[11] = {};           // "SU_PAR00".."SU_PAR10": further soil parameters, stored
    std::vector<double> DryHeatCapacity;    // heat capacity of the dry soil per layer
    std::vector<double> DryDensity;         // dry density per layer
    std::vector<double> DryThermalConduct;  // thermal conductivity of the dry soil per layer
    double KMinFrozenSoil = -1.0;           // least conductivity of frozen soil
    double logKMinFrozenSoil = -20.0;       // ln(KMinFrozenSoil)
    double freezingLimit = -10.0;           // lower end of the freezing range [degC]
    int freezingSteps = kFreezingCurveSteps;
    // Freezing curves per layer (kFreezingCurveSteps + 1 values each),
    // allocated by the block form.
    std::vector<std::vector<double>> saturationCurve;
    std::vector<std::vector<double>> derivativeCurve;
    std::vector<std::vector<double>> inverseCurve;

private:
    // Layer index checked against 0..layers; outside: FATAL, exit 29.
    int checkedLayer(int layer, const char* what) const;
    // Effective saturation Se(psi) = (1 + (alpha * psi)^n)^-m of layer l.
    double effectiveSaturation(std::size_t l, double psi) const;
    // Position on the freezing curves of layer l for temperature T [degC]
    // between freezingLimit and 0 and water content theta; below 0 when the
    // freezing-point depression keeps the water liquid.
    double freezingCurvePosition(int l, double T, double theta) const;
    void applyConductivityRecession();

    DiagnosticsStream* diag_ = nullptr;  // stream of the last parse, for the range checks
};

// Reads "[soil_table]" from the reader's open control file (the intern file)
// and returns the new table of n + 1 entries (free it with deleteSoilTable).
// Uses reader.findSection, reader.readValue and reader.diagnostics (which
// must be set).
// Failures: 17 no section or no count; 29 an entry cannot be read (also a
// negative count, a soil code given twice, the control file ending before the
// n-th entry or inside a block); 30 entries with different numbers of layers.
SoilEntry* readSoilTable(ModelObject& reader, int modelVariant);

// Frees a table made by readSoilTable; null is ignored.
void deleteSoilTable(SoilEntry* table);

// Checks the grid at gridIndex ("soil_types"; 0: nothing is done) against the
// table and replaces every code by the position of its entry. Every cell whose
// zone-grid cell (grid-table entry 1) is above nodata must hold a whole number
// that is a code of the table; otherwise FATAL, exit 32.
void checkSoilCodes(ModelObject& reader, int gridIndex, const SoilEntry* table);

#endif
