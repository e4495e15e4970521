#include "large_catchment.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 1000;        // rows and columns of the large grid
constexpr double kCellSize = 6.0;  // [m]
constexpr int kExampleCols = 60;
constexpr int kExampleRows = 50;
constexpr double kExampleCellSize = 100.0;  // [m]

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path);
}

// A text grid of the example resampled onto the large grid; returns the
// number of cells with data.
long resampleGrid(const std::string& source, const std::string& target) {
    std::istringstream in(readText(source));
    std::string keyword;
    double header[6] = {};
    for (double& value : header) in >> keyword >> value;
    std::vector<std::string> cells(static_cast<std::size_t>(kExampleRows) * kExampleCols);
    for (std::string& cell : cells) in >> cell;
    const double xll = header[2], yll = header[3];
    const std::string nodata = "-9999";

    std::string text;
    text.reserve(static_cast<std::size_t>(kSize) * kSize * 8);
    text += "ncols " + std::to_string(kSize) + "\nnrows " + std::to_string(kSize) + "\nxllcorner " +
            std::to_string(static_cast<long>(xll)) + "\nyllcorner " + std::to_string(static_cast<long>(yll)) +
            "\ncellsize 6\nnodata_value -9999\n";
    long withData = 0;
    for (int r = 1; r <= kSize; ++r) {
        // Height of the cell centre above the southern edge [m].
        const double north = (kSize - r + 0.5) * kCellSize;
        const int exampleRow = kExampleRows - static_cast<int>(std::floor(north / kExampleCellSize));
        for (int c = 1; c <= kSize; ++c) {
            const int exampleCol = static_cast<int>(std::floor((c - 0.5) * kCellSize / kExampleCellSize)) + 1;
            const std::string& value =
                exampleRow >= 1 ? cells[static_cast<std::size_t>((exampleRow - 1) * kExampleCols + exampleCol - 1)]
                                : nodata;
            if (value != nodata) ++withData;
            text += value;
            text += c < kSize ? ' ' : '\n';
        }
    }
    writeText(target, text);
    return withData;
}

// Every line that follows a line naming a grid file and holds a write code
// (a number first) gets write code 0.
std::string withoutGridOutput(const std::string& control) {
    std::istringstream lines(control);
    std::string result, line, previous;
    while (std::getline(lines, line)) {
        std::istringstream fields(previous);
        std::string name;
        fields >> name;
        const bool gridName = name.size() > 4 && name.compare(name.size() - 4, 4, ".asc") == 0;
        std::istringstream code(line);
        int value = 0;
        if (gridName && (code >> value)) line = "0";
        result += line + "\n";
        previous = line;
    }
    return result;
}

constexpr double kPi = 3.14159265358979323846;

// Weight of hour h (1..24, the hour ending at h) in a day's radiation: a
// sine between 6 and 18 h, summing to 1 over the day.
double radiationShare(int h) {
    const double mid = h - 0.5;
    return mid > 6.0 && mid < 18.0 ? std::sin(kPi * (mid - 6.0) / 12.0) / (12.0 / kPi * 2.0) : 0.0;
}

// The hourly version of a station file of daily values stamped at hour 24;
// the text unchanged when its rows are not of that kind.
std::string hourlyStationFile(const std::string& name, const std::string& text) {
    std::istringstream lines(text);
    std::string result, line;
    bool daily = false;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int year = 0, month = 0, day = 0, hour = 0;
        if (!(fields >> year >> month >> day >> hour)) {
            result += line + "\n";
            continue;
        }
        std::vector<double> values;
        for (double v = 0.0; fields >> v;) values.push_back(v);
        if (hour != 24 || !fields.eof()) return text;
        daily = true;
        for (int h = 1; h <= 24; ++h) {
            std::ostringstream row;
            row << year << ' ' << month << ' ' << day << ' ' << h;
            for (double v : values) {
                double value = v;
                if (name == "precipitation.txt") value = v / 24.0;
                if (name == "radiation.txt") value = v * 24.0 * radiationShare(h);
                if (name == "temperature.txt") value = v + 3.0 * std::cos(2.0 * kPi * (h - 0.5 - 15.0) / 24.0);
                row << ' ' << value;
            }
            result += row.str() + "\n";
        }
    }
    return daily ? result : text;
}

// Replaces every `from` in `text` by `to`; at least one must be there.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("unexpected example control file: " + from);
    for (; at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
}

}  // namespace

LargeCatchment writeLargeCatchment(const std::string& example, const std::string& directory, int days, bool hourly) {
    namespace fs = std::filesystem;
    LargeCatchment catchment;
    catchment.gridCells = static_cast<long>(kSize) * kSize;
    for (const auto& entry : fs::directory_iterator(example)) {
        const std::string name = entry.path().filename().string();
        const std::string ext = entry.path().extension().string();
        if (ext == ".asc") {
            const long cells = resampleGrid(entry.path().string(), directory + "/" + name);
            if (name == "subbasins.asc") catchment.catchmentCells = cells;
        } else if (ext == ".txt") {
            const std::string text = readText(entry.path().string());
            writeText(directory + "/" + name, hourly ? hourlyStationFile(name, text) : text);
        }
    }
    fs::create_directories(directory + "/output");

    std::string control = readText(example + "/catchment.ctl");
    const std::string year = "31     end day\n12     end month";
    const std::size_t at = control.find(year);
    if (at == std::string::npos || days < 1 || days > 31) throw std::runtime_error("unexpected example control file");
    control.replace(at, year.size(), std::to_string(days) + "     end day\n1      end month");
    if (hourly) {
        replaceAll(control, "\n1440   time step [min]", "\n60     time step [min]");
        replaceAll(control, "\n24     start hour", "\n1      start hour");
        replaceAll(control, "\n24.0   scaling factor: W/m2 as mean of the day to Wh/m2 per day",
                   "\n1.0    scaling factor: W/m2 as mean of the hour to Wh/m2 per hour");
    }
    writeText(directory + "/catchment.ctl", control);
    writeText(directory + "/catchment_no_grids.ctl", withoutGridOutput(control));
    catchment.steps = hourly ? 24 * days : days;
    return catchment;
}
