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
class ControlFileCursor;
class PartServices;

constexpr int kSoilTableSteps = 30;        // suction steps of the retention and conductivity tables
constexpr int kFreezingCurveSteps = 1000;  // steps of the freezing curves

// Tables of one layer, used at indices 1..kSoilTableSteps.
using SoilLayerTable = std::array<double, kSoilTableSteps + 1>;

// The fixed suction steps psi 1..30 of every layer (element 0 is 0), in the
// length unit whose inverse is the unit of alpha.
extern const SoilLayerTable kSoilSuctionSteps;

// The values of one soil type as the table gives them. Per-layer arrays hold
// elements 0..layers, layers counted from 1; element 0 holds the value of
// layer 1 as read. The reading derives two of them in place: the layer
// thicknesses are scaled by ThicknessScaling, the conductivity of the layers
// above MaxInterflowDepth recedes with depth. A plain record: once the entry
// is read it is reached only through SoilEntry::values().
struct SoilTypeValues {
    std::string name;                 // soil-type name
    int code = 0;                     // soil-type code; in entry 0 of a table the number of entries
    double FCap = 0.0;                // field capacity [vol-%]
    double mSB = 0.0;                 // maximum soil water content [vol-%]
    double ksat_topmodel = 0.0;       // saturated conductivity of the TOPMODEL soil ("hydraulic_conductivity") [m/s]
    double suction = 0.0;             // suction at the wetting front (infiltration model) [mm]
    int layers = 0;                   // number of soil layers (0 for the one-line form)
    int horizons = 0;                 // number of horizons
    std::vector<int> layerCounts;     // layers per horizon 1..horizons; element 0 the total
    std::vector<double> ksat;         // saturated conductivity per layer, after the recession with depth [m/s]
    std::vector<double> thickness;    // layer thickness [m], after ThicknessScaling
    std::vector<double> theta_sat;    // saturated water content [-]
    std::vector<double> theta_res;    // residual water content [-]
    std::vector<double> Par_n;        // van Genuchten n
    std::vector<double> Par_m;        // van Genuchten m
    std::vector<double> alpha;        // van Genuchten alpha [1/m]
    std::vector<double> Par_tau;      // Mualem tortuosity exponent
    std::vector<double> k_recession;  // recession factor of the conductivity with depth
    double maxratio = 0.0;
    double EvapMaxDepth = 0.1;       // greatest depth of soil evaporation [m]
    double MaxInterflowDepth = 2.0;  // depth limit of the conductivity recession [m]
    double ThicknessScaling = 1.0;   // factor applied to all layer thicknesses
    double PMacroThresh = 1.0;       // macropore threshold, divided by 3600000 in the block form
    double MacroCapacity = 0.0;      // macropore capacity, divided by 3600000
    double MacroDepth = 0.0;         // macropore depth [m]
    double CapacityRedu = 1.0;       // reduction of the macropore capacity
    // Fractions of sand, silt, clay, stones1..4 ("GrainSizeDist").
    double grainSizes[7] = {0.3333, 0.3333, 0.3334, 0.0, 0.0, 0.0, 0.0};
    double SU_PAR[11] = {};                 // "SU_PAR00".."SU_PAR10": further soil parameters, stored
    std::vector<double> DryHeatCapacity;    // heat capacity of the dry soil per layer
    std::vector<double> DryDensity;         // dry density per layer
    std::vector<double> DryThermalConduct;  // thermal conductivity of the dry soil per layer
    double KMinFrozenSoil = -1.0;           // least conductivity of frozen soil [m/s]
};

// Retention and relative-conductivity tables of every layer 0..layers (block
// form only), derived once from the van Genuchten-Mualem parameters when the
// entry is read.
struct SoilLayerTables {
    std::vector<SoilLayerTable> conductivityWaterContents;  // copy of the retention water contents
    std::vector<SoilLayerTable> relativeConductivity;       // k_r at the retention steps [-]
    std::vector<SoilLayerTable> retentionWaterContents;     // theta(psi) at the suction steps; element 0 theta_sat
    std::vector<SoilLayerTable> suctionValues;              // the suction steps psi
};

// Freezing curves per layer 0..layers (kFreezingCurveSteps + 1 values each),
// allocated by the block form and filled by SoilEntry::buildFreezingCurves.
struct SoilFreezingCurves {
    std::vector<std::vector<double>> saturation;  // Se at the curve temperatures [-]
    std::vector<std::vector<double>> derivative;  // dSe/dT [1/K]
    std::vector<std::vector<double>> inverse;     // temperature offset [K] per share of the largest derivative
};

class SoilEntry {
public:
    SoilEntry();
    // Entry 0 of a table: it holds the number of entries in its code.
    explicit SoilEntry(int code);
    // A one-line entry from its values (FCap and mSB [vol-%], ksat_topmodel
    // [m/s], suction [mm]), as parseLine builds it.
    SoilEntry(int code, const std::string& name, double FCap, double mSB, double ksatTopmodel, double suction);

    // One-line form: code, name, FCap, mSB, ksat_topmodel, suction separated by
    // white space; the rest of the line is a comment. A code that is not a whole
    // number, a missing name or a missing or non-numeric value ends the run
    // (FATAL, exit 29). The model variant is not used.
    void parseLine(DiagnosticsStream& diag, const std::string& line, int modelVariant);
    // Block form (the entry's lines up to the one holding "}"): reads the keys,
    // builds the tables of every layer and applies the recession of the
    // conductivity with depth. Failures: FATAL, exit 29.
    void parseBlock(DiagnosticsStream& diag, const std::string& text);

    // The values as read, the tables derived from them and the freezing curves.
    const SoilTypeValues& values() const { return values_; }
    const SoilLayerTables& layerTables() const { return tables_; }
    const SoilFreezingCurves& freezingCurves() const { return curves_; }

    int getCode() const { return values_.code; }
    const std::string& getName() const { return values_.name; }
    double getFCap() const { return values_.FCap; }
    double getMSB() const { return values_.mSB; }
    double getKsatTopmodel() const { return values_.ksat_topmodel; }
    // (mSB - FCap) * 0.01 [-]
    double getFillablePorosity() const { return fillablePorosity_; }
    double getSuction() const { return values_.suction; }
    int getLayerCount() const { return values_.layers; }
    // Sum of the scaled thicknesses of layers 1..layers [m].
    double getTotalDepth() const { return totalDepth_; }
    // Parameters of layer 0..layers; another index ends the run (FATAL, exit 29).
    double getParN(int layer) const;
    double getParM(int layer) const;
    double getAlpha(int layer) const;
    // Per-layer arrays (elements 0..layers); none (null) for a one-line entry.
    const double* getKsatArray() const;
    const double* getDryDensity() const;
    // ln(KMinFrozenSoil); -20 while the key is not given.
    double getLogKMinFrozen() const { return logKMinFrozenSoil_; }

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
    // and kFreezingLimit [degC].
    //
    // Fills the three freezing curves of layer 0..layers (block form only;
    // another layer: FATAL, exit 29) at kFreezingCurveSteps + 1 temperatures
    // T_i = i * kFreezingLimit / kFreezingCurveSteps: the effective saturation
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
    // kFreezingLimit, else the saturation curve.
    void computeUnfrozenFraction(double* unfrozen, const double* temperature, const double* waterContent) const;
    // Change of the unfrozen fraction with temperature [1/K], from the
    // derivative curve: 0 above 0 degC, below kFreezingLimit and while the
    // water stays liquid.
    void computeIceFraction(double* ice, const double* temperature, const double* waterContent) const;
    // Both of the above in one pass (0 and 0 at or below kFreezingLimit); the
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

    // Lower end of the freezing range [degC].
    static constexpr double kFreezingLimit = -10.0;

private:
    // Readers of the block form's keys; failures throw the read failure that
    // parseBlock reports.
    void readLayerCounts(const std::string& blockText);
    void readValueList(const std::string& blockText, const std::string& key, std::vector<double>& target);
    void readGrainSizeDist(const std::string& blockText);
    // Everything the reading derives from the values, computed once: the
    // fillable porosity, and for the block form the scaled thicknesses with
    // their total depth, the layer tables and the conductivity recession.
    void deriveLayerValues();
    void buildLayerTables(int layer);
    // Layer index checked against 0..layers; outside: FATAL, exit 29.
    int checkedLayer(int layer, const char* what) const;
    // Effective saturation Se(psi) = (1 + (alpha * psi)^n)^-m of layer l.
    double effectiveSaturation(std::size_t l, double psi) const;
    // Position on the freezing curves of layer l for temperature T [degC]
    // between kFreezingLimit and 0 and water content theta; below 0 when the
    // freezing-point depression keeps the water liquid.
    double freezingCurvePosition(int l, double T, double theta) const;
    void applyConductivityRecession();

    SoilTypeValues values_;
    double fillablePorosity_ = 0.0;     // (mSB - FCap) * 0.01 [-]
    double totalDepth_ = 0.0;           // sum of the scaled thicknesses of layers 1..layers [m]
    double logKMinFrozenSoil_ = -20.0;  // ln(KMinFrozenSoil)
    SoilLayerTables tables_;
    SoilFreezingCurves curves_;
    DiagnosticsStream* diag_ = nullptr;  // stream of the last parse, for the range checks
};

// Reads "[soil_table]" from the reader's open control file (the intern file)
// and returns the new table of n + 1 entries (free it with deleteSoilTable).
// Uses cursor.findSection, cursor.readValue and cursor.diagnostics() (which
// must be set).
// Failures: 17 no section or no count; 29 an entry cannot be read (also a
// negative count, a soil code given twice, the control file ending before the
// n-th entry or inside a block); 30 entries with different numbers of layers.
SoilEntry* readSoilTable(ControlFileCursor& cursor, int modelVariant);

// Frees a table made by readSoilTable; null is ignored.
void deleteSoilTable(SoilEntry* table);

// Checks the grid at gridIndex ("soil_types"; 0: nothing is done) against the
// table and replaces every code by the position of its entry. Every cell whose
// zone-grid cell (grid-table entry 1) is above nodata must hold a whole number
// that is a code of the table; otherwise FATAL, exit 32.
void checkSoilCodes(PartServices& services, int gridIndex, const SoilEntry* table);

#endif
