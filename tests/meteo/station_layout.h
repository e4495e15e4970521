// Station sets of arbitrary layout for the interpolator tests: a station
// data file written from a list of stations.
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

}  // namespace meteo_test

#endif
