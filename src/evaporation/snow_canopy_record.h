// Snow held in a forest canopy, for one cell and time step: the record is
// filled from the cell's grids, passed through the computations and
// discarded. computeSnowInterception splits nothing itself: it takes the
// step's snowfall Sf and rainfall Rf [mm per step], lets the canopy
// intercept snow up to a load that grows with the leaf area, ages and darkens
// that snow, sublimates and melts it, unloads snow and melt water, and turns
// the meteorology above the canopy into that below it. The canopy energy
// balance (solveCanopyTemperature) finds the canopy temperature whose
// emission enters the long-wave radiation below the canopy.
//
// Water of a step: P = Sf + Rf in; Rf (rain and melt water) and Sf (snow)
// reach the ground, Qsub sublimates, and the load changes by the rest.
// Temperatures in [K], radiation in [W/m2], wind in [m/s].
#ifndef KORVO_EVAPORATION_SNOW_CANOPY_RECORD_H
#define KORVO_EVAPORATION_SNOW_CANOPY_RECORD_H

struct SnowCanopyRecord {
    // The air above the canopy in, below it out.
    struct Air {
        double T = 273.16;   // air temperature in; sub-canopy temperature out
        double rho = 1.257;  // air density [kg/m3]
        double cp = 1005.0;  // heat capacity of air [J/(kg K)]
        double Tm = 273.16;  // mean temperature of the last day
        double dTm = 0.0;    // (Tm - 273.16) / 3 within [-2, 2]
        double rh = 90.0;    // relative humidity [%]: air in, sub-canopy out
        double SW = 0.0;     // short-wave above the canopy in, below it out
        double u = 0.0;      // wind above the canopy in, below it out
        double L = 316.0;    // long-wave below the canopy (out)
        double n = 0.0;      // cloudiness 0..1
    };
    // The water of the step [mm per step].
    struct Water {
        double P = 0.0;     // precipitation
        double Sf = 0.0;    // snowfall in; snow reaching the ground out
        double Rf = 0.0;    // rainfall in; liquid water reaching the ground out
        double Ml = 0.0;    // melt leaving as water
        double Ms = 0.0;    // snow unloaded by melt
        double Qsub = 0.0;  // sublimation
    };
    // The canopy and its snow's ageing and melt rates; the same every step.
    struct Canopy {
        double dt = 3600.0;   // step length [s]
        double amin = 0.1;    // albedo of old canopy snow
        double arange = 0.7;  // fresh snow has amin + arange
        double kw = 0.3;      // albedo decay at or above melting [1/d]
        double kc = 0.1;      // below [1/d]
        double LAI = 4.0;     // leaf area index of the canopy
        double h = 10.0;      // canopy height [m]
        double mT = 0.025;    // melt per K and hour [mm]
        double mR = 0.005;    // melt per absorbed W/m2 and hour [mm]
    };
    // The snow on the canopy, carried from step to step.
    struct Snow {
        double a = 0.2;    // albedo of the canopy snow
        double I = 0.0;    // load [mm] (out)
        double I0 = 0.0;   // load of the last step [mm] (in)
        double age = 0.0;  // age of the canopy snow [d]
    };
    // The canopy energy balance.
    struct EnergyBalance {
        double ac = 0.1;      // albedo of the snow-covered canopy
        double as = 0.75;     // albedo of the ground below
        double Ts = 273.16;   // snow surface temperature
        double Tc = 273.16;   // canopy temperature (trial and result)
        double Tco = 273.15;  // canopy temperature of the last step
        double SWa = 0.0;     // short-wave above the canopy
        double Ta = 272.16;   // air temperature, kept by computeSnowInterception
        double rha = 90.0;    // relative humidity of the air, kept likewise
        double ua = 0.0;      // wind above the canopy, kept likewise
        double Rc = -2000.0;  // residual [W/m2] (out)
        double dTc = 0.0;     // canopy minus air temperature [K] (out)
    };

    Air air;
    Water water;
    Canopy canopy;
    Snow snow;
    EnergyBalance energy;

    // One step of the canopy snow; returns true.
    bool computeSnowInterception();
    // Residual of the canopy energy balance at the current Tc [W/m2]; sets
    // air.L to the incoming long-wave radiation above the canopy.
    double computeCanopyEnergyBalance();
    // Tc by bisection between 240 and 350 K (the sub-canopy temperature and
    // Rc = 666 when the residual does not change sign there), then Rc, dTc
    // and the long-wave radiation below the canopy; returns true.
    bool solveCanopyTemperature();
};

// Vapour pressure [hPa] at temperature T [K] and relative humidity rh [%]
// (saturation over water at and above 0 degC, over ice below).
double computeVapourPressure(double T, double rh);
// Long-wave radiation from the sky [W/m2] at T [K], rh [%], precipitation P
// and cloudiness n.
double computeIncomingLongwave(double T, double rh, double P, double n);

#endif
