/*
 * Computes the water and mass steps of one glacier cell on plain numbers and layer arrays, and
 * decides on which step the yearly evaluation runs. The firn functions share one layout: layers
 * from 1 downwards, with layer 0 rewritten as their sum after each change. Only
 * GlacierEvaluationDay keeps state between calls, so it has to see each step once and in order of
 * time.
 */
#include "snow/dynamic_glacier_cell.h"

#include <algorithm>
#include <sstream>

#include "framework/run/calendar.h"

double glacierMelt(bool degreeDay, double DDF, double MF, double I, double A, double D, double warmth, double n) {
    return degreeDay ? D * DDF * warmth / n : (MF / n + I * A) * D * warmth;
}

double initialFirnLayer(double elevation, double firnBase, double deltaPer100m) {
    return std::max(0.0, (elevation - firnBase) / 100.0 * deltaPer100m);
}

double meltFirnLayers(double* layers, int levels, double F, double nodata, double& iceMelt) {
    double taken = 0.0;
    double rest = F;
    double sum = 0.0;
    // The loop goes on after the melt is used up, because the sum needs the deeper layers too.
    // Layers of 30 and 40 mm with F = 50 end as 0 and 20; with F = 100 they give 70 and 30 goes to
    // iceMelt.
    for (int i = 1; i <= levels; ++i) {
        double& layer = layers[i];
        if (layer == nodata) layer = 0.0;
        const double take = std::min(layer, rest);
        layer -= take;
        rest -= take;
        taken += take;
        sum += layer;
    }
    if (rest > 0.0) iceMelt += rest;
    layers[0] = sum;
    return taken;
}

double shiftFirnLayers(double* layers, int levels, double newFirn) {
    // Without firn layers the snow becomes ice at once.
    if (levels < 1) return newFirn;
    const double toIce = layers[levels];
    // Runs from the bottom up so that no layer is overwritten before it is copied: 5, 4, 3 with 10
    // mm of new firn becomes 10, 5, 4 and 3 is returned.
    for (int i = levels; i >= 2; --i) layers[i] = layers[i - 1];
    layers[1] = newFirn;
    double sum = 0.0;
    for (int i = 1; i <= levels; ++i) sum += layers[i];
    layers[0] = sum;
    return toIce;
}

void moveSnowOntoGlacier(double W, double maxPack, SnowParts& free, SnowParts& glacier, double& gmb) {
    const double X = free.total;
    if (!(W > 0.0 && W < 1.0) || !(X > maxPack)) return;
    const double d = X - maxPack;
    const double solidShare = free.solid / X;
    const double liquidShare = free.liquid / X;
    // With W = 0.25 a surplus of 40 mm arrives as 120 mm; over the whole cell both are 30 mm.
    const double received = (1.0 - W) / W * d;
    glacier.total += received;
    glacier.solid += received * solidShare;
    glacier.liquid += received * liquidShare;
    free.total -= d;
    free.solid -= d * solidShare;
    free.liquid -= d * liquidShare;
    gmb += received;
}

bool GlacierEvaluationDay::isEvaluationStep(StepDate date, std::string& missed) {
    missed.clear();
    // A thousandth of an hour of tolerance for shifts given in minutes.
    constexpr double kTolerance = 1e-3;
    const double end = static_cast<double>(utcHours(date)) + shiftHours_;
    const auto startYear = [&](double at) {
        yearStart_ = at;
        since_ = date;
    };
    if (!started_) {
        started_ = true;
        startYear(end - stepHours_);
    }
    // The end of the evaluation day in the stamp's year or a year next to it
    // (a stamp of 1 January 0 h can end 31 December).
    bool evaluate = false;
    for (int y = date.year - 1; y <= date.year + 1 && !evaluate; ++y) {
        const StepDate evaluationDayEnd{y, month_, day_, 24};
        if (!isCalendarDate(evaluationDayEnd)) continue;
        const double dayEnd = static_cast<double>(utcHours(evaluationDayEnd));
        // The step covers the time after its start up to and including its end, so a day end on
        // the border of two steps belongs to the earlier one. The tolerance shifts both limits
        // alike, which keeps it from counting twice.
        evaluate = dayEnd <= end + kTolerance && dayEnd > end - stepHours_ + kTolerance;
    }
    // Evaluations follow each other within 366 days; a longer wait means
    // that a year went by without one.
    constexpr double kLongestYear = 366.0 * 24.0;
    if (!evaluate && end - yearStart_ > kLongestYear + kTolerance) {
        std::ostringstream text;
        text << "WARNING: dynamic glaciers: no step from " << since_.day << "." << since_.month << "." << since_.year
             << " " << since_.hour << " h to " << date.day << "." << date.month << "." << date.year << " " << date.hour
             << " h (time of meteo data) ended the evaluation day " << day_ << "." << month_
             << ". (GMBEvalDay, GMBEvalMonth): the glacier mass balance was not evaluated in this model year";
        missed = text.str();
    }
    // Comes after the text, which still needs the old since_. Starting a new year after a miss as
    // well keeps the warning from repeating at each following step.
    if (evaluate || !missed.empty()) startYear(end);
    return evaluate;
}
