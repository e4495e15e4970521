// Station sets of arbitrary layout for the interpolator tests: a station
// data file written from a list of stations, and the station arrays of a
// built interpolator replaced by such a list.
#ifndef KORVO_TESTS_METEO_STATION_LAYOUT_H
#define KORVO_TESTS_METEO_STATION_LAYOUT_H

#include <cstdio>
#include <string>
#include <vector>

#include "meteo/interpolator.h"

namespace meteo_test {

struct Station {
    double x = 0.0;  // [m]
    double y = 0.0;
    double z = 0.0;  // elevation [m]
    double value = 0.0;
};

inline std::string number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// A station data file of the stations with one row on 1.1.2020 24 h.
inline std::string stationFileOf(const std::vector<Station>& stations) {
    std::string z = "YYYY MM DD HH", x = z, y = z, names = z, row = "2020 1 1 24";
    for (std::size_t i = 0; i < stations.size(); ++i) {
        z += " " + number(stations[i].z);
        x += " " + number(stations[i].x);
        y += " " + number(stations[i].y);
        names += " S" + std::to_string(i + 1);
        row += " " + number(stations[i].value);
    }
    return "stations of the test\n" + z + "\n" + x + "\n" + y + "\n" + names + "\n" + row + "\n";
}

// Replaces the first file's stations of `m` (positions, elevations, values).
inline void setStations(Interpolator& m, const std::vector<Station>& stations) {
    const std::size_t size = stations.size() + 1;
    m.stationCount[0] = static_cast<int>(stations.size());
    m.stationX[0].assign(size, 0.0);
    m.stationY[0].assign(size, 0.0);
    m.stationElevation[0].assign(size, 0.0);
    m.stationValues[0].assign(size, 0.0);
    for (std::size_t i = 1; i < size; ++i) {
        m.stationX[0][i] = stations[i - 1].x;
        m.stationY[0][i] = stations[i - 1].y;
        m.stationElevation[0][i] = stations[i - 1].z;
        m.stationValues[0][i] = stations[i - 1].value;
    }
}

}  // namespace meteo_test

#endif
