// The land-use table "[landuse_table]": one LanduseEntry per land use of the
// "landuse" grid, with its vegetation curves over the year (albedo, surface
// resistances, leaf area index, roughness, cover, root depth), their shift with
// altitude, the phenology method and the scalar parameters of
// evapotranspiration, interception, soil erosion and permafrost.
//
// The table is an array of count + 1 entries: entries 1..n in the order of the
// section, entry 0 carries the count in `code` and the table-wide days on which
// the vegetation-period balances restart and are written. After the code check
// the land-use layer grids hold table positions, so every part reaches an entry
// as table[position].
//
// Two entry forms stand side by side in the section:
//   block form, method "VariableDayCount" or "DynamicPhenology_1".."_4":
//     7 beech { method = DynamicPhenology_1; RootDist = 1; TReduWet = 0.95;
//               HReduDry = 3.45; JulDays = 1, -1, 30, 300, 366; F* = 300; ...
//               Albedo = ...; rsc = ...; LAI = ...; Z0 = ...; VCF = ...;
//               RootDepth = ...; AltDep = ...; }
//   line form: code name albedo, 12 monthly canopy resistances [s/m], 4 fix-point
//     days, 4 LAI, 4 roughness lengths [m], 4 cover fractions, 4 root depths [m]
//     (with model variant 2 followed by RootDist and HReduDry).
//
// A curve is an array over the fix points 0..n; index 0 is the wrap-around copy
// of fix point n (the interval before the first fix point of a year is the one
// after the last fix point of the year before). In the line form the three
// resistances are monthly arrays 0..13 (0 December before, 13 January after).
#ifndef KORVO_CONTROLFILE_LANDUSE_ENTRY_H
#define KORVO_CONTROLFILE_LANDUSE_ENTRY_H

#include <string>
#include <vector>

#include "framework/grids/grid.h"

class ControlFileCursor;
class DiagnosticsStream;

// The curves that can be evaluated for a cell and a day.
enum class LanduseCurve {
    Rsc,             // surface canopy resistance [s/m]
    RsInterception,  // resistance of interception evaporation [s/m]
    RsEvaporation,   // resistance of soil evaporation [s/m]
    Z0,              // roughness length [m]
    LAI,             // leaf area index [m2/m2]
    VCF,             // vegetation cover fraction [-]
    RootDepth,       // root depth [m]
    Albedo,          // albedo [-]
    SrStemDiameter,  // stem diameter (soil erosion)
    SrResidCovrg,    // residue coverage (soil erosion)
};

// Method numbers of `LanduseEntry::method`.
constexpr int kLanduseLineForm = 1;
constexpr int kVariableDayCount = 2;
constexpr int kDynamicPhenology1 = 3;
constexpr int kDynamicPhenology2 = 4;
constexpr int kDynamicPhenology3 = 5;
constexpr int kDynamicPhenology4 = 6;

// Bits of `useInternalParameters`: which start values of the parameter grids
// come from this entry's curves.
constexpr int kInternalZ0 = 128;
constexpr int kInternalRootDepth = 64;
constexpr int kInternalVCF = 32;
constexpr int kInternalLAI = 16;
constexpr int kInternalRsInterception = 8;
constexpr int kInternalRsc = 4;
constexpr int kInternalRsEvaporation = 2;
constexpr int kInternalAlbedo = 1;

// The values of one land use as its entry in "[landuse_table]" gives them
// (the line form filled up to the block form's curves). A plain record: the
// entry fills it while it reads and gives it out only as const afterwards.
struct LanduseValues {
    std::string name;  // second word of the entry
    int method = 0;    // 1 line form, 2 VariableDayCount, 3..6 DynamicPhenology_1.._4
    int fixPointCount = 0;
    int StartVegetationPeriodForBalance = 0;  // fix point opening the balance's vegetation period; 0 none
    int StopVegetationPeriodForBalance = 1000;
    // Day of the year on which the vegetation-period grids restart and on
    // which they are written; in entry 0 of a table the table-wide days.
    int JDVegetationResetForBalance = 1;
    int JDVegetationWriteForBalance = 0;
    int internalParameterMask = 255;
    std::string internalParameterText = "11111111";
    int phenologyMarker = 0;              // fix point standing for the growing-season start (methods 3, 4, 6)
    std::vector<int> JulDays;             // fix-point days 0..n
    std::vector<double> rsc;              // surface canopy resistance [s/m]
    std::vector<double> rs_interception;  // resistance of interception evaporation [s/m]
    std::vector<double> rs_evaporation;   // resistance of soil evaporation [s/m]
    std::vector<double> Albedo;           // [-]
    std::vector<double> LAI;              // leaf area index [m2/m2]
    std::vector<double> Z0;               // roughness length [m]
    std::vector<double> VCF;              // vegetation cover fraction [-]
    std::vector<double> RootDepth;        // [m]
    std::vector<double> AltDep;           // fix-point shift [days per m above 400 m]
    // DynamicPhenology_3: forcing sum reaching each fix point; 0 or less marks a fixed day
    std::vector<double> ForcingThreshold;
    double RootDist = 0.0;
    double HReduDry = 0.0;
    double TReduWet = 0.0;
    double LimitReduWet = 0.0;
    double ETPHamonFactor = 1.0;
    double FStar = 0.0;  // key "F*": forcing sum that starts the growing season
    int JDReset_TStart = 0;
    int DP1_t1_dorm = 0;
    double DP1_T_Bf = 0.0;  // base temperature of the forcing units [degC]
    int DP2_t0_dorm = 0;
    int DP2_t1_dorm = 0;
    double DP2_T_Bc = 0.0;  // base temperature of chilling [degC]
    double DP2_T_Bf = 0.0;  // base temperature of forcing [degC]
    double DP2_Par_a = 0.0;
    double DP2_Par_b = 0.0;
    double DP2_Offset_1 = 0.0;  // lower limit of the chilling units [degC]
    double DP2_Offset_2 = 0.0;  // upper limit of the chilling units [degC]
    int DP4_t0_dorm = 0;
    int DP4_t1_dorm = 0;
    double DP4_T0 = 0.0;  // [degC]
    double DP4_T1 = 0.0;  // [degC]
    double DP4_Par_a = 0.0;
    double DP4_Par_b = 0.0;
    double DP4_T_xylstop = 0.0;  // [degC]
    int DP4_t_xs1 = 0;
    int DP4_SPSLF = 0;
    int maxStartJDforDP1 = 0;  // latest day of the year on which the growing season may start
    double StressFactorDynPhen = 0.0;
    double IntercepCap = -1.0;     // interception capacity per unit LAI [mm]; negative: none given
    std::vector<int> SoilTillage;  // tillage days 0..k, index 0 the last one - 366
    int soilTillageCount = 0;
    int SR_cultivation = 0;  // 1 conserving, 2 nonconserving, 3 other
    std::vector<double> SR_StemDiameter;
    std::vector<double> SR_ResidCovrg;
    double SR_CropDistX = 0.0;
    double SR_CropDistY = 0.0;
    double SR_K_ST = 0.0;
    double SR_C_WR = 0.0;
    std::vector<double> SR_rough_coeff1;  // indices 1..3
    std::vector<double> SR_rough_coeff2;
    std::vector<double> nFactor;  // key "n-factor": permafrost n-factor per fix point
    double nf_freezing = -9999.9;
    double nf_thawing = -9999.9;
};

class LanduseEntry {
public:
    LanduseEntry() = default;
    explicit LanduseEntry(int landuseCode) : code(landuseCode) {}
    // An entry of the given values, as the reading makes it (the fix points
    // placed as read).
    LanduseEntry(int landuseCode, const LanduseValues& values);

    // The values as read.
    const LanduseValues& values() const { return values_; }

    // ---- Reading (landuse_entry.cpp) -------------------------------------------

    // Fills the entry from a block (the text from the code to the closing "}")
    // of the named method. Failures write their entry and throw 29.
    void parseBlock(DiagnosticsStream& log, const std::string& blockText, const std::string& methodName);
    // Fills the entry from a line-form entry. Failures write one entry, throw 29.
    void parseLine(DiagnosticsStream& log, const std::string& line, int modelVariant);

    // ---- Curves (landuse_curves.cpp) -------------------------------------------

    // Value of a curve for the cell (layer 1.., row, column) at a day of the year
    // (1 = 1 January) and an elevation [m a.s.l.]. The fix points move with the
    // altitude, for the dynamic phenology with the cell's phenology start or its
    // forcing sum. Throws 152 (fix point placed outside the year, with an entry)
    // and 153 (a day that is no date, monthly curves of the line form).
    double curveAtDay(LanduseCurve curve, DiagnosticsStream& log, int dayOfYear, double altitude, int layer, int row,
                      int column);
    // The same on a date; the three resistances of the line form interpolate
    // between mid-month values. Throws 150 (a day of the year outside 0..366)
    // and 154 (a month outside 1..12 or a day outside its month, monthly rule).
    double curveOnDate(LanduseCurve curve, DiagnosticsStream& log, int day, int month, int year, double altitude,
                       int layer, int row, int column);

    double getRscAtDay(DiagnosticsStream& log, int d, double z, int layer, int row, int column) {
        return curveAtDay(LanduseCurve::Rsc, log, d, z, layer, row, column);
    }
    double getZ0AtDay(DiagnosticsStream& log, int d, double z, int layer, int row, int column) {
        return curveAtDay(LanduseCurve::Z0, log, d, z, layer, row, column);
    }
    double getLaiAtDay(DiagnosticsStream& log, int d, double z, int layer, int row, int column) {
        return curveAtDay(LanduseCurve::LAI, log, d, z, layer, row, column);
    }
    double getVcfAtDay(DiagnosticsStream& log, int d, double z, int layer, int row, int column) {
        return curveAtDay(LanduseCurve::VCF, log, d, z, layer, row, column);
    }
    double getRootDepthAtDay(DiagnosticsStream& log, int d, double z, int layer, int row, int column) {
        return curveAtDay(LanduseCurve::RootDepth, log, d, z, layer, row, column);
    }
    double getAlbedoAtDay(DiagnosticsStream& log, int d, double z, int layer, int row, int column) {
        return curveAtDay(LanduseCurve::Albedo, log, d, z, layer, row, column);
    }
    double getRscOnDate(DiagnosticsStream& log, int day, int month, int year, double z, int layer, int row,
                        int column) {
        return curveOnDate(LanduseCurve::Rsc, log, day, month, year, z, layer, row, column);
    }
    double getRsInterceptionOnDate(DiagnosticsStream& log, int day, int month, int year, double z, int layer, int row,
                                   int column) {
        return curveOnDate(LanduseCurve::RsInterception, log, day, month, year, z, layer, row, column);
    }
    double getRsEvaporationOnDate(DiagnosticsStream& log, int day, int month, int year, double z, int layer, int row,
                                  int column) {
        return curveOnDate(LanduseCurve::RsEvaporation, log, day, month, year, z, layer, row, column);
    }
    double getLaiOnDate(DiagnosticsStream& log, int day, int month, int year, double z, int layer, int row,
                        int column) {
        return curveOnDate(LanduseCurve::LAI, log, day, month, year, z, layer, row, column);
    }
    double getAlbedoOnDate(DiagnosticsStream& log, int day, int month, int year, double z, int layer, int row,
                           int column) {
        return curveOnDate(LanduseCurve::Albedo, log, day, month, year, z, layer, row, column);
    }

    // Day of the year of a date with the Gregorian February of that year, which
    // it also stores in monthLengths[2]. Throws 150 outside 0..366.
    int computeJulianDay(int day, int month, int year);
    // Places the fix points for a cell (altitude shift, phenology start s or -1)
    // into correctedDays and returns the first fix point 1..n whose corrected day
    // is not before the day (or is negative), n + 1 when there is none.
    int findFixPointInterval(DiagnosticsStream& log, int dayOfYear, double altitude, int phenologyStart);
    // The placement of findFixPointInterval without the search.
    void correctFixPoints(DiagnosticsStream& log, double altitude, int phenologyStart);
    // Start of a run: switches the phenology on for methods 3, 4 and 6 and moves
    // the default phenology start back when the run starts after the latest
    // start day maxStartJDforDP1.
    void preparePhenology(int day, int month, int year);
    // The day of the year when the day opens the vegetation period of the
    // balance, -1 when not, 0 when the entry has no start fix point.
    double getVegetationDayAtDay(DiagnosticsStream& log, int d, double z, int layer, int row, int column);
    double getVegetationDayOnDate(DiagnosticsStream& log, int day, int month, int year, double z, int layer, int row,
                                  int column);
    // The day of the year when the day reaches the stop fix point, -1 when not,
    // 0 when the entry has no stop fix point.
    double getVegetationStopDayAtDay(DiagnosticsStream& log, int d, double z, int layer, int row, int column);
    double getVegetationStopDayOnDate(DiagnosticsStream& log, int day, int month, int year, double z, int layer,
                                      int row, int column);
    // Start values of a cell's "MultipleStartTimes" levels 0..levelCount for a
    // run starting on the date at the elevation [m]: level 0 the forcing
    // threshold already in force, level P the day of fix point P (shifted with
    // altitude) when it is reached without forcing or the start lies on or after
    // it, -1 when it is still to be reached by forcing, nodata beyond n.
    void fillStartTimeLevels(int day, int month, int year, double altitude, double nodataValue, double* levels,
                             int levelCount) const;
    // The distinct sizes of the altitude gradients of the fix points, which
    // with the cell's phenology start decide where the fix points lie: a
    // gradient and its negative shift by the same whole days with the sign
    // turned, and a gradient of 0 shifts by none. `keyed` is false for fix
    // points placed per cell ("MultipleStartTimes"), a gradient that is no
    // number and more than two distinct sizes.
    struct PlacementGradients {
        bool keyed = false;
        int count = 0;
        double sizes[2] = {0.0, 0.0};
    };
    PlacementGradients placementGradients() const;
    // The key of the cell's fix-point placement: cells of one land use whose
    // keys are equal place the fix points on the same days, so every curve
    // gives them the same values on a day. False where the cell places its
    // fix points on its own (gradients not keyed, an altitude that is no
    // number).
    bool placementKey(const PlacementGradients& gradients, double altitude, int layer, int row, int column,
                      unsigned long long& key) const;
    // y1 when x1 == x2, else the straight line through both points at x.
    static double interpolate(double x1, double y1, double x2, double y2, double x);

    // ---- Accessors ---------------------------------------------------------------

    void setFStarGrids(const std::vector<Grid>& grids) { cellGrids_.fStarGrids = grids; }
    void setForcingSumGrids(const std::vector<Grid>& grids) { cellGrids_.forcingSumGrids = grids; }
    void setPhenologyStartGrids(const std::vector<Grid>& grids) { cellGrids_.phenologyStartGrids = grids; }
    void setStartTimeGrids(const std::vector<Stack>& stacks, int levelCount) {
        cellGrids_.startTimeStacks = stacks;
        cellGrids_.startTimeLevelCount = levelCount;
    }
    double getRootDist() const { return values_.RootDist; }
    double getHReduDry() const { return values_.HReduDry; }
    double getTReduWet() const { return values_.TReduWet; }
    double getEtpHamonFactor() const { return values_.ETPHamonFactor; }
    double getLimitReduWet() const { return values_.LimitReduWet; }
    double getIntercepCap() const { return values_.IntercepCap; }
    const char* getName() const { return values_.name.c_str(); }
    int getMethod() const { return values_.method; }
    // Methods whose growing season starts at a phenology marker fix point.
    bool usesPhenologyStart() const {
        return values_.method == kDynamicPhenology1 || values_.method == kDynamicPhenology2 ||
               values_.method == kDynamicPhenology4;
    }
    // Methods whose fix points each cell places itself ("MultipleStartTimes").
    bool hasPerCellFixPoints() const {
        return values_.method == kDynamicPhenology3 || values_.method == kDynamicPhenology4;
    }
    int getDefaultPhenologyStart() const { return state_.defaultPhenologyStart; }
    void setDefaultPhenologyStart(int day) { state_.defaultPhenologyStart = day; }
    const std::vector<double>& getForcingThresholds() const { return values_.ForcingThreshold; }
    double getForcingThreshold(int i) const {
        return values_.method == kDynamicPhenology3 && inFixPoints(i) &&
                       i < static_cast<int>(values_.ForcingThreshold.size())
                   ? values_.ForcingThreshold[i]
                   : -1.0;
    }
    const std::vector<int>& getFixPointDays() const { return values_.JulDays; }
    int getFixPointDay(int i) const {
        return inFixPoints(i) && i < static_cast<int>(values_.JulDays.size()) ? values_.JulDays[i] : -1;
    }
    double getStressFactorDynPhen() const { return values_.StressFactorDynPhen; }
    void getSoilTillage(int& count, const std::vector<int>*& days) const {
        count = values_.soilTillageCount;
        days = &values_.SoilTillage;
    }
    void setPhenologyActive(int flag) { state_.phenologyActive = flag; }
    int isPhenologyActive() const { return state_.phenologyActive; }
    // The phenology switches of the run, which a warm start carries: whether
    // the phenology is active (1) and the default phenology start [day of
    // year].
    std::vector<int*> phenologyRunState() { return {&state_.phenologyActive, &state_.defaultPhenologyStart}; }
    int getPhenologyMarker() const { return values_.phenologyMarker; }
    double getFStar() const { return values_.FStar; }
    int getDp1T1Dorm() const { return values_.DP1_t1_dorm; }
    double getDp1TBf() const { return values_.DP1_T_Bf; }
    int getDp2T1Dorm() const { return values_.DP2_t1_dorm; }
    int getDp2T0Dorm() const { return values_.DP2_t0_dorm; }
    double getDp2BaseTemperature() const { return values_.DP2_T_Bf; }
    double getDp2TBc() const { return values_.DP2_T_Bc; }
    double getDp2ParA() const { return values_.DP2_Par_a; }
    double getDp2ParB() const { return values_.DP2_Par_b; }
    double getDp2Offset1() const { return values_.DP2_Offset_1; }
    double getDp2Offset2() const { return values_.DP2_Offset_2; }
    int getDp4T0Dorm() const { return values_.DP4_t0_dorm; }
    int getDp4T1Dorm() const { return values_.DP4_t1_dorm; }
    double getDp4T0() const { return values_.DP4_T0; }
    double getDp4T1() const { return values_.DP4_T1; }
    double getDp4ParA() const { return values_.DP4_Par_a; }
    double getDp4ParB() const { return values_.DP4_Par_b; }
    double getDp4TXylstop() const { return values_.DP4_T_xylstop; }
    int getDp4TXs1() const { return values_.DP4_t_xs1; }
    int getDp4Spslf() const { return values_.DP4_SPSLF; }
    int getJDResetTStart() const { return values_.JDReset_TStart; }
    int getMaxStartJDforDP1() const { return values_.maxStartJDforDP1; }
    int getFixPointCount() const { return values_.fixPointCount; }
    int getInternalParameterMask() const { return values_.internalParameterMask; }
    std::string getInternalParameterText() const { return values_.internalParameterText; }
    int testInternalParameter(int bits) const { return values_.internalParameterMask & bits; }
    int getStartVegetationPeriodForBalance() const { return values_.StartVegetationPeriodForBalance; }
    int getStopVegetationPeriodForBalance() const { return values_.StopVegetationPeriodForBalance; }
    int getSrCultivation() const { return values_.SR_cultivation; }
    double getSrCropDistX() const { return values_.SR_CropDistX; }
    double getSrCropDistY() const { return values_.SR_CropDistY; }
    double getSrKST() const { return values_.SR_K_ST; }
    double getSrCWR() const { return values_.SR_C_WR; }
    void getSrRoughCoeff1(double& a, double& b, double& c) const {
        roughCoefficients(values_.SR_rough_coeff1, a, b, c);
    }
    // The table-wide balance days that the reading of the table gives entry 0
    // (the first positive day of the entries, else 1 and 365).
    void setJDVegetationResetForBalance(int day) { values_.JDVegetationResetForBalance = day; }
    void setJDVegetationWriteForBalance(int day) { values_.JDVegetationWriteForBalance = day; }
    int getJDVegetationResetForBalance() const { return values_.JDVegetationResetForBalance; }
    int getJDVegetationWriteForBalance() const { return values_.JDVegetationWriteForBalance; }
    double getNfFreezing() const { return values_.nf_freezing; }
    double getNfThawing() const { return values_.nf_thawing; }
    int getCode() const { return code; }

    // ---- What the run changes -------------------------------------------------

    // Fix-point days of the last cell placed (elements 0..n).
    const std::vector<int>& placedFixPointDays() const { return state_.correctedDays; }
    // Days of month 0..12 (0 the December before); February of the year of
    // the last day-of-year computation.
    int monthLength(int month) const { return state_.monthLengths[month]; }

    // Land-use code of the "landuse" grid; in entry 0 of a table the number
    // of entries.
    int code = 0;

private:
    struct CellAddress {
        int layer, row, column;
    };
    bool inFixPoints(int i) const { return i >= 0 && i <= values_.fixPointCount; }
    static void roughCoefficients(const std::vector<double>& v, double& a, double& b, double& c);

    // Reading helpers (landuse_entry.cpp).
    void setBlockDefaults();
    void readBlockItems(DiagnosticsStream& log, const std::string& items);
    void readPhenologyKeys(DiagnosticsStream& log, const std::string& items);
    void readCurves(DiagnosticsStream& log, const std::string& items);
    void readSoilErosionAndPermafrost(DiagnosticsStream& log, const std::string& items);
    void readJulDays(DiagnosticsStream& log, const std::string& items);
    void readSoilTillage(DiagnosticsStream& log, const std::string& items);
    bool readNumber(DiagnosticsStream& log, const std::string& items, const char* key, double& field);
    bool readWhole(DiagnosticsStream& log, const std::string& items, const char* key, int& field);
    // A required number: absent ends the run naming the key.
    void readRequiredNumber(DiagnosticsStream& log, const std::string& items, const char* key, double& field);
    void readPhenologyWhole(DiagnosticsStream& log, const std::string& items, const char* key, int& field);
    void readRow(DiagnosticsStream& log, const std::string& items, const char* key, std::vector<double>& values,
                 int count, bool required, double defaultValue);
    void setLineFormDefaults();

    // Curve helpers (landuse_curves.cpp).
    const std::vector<double>& curveValues(LanduseCurve curve) const;
    const double* cellStartTimes(int layer, int row, int column) const;
    int cellInterval(const double* levels, int dayOfYear) const;
    int cellPhenologyStart(int layer, int row, int column) const;
    int placeFixPoints(DiagnosticsStream& log, int dayOfYear, double altitude, int phenologyStart,
                       const CellAddress* report);
    double monthlyValue(const std::vector<double>& v, int day, int month) const;
    // Places the fix points for the cell and returns the interval d of the day;
    // after the last fix point d = 1 and the day moves back by 366.
    int placedInterval(DiagnosticsStream& log, int& dayOfYear, double altitude, int layer, int row, int column,
                       bool reportCell);
    // Whether correctedDays already holds the placement for this altitude
    // and phenology start: the curves of a cell (and its neighbours at the
    // same altitude) place the same fix points one after another.
    bool placementKept(double altitude, int phenologyStart) const;
    void keepPlacement(double altitude, int phenologyStart);

    // The last placement and everything it was made of.
    struct Placement {
        bool valid = false;
        double altitude = 0.0;
        int phenologyStart = 0;
        int method = 0;
        int phenologyMarker = 0;
        std::vector<int> julDays;
        std::vector<double> altDep;
        std::vector<int> days;  // correctedDays as placed
    };
    Placement placement_;

    // Per-cell grids of the vegetation model that place the fix points of a
    // cell (per layer 1..; none owned), handed over once at set-up.
    struct CellGrids {
        std::vector<Stack> startTimeStacks;  // "MultipleStartTimes": per-cell fix-point days
        int startTimeLevelCount = 0;
        std::vector<Grid> phenologyStartGrids;  // "Pheno_start" [day of year]
        std::vector<Grid> fStarGrids;           // "FStar_ForcingThreshold"
        std::vector<Grid> forcingSumGrids;      // "SumOfForcingUnits"
    };
    // What the run changes: the phenology switches of the run start and the
    // scratch of the last fix-point placement and day-of-year computation.
    struct RunState {
        int defaultPhenologyStart = 0;  // phenology start where a cell has none yet [day of year]
        int phenologyActive = 0;
        std::vector<int> correctedDays;  // fix-point days of the last cell placed
        // Days per month, 0 = December before, 1..12 = January..December.
        int monthLengths[13] = {31, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    };

    LanduseValues values_;
    CellGrids cellGrids_;
    RunState state_;
};

// Reads "[landuse_table]" from the cursor's open control file (the intern
// file) into a new table of count + 1 entries and returns it; release it with
// deleteLanduseTable. The section is required (exit 17); bad entries and a code
// given twice end the run with exit 29. modelVariant 2 reads RootDist and HReduDry in the line form.
LanduseEntry* readLanduseTable(ControlFileCursor& cursor, int modelVariant);
// Destroys a table made by readLanduseTable; a null table is ignored.
void deleteLanduseTable(LanduseEntry* table);

#endif
