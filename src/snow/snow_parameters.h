// The parameters of the snow model: what "[snow_model]", "[ice_firn]" and
// "[permafrost]" declare (snow_definitions.h) and the seasonal factors the
// set-up derives from them, fixed once the set-up has read them and handed
// out read-only; nothing in the run changes them.
#ifndef KORVO_SNOW_SNOW_PARAMETERS_H
#define KORVO_SNOW_SNOW_PARAMETERS_H

#include "snow/snow_cell.h"

// A seasonal factor: mean + amplitude sin((d - 80) 2 pi / 365), built from
// its minimum and maximum.
struct SeasonalFactor {
    double mean = 0.0, amplitude = 0.0;
    static SeasonalFactor between(double minimum, double maximum) {
        return {minimum + (maximum - minimum) * 0.5, (maximum - minimum) * 0.5};
    }
};

// "[ice_firn]": static glaciers (methods 1 and 2), with lines 23 to 53 for
// the dynamic glaciers (methods 11 to 13).
struct GlacierParameters {
    int method = 0;                                     // 0: no glaciers
    double DDFice = 0.0, DDFfirn = 0.0, DDFsnow = 0.0;  // degree-day factors [mm/(K day)]
    double MF = 0.0;                                    // melt factor of the radiation methods [mm/(K day)]
    double Aice_min = 0.0, Aice_max = 0.0, Asnow_min = 0.0, Asnow_max = 0.0;  // radiation factors [-]
    double kice_els = 0.0, kfirn_els = 0.0, ksnow_els = 0.0;  // storage constants of the outflow storages [steps]
    double Qice_els = 0.0, Qfirn_els = 0.0, Qsnow_els = 0.0;  // outflows at a cold start [mm/step]
    double debrisFactor = 1.0;                                // scales "debris_on_glaciers" [-]
    SeasonalFactor iceRadiation, snowRadiation;               // of Aice_min..max and Asnow_min..max

    // Dynamic glaciers.
    int readCode = 0;                               // 1: the glacier state grids are read from files
    int firnLevels = 0;                             // layers of the firn stack (those of the file when it is read)
    double firnBase = 0.0, deltaFirnPer100m = 0.0;  // [m], [mm per 100 m]
    int GMBEvalDay = 0, GMBEvalMonth = 0;           // the day of the yearly mass-balance evaluation
    double VAscaling = 0.0, VAexponent = 0.0;       // volume = VAscaling area^VAexponent [km2 m], [km2]
    int numElevBands = 0, extraWeightFactorBand0 = 0;
    double maxSnowPackToCreateGlacier = 1000.0;  // [mm]
    double relSizeNewGlacier = 0.25;             // glacierized fraction of a new glacier cell [1/1]

    bool on() const { return method != 0; }
    bool dynamic() const { return method > 10; }
    // Degree-day melt (methods 1 and 11) rather than melt with radiation.
    bool degreeDay() const { return method == 1 || method == 11; }
};

// "[permafrost]".
struct PermafrostParameters {
    bool on = false;  // "ThawCoeffPermaFrost" and "PermafrostThawDepth" registered
    int method = 0;
    double minSnowAgeRefreeze = 0.0;  // snow cover that refreezes the ground [days]
    double maxSweSnowFree = 0.0;      // snow storage still counted as snow free [mm]
    double reducedKsat = 0.0;         // [m/s] (read, used by no part)
};

struct SnowParameters {
    // "[snow_model]" and the extra block of the methods above 4. What the cell
    // kernel takes (method, transzone, T0R, T0, CRFR, C0 to C2, LWINcorr,
    // LWOUTcorr, EnBalScaling) is read straight into `cell`, together with the
    // time step; T0R is raised to T0 where it was below it.
    SnowCellParameters cell;
    double CWH = 0.0, z0 = 0.0;
    double RMFMIN = 0.0, RMFMAX = 0.0, ALBsnow_min = 0.0, ALBsnow_max = 0.0;
    double maxDepositionSlope = 55.0, maxDepositionFactor = 1.0, minSlideSlope = 30.0, slideMassFrac = 0.01;
    int storageReadCode = 0;    // "readgrid": 1 reads the state grids from their files
    SeasonalFactor meltFactor;  // radiation melt factor of RMFMIN..RMFMAX

    GlacierParameters glacier;
    PermafrostParameters permafrost;

    int method() const { return cell.method; }
    bool energyBalance() const { return isEnergyBalanceMethod(cell.method); }
    bool slides() const { return isSlideMethod(cell.method); }
};

#endif
