// The station data, regression and input-list files of the interpolation, in
// a run of the toy catchment. The first byte chooses the file and the method
// of the variable "temperature", the second sets the block budget (1 to 4081
// bytes, so that short files cross the refilling of blocks), the rest is the
// file:
//   0  station file, inverse distance weighting (method 1)
//   1  regression file, text or binary (method 2)
//   2  input list of grids (method 9; "t1.asc" is a grid of the input)
//   3  station file, bilinear look-up of the stations around a cell (method 5)
//   4  second station file of method 6 (the first is the toy's temperature)
// The precipitation of the toy catchment keeps its own station file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "meteo/interpolator.h"

namespace {

struct FileKind {
    int method;
    const char* fileLines;  // the section lines of the files
    const char* fileName;   // the file in "input/" that the input becomes
};

constexpr FileKind kKinds[] = {
    {1, "temperature.txt\nnone\n", "temperature.txt"},          {2, "unused line\nregress.txt\n", "regress.txt"},
    {9, "list.txt\n8.9e-5 0.077 127 6e-6 0.098\n", "list.txt"}, {5, "temperature.txt\nnone\n", "temperature.txt"},
    {6, "temperature.txt\nsecond.txt\nnone\n", "second.txt"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const FileKind& kind = kKinds[data[0] % (sizeof kKinds / sizeof kKinds[0])];
    korvo_fuzz::FreshDirectory directory("station");
    korvo_fuzz::writeToyCatchment();
    korvo_fuzz::writeBytes(std::string("input/") + kind.fileName, korvo_fuzz::asText(data + 2, size - 2));
    Interpolator::setBlockBytes(1 + 16 * data[1]);
    korvo_fuzz::runControlFile(korvo_fuzz::toyControlHead() +
                               korvo_fuzz::interpolationSection("temperature", kind.method, kind.fileLines) +
                               korvo_fuzz::interpolationSection("precipitation", 4, "precipitation.txt\nnone\n"));
    Interpolator::setBlockBytes(Interpolator::kStationBlockBytes);
    return 0;
}
