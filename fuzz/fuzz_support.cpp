/*
 * Turns a piece of fuzz input into a complete run on real files and reduces the result to an exit
 * code. A harness first constructs a FreshDirectory, because the writers and the runner use
 * relative names and so act on whatever directory is current. The toy grids, station files and
 * control head are constants that refer to each other by file name and code, so they have to
 * change together. The run itself goes through the symbol pass, an optional path check on the
 * expanded text, and then one new Application per input.
 */
#include "fuzz_support.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>
#include <vector>

#include "controlfile/control_file_symbols.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/grids/grid_reader.h"
#include "framework/run/application.h"
#include "framework/run/ctrl_c_handler.h"

namespace korvo_fuzz {

namespace {

// The scratch directory of this process, removed when the process ends.
class ScratchDirectory {
public:
    ScratchDirectory() {
        // An empty TMPDIR counts as unset; otherwise the pattern would begin at the root
        // directory.
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/korvo_fuzz_XXXXXX";
        // mkdtemp overwrites the XXXXXX in place, so it needs a writable buffer with its own
        // terminating zero.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("cannot create a scratch directory");
        path_ = buffer.data();
    }
    ~ScratchDirectory() {
        // The error_code overload keeps a failed removal from throwing out of a destructor, which
        // would terminate the process.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

const std::string& scratch() {
    // Constructed on the first call and destroyed at normal process exit, so all inputs of one
    // process share one directory. If the constructor throws, the next call tries again.
    static ScratchDirectory directory;
    return directory.path();
}

// Sixteen cells carry a subbasin code: seven have 12 and nine have 7. The soil and land-use grids
// have their NODATA in the same places, so each of these cells has both codes.
const char kZones[] =
    "ncols 6\nnrows 5\nxllcorner 1000\nyllcorner 2000\ncellsize 100\nNODATA_value -9999\n"
    "-9999 12 12 12 -9999 -9999\n12 12 12 7 7 -9999\n-9999 12 7 7 7 7\n-9999 -9999 7 7 7 -9999\n"
    "-9999 -9999 -9999 -9999 -9999 -9999\n";
// Filled in all 30 cells, falling by 10 per column and 50 per row, for example from 690 to 640
// along the first row.
const char kElevation[] =
    "ncols 6\nnrows 5\nxllcorner 1000\nyllcorner 2000\ncellsize 100\nNODATA_value -9999\n"
    "690 680 670 660 650 640\n640 630 620 610 600 590\n590 580 570 560 550 540\n540 530 520 510 500 490\n"
    "490 480 470 460 450 440\n";
const char kSoil[] =
    "ncols 6\nnrows 5\nxllcorner 1000\nyllcorner 2000\ncellsize 100\nNODATA_value -9999\n"
    "-9999 1 1 2 -9999 -9999\n1 1 2 2 2 -9999\n-9999 1 2 2 2 2\n-9999 -9999 2 2 2 -9999\n"
    "-9999 -9999 -9999 -9999 -9999 -9999\n";
const char kLanduse[] =
    "ncols 6\nnrows 5\nxllcorner 1000\nyllcorner 2000\ncellsize 100\nNODATA_value -9999\n"
    "-9999 10 10 20 -9999 -9999\n10 10 20 30 30 -9999\n-9999 20 30 30 40 30\n-9999 -9999 30 40 40 -9999\n"
    "-9999 -9999 -9999 -9999 -9999 -9999\n";
// Four time columns and then three station columns, so a data row appended after it needs four
// time fields and three values, in the order West, Middle, East.
const char kStationHeader[] =
    "YYYY MM DD HH 1100 1300 1500\nYYYY MM DD HH 2100 2300 2400\nYYYY MM DD HH 690 620 600\n"
    "YYYY MM DD HH West Middle East\n";

// The land-use codes 10 to 40 and soil codes 1 and 2 in the tables are those in the grids, and the
// counts above the lists must match their entries. $soilgrid is used so that the symbol pass has
// something to replace. The closing blank line lets a section be appended directly.
const char kToyControlHead[] = R"(# toy catchment: two subbasins (codes 7 and 12) on 6 x 5 cells of 100 m
$set $soilgrid = soil.asc
[output_interval]
24     steps between progress lines
0      warnings off
1      routed discharge in m3/s
60     min_to_int_end [min]
WriteAsciiGrids = 1
InitialStateDirectory = input/
DefaultOutputDirectory = output/

[output_list]
2      number of subbasins in the output list
7
12

[coordinates]
47.5   geographic latitude [deg]
8.7    geographic longitude [deg]
15     reference meridian [deg]
0      time shift of data time to local time [h]

[meteo_data_count]
2

[meteo_names]
temperature
precipitation

[model_time]
0      start hour
1      start day
1      start month
2001   start year
23     end hour
31     end day
12     end month
2001   end year

[zone_grid]
zones.asc   subbasins

[elevation_model]
elevation.asc   [m]

[standard_grids]
4      number of standard grids
$soilgrid   soil_types   1
none   infiltration_factor   readcode = 0   defaultValue = 1.5   fillcode = 0
landuse.asc   landuse   0
none   albedo   readcode = 0   defaultValue = 0.2   fillcode = 0

[radiation_correction]
0      switch

[landuse_table]
4      number of land uses: forest, grassland, crop and a water body
10 forest { method = VariableDayCount; RootDist = 1.0; TReduWet = 0.95; HReduDry = 3.45; IntercepCap = 0.35; JulDays = 1, 110, 170, 280, 366; Albedo = 0.12 0.12 0.12 0.12 0.12; rsc = 80 70 55 70 80; LAI = 9 9 11 11 9; Z0 = 1.5 1.5 1.5 1.5 1.5; VCF = 0.9 0.9 0.95 0.95 0.9; RootDepth = 1.0 1.0 1.2 1.2 1.0; AltDep = 0.025 0.025 -0.025 -0.025 0; }
20 grassland { method = VariableDayCount; RootDist = 1.0; TReduWet = 0.95; HReduDry = 3.45; JulDays = 1 110 170 280 366; Albedo = 0.25 0.2 0.2 0.2 0.25; rsc = 80 60 40 60 80; LAI = 0.5 2 4 2 0.5; Z0 = 0.02 0.03 0.05 0.03 0.02; VCF = 0.6 0.8 0.9 0.8 0.6; RootDepth = 0.3 0.3 0.4 0.3 0.3; AltDep = 0 0.025 0 -0.025 0; }
30 crop 0.2  80 80 80 75 60 50 45 45 60 75 80 80  1 120 210 366  0.5 4 3 0.5  0.02 0.2 0.25 0.02  0.3 0.9 0.8 0.3  0.2 0.6 0.6 0.2
40 water { method = VariableDayCount; RootDist = 1.0; TReduWet = 1.0; HReduDry = 0; JulDays = 1 366; Albedo = 0.08 0.08; rsc = 0 0; LAI = 0 0; Z0 = 0.001 0.001; VCF = 0 0; RootDepth = 0 0; AltDep = 0 0; rs_evaporation = 0 0; }

[soil_table]
2      number of soil types
1 sand  20 40 1e-5 300
2 loam  25 38 2e-5 250

[variable_grids]
0      number of variable grids

[region_transition_distance]
500    transition distance between regression regions [m]

[ExternalCoupling]
0      coupling mode: off

[substance_transport]
0      number of tracers

)";

}  // namespace

// The old working directory is recorded before anything changes, and the switch comes last: if a
// step before it throws, the process is still where it was.
FreshDirectory::FreshDirectory(const std::string& name) : previous_(std::filesystem::current_path().string()) {
    const std::filesystem::path directory = std::filesystem::path(scratch()) / name;
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    std::filesystem::current_path(directory);
}

FreshDirectory::~FreshDirectory() {
    // Only the working directory is restored here; the files stay until the same name is used
    // again or the process ends.
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
}

void writeBytes(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Catches a failed open as well, since writing to an unopened stream leaves it failed. A path
    // that names a directory therefore throws.
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string asText(const std::uint8_t* data, std::size_t size) {
    // Empty input may come with a null pointer, so it is not passed on; otherwise the explicit
    // length keeps embedded zero bytes.
    return size == 0 ? std::string() : std::string(reinterpret_cast<const char*>(data), size);
}

QuietDiagnostics::QuietDiagnostics() {
    // discarded_ has no stream buffer, so output sent to it goes nowhere. It is declared before
    // stream_ and thus outlives the stream that is given it.
    std::ostream& console = std::getenv("KORVO_FUZZ_VERBOSE") ? std::cout : discarded_;
    stream_ = std::make_unique<DiagnosticsStream>(console, "/dev/null", 0);
}

// Defined here because the header only forward-declares DiagnosticsStream, and unique_ptr needs
// the complete type to delete it.
QuietDiagnostics::~QuietDiagnostics() = default;

void writeToyCatchment() {
    std::filesystem::create_directories("input");
    std::filesystem::create_directories("output");
    writeBytes("input/zones.asc", kZones);
    writeBytes("input/elevation.asc", kElevation);
    writeBytes("input/soil.asc", kSoil);
    writeBytes("input/landuse.asc", kLanduse);
    // The elevation values serve again as the content of t1.asc, which has the same 6 x 5 layout.
    writeBytes("input/t1.asc", kElevation);
    writeBytes("input/t1_list.txt",
               "grids of the toy catchment\nYYYY MM DD HH 0\nYYYY MM DD HH 0\n"
               "YYYY MM DD HH 0\nYYYY MM DD HH grid\n2001 1 1 1 t1.asc\n");
    writeBytes("input/temperature.txt", std::string("hourly air temperature [degC]\n") + kStationHeader +
                                            "2001 1 1 0 -1.5 -2.0 -2.5\n2001 1 1 1 -1.0 -1.5 -2.0\n"
                                            "2001 1 1 2 0.5 0.0 -0.5\n");
    writeBytes("input/precipitation.txt", std::string("hourly precipitation [mm]\n") + kStationHeader +
                                              "2001 1 1 0 0.0 0.2 0.4\n2001 1 1 1 1.2 1.0 0.8\n"
                                              "2001 1 1 2 0.0 0.0 0.1\n");
}

std::string toyControlHead() { return kToyControlHead; }

std::string interpolationSection(const std::string& name, int method, const std::string& fileLines) {
    // For the name "temperature" the tail names temperature_result.asc and temperature_stat.txt.
    // Without a line end at the close of fileLines, its last line would run into the result name.
    return "[" + name + "]\n" + std::to_string(method) + "\n" + fileLines + name + "_result.asc\n0\n1.0\n" + name +
           "_stat.txt 0\n999\n2\n0.5\n50000\n0\n1\n-100\n-100\n500\n500\n0\n\n";
}

bool staysInside(const std::string& text) {
    // Rejects two dots anywhere, even inside a name such as "a..b".
    if (text.find("..") != std::string::npos) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '/' && text[i] != '\\') continue;
        if (i == 0) return false;
        // "input/a" passes because "t" precedes the slash; "./a", "a//b" and "C:\a" fail on the
        // dot, the slash and the colon. The cast matters because isalnum is undefined for negative
        // char values.
        const unsigned char before = static_cast<unsigned char>(text[i - 1]);
        if (!std::isalnum(before) && before != '_' && before != '-') return false;
    }
    return true;
}

void noteOutcome(int code) {
    if (std::getenv("KORVO_FUZZ_VERBOSE")) std::cout << "outcome: exit code " << code << std::endl;
}

int runControlFile(const std::string& text, bool checkInside) {
    setGridOpenRetryPause(0);
    writeBytes("run.ctl", text);
    QuietDiagnostics diag;
    try {
        // Run separately first so that its failure counts as a skipped input, and so that the
        // expanded text can be examined before a run opens or writes files named in it.
        compileSymbols(*diag.get(), "run.ctl");
    } catch (int) {
        return -1;
    }
    std::ifstream intern("run.ctl.intern", std::ios::binary);
    const std::string internText((std::istreambuf_iterator<char>(intern)), std::istreambuf_iterator<char>());
    // Checks the expanded text, not the input: symbols can assemble a path that no single line of
    // the input shows.
    if (checkInside && !staysInside(internText)) return -1;
    const char* argv[] = {"korvo", "run.ctl"};
    int code = 0;
    // Integers are the exit codes of a run and become the result; an exception of another type
    // leaves this function and reaches the harness.
    try {
        Application application;
        application.init(diag.get(), 2, argv, 1);
        code = application.run();
        // Called even when run returns a nonzero code, which is kept as the result; skipped when
        // init or run throws.
        application.ClearMemory();
    } catch (int thrown) {
        code = thrown;
    }
    // Reading grids puts Korvo's Ctrl-C handler in place; between inputs
    // Ctrl-C ends the process again, as between two runs.
    restoreDefaultCtrlC();
    noteOutcome(code);
    return code;
}

}  // namespace korvo_fuzz
