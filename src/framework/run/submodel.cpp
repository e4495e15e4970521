/*
 * Provides what the modules of the model share: reading their switch and time step, the sun's
 * position and the light share of a step, tracer storage with its statistics, and progress lines.
 * The constructor takes over the run settings first, because the section checks, the tracer grids
 * and the solar functions all work from them. In the time loop timeStep stores the date, and
 * daylightFraction reads that date, so it has to come afterwards. Solar results build on each
 * other: declination and equation of time feed the position and sunrise functions, and those feed
 * the light share.
 */
#include "framework/run/submodel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <sstream>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/diagnostics/failure_code.h"
#include "framework/hydrology/tracer_substance.h"
#include "framework/output/zone_statistic.h"
#include "framework/text/section_rows.h"

// The constructor picks these rows by their labels "module switch" and "time step", so a label
// changed here has to change there too.
SectionDefinition moduleLines(const std::string& section) {
    return {section,
            1,
            {
                {"flow control parameter for ", "%d", "module switch", "", AcceptedValues::any(), "",
                 "0 off, 1 on (the snow model: 0 or below off)"},
                {"time interval for ", "%lf", "time step", "min", AcceptedValues::described("above 0 (exit 63)"), "",
                 "time step of the part: 1440 for daily steps, 60 for hourly steps; the time step of the model "
                 "(the interval of the input data) and not shorter than min_to_int_end (exit 63)"},
            }};
}

// Ends in one of three states. Without zone tables the members keep their defaults; without the
// optional section the switch is 0 and the cursor closed; otherwise switch and step are read and
// checked. With a switch other than 0 the cursor stays open behind these two rows, so that reading
// can go on in the same section.
Submodel::Submodel(DiagnosticsStream* diagnostics, const HandOverSettings& settings, const std::string& name,
                   bool sectionRequired)
    : ModelObject(diagnostics, settings.internFileName, settings) {
    // A part built without zone tables takes no settings and reads no section.
    if (!settings.zoneTables.codeToZone) return;

    services.takeHandOver(settings);
    // Entries 1 and 2 of the grid table are fixed places for the zone grid and the elevation
    // model. The pointers are fetched here once, so both grids have to be registered before a
    // module is built.
    zoneGrid = services.run.gridRegistry ? services.run.gridRegistry->entry(1).grid : nullptr;
    elevationModel = services.run.gridRegistry ? services.run.gridRegistry->entry(2).grid : nullptr;
    timeShift = settings.timeShift;
    siteLatitude = settings.latitude;
    siteLongitude = settings.longitude;
    referenceMeridian = settings.referenceMeridian;
    moduleName = name;
    writeEntry(diagnostics, "DEBUG: initializing module ", moduleName);

    // The progress lines come every logInterval steps: 0 steps means nothing.
    if (services.getLogInterval() == 0) {
        failWithEntry(diagnostics, exit_code::kControlFileError,
                      "FATAL: error in control file, the output control (steps between progress lines) is 0 "
                      "for the module ",
                      moduleName, "; it must not be 0");
    }

    cursor.open(controlFileName, "FATAL: error opening ", exit_code::kControlFileOpen);

    headingBuffer = "[" + moduleName + "]";
    if (!cursor.findSection(headingBuffer, sectionRequired)) {
        // Only an optional section gets here: the run goes on without the
        // module, as the control file meant, so no WARNING: the first one of
        // a run is the first sign of trouble.
        writeEntry(diagnostics, "INFO: section ", headingBuffer, " not found in ", controlFileName, "; the module ",
                   moduleName, " stays switched off");
        // With switch 0 timeStep returns at once. The return below also skips stepsPerDay and the
        // model step, which keep their initial values.
        moduleSwitch = 0;
        cursor.close();
        return;
    }

    const SectionDefinition lines = moduleLines(headingBuffer);
    readSectionRows(cursor, {{lines, "module switch", &moduleSwitch}, {lines, "time step", &timeStepMinutes}});

    // stepsPerDay and the daylight share divide by the time step, and
    // getTimeStep hands it on as a 32-bit integer.
    if (!(timeStepMinutes > 0.0) || timeStepMinutes > INT_MAX) {
        failWithEntry(diagnostics, exit_code::kTimeStep, "FATAL: the time step of the module ", moduleName, " is ",
                      timeStepMinutes, " minutes (second value of the section ", headingBuffer,
                      "); it must be greater than 0 and at most ", INT_MAX, " minutes");
    }

    // hourShift is in hours, the step in minutes; the small addend absorbs rounding of the
    // division. A shift of 24 h passes with a step of 1440 minutes (24 > 24.00001 is false) and
    // ends the run with a step of 60 minutes.
    if (services.period.hourShift > timeStepMinutes / 60.0 + 0.00001) {
        failWithEntry(diagnostics, exit_code::kTimeStep, "FATAL: \n-------- error --------\n\nthe time step ",
                      timeStepMinutes, " minutes as given in the section for the module ", moduleName,
                      " \nis shorter than the parameter min_to_int_end with ", services.period.minToIntEnd,
                      " minutes\nfrom the [program_output]-section which gives the shift from \n"
                      "the hour entry of meteo-data to the time step end\n"
                      "this parameter (the 4-th in the section [program_output])\n"
                      "should be set to 0 if the hour markes the end of the time step\n"
                      "e.g. like in \"1984 01 01 24\" for daily time steps -> parameter set to 0\n"
                      "and it should set to the variable $time, if the hour marks the time step start\n"
                      "e.g. like in \"1984 01 01 00\" for daily time steps -> parameter set to 1440 or $time\n"
                      "\n-------- error --------");
    }
    // 1440 minutes give 1 step per day, 60 minutes give 24.
    stepsPerDay = 1440.0 / timeStepMinutes;

    // Without a model step in the hand-over the module's own step takes its place, so the check
    // below passes for this section and later calls of requireModelStep compare other sections
    // with it.
    if (settings.modelStepMinutes > 0) {
        modelStepMinutes_ = static_cast<double>(settings.modelStepMinutes);
        modelStepOrigin_ = settings.modelStepOrigin;
    } else {
        modelStepMinutes_ = timeStepMinutes;
        modelStepOrigin_ = "that of " + headingBuffer;
    }
    // A switched-off part computes nothing with its step; the snow model
    // takes a negative switch as off too.
    const bool on = moduleSwitch > 0 || (moduleSwitch < 0 && moduleName != "snow_model");
    if (on) requireModelStep(headingBuffer, timeStepMinutes);

    if (moduleSwitch == 0) cursor.close();
}

// Compares exactly, without a tolerance: the steps are plain settings, not results of a
// calculation, so 60 and 60.001 are different steps.
void Submodel::requireModelStep(const std::string& section, double minutes) const {
    if (minutes == modelStepMinutes_) return;
    std::ostringstream step;  // every digit of a long step
    // The default of 6 digits would show 1234567 as 1.23457e+06, and two different steps could
    // look the same in the message.
    step.precision(15);
    step << minutes;
    std::ostringstream model;
    model.precision(15);
    model << modelStepMinutes_;
    failWithEntry(diagnostics, exit_code::kTimeStep, "FATAL: the time step of ", section, " is ", step.str(),
                  " minutes; it must be the time step of the model, ", model.str(), " minutes (", modelStepOrigin_,
                  ")");
}

// Runs while services still exists, which freeTracers needs for the grid bounds and for taking the
// grids out of the registry. The qualified name states that no override of a derived class is
// meant, as its part of the object is already gone.
Submodel::~Submodel() { Submodel::freeTracers(); }

int Submodel::getModuleSwitch() { return moduleSwitch; }

// Drops the fraction of a minute: 90.5 becomes 90. The constructor's limit of INT_MAX keeps the
// conversion defined.
int Submodel::getTimeStep() { return static_cast<int>(timeStepMinutes); }

int Submodel::getIntOption() { return intOption; }

void Submodel::setIntOption(int value) { intOption = value; }

// Writes one entry per arming: in state 1 the values are reported and the state becomes 2; the
// next call finds 2, writes nothing and falls back to 0. Nothing more is reported until the state
// is set to 1 again.
void Submodel::reportFpe(int i1, int i2, int i3, int i4, double a1, double a2, double a3, double a4, double a5) {
    if (fpeReportState != 1) {
        fpeReportState = 0;
        return;
    }
    writeEntry(diagnostics, "INFO: fpe in i1: ", i1, ", i2: ", i2, ", i3: ", i3, ", i4: ", i4, "\na1: ", a1,
               " a2: ", a2, " a3: ", a3, " a4: ", a4, " a5: ", a5, " ");
    fpeReportState = 2;
}

// Keeps the month inside the tables that solarDeclination and equationOfTime index with it. The
// day is compared with 31 whatever the month.
void Submodel::requireSolarDate(int day, int month) {
    if (month >= 1 && month <= 12 && day >= 1 && day <= 31) return;
    failWithEntry(diagnostics, exit_code::kTimeStep, "FATAL: no valid date (day ", day, ", month ", month,
                  ") for the solar geometry of the module ", moduleName);
}

// Declination in degrees, from -23.4 at the winter solstice to +23.4 half a year later. For 21
// June n is 21 + 10 + 151 = 182, the cosine is about -1 and the result about +23.4; for 1 January
// n is 11 and the result about -22.98.
double Submodel::solarDeclination(int day, int month) {
    requireSolarDate(day, month);
    // Days since the winter solstice (about 10 days before 1 January).
    int n = day + 10;
    // Adds the lengths of the months before this one. February counts without its leap day, so 29
    // February and 1 March give the same n of 70.
    for (int m = 1; m < month; ++m) n += kMonthLengthWithoutLeapDay[m];
    // 58.09155423 = 365 / (2 pi): one cosine period per year.
    return -23.4 * std::cos(n / 58.09155423);
}

// Equation of time in hours, interpolated between the table values (minutes) for the start of this
// month and of the next. The two weights add up to 1: day 1 takes the month's own value alone, day
// 16 of a month of 31 days takes 16/31 of it and 15/31 of the next. December reads entry 13, so
// the table needs that entry.
double Submodel::equationOfTime(int day, int month) {
    requireSolarDate(day, month);
    const double length = kMonthLengthWithoutLeapDay[month];
    return (length - day + 1) / length * equationOfTimeTable[month] / 60.0 +
           (day - 1) / length * equationOfTimeTable[month + 1] / 60.0;
}

namespace {

// Rounding can carry a cosine built from products a little beyond +-1,
// where the arc cosine has no value.
double clampCosine(double c) { return std::clamp(c, -1.0, 1.0); }

}  // namespace

// Elevation in degrees, negative below the horizon; sunAzimuthElevation gives radians instead.
double Submodel::sunElevation(int day, int month, double latitude, double longitude, double hour) {
    const double e = equationOfTime(day, month);
    const double delta = solarDeclination(day, month);
    const double toRadians = pi / 180.0;
    // Clock time becomes solar time, then 15 degrees per hour from noon. At longitude 10 with the
    // reference meridian 15 the sun is (15 - 10) / 15 = 0.333 h late, so 12:00 on the clock is
    // 11:40 solar time before the equation of time is added.
    const double hourAngle = (12.0 - (hour - (referenceMeridian - longitude) / 15.0 + e)) * 15.0;
    const double s = std::cos(hourAngle * toRadians) * std::cos(latitude * toRadians) * std::cos(delta * toRadians) +
                     std::sin(latitude * toRadians) * std::sin(delta * toRadians);
    return 90.0 - std::acos(clampCosine(s)) * 180.0 / pi;
}

// Both results are in radians; the azimuth runs clockwise from north, with south at pi.
void Submodel::sunAzimuthElevation(int day, int month, double latitude, double longitude, double hour, double& azimuth,
                                   double& elevation) {
    latitude = std::fmod(latitude, 360.0);
    longitude = std::fmod(longitude, 360.0);
    const double e = equationOfTime(day, month);
    const double delta = solarDeclination(day, month);
    // Adding 24 before the remainder keeps a time shortly before midnight positive: -0.333 becomes
    // 23.667. The comparison with 12 at the end relies on this to tell morning from afternoon.
    const double solarTime = std::fmod(hour - (referenceMeridian - longitude) / 15.0 + e + 24.0, 24.0);

    const double phi = latitude * pi / 180.0;
    const double dec = delta * pi / 180.0;
    const double hourAngle = (12.0 - solarTime) / 12.0 * pi;
    const double d = clampCosine(std::cos(phi) * std::cos(dec) * std::cos(hourAngle) + std::sin(phi) * std::sin(dec));
    // Cosine of the azimuth. The divisor is the cosine of the elevation and becomes 0 in the
    // zenith; the range test on f below catches the infinite or NaN result.
    const double f =
        (std::sin(dec) * std::cos(phi) - std::sin(phi) * std::cos(dec) * std::cos(hourAngle)) / std::sqrt(1.0 - d * d);

    elevation = pi * 0.5 - std::acos(d);
    // With the sun in the zenith f has no value: south (pi).
    azimuth = (f > -1.0 && f < 1.0) ? std::acos(f) : 3.14159265359;
    // The arc cosine covers the eastern half alone, so afternoon values are mirrored to the west:
    // 2.2 becomes 4.083.
    if (solarTime > 12.0) azimuth = 6.28318530718 - azimuth;
}

// Scalar product of two unit vectors, each given by its azimuth and its angle from the vertical,
// in radians. With angle2 = 0, a horizontal surface, it is cos(angle1). It turns negative when the
// directions are more than 90 degrees apart, and no limit is applied here.
double Submodel::cosIncidence(double azimuth1, double angle1, double azimuth2, double angle2) {
    return std::sin(angle1) * std::sin(angle2) * std::cos(azimuth2 - azimuth1) + std::cos(angle1) * std::cos(angle2);
}

// Product of the tangents of latitude and declination. Above 1 the sun does not set, below -1 it
// does not rise: at latitude 70 a declination of 23.4 gives 1.19 and one of -23.4 gives -1.19.
double Submodel::polarIndicator(int day, int month, double latitude) {
    const double phi = std::fmod(latitude, 360.0) * pi / 180.0;
    const double dec = solarDeclination(day, month) * pi / 180.0;
    return std::sin(phi) / std::cos(phi) * (std::sin(dec) / std::cos(dec));
}

// Clock hours of sunrise and sunset, which may lie a little outside 0 to 24 through the longitude
// shift; daylightFraction folds them back. The values 24 and 0 stand for polar day and polar night
// alike, so a caller has to ask polarIndicator which one it is.
void Submodel::sunriseSunset(int day, int month, double latitude, double longitude, double& rise, double& set) {
    const double e = equationOfTime(day, month);
    const double x = polarIndicator(day, month, latitude);
    longitude = std::fmod(longitude, 360.0);
    // At latitude 50 with declination 23.4, x is 0.516 and half the night 3.93 h: sunrise at 3.93
    // and sunset at 20.07 before the shifts for longitude and equation of time.
    if (std::fabs(x) <= 1.0) {
        // Half the night [h]: the hour angle of sunrise measured from midnight.
        const double h = x == 0.0 ? 6.0 : std::acos(x) * 12.0 / pi;
        rise = (referenceMeridian - longitude) / 15.0 + h - e;
        set = (referenceMeridian - longitude) / 15.0 + (24.0 - h) - e;
    } else {
        rise = 24.0;
        set = 0.0;
    }
}

// Splits the step into dark hours before sunrise and after sunset and derives the light share. A
// daily step from 0 to 24 h with sunrise 3.93 and sunset 20.07 has 3.93 dark hours on each side, a
// night share of 7.86 / 24 = 0.33 and a daylight share of 0.67.
void Submodel::daylightFraction() {
    sunriseSunset(services.currentDate.day, services.currentDate.month, siteLatitude, siteLongitude, sun.sunrise,
                  sun.sunset);
    const double stepEnd = services.currentDate.hour + services.period.hourShift;
    const double stepHours = timeStepMinutes / 60.0;
    // Of a step longer than a day its last 24 hours are looked at; the divisor of nightShare is
    // limited to 24 h to match.
    const double stepStart = timeStepMinutes > 1440.0 ? stepEnd - 24.0 : stepEnd - stepHours;
    // A sunset at 24.2 becomes 0.2 and then lies before the sunrise, which the second branch below
    // handles. The polar values 24 and 0 both become 0 here, so the polar case is decided by the
    // indicator and not by these times.
    sun.sunrise = std::fmod(sun.sunrise + 24.0, 24.0);
    sun.sunset = std::fmod(sun.sunset + 24.0, 24.0);

    const double x = polarIndicator(services.currentDate.day, services.currentDate.month, siteLatitude);
    if (x > 1.0 || x < -1.0) {
        // Polar day: the whole step is light; polar night: the whole step is dark.
        const bool polarNight = x < -1.0;
        sun.darkBeforeSunrise = 0.0;
        sun.darkAfterSunset = polarNight ? std::min(stepHours, 24.0) : 0.0;
        sun.nightShare = polarNight ? 1.0 : 0.0;
        sun.daylightShare = 1.0 - sun.nightShare;
        sun.isNight = polarNight ? 1 : 0;
        return;
    }

    const double r = sun.sunrise;
    const double s = sun.sunset;
    sun.darkBeforeSunrise = (stepStart <= r && r < stepEnd) ? r - stepStart : 0.0;
    if (s > r) {
        // A step ending in daylight has no dark part after sunset, and one containing the sunset
        // has the rest after it. What neither case catches counts as dark for its whole length:
        // the step from 2 to 3 h with sunrise at 5.25 gets 1 h.
        if (r < stepEnd && stepEnd < s)
            sun.darkAfterSunset = 0.0;
        else if (stepStart < s && s < stepEnd)
            sun.darkAfterSunset = stepEnd - s;
        else
            sun.darkAfterSunset = stepHours;
    } else {
        // Sunset before sunrise on the clock: the light part wraps midnight.
        if (s > stepEnd)
            sun.darkAfterSunset = 0.0;
        else if (s > stepStart)
            sun.darkAfterSunset = stepEnd - s;
        else if (r <= stepEnd)
            sun.darkAfterSunset = 0.0;
        else
            sun.darkAfterSunset = stepHours;
    }

    sun.nightShare = (sun.darkBeforeSunrise + sun.darkAfterSunset) / (std::min(1440.0, timeStepMinutes) / 60.0);
    if (sun.nightShare > 1.0) sun.nightShare -= 1.0;
    // Less than 5 % light counts as none: a share of 0.97 becomes 1, so daylightShare is 0 and
    // isNight is set.
    if (sun.nightShare > 0.95) sun.nightShare = 1.0;
    sun.daylightShare = 1.0 - sun.nightShare;
    sun.isNight = sun.daylightShare < 0.05 ? 1 : 0;
}

// Replaces all tracers of the module; a count of 0 or less leaves none. Specs and records are
// counted from 1, hence the extra record 0. The caller's array is kept by pointer and initTracer
// writes decayPerStep into it, so it has to live as long as the tracers are used.
void Submodel::initTracers(int count, TracerSpec* tracers, StatisticFileRecord* statisticRecords, int recordCount) {
    throwFailureCode(diagnostics, [&] {
        // The statistics of earlier records read through them: release those first.
        Submodel::freeTracers();
        tracerSet.records.clear();
        tracerSet.count = count;
        if (count <= 0) return;
        tracerSet.specs = tracers;
        tracerSet.records.resize(static_cast<std::size_t>(count) + 1);
        for (int i = 1; i <= count; ++i)
            initTracer(i, tracers[i], tracerSet.records[static_cast<std::size_t>(i)], statisticRecords, recordCount);
    });
}

void Submodel::initTracer(int i, TracerSpec& tracer, TracerRecord& record, StatisticFileRecord* statisticRecords,
                          int recordCount) {
    // The constant is -1 / ln 2. With a half time of 1 day and a step of 1440 minutes the exponent
    // is -0.693 and half of the tracer is left.
    if (tracer.radioactive == 1) {
        // Share left after one step: 0.5 ^ (step [d] / half time [d]); a half
        // time of 0 leaves nothing.
        tracer.decayPerStep = tracer.half_time > 0.0
                                  ? std::exp(timeStepMinutes / 60.0 / 24.0 / (tracer.half_time * -1.442695041111))
                                  : 0.0;
    }

    // Each tracer gets a zone table of its own with entries 0 to zoneCount. Code and area fraction
    // are copied; the remaining fields start from their defaults instead of the values in the
    // shared table.
    record.zoneTableCopy.assign(static_cast<std::size_t>(std::max(services.run.zoneTables.zoneCount, 0)) + 1,
                                ZoneRecord{});
    for (int k = 0; services.run.zoneTables.zoneTable && k <= services.run.zoneTables.zoneCount; ++k) {
        record.zoneTableCopy[static_cast<std::size_t>(k)].code = services.run.zoneTables.zoneTable[k].code;
        record.zoneTableCopy[static_cast<std::size_t>(k)].areaFraction =
            services.run.zoneTables.zoneTable[k].areaFraction;
    }
    // <path><3 characters of the tracer><5 of the module>.<extension of 3>
    const std::string fileStem = tracer.path + tracer.name.substr(0, 3) + moduleName.substr(0, 5) + ".";
    // Path "out/", tracer "tritium", module "soil_model" and extension "stat" give
    // "out/trisoil_.sta". Tracers with the same path and extensions therefore need names that
    // differ in the first three characters.
    record.statisticFileName = fileStem + tracer.statext.substr(0, 3);
    record.gridFileName = fileStem + tracer.gridext.substr(0, 3);

    // The statistic gets this pointer into the copy, so the copy must not be resized while the
    // statistic exists.
    record.zoneTable = record.zoneTableCopy.data();
    record.tracerStatistic = new ZoneStatistic(
        diagnostics, services.run.zoneTables.relCellArea, services.run.nrows, services.run.ncols, record.zoneTable,
        services.run.zoneTables.zoneCount, tracer.statcode, 99, record.statisticFileName,
        services.run.output.DefaultOutputDirectory, services.run.output.listCount, services.run.output.list);
    record.tracerStatistic->writeHeader(
        "tracer concentration for tracer " + std::to_string(i) + " (" + tracer.name + ") ", moduleName,
        statisticRecords, recordCount);

    const int storageIndex = services.run.gridRegistry->firstFree();
    if (storageIndex >= kGridTableLimit) {
        failWithEntry(diagnostics, exit_code::kGridTableFull,
                      "FATAL: no free grid left. Please contact the author to set the number of available "
                      "grids to a larger value ",
                      kGridTableLimit);
    }
    const std::string storageName = "concstor_tracer_" + std::to_string(i) + "_" + moduleName;
    if (readGridParameter == 1) {
        // Initial concentrations from the tracer's grid file.
        GridReadOptions options = GridReadOptions::newGrid();
        options.fill = HoleFill::Nearest;
        options.verbose = true;
        options.reportFill = true;
        services.readGrid(record.gridFileName, record.storageGrid, options);
    } else {
        // Rows and columns count from 1. The loop below fills the instance's own rows; without a
        // zone grid every cell of them gets 0.
        record.storageGrid = matrix(1, services.run.nrows, 1, services.run.ncols, services.run.nrows);
        // Nothing stored yet: 0 in the catchment, nodata outside.
        for (int row = services.run.firstRow; row <= services.run.lastRow; ++row)
            for (int column = 1; column <= services.run.ncols; ++column)
                record.storageGrid[row][column] =
                    zoneGrid && zoneGrid[row] && zoneGrid[row][column] == services.run.nodata ? services.run.nodata
                                                                                              : 0.0;
    }
    // Has to be registered before firstFree is asked again for the flux grid, or both grids would
    // be given the same entry.
    services.registerGrid(storageIndex, record.gridFileName, record.storageGrid, nullptr, 0, storageName,
                          tracer.gridcode, 1, services.run.nrows);
    record.storageGridIndex = storageIndex;

    // The entry after the storage grid when it is free (as it is without
    // gaps in the table), else the next free one: an entry in use is never
    // overwritten.
    const int fluxIndex = services.run.gridRegistry->firstFree();
    record.fluxGrid = matrix(1, services.run.nrows, 1, services.run.ncols, services.run.nrows);
    services.registerGrid(fluxIndex, record.gridFileName, record.fluxGrid, nullptr, 0,
                          "concflux_tracer_" + std::to_string(i) + "_" + moduleName, 0, 1, services.run.nrows);
    record.fluxGridIndex = fluxIndex;
}

double Submodel::multiply(double a, double b) { return a * b; }

// Mean of a and b with the weights c and d: 10 and 20 with weights 1 and 3 give 70 / 4 = 17.5.
// Weights that add up to 0 give 0 instead of a division by 0.
double Submodel::weightedMean(double a, double b, double c, double d) {
    if (c + d == 0.0) return 0.0;
    return (a * c + b * d) / (c + d);
}

// a = 6, b = 3 and c = 1 give 18 / 2 = 9; equal b and c give 0, as the quotient has no value
// there.
double Submodel::scaleByDifference(double a, double b, double c) {
    if (b == c) return 0.0;
    return a * b / (b - c);
}

// Empties the records but leaves them in the set. Grids become null and indices 0, so a later
// call, such as the destructor's, does not unregister an entry that may by then belong to another
// grid.
void Submodel::freeTracers() {
    auto release = [&](Grid& grid, int& index) {
        // The bounds have to be those the grid was allocated with, so nrows and ncols must not
        // change while tracers exist.
        freeMatrix(grid, 1, services.run.nrows, 1, services.run.ncols);
        grid = nullptr;
        if (index > 0) services.unregisterGrid(index);
        index = 0;
    };
    for (TracerRecord& record : tracerSet.records) {
        release(record.storageGrid, record.storageGridIndex);
        release(record.fluxGrid, record.fluxGridIndex);
        // Its destructor appends the rows it still holds.
        delete record.tracerStatistic;
        // The zone table copy is cleared further down, after the delete, because the statistic
        // works through a pointer into it.
        record.tracerStatistic = nullptr;
        record.gridFileName.clear();
        record.statisticFileName.clear();
        record.zoneTable = nullptr;
        record.zoneTableCopy.clear();
    }
}

// Ranks the zones of the registered grid "zonegrid_soilmodel", whichever module calls it.
// moduleZoneGrid becomes a second pointer to the registry's grid, not a copy, so the caller must
// not free it.
void Submodel::rankModuleZones(Grid& moduleZoneGrid, ZoneRanking& ranking) {
    const GridTableEntry& entry = services.run.gridRegistry->entry(services.requireGrid("zonegrid_soilmodel"));
    moduleZoneGrid = entry.grid;
    ZoneGridSource source;
    source.cells = entry.grid;
    source.nrows = services.run.nrows;
    source.ncols = services.run.ncols;
    source.nodata = services.run.nodata;
    source.relativeCellArea = services.run.zoneTables.relCellArea;
    source.cellSize = services.run.cellsize;
    source.columnRange = services.run.zoneTables.rowRange;
    source.fileName = entry.fileName;
    source.moduleName = moduleName;
    ranking = rankZoneGrid(diagnostics, source, ZoneRankingStyle::SubmodelZones);
}

// A switched-off module keeps its old date. A negative switch is not 0 and passes, so a module
// that takes it as off has to test for it itself.
void Submodel::timeStep(StepDate date) {
    if (moduleSwitch == 0) return;
    services.currentDate = date;
    writeProgressLine(moduleName, date);
}

void Submodel::writeProgressLine(const std::string& label, StepDate date) {
    if (services.progressLineDue(date) && diagnostics) {
        diagnostics->setWidth(20);
        writeEntry(diagnostics, label, " ", date.day, ".", date.month, ".", date.year, " ", date.hour, ". h ",
                   "(time of meteo data)");
    }
}
