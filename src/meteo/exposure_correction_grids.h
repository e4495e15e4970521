// Every grid the exposure correction reads or writes besides its state
// (exposure_correction_state.h: "Shadow", written), looked up once by name in
// the grid table during the set-up (never inside the step). "read": the
// correction only reads it; "written": it changes the cells. Its own grids
// it allocates, registers and at the end unregisters and frees.
#ifndef KORVO_METEO_EXPOSURE_CORRECTION_GRIDS_H
#define KORVO_METEO_EXPOSURE_CORRECTION_GRIDS_H

#include "framework/grids/grid.h"

class PartServices;

// A grid the correction registered: rows as registered, nodata outside the
// catchment; its grid-table index (0: not registered).
struct ExposureOwnGrid {
    Grid grid = nullptr;
    int index = 0;

    double* operator[](int row) const { return grid[row]; }
    explicit operator bool() const { return grid != nullptr; }
};

struct ExposureCorrectionGrids {
    // Looks up the grids read: "MPIRegions" always; the temperature where
    // it is read (`readsTemperature`: the temperature correction, the night
    // copy), since a grid looked up by name counts as read by the model;
    // with the correction switched on the slope grids and "[elevation_model]"
    // (missing: FATAL entry and exit as PartServices::requireGrid) and the
    // sunshine duration.
    void lookUp(PartServices& services, bool switchedOn, bool readsTemperature);

    // Read.
    Grid mpiRegions = nullptr;        // "MPIRegions": the cells of this process, optional
    Grid temperature = nullptr;       // "temperature", else "temperature_14", else none [degC]
    Grid sunshineDuration = nullptr;  // "sunshine_duration": relative sunshine duration [-], optional
    Grid slopeAngle = nullptr;        // "slope_angle" [deg]
    Grid slopeAspect = nullptr;       // "slope_aspect" [deg] clockwise from north; set-up only
    // "[elevation_model]" [m] is read through the part's elevation model by
    // the terrain shading.

    // Written.
    // "radiation_correction": ratio of the slope to the flat radiation of the
    // step [-] (0 when the step has no sun); handed to the evapotranspiration
    // and snow models, held between recomputes.
    ExposureOwnGrid correction;
    // "Ieff_max": clear-sky direct radiation on the cell's surface, summed
    // over the step [Wh/m2]; only in a run without "global_radiation" (the
    // glacier melt's stand-in for it) or when the control file names it.
    ExposureOwnGrid effectiveMax;
    // "corr_temperature": T + Tkorr L ln q (methods 2 and 4, with a
    // temperature) [degC].
    ExposureOwnGrid correctedTemperature;
    // "temperature_night": with steps above 720 min a copy of the
    // uncorrected temperature [degC].
    ExposureOwnGrid temperatureNight;
};

#endif
