// Base of every submodel that the application steps once per time step
// (evapotranspiration, snow, interception, soil, routing, radiation
// correction, regional superposition, special output, data assimilation).
//
// It reads the module's own control-file section, whose first two values are
// the module switch and the module's time step [min], checks that time step
// against min_to_int_end, writes the progress line of each step, provides the
// solar geometry of the catchment site, the tracer concentration grids of a
// submodel and the ranking of a submodel's own zone grid.
#ifndef KORVO_FRAMEWORK_SUBMODEL_H
#define KORVO_FRAMEWORK_SUBMODEL_H

#include <string>
#include <vector>

#include "framework/diagnostics/exit_codes.h"
#include "framework/output/statistic_file_record.h"
#include "framework/output/zone_ranking.h"
#include "framework/run/calendar.h"
#include "framework/run/model_object.h"

struct TracerSpec;
class ZoneStatistic;

// Per-tracer bookkeeping of a submodel (elements 1..count of
// Submodel::tracerSet.records).
struct TracerRecord {
    // Zone table of the tracer statistic, records 0..zoneCount: per zone 0, 0,
    // the zone code, the area fraction, 0.
    std::vector<ZoneRecord> zoneTableCopy;
    ZoneRecord* zoneTable = nullptr;           // zoneTableCopy.data(): the statistic reads through it
    ZoneStatistic* tracerStatistic = nullptr;  // owned
    std::string statisticFileName;
    std::string gridFileName;    // storage grid: read from and written to
    int storageGridIndex = 0;    // grid-table index of "concstor_tracer_<i>_<module>"
    int fluxGridIndex = 0;       // "concflux_tracer_<i>_<module>": the next free entry, normally storageGridIndex + 1
    Grid storageGrid = nullptr;  // owned: concentration in the module's storage
    Grid fluxGrid = nullptr;     // owned: concentration in the module's outflow
    Grid inputGrid = nullptr;    // input concentration bound by the submodel; not owned
};

// The tracers of a submodel.
struct TracerSet {
    int count = 0;
    TracerSpec* specs = nullptr;        // from element 1; not owned
    std::vector<TracerRecord> records;  // elements 1..count
};

// The sun over the catchment site in the current step.
struct SunPosition {
    double azimuth = 0.0;            // [rad] clockwise from north
    double elevation = 0.0;          // [rad]
    double zenith = 0.0;             // [rad]
    double daylightShare = 0.0;      // share of the step in daylight
    double nightShare = 0.0;         // 1 - daylightShare
    double darkBeforeSunrise = 0.0;  // [h] of the step before sunrise
    double darkAfterSunset = 0.0;    // [h] of the step after sunset
    int isNight = 0;                 // 1 when daylightShare < 0.05
    double sunrise = 0.0;            // [h]
    double sunset = 0.0;             // [h]
};

struct SectionDefinition;

// The declared first two lines of a submodel section (`section` its name in
// brackets): the module switch and the time step.
SectionDefinition moduleLines(const std::string& section);

class Submodel : public ModelObject {
public:
    // Takes the settings handed to every submodel, then reads the switch and
    // the time step from the section "[<name>]" of the intern file
    // settings.internFileName. Without a code-to-zone map nothing is stored
    // and no section is read. A missing section ends the run (exit 17) when
    // `sectionRequired`, otherwise the module stays switched off (INFO
    // entry). When the switch is not 0 the control file stays open at the
    // line after the time step for the derived constructor, which closes it;
    // otherwise it is closed here. Failures are thrown as integers:
    // 28 open, 17 section/value/output control 0, 63 time step not above 0
    // or shorter than min_to_int_end, 11 close.
    Submodel(DiagnosticsStream* diagnostics, const HandOverSettings& settings, const std::string& name,
             bool sectionRequired);
    // Releases the tracer data that freeTracers has not released yet.
    ~Submodel() override;

    // Virtual operations in their fixed order (after those of ModelObject).

    virtual int getModuleSwitch();
    // The time step [min] truncated toward zero.
    virtual int getTimeStep();
    virtual int getIntOption();
    virtual void setIntOption(int value);
    // Writes an INFO entry only while fpeReportState is 1 (then 2); otherwise
    // clears the state.
    virtual void reportFpe(int i1, int i2, int i3, int i4, double a1, double a2, double a3, double a4, double a5);
    // Declination of the sun [deg] (February counted with 28 days).
    virtual double solarDeclination(int day, int month);
    // Equation of time [h]: linear between the values of the first days of
    // this and the next month.
    virtual double equationOfTime(int day, int month);
    // Sun elevation [deg], negative below the horizon; hour in clock hours of
    // the reference meridian.
    virtual double sunElevation(int day, int month, double latitude, double longitude, double hour);
    // Sun azimuth (clockwise from north) and elevation [rad].
    virtual void sunAzimuthElevation(int day, int month, double latitude, double longitude, double hour,
                                     double& azimuth, double& elevation);
    // Cosine of the angle between two directions given by azimuth and angle
    // from the vertical [rad], e.g. a slope's aspect and slope angle and the
    // sun's azimuth and zenith angle.
    virtual double cosIncidence(double azimuth1, double angle1, double azimuth2, double angle2);
    // Sunrise and sunset [h] in clock hours of the reference meridian, which
    // may lie outside [0, 24); 24 and 0 when the sun neither rises nor sets.
    virtual void sunriseSunset(int day, int month, double latitude, double longitude, double& sunrise, double& sunset);
    // Daylight share of the step that ends at currentDate.hour + period.hourShift,
    // from the date stored by timeStep: sets in `sun` sunrise, sunset (both in
    // [0, 24)), darkBeforeSunrise, darkAfterSunset, nightShare, daylightShare
    // and isNight. Polar night gives daylight share 0, polar day 1.
    virtual void daylightFraction();
    // Concentration grids "concstor_tracer_<i>_<module>" (storage) and
    // "concflux_tracer_<i>_<module>" (outflow), statistics and decay factors
    // of `count` tracers (descriptions from element 1). A failure is thrown:
    // its code (12 grid table full, 1 and 81 allocation, 103 other).
    virtual void initTracers(int count, TracerSpec* tracers, StatisticFileRecord* statisticRecords, int recordCount);
    virtual double multiply(double a, double b);
    // (a c + b d) / (c + d); 0 when c + d is 0.
    virtual double weightedMean(double a, double b, double c, double d);
    // a b / (b - c); 0 when b equals c.
    virtual double scaleByDifference(double a, double b, double c);
    // Frees and unregisters what initTracers built; a second call does nothing.
    virtual void freeTracers();
    // The step entry: stores the date and writes the progress line (nothing
    // while the module is switched off).
    virtual void timeStep(StepDate date);

    // Refuses a time step [min] of `section` other than the model's (exit
    // 63, naming the section, its step and the model's): a part that
    // computes with another step than the one the dates advance by turns
    // rates per step into wrong amounts. Without a known model step the
    // submodel's own step stands in (a line of its section must match it).
    void requireModelStep(const std::string& section, double minutes) const;

    // Ranks the submodel's own zone grid, the registered grid
    // "zonegrid_soilmodel" (missing: exit 33): `moduleZoneGrid` receives
    // that grid, `ranking` its zone table, code map, zone count and largest
    // code. Failures as rankZoneGrid (exits 3, 4, 7).
    void rankModuleZones(Grid& moduleZoneGrid, ZoneRanking& ranking);
    // The progress line "<label> d.m.y h. h (time of meteo data)" of a step
    // every logInterval steps (the step entry writes it with the module name).
    void writeProgressLine(const std::string& label, StepDate date);

    // Constants of the solar geometry.
    static constexpr double pi = 3.141592653;
    static constexpr double degreesPerRadian = 57.29577952383886;
    // Equation of time [min] on the first day of month 1..12, element 13 the
    // next January; element 0 is not used.
    static constexpr double equationOfTimeTable[14] = {11.3, -3.2, -13.6, -12.6, -4.2, 2.8,  2.5,
                                                       -3.5, -6.3, -0.3,  10.0,  16.4, 11.3, -3.2};

    // Fields.
    TracerSet tracerSet;
    int moduleSwitch = 0;       // 0: the module is off
    int readGridParameter = 0;  // 1: initial storage grids are read from files
    int fpeReportState = 0;
    double timeStepMinutes = 0.0;    // [min]
    double stepsPerDay = 0.0;        // 1440 / timeStepMinutes
    SunPosition sun;                 // set by daylightFraction and the parts that place the sun
    double siteLatitude = 0.0;       // [deg]
    double siteLongitude = 0.0;      // [deg]
    double referenceMeridian = 0.0;  // [deg] of the clock time
    Grid zoneGrid = nullptr;         // grid of grid-table entry 1
    double timeShift = 0.0;          // data time to local time [h]
    // The elevation model [m], the grid of grid-table entry 2 (the first
    // step of the run, which the submodels count from, is period.start).
    Grid elevationModel = nullptr;

private:
    int intOption = 1;
    double modelStepMinutes_ = 0.0;  // [min] see requireModelStep
    std::string modelStepOrigin_;

    // tan(latitude) x tan(declination): above 1 the sun does not set that
    // day, below -1 it does not rise.
    double polarIndicator(int day, int month, double latitude);
    // FATAL entry and exit_code::kTimeStep unless 1 <= month <= 12 and 1 <= day <= 31.
    void requireSolarDate(int day, int month);
    // Builds the record of tracer i (1-based); throws the failure code.
    void initTracer(int i, TracerSpec& tracer, TracerRecord& record, StatisticFileRecord* statisticRecords,
                    int recordCount);
};

#endif
