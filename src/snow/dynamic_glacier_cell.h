// Per-cell pieces of the glacier model: the melt of snow, firn and ice on a
// glacier; of dynamic glaciers the initial firn, the melt of
// the firn layers, the yearly shift of snow into firn and firn into ice, the
// move of surplus snow onto the glacier part of a cell and the step on which
// the glacier mass balance is evaluated. Depths [mm] of the glacier part are
// over the glacierized fraction W of the cell, those of the glacier-free part
// over 1 - W.
#ifndef KORVO_SNOW_DYNAMIC_GLACIER_CELL_H
#define KORVO_SNOW_DYNAMIC_GLACIER_CELL_H

#include <string>

#include "framework/run/calendar.h"

// Melt [mm/step] of snow, firn or ice on a glacier at warmth = T - T0 [K]:
// by degree days D x DDF x warmth / n, or with the radiation I and its
// seasonal factor A of the date (MF / n + I x A) x D x warmth; DDF and MF
// [mm/(K day)], n steps per day, D the debris factor of ice (1 for snow and
// firn). The caller melts only above T0.
double glacierMelt(bool degreeDay, double DDF, double MF, double I, double A, double D, double warmth, double n);

// Firn water equivalent of one firn layer at the start [mm]: deltaPer100m
// [mm per 100 m] for every 100 m above firnBase [m], 0 below.
double initialFirnLayer(double elevation, double firnBase, double deltaPer100m);

// Takes the firn melt F [mm] from layers 1..levels (layer 1 first; nodata
// layers count as empty) and sets layer 0 to their sum. When the firn runs
// out, only what was there is firn melt and the rest is added to iceMelt.
// Returns the firn melt taken.
double meltFirnLayers(double* layers, int levels, double F, double nodata, double& iceMelt);

// The yearly shift: every layer moves one down, layer 1 takes newFirn [mm]
// (the snow of the glacier part), layer 0 the sum. Returns what left the
// last layer: it became ice.
double shiftFirnLayers(double* layers, int levels, double newFirn);

// Snow storage of one part of a cell [mm].
struct SnowParts {
    double solid = 0.0, liquid = 0.0, total = 0.0;
};

// Snow above maxPack [mm] on the glacier-free part of a cell with the
// glacierized fraction W (0 < W < 1) moves onto the glacier part: the free
// part keeps maxPack, the glacier part receives (1 - W) / W x the surplus (the
// same water as a depth over the smaller part), which is added to the glacier
// mass balance gmb [mm over the glacier part]. Solid and liquid keep their
// shares.
void moveSnowOntoGlacier(double W, double maxPack, SnowParts& free, SnowParts& glacier, double& gmb);

// The yearly evaluation of the glacier mass balance runs on the step whose
// interval holds the end of the evaluation day (day.month, 24 h). A step
// stamped at `hour` of a date ends `shiftHours` (min_to_int_end / 60) later
// and lasts `stepHours`; deciding on the end time makes exactly one step of
// every year the evaluation step, whatever the stamping: daily steps stamped
// 0 h with a shift of 24 h (the evaluation day's own stamp) or of 0 h (the
// next day's stamp), hourly steps stamped 0..23 or 1..24, and any other
// step that divides the day. An evaluation day that the year does not hold
// (29 February of a common year, 31 September) is never reached.
class GlacierEvaluationDay {
public:
    GlacierEvaluationDay(int day, int month, double stepHours, double shiftHours)
        : day_(day), month_(month), stepHours_(stepHours), shiftHours_(shiftHours) {}

    // Whether the step stamped hour/day.month.year ends the evaluation day.
    // Also follows the model year: when a year has passed since the start
    // of the first step, or since the last evaluation, without one, `missed`
    // receives the text of a WARNING entry (else it is emptied) and the next
    // model year starts with this step.
    bool isEvaluationStep(StepDate date, std::string& missed);

private:
    int day_, month_;
    double stepHours_, shiftHours_;
    // Start of the model year [h since 1970, UTC] and its date as stamped
    // (the stamp of the step that began it, or of the last evaluation).
    bool started_ = false;
    double yearStart_ = 0.0;
    StepDate since_;
};

#endif
