// Per-cell pieces of the dynamic glacier model: the initial firn, the melt of
// the firn layers, the yearly shift of snow into firn and firn into ice, the
// move of surplus snow onto the glacier part of a cell and the step on which
// the glacier mass balance is evaluated. Depths [mm] of the glacier part are
// over the glacierized fraction W of the cell, those of the glacier-free part
// over 1 - W.
#ifndef KORVO_SNOW_DYNAMIC_GLACIER_CELL_H
#define KORVO_SNOW_DYNAMIC_GLACIER_CELL_H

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

// The step that ends a day: its hour plus hourShift [h] (the time from the
// stamp to the end of the step) reaches 24, for daily steps stamped at hour
// 0 or 24 and hourly steps stamped 0..23 or 1..24 alike.
bool endsTheDay(int hour, double hourShift);

#endif
