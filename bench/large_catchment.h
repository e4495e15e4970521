// A large version of the example catchment for the whole-run benchmark: the
// same valley, stations and control file, on a grid of 1000 x 1000 cells of
// 6 m instead of 60 x 50 cells of 100 m. Every grid of the example is
// sampled at the centres of the small cells (the nearest cell of the
// example, its value written as the example writes it), so the catchment,
// its subbasins and their areas stay what they are; the rows north of the
// example's extent lie outside the catchment.
#ifndef KORVO_BENCH_LARGE_CATCHMENT_H
#define KORVO_BENCH_LARGE_CATCHMENT_H

#include <string>

struct LargeCatchment {
    long catchmentCells = 0;  // cells of the zone grid with data
    long gridCells = 0;       // rows x columns of the grid
    int steps = 0;            // steps of the run
};

// Writes the large catchment into `directory` (which must exist): its grids,
// the station files, an "output" folder, "catchment.ctl" (the example's
// control file ending after `days` days) and "catchment_no_grids.ctl" (the
// same with every grid write code 0). `example` is the example's folder.
// With `hourly` every part steps by 60 minutes and the station files hold
// hourly values made from the daily ones: precipitation spread evenly over
// the day, the radiation of the day between 6 and 18 h (sine-shaped), the
// temperature swinging by 3 K around the daily value (warmest at 15 h),
// the other values held through the day.
LargeCatchment writeLargeCatchment(const std::string& example, const std::string& directory, int days,
                                   bool hourly = false);

#endif
